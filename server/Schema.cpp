#include "server/Schema.h"

#include "server/InputRules.h"
#include "server/Log.h"
#include "server/Sql.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace {

// Any number will do, as long as every instance of the service uses the same one.
constexpr qint64 MigrationLockKey = 0x54616d6272656cLL;

using Sql::ErrorText;
using Sql::Exec;

// Reads the version row, adding it as 0 to a database that has none yet.
int ReadVersion(QSqlQuery &AQuery, QString &AError)
{
    if (!Exec(AQuery, QStringLiteral("SELECT version FROM schema_version"), {}, AError))
        return -1;
    if (AQuery.next())
        return AQuery.value(0).toInt();
    if (!Exec(AQuery, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {0},
              AError))
        return -1;
    return 0;
}

// Whether ATable is where the connection looks for it (PostgreSQL's search path included);
// nothing when the question failed.
std::optional<bool> TableExists(QSqlQuery &AQuery, TSchema::TDialect ADialect,
                                const QString &ATable, QString &AError)
{
    const QString question =
        ADialect == TSchema::TDialect::PostgreSQL
            ? QStringLiteral("SELECT to_regclass(?) IS NOT NULL")
            : QStringLiteral(
                  "SELECT COUNT(*) > 0 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!Exec(AQuery, question, {ATable}, AError) || !AQuery.next())
        return std::nullopt;
    return AQuery.value(0).toBool();
}

// Statements that define tables carry no values, and PostgreSQL cannot prepare them.
bool ExecDefinition(QSqlQuery &AQuery, const QString &AStatement, QString &AError)
{
    if (AQuery.exec(AStatement))
        return true;
    AError = ErrorText(AQuery.lastError());
    return false;
}

} // namespace

QStringList TSchema::Step(int AVersion, TDialect ADialect)
{
    const bool postgres = ADialect == TDialect::PostgreSQL;
    switch (AVersion) {
    case 1:
        // best_order ranks equal bests by when they were reached: the smaller, the earlier.
        return {
            postgres ? QStringLiteral("CREATE SEQUENCE players_best_order") : QString(),
            QStringLiteral("CREATE TABLE players ("
                           " name TEXT NOT NULL PRIMARY KEY,"
                           " email TEXT NOT NULL DEFAULT '',"
                           " password_hash TEXT NOT NULL,"
                           " best INTEGER NOT NULL,"
                           " best_order BIGINT NOT NULL,"
                           " best_at BIGINT NOT NULL,"
                           " registered_at BIGINT NOT NULL)"),
            QStringLiteral("CREATE INDEX players_by_best ON players (best DESC, best_order)"),
            // SQLite numbers the achievements with MAX(best_order) + 1, which this keeps quick.
            postgres
                ? QString()
                : QStringLiteral("CREATE UNIQUE INDEX players_by_order ON players (best_order)"),
        };
    case 2:
        // One account per folded name. Filled in by FillNameKeys before its index is made.
        return {QStringLiteral("ALTER TABLE players ADD COLUMN name_key TEXT")};
    case 3:
        // The limits every instance on one PostgreSQL database shares: a token bucket per
        // client address, password checks (a pending one counts as a failure) and the
        // addresses that gave a name's right password. One SQLite process keeps them in memory.
        if (!postgres)
            return {};
        return {
            QStringLiteral("CREATE TABLE limit_buckets (key TEXT NOT NULL PRIMARY KEY,"
                           " tokens DOUBLE PRECISION NOT NULL, updated_ms BIGINT NOT NULL)"),
            QStringLiteral("CREATE TABLE limit_checks (id BIGSERIAL PRIMARY KEY,"
                           " pair_key TEXT NOT NULL, name_key TEXT NOT NULL,"
                           " at_ms BIGINT NOT NULL, pending BOOLEAN NOT NULL)"),
            QStringLiteral("CREATE INDEX limit_checks_by_pair ON limit_checks (pair_key, at_ms)"),
            QStringLiteral("CREATE INDEX limit_checks_by_name ON limit_checks (name_key, at_ms)"),
            QStringLiteral("CREATE TABLE limit_known (pair_key TEXT NOT NULL PRIMARY KEY,"
                           " at_ms BIGINT NOT NULL)"),
        };
    default:
        return {};
    }
}

bool TSchema::FillNameKeys(QSqlDatabase &ADatabase, QString &AError)
{
    QSqlQuery query(ADatabase);
    if (!Exec(query,
              QStringLiteral("SELECT name FROM players ORDER BY registered_at, best_order, name"),
              {}, AError))
        return false;
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    QSet<QString> taken;
    QStringList keyless;
    for (const QString &name : names) {
        const QString key = TInputRules::AccountKey(name);
        if (taken.contains(key)) {
            keyless.append(name);
            continue;
        }
        taken.insert(key);
        if (!Exec(query, QStringLiteral("UPDATE players SET name_key = ? WHERE name = ?"),
                  {key, name}, AError))
            return false;
    }
    if (!keyless.isEmpty())
        TLog::Note(QStringLiteral("%1 accounts share their folded name with an older account; "
                                  "they keep working under their exact names only")
                       .arg(keyless.size()));
    return ExecDefinition(
        query, QStringLiteral("CREATE UNIQUE INDEX players_by_key ON players (name_key)"), AError);
}

bool TSchema::ApplySteps(QSqlDatabase &ADatabase, TDialect ADialect, QString &AError)
{
    QSqlQuery query(ADatabase);
    // Several instances may start together on one PostgreSQL database: one migrates at a time.
    if (ADialect == TDialect::PostgreSQL &&
        !Exec(query, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {MigrationLockKey}, AError))
        return false;
    // Looked up rather than CREATE ... IF NOT EXISTS, which PostgreSQL answers with a notice
    // that libpq prints on stderr; the lock or transaction above keeps the two steps together.
    const std::optional<bool> exists =
        TableExists(query, ADialect, QStringLiteral("schema_version"), AError);
    if (!exists || (!*exists && !ExecDefinition(query,
                                                QStringLiteral("CREATE TABLE schema_version"
                                                               " (version INTEGER NOT NULL)"),
                                                AError)))
        return false;
    const int version = ReadVersion(query, AError);
    if (version < 0)
        return false;
    if (version > LatestVersion) {
        AError = QStringLiteral("the database has schema version %1, newer than this program's %2")
                     .arg(version)
                     .arg(LatestVersion);
        return false;
    }
    for (int step = version + 1; step <= LatestVersion; ++step) {
        for (const QString &statement : Step(step, ADialect)) {
            if (!statement.isEmpty() && !ExecDefinition(query, statement, AError))
                return false;
        }
        if (step == 2 && !FillNameKeys(ADatabase, AError))
            return false;
    }
    return version == LatestVersion ||
           Exec(query, QStringLiteral("UPDATE schema_version SET version = ?"), {LatestVersion},
                AError);
}

bool TSchema::Migrate(QSqlDatabase &ADatabase, TDialect ADialect, QString &AError)
{
    QSqlQuery control(ADatabase);
    // IMMEDIATE takes SQLite's write lock at once, so two programs cannot both find version 0.
    const QString begin =
        ADialect == TDialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!control.exec(begin)) {
        AError = ErrorText(control.lastError());
        return false;
    }
    if (!ApplySteps(ADatabase, ADialect, AError)) {
        control.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!control.exec(QStringLiteral("COMMIT"))) {
        AError = ErrorText(control.lastError());
        return false;
    }
    return true;
}
