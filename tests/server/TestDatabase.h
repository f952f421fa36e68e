#pragma once

#include "server/ConnectionInfo.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <optional>

class QSqlDatabase;

// The database a service test runs against: a new SQLite file for each test, or, when
// with-postgres.sh has set TAMBREL_TEST_POSTGRES, the throw-away PostgreSQL database it made,
// emptied for each test. The test itself reads it to see what the service stored.
class TTestDatabase
{
public:
    TTestDatabase();

    bool IsPostgres() const { return FPostgres.has_value(); }
    // Makes the next database empty; false when that failed.
    bool Reset();
    // The options that point the service at this database.
    QStringList ServiceArguments() const;
    // The PostgreSQL role the service logs in as.
    QString ServiceRole() const { return FPostgres ? FPostgres->User : QString(); }

    // The first row of AStatement, its values bound in order; empty when there is none.
    QVariantList Row(const QString &AStatement, const QVariantList &AValues = {});
    // Runs AStatement as the database's administrator; false when it failed. ARow, when
    // given, receives the first row.
    bool Execute(const QString &AStatement, const QVariantList &AValues = {},
                 QVariantList *ARow = nullptr);

private:
    bool WithConnection(const std::function<bool(QSqlDatabase &)> &AWork);

    QTemporaryDir FFolder;
    QString FSqlitePath;
    int FCount = 0;
    std::optional<TConnectionInfo> FPostgres;
    std::optional<TConnectionInfo> FAdmin;
};
