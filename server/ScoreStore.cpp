#include "server/ScoreStore.h"

#include "server/Log.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

QAtomicInt StoreCount;

// The driver's words and the database's error code, never the statement's values.
QString StatementError(const QSqlError &AError)
{
    return QStringLiteral("%1 (code %2)").arg(AError.driverText(), AError.nativeErrorCode());
}

bool Exec(QSqlQuery &AQuery, const QString &AStatement, const QVariantList &AValues,
          QString &AError)
{
    if (!AQuery.prepare(AStatement)) {
        AError = StatementError(AQuery.lastError());
        return false;
    }
    for (const QVariant &value : AValues)
        AQuery.addBindValue(value);
    if (!AQuery.exec()) {
        AError = StatementError(AQuery.lastError());
        return false;
    }
    return true;
}

// Reads the first column of the first row and runs the statement to its end, which is when
// SQLite commits a statement with RETURNING.
bool ReadFirstInt(QSqlQuery &AQuery, std::optional<qint32> &AValue, QString &AError)
{
    while (AQuery.next()) {
        if (!AValue)
            AValue = AQuery.value(0).toInt();
    }
    if (AQuery.lastError().isValid()) {
        AError = StatementError(AQuery.lastError());
        return false;
    }
    return true;
}

// Qt binds a null QString as NULL, which the e-mail column does not take.
QVariant EmailToStore(const QString &AEmail)
{
    return AEmail.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(AEmail);
}

// NULL keeps the stored e-mail.
QVariant EmailToReplace(const QString &AEmail)
{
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
        AError = StatementError(query.lastError());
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
    if (FDialect == TSchema::TDialect::SQLite &&
        !QDir().mkpath(QFileInfo(FSqlitePath).absolutePath())) {
        AError = QStringLiteral("cannot create the folder of %1").arg(FSqlitePath);
        return false;
    }
    const QString name = FNamePrefix + QStringLiteral("-setup");
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(driver, name);
        Configure(database);
        ok = Open(database, AError) && TSchema::Migrate(database, FDialect, AError);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString TScoreStore::ThreadConnection(bool &AReused, QString &AError)
{
    if (const TConnection *connection = FConnections.localData()) {
        AReused = true;
        return connection->Name();
    }
    AReused = false;
    const QString name = QStringLiteral("%1-thread-%2")
                             .arg(FNamePrefix)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThread()));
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
    if (!opened) {
        ReleaseThreadConnection();
        return {};
    }
    return name;
}

void TScoreStore::ReleaseThreadConnection()
{
    if (FConnections.hasLocalData())
        FConnections.setLocalData(nullptr);
}

TScoreStore::TStatus TScoreStore::Run(const QString &AWhat, const TStatement &AStatement)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = false;
        QString error;
        TStatus status = TStatus::Failed;
        const QString name = ThreadConnection(reused, error);
        if (!name.isEmpty()) {
            QSqlDatabase database = QSqlDatabase::database(name, false);
            status = AStatement(database, error);
        }
        if (status != TStatus::Failed)
            return status;
        ReleaseThreadConnection();
        // A connection that served before may have died with a restarted server: one more
        // try on a new one. Every statement here may safely run twice.
        if (!reused || attempt == 1) {
            TLog::Problem(QStringLiteral("database: %1 failed: %2").arg(AWhat, error));
            return TStatus::Failed;
        }
    }
    return TStatus::Failed;
}

TScoreStore::TStatus TScoreStore::RunReturningBest(const QString &AWhat, const QString &AStatement,
                                                   const QVariantList &AValues, qint32 &ABest)
{
    return Run(AWhat, [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        std::optional<qint32> best;
        if (!Exec(query, AStatement, AValues, AError) || !ReadFirstInt(query, best, AError))
            return TStatus::Failed;
        if (!best)
            return TStatus::Missing;
        ABest = *best;
        return TStatus::Done;
    });
}

QString TScoreStore::NextOrder() const
{
    // SQLite runs one write at a time, so MAX + 1 inside the statement cannot repeat.
    return FDialect == TSchema::TDialect::PostgreSQL
               ? QStringLiteral("nextval('players_best_order')")
               : QStringLiteral("(SELECT COALESCE(MAX(best_order), 0) + 1 FROM players)");
}

TScoreStore::TStatus TScoreStore::FindAccount(const QString &AName, TAccount &AAccount)
{
    return Run(QStringLiteral("finding an account"), [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        if (!Exec(query,
                  QStringLiteral("SELECT name, password_hash, best FROM players WHERE name = ?"),
                  {AName}, AError))
            return TStatus::Failed;
        if (!query.next())
            return query.lastError().isValid() ? TStatus::Failed : TStatus::Missing;
        AAccount = TAccount{query.value(0).toString(), query.value(1).toString().toLatin1(),
                            query.value(2).toInt()};
        return TStatus::Done;
    });
}

TScoreStore::TStatus TScoreStore::Register(const TSubmission &ASubmission,
                                           const QByteArray &APasswordHash, qint64 ANowMs,
                                           qint32 &ABest)
{
    const QString statement =
        QStringLiteral("INSERT INTO players"
                       " (name, email, password_hash, best, best_order, best_at, registered_at)"
                       " VALUES (?, ?, ?, ?, %1, ?, ?)"
                       " ON CONFLICT (name) DO NOTHING RETURNING best")
            .arg(NextOrder());
    const QVariantList values{ASubmission.Name,
                              EmailToStore(ASubmission.Email),
                              QString::fromLatin1(APasswordHash),
                              ASubmission.Score,
                              ANowMs,
                              ANowMs};
    return RunReturningBest(QStringLiteral("registering"), statement, values, ABest);
}

TScoreStore::TStatus TScoreStore::Update(const TSubmission &ASubmission, qint64 ANowMs,
                                         qint32 &ABest)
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
    const QVariantList values{
        score, score, ANowMs, score, score, EmailToReplace(ASubmission.Email), ASubmission.Name};
    return RunReturningBest(QStringLiteral("updating a best"), statement, values, ABest);
}

TScoreStore::TStatus TScoreStore::Top(TTop &ATop)
{
    return Run(QStringLiteral("reading the top"), [&](QSqlDatabase &ADatabase, QString &AError) {
        QSqlQuery query(ADatabase);
        if (!Exec(query,
                  QStringLiteral("SELECT name, best FROM players"
                                 " ORDER BY best DESC, best_order ASC LIMIT 1"),
                  {}, AError))
            return TStatus::Failed;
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
        if (!Exec(query, QStringLiteral("SELECT version FROM schema_version"), {}, AError))
            return TStatus::Failed;
        if (!query.next()) {
            AError = QStringLiteral("the schema version is missing");
            return TStatus::Failed;
        }
        return TStatus::Done;
    });
}
