#include "server/ScoreService.h"

#include "server/InputRules.h"
#include "server/Log.h"
#include "server/Reply.h"
#include "server/ScoreStore.h"
#include "server/WorkerPool.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTcpServer>
#include <QThread>

namespace {

const QString AddRoute = QStringLiteral("/tambrel/rest/add");
const QString TopRoute = QStringLiteral("/tambrel/rest/top");
const QString HealthRoute = QStringLiteral("/tambrel/rest/health");

// Reads of "top" and "health" beyond this many at once are refused rather than queued.
constexpr int MaxPendingQueries = 256;
constexpr int PruneIntervalMs = 60 * 1000;
constexpr int StopGraceMs = 10 * 1000;
constexpr int QueryThreads = 2;
// Password checks are throughput work: they yield the processor to reads and to the thread
// that answers requests, which keeps "top" quick while every core hashes.
constexpr int SubmissionNice = 10;
// Qt's default queue of 50 unaccepted connections overflows when many players connect at once,
// and the kernel drops the surplus, whose clients try again only a second later.
constexpr int ListenBacklog = 1024;

QString MethodName(const QHttpServerRequest &ARequest)
{
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
        static_cast<int>(ARequest.method()));
    return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("OTHER");
}

QString ClientAddress(const QHttpServerRequest &ARequest)
{
    const QHostAddress address = ARequest.remoteAddress();
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    // ::ffff:a.b.c.d and a.b.c.d are one client.
    return isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
}

QJsonObject ErrorBody(const QString &AMessage)
{
    return {{QStringLiteral("error"), AMessage}};
}

} // namespace

TScoreService::TScoreService(const TServiceOptions &AOptions, QObject *AParent)
    : QObject(AParent)
    , FOptions(AOptions)
    , FSubmissionLimiter(AOptions.SubmissionsPerMinute, AOptions.SubmissionBurst)
    , FFailureLimiter(AOptions.MaxFailures, qint64(AOptions.FailureWindowSeconds) * 1000)
{
    FClock.start();
    connect(&FPruneTimer, &QTimer::timeout, this, &TScoreService::Prune);
    FStopTimer.setSingleShot(true);
    connect(&FStopTimer, &QTimer::timeout, this, &TScoreService::Stopped);
}

TScoreService::~TScoreService()
{
    FSubmissionPool.reset();
    FQueryPool.reset();
    // Answers that never got their turn go now, while the connections they hold still exist.
    QCoreApplication::removePostedEvents(this);
}

bool TScoreService::Start(QString &AError)
{
    if (FOptions.Postgres)
        FStore = std::make_unique<TScoreStore>(*FOptions.Postgres);
    else
        FStore = std::make_unique<TScoreStore>(FOptions.DatabasePath);
    if (!FStore->Prepare(AError)) {
        AError = FStore->Describe() + QStringLiteral(": ") + AError;
        return false;
    }
    // Each worker closes its own database connection before it ends.
    TScoreStore *store = FStore.get();
    const auto closeConnection = [store] { store->ReleaseThreadConnection(); };
    const int hashThreads =
        FOptions.HashThreads > 0 ? FOptions.HashThreads : QThread::idealThreadCount();
    FSubmissionPool = std::make_unique<TWorkerPool>(hashThreads, closeConnection, SubmissionNice);
    FQueryPool = std::make_unique<TWorkerPool>(QueryThreads, closeConnection);
    AddRoutes();
    auto *listener = new QTcpServer(&FServer);
    listener->setListenBacklogSize(ListenBacklog);
    if (listener->listen(FOptions.Address, FOptions.Port)) {
        FServer.bind(listener);
        FPort = listener->serverPort();
    } else {
        delete listener;
    }
    if (FPort == 0) {
        AError = QStringLiteral("cannot listen on %1 port %2")
                     .arg(FOptions.Address.toString())
                     .arg(FOptions.Port);
        return false;
    }
    TLog::Note(QStringLiteral("database: ") + FStore->Describe());
    FPruneTimer.start(PruneIntervalMs);
    return true;
}

void TScoreService::AddRoutes()
{
    const auto get = QHttpServerRequest::Method::Get;
    FServer.route(AddRoute, get,
                  [this](const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder) {
                      HandleAdd(ARequest, std::move(AResponder));
                  });
    FServer.route(TopRoute, get,
                  [this](const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder) {
                      HandleTop(ARequest, std::move(AResponder));
                  });
    FServer.route(HealthRoute, get,
                  [this](const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder) {
                      HandleHealth(ARequest, std::move(AResponder));
                  });
    FServer.setMissingHandler(
        [this](const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder) {
            HandleMissing(ARequest, std::move(AResponder));
        });
}

void TScoreService::Stop()
{
    if (FStopping)
        return;
    FStopping = true;
    for (QTcpServer *server : FServer.servers())
        server->close();
    const bool idle = FPendingSubmissions + FPendingQueries == 0;
    FStopTimer.start(idle ? 0 : StopGraceMs);
}

void TScoreService::Finish()
{
    if (FStopping && FPendingSubmissions + FPendingQueries == 0 && FStopTimer.isActive()) {
        FStopTimer.stop();
        Q_EMIT Stopped();
    }
}

void TScoreService::Prune()
{
    const qint64 now = FClock.elapsed();
    FSubmissionLimiter.Prune(now);
    FFailureLimiter.Prune(now);
}

