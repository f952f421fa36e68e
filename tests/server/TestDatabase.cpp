/*
 * Gives each service test an empty database and a way to read it. Reset either picks a new SQLite
 * file name in a temporary folder or drops and recreates the PostgreSQL public schema.
 * ServiceArguments then points the service at that same database. Execute and Row open a
 * short-lived administrator connection through WithConnection, run one statement and remove the
 * connection again. In SQLite mode Reset must run before ServiceArguments, Execute or Row, because
 * the file path stays empty until then.
 */
#include "tests/server/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtGlobal>

namespace {

// WithConnection adds and removes the connection under this one name around each piece of work, so
// no connection is left open between calls.
const QString InspectConnection = QStringLiteral("tambrel-test-inspect");

// An unset or empty variable gives no value, which means SQLite. Text that is set but cannot be
// parsed ends the test program instead of quietly falling back to SQLite.
std::optional<TConnectionInfo> FromEnvironment(const char *AName)
{
    const QString text = qEnvironmentVariable(AName);
    if (text.isEmpty())
        return std::nullopt;
    QString error;
    std::optional<TConnectionInfo> info = TConnectionInfo::Parse(text, error);
    if (!info)
        qFatal("%s cannot be read: %s", AName, qPrintable(error));
    return info;
}

} // namespace

TTestDatabase::TTestDatabase()
    : FPostgres(FromEnvironment("TAMBREL_TEST_POSTGRES"))
    , FAdmin(FromEnvironment("TAMBREL_TEST_POSTGRES_ADMIN"))
{
    // Reset and Execute connect as the administrator, so PostgreSQL mode cannot work with the
    // service's settings alone.
    if (FPostgres && !FAdmin)
        qFatal("TAMBREL_TEST_POSTGRES_ADMIN must be set with TAMBREL_TEST_POSTGRES");
    // Without the notices of DROP ... CASCADE in the test's output.
    if (FAdmin)
        FAdmin->Options.append(
            {QStringLiteral("options"), QStringLiteral("-c client_min_messages=warning")});
}

bool TTestDatabase::Reset()
{
    if (!IsPostgres()) {
        // Each call gives a new name, e.g. scores-1.sqlite and then scores-2.sqlite. Nothing is
        // created here, so this branch always succeeds.
        FSqlitePath = FFolder.filePath(QStringLiteral("scores-%1.sqlite").arg(++FCount));
        return true;
    }
    // A schema of its own for every test, owned by the service's role.
    const QString owner = QStringLiteral("\"%1\"").arg(FPostgres->User);
    // When the drop fails, the create is not attempted.
    return Execute(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE")) &&
           Execute(QStringLiteral("CREATE SCHEMA public AUTHORIZATION ") + owner);
}

QStringList TTestDatabase::ServiceArguments() const
{
    if (!IsPostgres())
        return {QStringLiteral("--database"), FSqlitePath};
    // Only host, port, database and user are passed on. The password and any extra options of
    // FPostgres are not part of this string.
    QString info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                       .arg(FPostgres->Host)
                       .arg(FPostgres->Port)
                       .arg(FPostgres->Database, FPostgres->User);
    return {QStringLiteral("--postgres"), info};
}

bool TTestDatabase::WithConnection(const std::function<bool(QSqlDatabase &)> &AWork)
{
    bool ok = false;
    {
        // The inner block destroys the handle before removeDatabase, which needs the connection to
        // be out of use.
        QSqlDatabase database = QSqlDatabase::addDatabase(
            IsPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), InspectConnection);
        if (IsPostgres())
            FAdmin->ApplyTo(database);
        else
            database.setDatabaseName(FSqlitePath);
        if (database.open())
            ok = AWork(database);
        else
            qWarning("cannot open the test database: %s", qPrintable(database.lastError().text()));
        database.close();
    }
    QSqlDatabase::removeDatabase(InspectConnection);
    return ok;
}

bool TTestDatabase::Execute(const QString &AStatement, const QVariantList &AValues,
                            QVariantList *ARow)
{
    return WithConnection([&](QSqlDatabase &ADatabase) {
        QSqlQuery query(ADatabase);
        // PostgreSQL prepares no DROP or ALTER, which carry no values anyway.
        bool ok = AValues.isEmpty() ? query.exec(AStatement) : query.prepare(AStatement);
        for (const QVariant &value : AValues)
            query.addBindValue(value);
        ok = ok && (AValues.isEmpty() || query.exec());
        if (!ok)
            qWarning("%s: %s", qPrintable(AStatement), qPrintable(query.lastError().text()));
        // Only the first row is read, and its columns are appended to ARow without clearing it
        // first.
        if (ok && ARow && query.isSelect() && query.next()) {
            for (int column = 0; column < query.record().count(); ++column)
                ARow->append(query.value(column));
        }
        return ok;
    });
}

QVariantList TTestDatabase::Row(const QString &AStatement, const QVariantList &AValues)
{
    QVariantList row;
    // Any failure shows only in the warning log, so a failed statement and an empty result both
    // give an empty list.
    Execute(AStatement, AValues, &row);
    return row;
}
