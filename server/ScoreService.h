#pragma once

#include "server/Limits.h"
#include "server/ServiceOptions.h"
#include "server/SubmissionJob.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

struct MHD_Daemon;
struct MHD_Connection;
class TPasswordMemory;
class TScoreStore;
class TWorkerPool;

// The HTTP side of the high-score service: routes, input checks, rate limits and answers.
// Connections are read and answered by libmicrohttpd's own thread, which bounds what a client
// may send and hold; a request that needs the database or a password check is parked there
// (its connection suspended, so later requests on it wait their turn) while a worker pool does
// the work, so neither blocks the other connections.
class TScoreService : public QObject
{
    Q_OBJECT

public:
    explicit TScoreService(const TServiceOptions &AOptions, QObject *AParent = nullptr);
    ~TScoreService() override;

    // Prepares the database (creating or migrating its tables) and starts listening; false,
    // with AError set, when either fails.
    bool Start(QString &AError);
    // The port listened on, once started.
    quint16 Port() const { return FPort; }
    // Takes no more connections and emits Stopped once the requests under way are answered,
    // or after a few seconds at most.
    void Stop();

    struct TConnection;
    struct TRequest;
    struct TAnswer
    {
        int Status = 500;
        QByteArray Body;
        int RetryAfter = 0;
        QByteArray Allow; // the methods a 405 names
        bool Close = false;
    };

Q_SIGNALS:
    void Stopped();

private:
    friend struct TCallbacks;

    // The parts called by libmicrohttpd on its thread.
    bool MayConnect(const QHostAddress &AAddress);
    void ConnectionStarted(MHD_Connection *AConnection, void **AContext);
    void ConnectionClosed(void *AContext);
    void RequestLineRead(MHD_Connection *AConnection, const char *AUri);
    int Access(MHD_Connection *AConnection, const char *AMethod, const char *AUploadData,
               size_t *AUploadSize, void **ARequest);
    void RequestCompleted(MHD_Connection *AConnection, void *ARequest, int ATermination);

    // The answer when AConnection's request may not go on, known from its head alone: a body
    // too big to read, or an upgrade to another protocol.
    std::optional<TAnswer> CheckHead(MHD_Connection *AConnection);
    // Routes a request whose body is read: an answer now, or nothing when work has been
    // started that resumes the connection.
    std::optional<TAnswer> Dispatch(MHD_Connection *AConnection, TRequest &ARequest);
    std::optional<TAnswer> HandleAdd(MHD_Connection *AConnection, TRequest &ARequest);
    // The submission when it may go on, with a password check reserved for it (AReservation);
    // when not, AAnswer says why.
    std::optional<TSubmission> Admit(const TRequest &ARequest, TAnswer &AAnswer,
                                     TLimits::TReservation &AReservation);
    // Runs the password check of an admitted submission and answers its request.
    void StartCheck(MHD_Connection *AConnection, TRequest &ARequest, const TSubmission &ASubmission,
                    const TLimits::TReservation &AReservation);
    TAnswer Answer(const TSubmission &ASubmission, const QString &AClient, qint64 ATicket,
                   const TSubmissionJob::TOutcome &AOutcome);
    // Suspends the connection of ARequest until Resume gives it its answer.
    static void Park(MHD_Connection *AConnection, TRequest &ARequest);
    static void Resume(MHD_Connection *AConnection, TRequest &ARequest, TAnswer AAnswer);
    // Runs AWork on APool; its answer is sent when the connection resumes.
    void RunParked(TWorkerPool &APool, MHD_Connection *AConnection, TRequest &ARequest,
                   std::function<TAnswer()> AWork);
    using TQuery = std::function<TAnswer()>;

    // The answer to "top" while the one kept in memory is fresh.
    std::optional<TAnswer> KeptTop();
    TAnswer ReadTop();
    // Forgets the kept answer when a submission's new best ABest may have changed the top.
    void BestChanged(qint32 ABest);

    // Cuts off the connections whose headers are late.
    void CutSlowHeaders();
    void Prune();
    void CheckStopped();

    TServiceOptions FOptions;
    std::unique_ptr<TScoreStore> FStore;
    std::unique_ptr<TPasswordMemory> FPasswords;

    // The last answer to "top", and when its read began. A change of the best raises the
    // generation, so a read that began before it does not keep what it read.
    std::mutex FTopMutex;
    QByteArray FTopBody;
    qint32 FTopValue = 0;
    qint64 FTopReadMs = -1; // -1: nothing kept
    quint64 FTopGeneration = 0;
    QElapsedTimer FClock;
    QTimer FPruneTimer;
    QTimer FSweepTimer;
    QTimer FStopTimer;
    QTimer FStopPoll;
    quint16 FPort = 0;
    bool FStopping = false;

    // The connection registry, shared by libmicrohttpd's thread and this object's thread.
    std::mutex FMutex;
    std::unique_ptr<TLimits> FLimits;
    QHash<QString, int> FConnectionsByKey;
    std::set<TConnection *> FConnections;

    std::atomic<int> FPendingSubmissions{0};
    std::atomic<int> FPendingQueries{0};
    // Requests admitted to a route and not yet completed.
    std::atomic<int> FUnderWay{0};

    MHD_Daemon *FDaemon = nullptr;
    // Ended first, in the destructor, while everything their jobs use still exists.
    std::unique_ptr<TWorkerPool> FSubmissionPool;
    std::unique_ptr<TWorkerPool> FQueryPool;
    std::unique_ptr<TWorkerPool> FSlowPool;
};
