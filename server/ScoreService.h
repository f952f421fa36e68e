#pragma once

#include "server/FailureLimiter.h"
#include "server/RateLimiter.h"
#include "server/ServiceOptions.h"
#include "server/SubmissionJob.h"

#include <QElapsedTimer>
#include <QHttpServer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class TReply;
class TScoreStore;
class TWorkerPool;

// The HTTP side of the high-score service: routes, input checks, rate limits and answers.
// Requests are read and answered on this object's thread; submissions (with their slow password
// checks) run on a pool of their own and reads on another, so "top" is answered while hashes
// are computed.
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

Q_SIGNALS:
    void Stopped();

private:
    void AddRoutes();
    void HandleAdd(const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder);
    void HandleTop(const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder);
    void HandleHealth(const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder);
    void HandleMissing(const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder);

    // The submission when it may go on; when not, AReply has been answered.
    std::optional<TSubmission> Admit(const QHttpServerRequest &ARequest, TReply &AReply);
    void RunSubmission(const TSubmission &ASubmission, std::shared_ptr<TReply> AReply);
    void Answer(const TSubmission &ASubmission, const TSubmissionJob::TOutcome &AOutcome,
                TReply &AReply);
    // Runs AQuery on the query pool and sends the body it returns with the status it sets.
    using TQuery = std::function<QJsonObject(int &)>;
    void RunQuery(const TQuery &AQuery, std::shared_ptr<TReply> AReply);
    void Finish();
    void Prune();

    TServiceOptions FOptions;
    std::unique_ptr<TScoreStore> FStore;
    TRateLimiter FSubmissionLimiter;
    TFailureLimiter FFailureLimiter;
    QElapsedTimer FClock;
    QTimer FPruneTimer;
    QTimer FStopTimer;
    QHttpServer FServer;
    quint16 FPort = 0;
    int FPendingSubmissions = 0;
    int FPendingQueries = 0;
    bool FStopping = false;
    // Ended first, in the destructor, while everything their jobs use still exists.
    std::unique_ptr<TWorkerPool> FSubmissionPool;
    std::unique_ptr<TWorkerPool> FQueryPool;
};
