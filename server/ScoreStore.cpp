/*
 * Stores players' best scores and the shared rate-limit state in SQLite or PostgreSQL through Qt
 * SQL. Prepare checks the driver, makes existing SQLite files owner-only and migrates the schema
 * on a short-lived connection of its own. After that, each public operation goes through Run,
 * which hands a statement lambda this thread's own named connection; that connection is opened on
 * first use and kept in thread-local storage until the thread or the store ends. Run retries once
 * on a fresh connection when a reused one fails, and it folds failures into one logged outage that
 * ends at the next success. Token buckets and password-check reservations date their rows by the
 * database clock, so every instance counts against the same rows.
 */
#include "server/ScoreStore.h"

#include "server/Log.h"
#include "server/Sql.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>

namespace {

// Numbers each store so that its connection names differ from every other store's in the process:
// the first store's prefix is "tambrel-scores-0" and its setup connection is
// "tambrel-scores-0-setup".
QAtomicInt StoreCount;

using Sql::ErrorText;
using Sql::Exec;

// Reads the first column of the first row and runs the statement to its end, which is when
// SQLite commits a statement with RETURNING.
bool ReadFirstInt(QSqlQuery &AQuery, std::optional<qint32> &AValue, QString &AError)
{
    // Only the first row's value is kept, but later rows are still stepped over so that the
    // statement runs to its end.
    while (AQuery.next()) {
        if (!AValue)
            AValue = AQuery.value(0).toInt();
    }
    // An error met while stepping shows up only here, after the loop, so a failure partway through
    // is not mistaken for an empty result.
    if (AQuery.lastError().isValid()) {
        AError = ErrorText(AQuery.lastError());
        return false;
    }
    return true;
}

// Milliseconds of the database's clock: the one clock every instance shares.
const QString NowMs = QStringLiteral("(extract(epoch FROM clock_timestamp()) * 1000)::bigint");

// Qt binds a null QString as NULL, which the e-mail column does not take.
QVariant EmailToStore(const QString &AEmail)
{
    // An empty address is stored as a non-null empty string.
    return AEmail.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(AEmail);
}

// NULL keeps the stored e-mail.
QVariant EmailToReplace(const QString &AEmail)
{
    // A null QVariant of type QString binds as NULL, so the COALESCE in Update keeps the old
    // address when none is given.
    return AEmail.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(AEmail);
}

} // namespace

// Removes this thread's connection when the thread ends, on the thread that opened it.
class TScoreStore::TConnection
{
public:
    explicit TConnection(const QString &AName)
        : FName(AName)
    {}
    // The temporary handle from database() is gone before removeDatabase runs, so no handle refers
    // to the connection when it is unregistered.
    ~TConnection()
    {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    const QString &Name() const { return FName; }

private:
    QString FName;
};

// Only records settings; nothing is opened until Prepare or a first operation.
TScoreStore::TScoreStore(const QString &ASqlitePath)
    : FDialect(TSchema::TDialect::SQLite)
    , FSqlitePath(ASqlitePath)
    , FNamePrefix(QStringLiteral("tambrel-scores-%1").arg(StoreCount.fetchAndAddRelaxed(1)))
{}

TScoreStore::TScoreStore(const TConnectionInfo &APostgres)
    : FDialect(TSchema::TDialect::PostgreSQL)
    , FPostgres(APostgres)
    , FNamePrefix(QStringLiteral("tambrel-scores-%1").arg(StoreCount.fetchAndAddRelaxed(1)))
{}

TScoreStore::~TScoreStore()
{
    // Other threads' connections go with their threads; this one's goes now.
    ReleaseThreadConnection();
}

QString TScoreStore::Describe() const
{
    if (FDialect == TSchema::TDialect::SQLite)
        return QStringLiteral("SQLite ") + FSqlitePath;
    return QStringLiteral("PostgreSQL ") + FPostgres.Describe();
}

void TScoreStore::Configure(QSqlDatabase &ADatabase) const
{
    if (FDialect == TSchema::TDialect::PostgreSQL) {
        FPostgres.ApplyTo(ADatabase);
        return;
    }
    ADatabase.setDatabaseName(FSqlitePath);
    // Writers from other threads wait for each other instead of failing at once.
    ADatabase.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
}

bool TScoreStore::Open(QSqlDatabase &ADatabase, QString &AError) const
{
    // Only the first line of the driver's message is kept, so AError holds a single line.
    if (!ADatabase.open()) {
        AError = ADatabase.lastError().text().section(u'\n', 0, 0);
        return false;
    }
    if (FDialect == TSchema::TDialect::PostgreSQL)
        return true;
    // WAL with full syncs: an answered submission is on disk even if the machine then fails.
    QSqlQuery query(ADatabase);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next() ||
        query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
        AError = QStringLiteral("cannot switch the database to WAL mode");
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        AError = ErrorText(query.lastError());
        return false;
    }
    return true;
}

