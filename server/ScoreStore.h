#pragma once

#include "server/ConnectionInfo.h"
#include "server/Schema.h"
#include "server/Submission.h"

#include <QByteArray>
#include <QString>
#include <QThreadStorage>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <mutex>

class QSqlDatabase;

// The players' accounts and best scores, in SQLite or PostgreSQL. Usable from any thread: each
// thread that calls it gets a connection of its own, opened on first use and closed by
// ReleaseThreadConnection or when the thread ends. Every write is a single statement, so two
// submissions of one name at once cannot lose an update, and a name is registered once whichever
// instance of the service gets there first.
class TScoreStore
{
public:
    enum class TStatus {
        Done,
        Missing, // no such account, or (Register) the name was taken meanwhile
        Failed,  // the database did not answer; the reason is logged
    };

    struct TAccount
    {
        QString Name;
        QByteArray PasswordHash;
        qint32 Best = 0;
    };

    struct TTop
    {
        QString Name;
        qint32 Value = 0;
    };

    explicit TScoreStore(const QString &ASqlitePath);
    explicit TScoreStore(const TConnectionInfo &APostgres);
    ~TScoreStore();
    TScoreStore(const TScoreStore &) = delete;
    TScoreStore &operator=(const TScoreStore &) = delete;

    // Opens the database once on the calling thread and creates or migrates its tables.
    bool Prepare(QString &AError);
    // Which database this is, without any password.
    QString Describe() const;

    // The account of ASubmission's name: the one of that exact name, else the one its folded
    // name belongs to.
    TStatus FindAccount(const TSubmission &ASubmission, TAccount &AAccount);
    // Creates the account with the submission's score as its best, and gives that best back.
    TStatus Register(const TSubmission &ASubmission, const QByteArray &APasswordHash, qint64 ANowMs,
                     qint32 &ABest);
    // Raises the best of the account named AName (as stored) to the submitted score when that
    // is higher and replaces the e-mail when one was given; ABest is the best afterwards.
    TStatus Update(const QString &AName, const TSubmission &ASubmission, qint64 ANowMs,
                   qint32 &ABest);
    // The highest best; of equal ones, the one reached first. Empty with value 0 when none.
    TStatus Top(TTop &ATop);
    // Whether the database answers a query on the service's tables.
    TStatus Ping();

    // The limits every instance shares, in PostgreSQL only; times are the database's clock.
    struct TCheckLimits
    {
        qint64 WindowMs = 0;
        int MaxFailures = 0;
        int MaxNameFailures = 0;
        qint64 KnownMs = 0;
    };
    enum class TCheckEnd { Failed, Succeeded, Undecided };
    // Takes a token from AKey's bucket (APerMs tokens come back per millisecond, up to ABurst);
    // ATaken false, with ARetryAfter in seconds, when it is empty.
    TStatus TakeToken(const QString &AKey, double APerMs, int ABurst, bool &ATaken,
                      int &ARetryAfter);
    // Reserves a password check for APair (a name from an address) unless its failures and
    // checks under way fill the window; ASlow when AName's failures from all addresses reach
    // their ceiling and APair never gave the right password within AKnownMs.
    TStatus ReserveCheck(const QString &APair, const QString &AName, const TCheckLimits &ALimits,
                         bool &AReserved, int &ARetryAfter, bool &ASlow, qint64 &ATicket);
    TStatus FinishCheck(qint64 ATicket, const QString &APair, TCheckEnd AEnd);
    // Removes what no longer counts: full buckets, failures out of the window, old known pairs.
    TStatus PruneLimits(qint64 AWindowMs, qint64 AKnownMs, qint64 ABucketFullMs);
    // Closes the calling thread's connection; the next call on this thread opens a new one.
    void ReleaseThreadConnection();

private:
    class TConnection;
    using TStatement = std::function<TStatus(QSqlDatabase &, QString &)>;

    void Configure(QSqlDatabase &ADatabase) const;
    bool Open(QSqlDatabase &ADatabase, QString &AError) const;
    // This thread's connection name, opening the connection when it has none; empty on failure.
    QString ThreadConnection(bool &AReused, QString &AError);
    TStatus Run(const QString &AWhat, const TStatement &AStatement);
    // Runs a write whose RETURNING clause gives the best: Missing when it touched no row.
    TStatus RunReturningBest(const QString &AWhat, const QString &AStatement,
                             const QVariantList &AValues, qint32 &ABest);
    // The expression giving the next achievement its place in the order of equal bests.
    QString NextOrder() const;
    // Logs an outage once when it begins and once when it ends, with the failures between:
    // during one, every request would otherwise add a line.
    void NoteFailure(const QString &AWhat, const QString &AError);
    void NoteSuccess();

    TSchema::TDialect FDialect;
    QString FSqlitePath;
    TConnectionInfo FPostgres;
    QString FNamePrefix;
    QThreadStorage<TConnection *> FConnections;
    std::atomic<bool> FDown{false};
    std::mutex FOutageMutex;
    qint64 FOutageFailures = 0;
};
