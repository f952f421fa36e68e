#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QSqlDatabase;

// Where a PostgreSQL database is, read from a libpq connection string such as
// "host=db.example port=5432 dbname=scores user=scores". Whatever libpq itself finds in the
// environment (PGPASSWORD, ~/.pgpass, PGSSLMODE, ...) still applies to what is left out, so the
// password need not stand on a command line.
struct TConnectionInfo
{
    QString Host;
    int Port = -1;
    QString Database;
    QString User;
    QString Password;
    QList<std::pair<QString, QString>> Options; // every other key, passed on to libpq

    // The settings in AText (space-separated key=value, values optionally in single quotes with
    // \' and \\ escapes); nothing, with AError set, when AText cannot be read.
    static std::optional<TConnectionInfo> Parse(const QString &AText, QString &AError);

    // Configures a QPSQL connection; a connect timeout is added when none was given, so a
    // database that does not answer is reported instead of waited for.
    void ApplyTo(QSqlDatabase &ADatabase) const;
    // The settings without the password, for messages.
    QString Describe() const;
};