bool TScoreStore::Prepare(QString &AError)
{
    const QString driver =
        FDialect == TSchema::TDialect::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        AError = QStringLiteral("Qt's %1 driver is not installed").arg(driver);
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (FDialect == TSchema::TDialect::SQLite &&
        !QDir().mkpath(QFileInfo(FSqlitePath).absolutePath())) {
        AError = QStringLiteral("cannot create the folder of %1").arg(FSqlitePath);
        return false;
    }
    // Files an older version made readable by all are closed to others now; new ones are
    // created that way under the program's umask. Folders are left as they are: they may
    // hold what others need.
    if (FDialect == TSchema::TDialect::SQLite) {
        // Covers the main file and SQLite's "-wal" and "-shm" side files; a file that does not
        // exist yet is skipped.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile file(FSqlitePath + suffix);
            if (file.exists() &&
                !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                AError = QStringLiteral("cannot make %1 private").arg(file.fileName());
                return false;
            }
        }
    }
    // Setup uses a connection name of its own that is removed at the end, so it never collides
    // with the per-thread names.
    const QString name = FNamePrefix + QStringLiteral("-setup");
    bool ok = false;
    {
        // The handle lives only in this block, so it is destroyed before removeDatabase below
        // unregisters the name.
        QSqlDatabase database = QSqlDatabase::addDatabase(driver, name);
        Configure(database);
        // Migration runs only after a successful open; either failure leaves its reason in AError.
        ok = Open(database, AError) && TSchema::Migrate(database, FDialect, AError);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString TScoreStore::ThreadConnection(bool &AReused, QString &AError)
{
    // A thread that already has a connection reuses it, and AReused lets Run tell a possibly stale
    // connection from a fresh one.
    if (const TConnection *connection = FConnections.localData()) {
        AReused = true;
        return connection->Name();
    }
    AReused = false;
    // The thread's address makes the name unique per thread within this store, as in
    // "tambrel-scores-0-thread-" followed by that number.
    const QString name = QStringLiteral("%1-thread-%2")
                             .arg(FNamePrefix)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThread()));
    // The connection is stored before it is opened, so on failure ReleaseThreadConnection below
    // drops it, and its destructor unregisters the name.
    FConnections.setLocalData(new TConnection(name));
    bool opened = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(FDialect == TSchema::TDialect::SQLite
                                                              ? QStringLiteral("QSQLITE")
                                                              : QStringLiteral("QPSQL"),
                                                          name);
        Configure(database);
        opened = Open(database, AError);
    }
    // An empty name tells Run that this thread has no usable connection.
    if (!opened) {
        ReleaseThreadConnection();
        return {};
    }
    return name;
}

void TScoreStore::ReleaseThreadConnection()
{
    // Setting null drops this thread's TConnection, whose destructor closes and unregisters the
    // connection; the next ThreadConnection call then opens a new one.
    if (FConnections.hasLocalData())
        FConnections.setLocalData(nullptr);
}