std::optional<TSubmission> TScoreService::Admit(const QHttpServerRequest &ARequest, TReply &AReply)
{
    const qint64 now = FClock.elapsed();
    const QString address = ClientAddress(ARequest);
    // Counted before the input is read, so floods of bad requests are slowed down too.
    if (!FSubmissionLimiter.TryTake(address, now)) {
        AReply.SendError(429, QStringLiteral("too many submissions from this address; try later"),
                         FSubmissionLimiter.RetryAfterSeconds(address, now));
        return std::nullopt;
    }
    TInputRules::TResult input =
        TInputRules::ReadSubmission(ARequest.url().query(QUrl::FullyEncoded).toUtf8());
    if (!input.Submission) {
        AReply.SendError(400, input.Error);
        return std::nullopt;
    }
    const QString &name = input.Submission->Name;
    if (FFailureLimiter.IsBlocked(name, now)) {
        AReply.SendError(429, QStringLiteral("too many wrong passwords for this name; try later"),
                         FFailureLimiter.RetryAfterSeconds(name, now));
        return std::nullopt;
    }
    if (FPendingSubmissions >= FOptions.MaxPending) {
        AReply.SendError(503, QStringLiteral("too many submissions under way; try later"), 1);
        return std::nullopt;
    }
    return std::move(input.Submission);
}

void TScoreService::HandleAdd(const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder)
{
    auto reply = std::make_shared<TReply>(std::move(AResponder), MethodName(ARequest), AddRoute);
    if (const std::optional<TSubmission> submission = Admit(ARequest, *reply))
        RunSubmission(*submission, std::move(reply));
}

void TScoreService::RunSubmission(const TSubmission &ASubmission, std::shared_ptr<TReply> AReply)
{
    ++FPendingSubmissions;
    TScoreStore *store = FStore.get();
    // The reply moves from job to answer, so it is only ever released on this thread.
    FSubmissionPool->Start(
        [this, store, submission = ASubmission, reply = std::move(AReply)]() mutable {
            const TSubmissionJob::TOutcome outcome = TSubmissionJob::Run(*store, submission);
            QMetaObject::invokeMethod(
                this,
                [this, submission = std::move(submission), reply = std::move(reply), outcome] {
                    --FPendingSubmissions;
                    Answer(submission, outcome, *reply);
                    Finish();
                },
                Qt::QueuedConnection);
        });
}

void TScoreService::Answer(const TSubmission &ASubmission, const TSubmissionJob::TOutcome &AOutcome,
                           TReply &AReply)
{
    switch (AOutcome.Result) {
    case TSubmissionJob::TResult::Accepted:
        AReply.Send(200, {{QStringLiteral("name"), AOutcome.Name},
                          {QStringLiteral("best"), AOutcome.Best}});
        return;
    case TSubmissionJob::TResult::WrongPassword:
        FFailureLimiter.AddFailure(ASubmission.Name, FClock.elapsed());
        AReply.SendError(403, QStringLiteral("wrong password for this name"));
        return;
    case TSubmissionJob::TResult::OutOfMemory:
        AReply.SendError(503, QStringLiteral("server busy; try later"), 1);
        return;
    case TSubmissionJob::TResult::Unavailable:
        break;
    }
    AReply.SendError(503, QStringLiteral("database unavailable"));
}

void TScoreService::RunQuery(const TQuery &AQuery, std::shared_ptr<TReply> AReply)
{
    if (FPendingQueries >= MaxPendingQueries) {
        AReply->SendError(503, QStringLiteral("server busy; try later"), 1);
        return;
    }
    ++FPendingQueries;
    FQueryPool->Start([this, AQuery, reply = std::move(AReply)]() mutable {
        int status = 500;
        const QJsonObject body = AQuery(status);
        QMetaObject::invokeMethod(
            this,
            [this, reply = std::move(reply), status, body] {
                --FPendingQueries;
                reply->Send(status, body);
                Finish();
            },
            Qt::QueuedConnection);
    });
}

void TScoreService::HandleTop(const QHttpServerRequest &ARequest, QHttpServerResponder &&AResponder)
{
    TScoreStore *store = FStore.get();
    auto reply = std::make_shared<TReply>(std::move(AResponder), MethodName(ARequest), TopRoute);
    RunQuery(
        [store](int &AStatus) {
            TScoreStore::TTop top;
            if (store->Top(top) != TScoreStore::TStatus::Done) {
                AStatus = 503;
                return ErrorBody(QStringLiteral("database unavailable"));
            }
            AStatus = 200;
            return QJsonObject{{QStringLiteral("name"), top.Name},
                               {QStringLiteral("value"), top.Value}};
        },
        std::move(reply));
}

void TScoreService::HandleHealth(const QHttpServerRequest &ARequest,
                                 QHttpServerResponder &&AResponder)
{
    TScoreStore *store = FStore.get();
    auto reply = std::make_shared<TReply>(std::move(AResponder), MethodName(ARequest), HealthRoute);
    RunQuery(
        [store](int &AStatus) {
            const bool ok = store->Ping() == TScoreStore::TStatus::Done;
            AStatus = ok ? 200 : 503;
            return QJsonObject{{QStringLiteral("status"),
                                ok ? QStringLiteral("ok") : QStringLiteral("unavailable")}};
        },
        std::move(reply));
}

void TScoreService::HandleMissing(const QHttpServerRequest &ARequest,
                                  QHttpServerResponder &&AResponder)
{
    // The path is the client's to choose: it is not logged, in case one puts secrets in it.
    TReply reply(std::move(AResponder), MethodName(ARequest), QStringLiteral("(unknown route)"));
    reply.SendError(404, QStringLiteral("not found"));
}
