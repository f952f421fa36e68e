#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The tables of the service and the steps that build them. Migrate runs at every start: it
// applies the steps a database has not had yet, in order, in one transaction with the new
// version number, so a database is never left half way between two versions.
class TSchema
{
public:
    enum class TDialect { SQLite, PostgreSQL };

    static constexpr int LatestVersion = 3;

    // Brings ADatabase up to LatestVersion; false, with AError set, when that fails or when the
    // database was made by a newer program.
    static bool Migrate(QSqlDatabase &ADatabase, TDialect ADialect, QString &AError);

private:
    // The statements that take a database from version AVersion - 1 to AVersion.
    static QStringList Step(int AVersion, TDialect ADialect);
    static bool ApplySteps(QSqlDatabase &ADatabase, TDialect ADialect, QString &AError);
    // Gives every account its folded name, oldest first; a younger account whose folded name an
    // older one already holds keeps none, and stays reachable by its exact name alone.
    static bool FillNameKeys(QSqlDatabase &ADatabase, QString &AError);
};