TScoreStore::TStatus TScoreStore::Run(const QString &AWhat, const TStatement &AStatement)
{
    // At most two attempts are made, and the second happens only when the first failed on a reused
    // connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = false;
        QString error;
        TStatus status = TStatus::Failed;
        const QString name = ThreadConnection(reused, error);
        if (!name.isEmpty()) {
            QSqlDatabase database = QSqlDatabase::database(name, false);
            status = AStatement(database, error);
        }
        // Missing counts as success, because the database answered and only the row was absent.
        // FDown is read without the lock, so the usual case skips NoteSuccess and its mutex.
        if (status != TStatus::Failed) {
            if (FDown)
                NoteSuccess();
            return status;
        }
        ReleaseThreadConnection();
        // A connection that served before may have died with a restarted server: one more
        // try on a new one. Every statement here may safely run twice.
        if (!reused || attempt == 1) {
            // Reached when a freshly opened connection failed, or when the retry failed as well.
            // For example, if a stale connection fails and the new one fails too, the second error
            // is the one noted.
            NoteFailure(AWhat, error);
            return TStatus::Failed;
        }
    }
    return TStatus::Failed;
}

void TScoreStore::NoteFailure(const QString &AWhat, const QString &AError)
{
    const std::lock_guard lock(FOutageMutex);
    ++FOutageFailures;
    // exchange returns the previous value, so only the first failure of an outage is logged; later
    // failures only raise the count.
    if (FDown.exchange(true))
        return;
    TLog::Problem(QStringLiteral("database unavailable: %1 failed: %2 (further failures are "
                                 "counted until it answers again)")
                      .arg(AWhat, AError));
}

void TScoreStore::NoteSuccess()
{
    const std::lock_guard lock(FOutageMutex);
    // Only the first success after an outage logs and resets the count; three failed operations
    // followed by a success log "after 3 failed operations".
    if (!FDown.exchange(false))
        return;
    TLog::Note(
        QStringLiteral("database available again after %1 failed operations").arg(FOutageFailures));
    FOutageFailures = 0;
}

TScoreStore::TStatus TScoreStore::RunReturningBest(const QString &AWhat, const QString &AStatement,
                                                   const QVariantList &AValues, qint32 &ABest)
{
    // ABest is written only when a row came back.
    return Run(AWhat, [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        std::optional<qint32> best;
        if (!Exec(query, AStatement, AValues, AError) || !ReadFirstInt(query, best, AError))
            return TStatus::Failed;
        // No returned row means nothing was inserted or updated, which is reported as Missing
        // rather than as a failure.
        if (!best)
            return TStatus::Missing;
        ABest = *best;
        return TStatus::Done;
    });
}

// Returns SQL text that is spliced into Register and Update and evaluated inside their statements.
QString TScoreStore::NextOrder() const
{
    // SQLite runs one write at a time, so MAX + 1 inside the statement cannot repeat.
    return FDialect == TSchema::TDialect::PostgreSQL
               ? QStringLiteral("nextval('players_best_order')")
               : QStringLiteral("(SELECT COALESCE(MAX(best_order), 0) + 1 FROM players)");
}

TScoreStore::TStatus TScoreStore::FindAccount(const TSubmission &ASubmission, TAccount &AAccount)
{
    return Run(QStringLiteral("finding an account"), [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        // Matches the exact name or the same name key; with LIMIT 1, the row whose name matches
        // exactly wins when both exist.
        if (!Exec(query,
                  QStringLiteral("SELECT name, password_hash, best FROM players"
                                 " WHERE name = ? OR name_key = ?"
                                 " ORDER BY CASE WHEN name = ? THEN 0 ELSE 1 END LIMIT 1"),
                  {ASubmission.Name, ASubmission.Key, ASubmission.Name}, AError))
            return TStatus::Failed;
        // A false next() can mean either no row or an error, and lastError tells the two apart.
        if (!query.next())
            return query.lastError().isValid() ? TStatus::Failed : TStatus::Missing;
        // The stored hash text is turned back into bytes as Latin-1, the same encoding Register
        // wrote it with.
        AAccount = TAccount{query.value(0).toString(), query.value(1).toString().toLatin1(),
                            query.value(2).toInt()};
        return TStatus::Done;
    });
}

TScoreStore::TStatus TScoreStore::Register(const TSubmission &ASubmission,
                                           const QByteArray &APasswordHash, qint64 ANowMs,
                                           qint32 &ABest)
{
    // ON CONFLICT DO NOTHING makes a taken name or key return no row, so RunReturningBest reports
    // Missing instead of failing. The new player's score is their best from the start.
    const QString statement =
        QStringLiteral("INSERT INTO players"
                       " (name, name_key, email, password_hash, best, best_order, best_at,"
                       " registered_at)"
                       " VALUES (?, ?, ?, ?, ?, %1, ?, ?)"
                       " ON CONFLICT DO NOTHING RETURNING best")
            .arg(NextOrder());
    // Values bind in placeholder order. best_order comes from NextOrder inside the statement and
    // takes no value, while ANowMs fills both best_at and registered_at.
    const QVariantList values{ASubmission.Name,
                              ASubmission.Key,
                              EmailToStore(ASubmission.Email),
                              QString::fromLatin1(APasswordHash),
                              ASubmission.Score,
                              ANowMs,
                              ANowMs};
    return RunReturningBest(QStringLiteral("registering"), statement, values, ABest);
}

TScoreStore::TStatus TScoreStore::Update(const QString &AName, const TSubmission &ASubmission,
                                         qint64 ANowMs, qint32 &ABest)
{
    // Every SET expression sees the row as it was, so all three compare with the old best.
    const QString statement =
        QStringLiteral("UPDATE players SET"
                       " best_order = CASE WHEN ? > best THEN %1 ELSE best_order END,"
                       " best_at = CASE WHEN ? > best THEN ? ELSE best_at END,"
                       " best = CASE WHEN ? > best THEN ? ELSE best END,"
                       " email = COALESCE(?, email)"
                       " WHERE name = ? RETURNING best")
            .arg(NextOrder());
    const qint32 score = ASubmission.Score;
    // If the stored best is 100 and the score is 120, best_order takes the next order, best_at
    // becomes now, and best becomes 120, which is returned. A score of 90 leaves all three
    // unchanged and returns 100.
    const QVariantList values{score, score, ANowMs, score, score, EmailToReplace(ASubmission.Email),
                              AName};
    return RunReturningBest(QStringLiteral("updating a best"), statement, values, ABest);
}

TScoreStore::TStatus TScoreStore::Top(TTop &ATop)
{
    return Run(QStringLiteral("reading the top"), [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        // Ties on best go to the lowest best_order, meaning the player who reached that score
        // first, since each new best takes the next order.
        if (!Exec(query,
                  QStringLiteral("SELECT name, best FROM players"
                                 " ORDER BY best DESC, best_order ASC LIMIT 1"),
                  {}, AError))
            return TStatus::Failed;
        // The result is reset first, so an empty table yields an empty TTop with Done.
        ATop = TTop{};
        if (query.next())
            ATop = TTop{query.value(0).toString(), query.value(1).toInt()};
        return query.lastError().isValid() ? TStatus::Failed : TStatus::Done;
    });
}

TScoreStore::TStatus TScoreStore::Ping()
{
    return Run(QStringLiteral("checking health"), [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        // Reading the schema version means a reachable database without the migrated schema also
        // counts as unhealthy.
        if (!Exec(query, QStringLiteral("SELECT version FROM schema_version"), {}, AError))
            return TStatus::Failed;
        if (!query.next()) {
            AError = QStringLiteral("the schema version is missing");
            return TStatus::Failed;
        }
        return TStatus::Done;
    });
}

TScoreStore::TStatus TScoreStore::TakeToken(const QString &AKey, double APerMs, int ABurst,
                                            bool &ATaken, int &ARetryAfter)
{
    return Run(QStringLiteral("taking a submission token"), [&](QSqlDatabase &ADatabase,
                                                                QString &AError) {
        QSqlQuery query(ADatabase);
        // The burst is held as a double so that it binds into the double precision casts.
        const double burst = ABurst;
        // The row lock of the update makes instances take tokens one after the other.
        const QString refill =
            QStringLiteral("LEAST(?::double precision, b.tokens + (EXCLUDED.updated_ms -"
                           " b.updated_ms) * ?::double precision)");
        // A new key starts with burst minus 1 tokens. An existing key is refilled by the elapsed
        // database-clock milliseconds times APerMs, capped at burst, and loses one token only when
        // the refill reaches 1. Otherwise the WHERE leaves the row untouched and RETURNING gives
        // no row. Values bind in order: the key and burst for the insert, then burst and APerMs
        // for each of the refill's two uses.
        if (!Exec(query,
                  QStringLiteral("INSERT INTO limit_buckets AS b (key, tokens, updated_ms)"
                                 " VALUES (?, ?::double precision - 1, %1)"
                                 " ON CONFLICT (key) DO UPDATE SET tokens = %2 - 1,"
                                 " updated_ms = EXCLUDED.updated_ms WHERE %2 >= 1"
                                 " RETURNING tokens")
                      .arg(NowMs, refill),
                  {AKey, burst, burst, APerMs, burst, APerMs}, AError))
            return TStatus::Failed;
        // A returned row means the insert or update happened, so a token was taken.
        ATaken = query.next();
        if (ATaken)
            return TStatus::Done;
        // Computes the whole seconds until the refill reaches one token, at least 1. With 0.4
        // tokens and APerMs of 0.001, (1 - 0.4) / 0.001 is 600 ms, so CEIL(0.6) gives 1 s; with 0
        // tokens at one token per 60000 ms, it gives 60 s.
        if (!Exec(query,
                  QStringLiteral("SELECT GREATEST(1, CEIL((1 - LEAST(?::double precision, tokens"
                                 " + (%1 - updated_ms) * ?::double precision))"
                                 " / ?::double precision / 1000))::integer"
                                 " FROM limit_buckets WHERE key = ?")
                      .arg(NowMs),
                  {burst, APerMs, APerMs, AKey}, AError))
            return TStatus::Failed;
        // If the row has gone in the meantime, one second is answered.
        ARetryAfter = query.next() ? query.value(0).toInt() : 1;
        return TStatus::Done;
    });
}

TScoreStore::TStatus TScoreStore::ReserveCheck(const QString &APair, const QString &AName,
                                               const TCheckLimits &ALimits, bool &AReserved,
                                               int &ARetryAfter, bool &ASlow, qint64 &ATicket)
{
    return Run(QStringLiteral("reserving a password check"), [&](QSqlDatabase &ADatabase,
                                                                 QString &AError) {
        QSqlQuery query(ADatabase);
        // One instance at a time counts and reserves for a pair; the lock ends with the
        // transaction, or with the connection if this one dies.
        if (!query.exec(QStringLiteral("BEGIN")) ||
            !Exec(query, QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))"),
                  {APair}, AError) ||
            !Exec(query, QStringLiteral("SELECT %1").arg(NowMs), {}, AError) || !query.next()) {
            if (AError.isEmpty())
                AError = ErrorText(query.lastError());
            return TStatus::Failed;
        }
        // The database clock is read once, and that value dates both the window and the new
        // reservation.
        const qint64 now = query.value(0).toLongLong();
        const qint64 since = now - ALimits.WindowMs;
        // counted includes both pending checks and finished failures in the window, while failed
        // counts only finished failures. The oldest failure's time decides when the window frees a
        // slot.
        if (!Exec(query,
                  QStringLiteral("SELECT COUNT(*), COUNT(*) FILTER (WHERE NOT pending),"
                                 " MIN(at_ms) FILTER (WHERE NOT pending)"
                                 " FROM limit_checks WHERE pair_key = ? AND at_ms > ?"),
                  {APair, since}, AError) ||
            !query.next())
            return TStatus::Failed;
        const int counted = query.value(0).toInt();
        const int failed = query.value(1).toInt();
        const qint64 oldest = query.value(2).toLongLong();
        // Pending reservations take slots too: with MaxFailures 5, three failures plus two checks
        // under way leave no slot.
        AReserved = counted < ALimits.MaxFailures;
        if (!AReserved) {
            // When pending checks hold some of the slots, one of them may end without failing and
            // free its row, so the answer is 1 s. When failures alone fill the window, the wait
            // lasts until the oldest leaves it: with WindowMs 600000 and the oldest 10000 ms ago,
            // (590000 + 999) / 1000 gives 590 s.
            ARetryAfter =
                failed < ALimits.MaxFailures
                    ? 1
                    : int(std::max<qint64>(1, (oldest + ALimits.WindowMs - now + 999) / 1000));
            return query.exec(QStringLiteral("COMMIT")) ? TStatus::Done : TStatus::Failed;
        }
        // The pending row's id is the ticket that FinishCheck later finds it by.
        if (!Exec(query,
                  QStringLiteral("INSERT INTO limit_checks (pair_key, name_key, at_ms, pending)"
                                 " VALUES (?, ?, ?, TRUE) RETURNING id"),
                  {APair, AName, now}, AError) ||
            !query.next())
            return TStatus::Failed;
        ATicket = query.value(0).toLongLong();
        // Counts the name's finished failures in the window across all pairs, and this pair's
        // successes within KnownMs.
        if (!Exec(query,
                  QStringLiteral("SELECT (SELECT COUNT(*) FROM limit_checks WHERE name_key = ?"
                                 " AND NOT pending AND at_ms > ?),"
                                 " (SELECT COUNT(*) FROM limit_known WHERE pair_key = ?"
                                 " AND at_ms > ?)"),
                  {AName, since, APair, now - ALimits.KnownMs}, AError) ||
            !query.next())
            return TStatus::Failed;
        // A check is slow only when the name has MaxNameFailures or more failures and this pair
        // has no recent success, so a pair known to succeed keeps the normal path.
        ASlow = query.value(0).toInt() >= ALimits.MaxNameFailures && query.value(1).toInt() == 0;
        if (!query.exec(QStringLiteral("COMMIT"))) {
            AError = ErrorText(query.lastError());
            return TStatus::Failed;
        }
        return TStatus::Done;
    });
}

TScoreStore::TStatus TScoreStore::FinishCheck(qint64 ATicket, const QString &APair, TCheckEnd AEnd)
{
    return Run(
        QStringLiteral("ending a password check"), [&](QSqlDatabase &ADatabase, QString &AError) {
            QSqlQuery query(ADatabase);
            // A failure keeps the row, no longer pending and re-dated to now, so it counts against
            // the pair and the name for a full window from the moment it failed.
            if (AEnd == TCheckEnd::Failed)
                return Exec(query,
                            QStringLiteral("UPDATE limit_checks SET pending = FALSE, at_ms = %1"
                                           " WHERE id = ?")
                                .arg(NowMs),
                            {ATicket}, AError)
                           ? TStatus::Done
                           : TStatus::Failed;
            // Any other end frees the slot by deleting the row.
            if (!Exec(query, QStringLiteral("DELETE FROM limit_checks WHERE id = ?"), {ATicket},
                      AError))
                return TStatus::Failed;
            // A success also records or refreshes when this pair last succeeded, which
            // ReserveCheck reads through KnownMs.
            if (AEnd == TCheckEnd::Succeeded &&
                !Exec(query,
                      QStringLiteral("INSERT INTO limit_known (pair_key, at_ms) VALUES (?, %1)"
                                     " ON CONFLICT (pair_key) DO UPDATE SET at_ms = EXCLUDED.at_ms")
                          .arg(NowMs),
                      {APair}, AError))
                return TStatus::Failed;
            return TStatus::Done;
        });
}

TScoreStore::TStatus TScoreStore::PruneLimits(qint64 AWindowMs, qint64 AKnownMs,
                                              qint64 ABucketFullMs)
{
    return Run(QStringLiteral("pruning the limits"), [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        // Each table is cut by its own age on the database clock, and && stops at the first failed
        // delete, leaving its reason in AError. A bucket that is dropped here is recreated by
        // TakeToken with a full burst.
        const bool done =
            Exec(query,
                 QStringLiteral("DELETE FROM limit_buckets WHERE updated_ms < %1 - ?").arg(NowMs),
                 {ABucketFullMs}, AError) &&
            Exec(query, QStringLiteral("DELETE FROM limit_checks WHERE at_ms < %1 - ?").arg(NowMs),
                 {AWindowMs}, AError) &&
            Exec(query, QStringLiteral("DELETE FROM limit_known WHERE at_ms < %1 - ?").arg(NowMs),
                 {AKnownMs}, AError);
        return done ? TStatus::Done : TStatus::Failed;
    });
}
