#include "server/ScoreService.h"

#include "server/ClientAddress.h"
#include "server/InputRules.h"
#include "server/Log.h"
#include "server/PasswordMemory.h"
#include "server/ScoreStore.h"
#include "server/WorkerPool.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <microhttpd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray AddRoute("/tambrel/rest/add");
const QByteArray TopRoute("/tambrel/rest/top");
const QByteArray HealthRoute("/tambrel/rest/health");

// Reads of "top" and "health" beyond this many at once are refused rather than queued.
constexpr int MaxPendingQueries = 256;
constexpr int PruneIntervalMs = 60 * 1000;
constexpr int SweepIntervalMs = 500;
constexpr int StopGraceMs = 10 * 1000;
constexpr int StopPollMs = 20;
constexpr int QueryThreads = 2;
// Password checks are throughput work: they yield the processor to reads and to the thread
// that answers requests, which keeps "top" quick while every core hashes.
constexpr int SubmissionNice = 10;
// A burst of players connecting at once must not overflow the queue of unaccepted connections.
constexpr unsigned ListenBacklog = 1024;
// Room beside a request's head in a connection's memory, for the answer's own headers.
constexpr size_t AnswerRoom = 2048;
// The pause before each check in the slow lane, the one thread that checks passwords of names
// under attack for addresses not known to their owners.
constexpr int SlowLanePauseMs = 1000;
// Open files kept free of connections: the database, the log, the library's own.
constexpr rlim_t ReservedFiles = 128;

QByteArray JsonBody(const QJsonObject &AObject)
{
    return QJsonDocument(AObject).toJson(QJsonDocument::Compact);
}

TScoreService::TAnswer ErrorAnswer(int AStatus, const QString &AMessage, int ARetryAfter = 0)
{
    TScoreService::TAnswer answer;
    answer.Status = AStatus;
    answer.Body = JsonBody({{QStringLiteral("error"), AMessage}});
    answer.RetryAfter = ARetryAfter;
    return answer;
}

// The method as logged: only names the log reader knows, never the client's own text.
QString MethodName(const char *AMethod)
{
    static const char *const known[] = {"GET",   "HEAD",    "POST",  "PUT",    "DELETE",
                                        "PATCH", "OPTIONS", "TRACE", "CONNECT"};
    for (const char *name : known) {
        if (std::strcmp(AMethod, name) == 0)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("OTHER");
}

QByteArray Header(MHD_Connection *AConnection, const char *AName)
{
    return QByteArray(MHD_lookup_connection_value(AConnection, MHD_HEADER_KIND, AName));
}

// Every X-Forwarded-For header of a request, joined as one list.
QByteArray ForwardedFor(MHD_Connection *AConnection)
{
    QByteArray joined;
    MHD_get_connection_values(
        AConnection, MHD_HEADER_KIND,
        [](void *AJoined, MHD_ValueKind, const char *AKey, const char *AValue) {
            if (AValue && qstricmp(AKey, "X-Forwarded-For") == 0) {
                auto &list = *static_cast<QByteArray *>(AJoined);
                list += (list.isEmpty() ? "" : ",") + QByteArray(AValue);
            }
            return MHD_YES;
        },
        &joined);
    return joined;
}

// Opens the soft limit of open files up to the hard one, and returns the connections that fit.
int FittingConnections(int AWanted)
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return AWanted;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= rlim_t(AWanted) + ReservedFiles)
        return AWanted;
    return limit.rlim_cur > 2 * ReservedFiles ? int(limit.rlim_cur - ReservedFiles)
                                              : int(limit.rlim_cur / 2);
}

} // namespace

struct TScoreService::TConnection
{
    MHD_Connection *Handle = nullptr;
    int Socket = -1;
    QString Address;
    QString Key;
    QByteArray Target; // of the request being read, as sent
    // When this connection began waiting for its next request's head; -1 while one is handled.
    qint64 WaitingSinceMs = -1;
    bool Cut = false;
    bool HasRequest = false;
    bool Trusted = false; // a trusted proxy, whose X-Forwarded-For names the client
};

struct TScoreService::TRequest
{
    QString Address;
    QString Key;   // the address as the limits count it
    QString Proxy; // the trusted proxy that named Address, if any
    QString Method;
    QString Route;
    QByteArray Path;
    QByteArray Query;
    QElapsedTimer Timer;
    qint64 BodyBytes = 0;
    bool Parked = false;
    // Set by the worker before it resumes the connection.
    std::optional<TAnswer> Ready;
    int Status = 0; // of the answer queued
};

// libmicrohttpd's callbacks, each handing over to the service.
struct TCallbacks
{
    static MHD_Result Accept(void *AService, const sockaddr *AAddress, socklen_t)
    {
        return static_cast<TScoreService *>(AService)->MayConnect(
                   TClientAddress::FromSocket(AAddress))
                   ? MHD_YES
                   : MHD_NO;
    }

    static void Connection(void *AService, MHD_Connection *AConnection, void **AContext,
                           MHD_ConnectionNotificationCode ACode)
    {
        auto *service = static_cast<TScoreService *>(AService);
        if (ACode == MHD_CONNECTION_NOTIFY_STARTED)
            service->ConnectionStarted(AConnection, AContext);
        else
            service->ConnectionClosed(*AContext);
    }

    static void *RequestLine(void *AService, const char *AUri, MHD_Connection *AConnection)
    {
        static_cast<TScoreService *>(AService)->RequestLineRead(AConnection, AUri);
        return nullptr;
    }

    static MHD_Result Access(void *AService, MHD_Connection *AConnection, const char *,
                             const char *AMethod, const char *, const char *AUploadData,
                             size_t *AUploadSize, void **ARequest)
    {
        return static_cast<TScoreService *>(AService)->Access(AConnection, AMethod, AUploadData,
                                                              AUploadSize, ARequest)
                   ? MHD_YES
                   : MHD_NO;
    }

    static void Completed(void *AService, MHD_Connection *AConnection, void **ARequest,
                          MHD_RequestTerminationCode ACode)
    {
        static_cast<TScoreService *>(AService)->RequestCompleted(AConnection, *ARequest,
                                                                 int(ACode));
        *ARequest = nullptr;
    }

    static TScoreService::TConnection *Of(MHD_Connection *AConnection)
    {
        const MHD_ConnectionInfo *info =
            MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<TScoreService::TConnection *>(info->socket_context) : nullptr;
    }

    static MHD_Result Queue(MHD_Connection *AConnection, TScoreService::TRequest &ARequest,
                            const TScoreService::TAnswer &AAnswer)
    {
        ARequest.Status = AAnswer.Status;
        MHD_Response *response = MHD_create_response_from_buffer(
            size_t(AAnswer.Body.size()), const_cast<char *>(AAnswer.Body.constData()),
            MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
        if (AAnswer.RetryAfter > 0)
            MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER,
                                    QByteArray::number(AAnswer.RetryAfter).constData());
        if (!AAnswer.Allow.isEmpty())
            MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, AAnswer.Allow.constData());
        if (AAnswer.Close)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result result =
            MHD_queue_response(AConnection, unsigned(AAnswer.Status), response);
        MHD_destroy_response(response);
        return result;
    }
};

TScoreService::TScoreService(const TServiceOptions &AOptions, QObject *AParent)
    : QObject(AParent)
    , FOptions(AOptions)
{
    FClock.start();
    connect(&FPruneTimer, &QTimer::timeout, this, &TScoreService::Prune);
    connect(&FSweepTimer, &QTimer::timeout, this, &TScoreService::CutSlowHeaders);
    FStopTimer.setSingleShot(true);
    connect(&FStopTimer, &QTimer::timeout, this, [this] {
        FStopPoll.stop();
        Q_EMIT Stopped();
    });
    connect(&FStopPoll, &QTimer::timeout, this, &TScoreService::CheckStopped);
}

TScoreService::~TScoreService()
{
    // The workers run what is queued and resume those connections; only then may the daemon,
    // which cannot stop with connections still parked, go. The query threads first: their jobs
    // hand submissions on to the others.
    FQueryPool.reset();
    FSubmissionPool.reset();
    FSlowPool.reset();
    if (FDaemon)
        MHD_stop_daemon(FDaemon);
    if (FPasswords)
        TLog::Note(QStringLiteral("sign-ins: %1 checked in full, %2 recognised from memory")
                       .arg(FPasswords->FullChecks())
                       .arg(FPasswords->Recognised()));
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
    FPasswords =
        std::make_unique<TPasswordMemory>(std::chrono::seconds(FOptions.PasswordMemorySeconds));
    FLimits =
        FOptions.Postgres ? TLimits::InDatabase(FOptions, *FStore) : TLimits::InMemory(FOptions);
    // Each worker closes its own database connection before it ends.
    TScoreStore *store = FStore.get();
    const auto closeConnection = [store] { store->ReleaseThreadConnection(); };
    const int hashThreads =
        FOptions.HashThreads > 0 ? FOptions.HashThreads : QThread::idealThreadCount();
    FSubmissionPool = std::make_unique<TWorkerPool>(hashThreads, closeConnection, SubmissionNice);
    FQueryPool = std::make_unique<TWorkerPool>(QueryThreads, closeConnection);
    FSlowPool = std::make_unique<TWorkerPool>(1, closeConnection, SubmissionNice);

    const int connections = FittingConnections(FOptions.MaxConnections);
    if (connections < FOptions.MaxConnections)
        TLog::Note(QStringLiteral("at most %1 connections: the limit of open files is low")
                       .arg(connections));

    sockaddr_in6 address6 = {};
    sockaddr_in address4 = {};
    const sockaddr *address = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (FOptions.Address.protocol() == QAbstractSocket::IPv6Protocol) {
        address6.sin6_family = AF_INET6;
        address6.sin6_port = htons(FOptions.Port);
        const Q_IPV6ADDR bytes = FOptions.Address.toIPv6Address();
        std::memcpy(&address6.sin6_addr, &bytes, sizeof bytes);
        address = reinterpret_cast<const sockaddr *>(&address6);
        flags |= MHD_USE_IPv6;
    } else {
        address4.sin_family = AF_INET;
        address4.sin_port = htons(FOptions.Port);
        address4.sin_addr.s_addr = htonl(FOptions.Address.toIPv4Address());
        address = reinterpret_cast<const sockaddr *>(&address4);
    }
    FDaemon = MHD_start_daemon(
        flags, FOptions.Port, &TCallbacks::Accept, this, &TCallbacks::Access, this,
        MHD_OPTION_SOCK_ADDR, address, MHD_OPTION_CONNECTION_LIMIT, unsigned(connections),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(FOptions.MaxRequestHeadBytes) + AnswerRoom,
        MHD_OPTION_CONNECTION_MEMORY_INCREMENT, size_t(1024), MHD_OPTION_CONNECTION_TIMEOUT,
        unsigned(FOptions.IdleTimeoutSeconds), MHD_OPTION_NOTIFY_COMPLETED, &TCallbacks::Completed,
        this, MHD_OPTION_NOTIFY_CONNECTION, &TCallbacks::Connection, this,
        MHD_OPTION_URI_LOG_CALLBACK, &TCallbacks::RequestLine, this, MHD_OPTION_LISTEN_BACKLOG_SIZE,
        ListenBacklog, MHD_OPTION_END);
    if (FDaemon) {
        const MHD_DaemonInfo *info = MHD_get_daemon_info(FDaemon, MHD_DAEMON_INFO_BIND_PORT);
        FPort = info ? info->port : 0;
    }
    if (FPort == 0) {
        AError = QStringLiteral("cannot listen on %1 port %2")
                     .arg(FOptions.Address.toString())
                     .arg(FOptions.Port);
        return false;
    }
    TLog::Note(QStringLiteral("database: ") + FStore->Describe());
    FPruneTimer.start(PruneIntervalMs);
    FSweepTimer.start(SweepIntervalMs);
    return true;
}

void TScoreService::Stop()
{
    if (FStopping)
        return;
    FStopping = true;
    if (FDaemon) {
        const MHD_socket listener = MHD_quiesce_daemon(FDaemon);
        if (listener != MHD_INVALID_SOCKET)
            ::close(listener);
    }
    FStopTimer.start(StopGraceMs);
    FStopPoll.start(StopPollMs);
    CheckStopped();
}

void TScoreService::CheckStopped()
{
    if (FStopping && FUnderWay == 0 && FStopTimer.isActive()) {
        FStopTimer.stop();
        FStopPoll.stop();
        Q_EMIT Stopped();
    }
}

void TScoreService::Prune()
{
    FPasswords->Prune();
    if (!FLimits->IsShared()) {
        FLimits->Prune();
        return;
    }
    TLimits *limits = FLimits.get();
    FQueryPool->Start([limits] { limits->Prune(); });
}

void TScoreService::CutSlowHeaders()
{
    const qint64 deadline = FClock.elapsed() - qint64(FOptions.HeaderTimeoutSeconds) * 1000;
    const std::lock_guard lock(FMutex);
    // The socket stays open until the library closes it, which it does only after telling
    // ConnectionClosed, under this lock: the number cannot belong to another connection yet.
    for (TConnection *connection : FConnections) {
        if (!connection->Cut && connection->WaitingSinceMs >= 0 &&
            connection->WaitingSinceMs < deadline) {
            connection->Cut = true;
            ::shutdown(connection->Socket, SHUT_RDWR);
        }
    }
}

bool TScoreService::MayConnect(const QHostAddress &AAddress)
{
    // A proxy carries many clients; only the total limit applies to it.
    if (TClientAddress::IsOneOf(AAddress, FOptions.TrustedProxies))
        return true;
    const QString key = TClientAddress::Key(AAddress);
    const std::lock_guard lock(FMutex);
    return FConnectionsByKey.value(key) < FOptions.MaxConnectionsPerAddress;
}

void TScoreService::ConnectionStarted(MHD_Connection *AConnection, void **AContext)
{
    auto *connection = new TConnection;
    connection->Handle = AConnection;
    if (const MHD_ConnectionInfo *info =
            MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_CONNECTION_FD))
        connection->Socket = info->connect_fd;
    if (const MHD_ConnectionInfo *info =
            MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
        const QHostAddress address = TClientAddress::FromSocket(info->client_addr);
        connection->Address = TClientAddress::Text(address);
        connection->Key = TClientAddress::Key(address);
        connection->Trusted = TClientAddress::IsOneOf(address, FOptions.TrustedProxies);
    }
    connection->WaitingSinceMs = FClock.elapsed();
    *AContext = connection;
    const std::lock_guard lock(FMutex);
    ++FConnectionsByKey[connection->Key];
    FConnections.insert(connection);
}

void TScoreService::ConnectionClosed(void *AContext)
{
    auto *connection = static_cast<TConnection *>(AContext);
    if (!connection)
        return;
    bool cut = false;
    {
        const std::lock_guard lock(FMutex);
        cut = connection->Cut;
        FConnections.erase(connection);
        auto count = FConnectionsByKey.find(connection->Key);
        if (count != FConnectionsByKey.end() && --*count <= 0)
            FConnectionsByKey.erase(count);
    }
    // A request begun and never handed over: unreadable, too big, or too slow. Worth a line,
    // as a trail of whoever sends them; a kept-alive connection that ends quietly is not.
    if (!connection->Target.isEmpty() && !connection->HasRequest)
        TLog::Note(
            QStringLiteral("%1 request closed unread%2")
                .arg(connection->Address, cut ? QStringLiteral(": headers too slow") : QString()));
    delete connection;
}

void TScoreService::RequestLineRead(MHD_Connection *AConnection, const char *AUri)
{
    if (TConnection *connection = TCallbacks::Of(AConnection)) {
        connection->Target = QByteArray(AUri);
        connection->HasRequest = false;
    }
}

int TScoreService::Access(MHD_Connection *AConnection, const char *AMethod, const char *AUploadData,
                          size_t *AUploadSize, void **ARequest)
{
    auto *request = static_cast<TRequest *>(*ARequest);
    if (!request) {
        request = new TRequest;
        *ARequest = request;
        ++FUnderWay;
        request->Timer.start();
        request->Method = MethodName(AMethod);
        if (TConnection *connection = TCallbacks::Of(AConnection)) {
            const std::lock_guard lock(FMutex);
            connection->WaitingSinceMs = -1;
            connection->HasRequest = true;
            request->Address = connection->Address;
            request->Key = connection->Key;
            if (connection->Trusted) {
                const QHostAddress client =
                    TClientAddress::Forwarded(ForwardedFor(AConnection), FOptions.TrustedProxies);
                if (!client.isNull()) {
                    request->Proxy = request->Address;
                    request->Address = TClientAddress::Text(client);
                    request->Key = TClientAddress::Key(client);
                }
            }
            const QByteArray &target = connection->Target;
            const qsizetype question = target.indexOf('?');
            request->Path = question < 0 ? target : target.left(question);
            request->Query = question < 0 ? QByteArray() : target.mid(question + 1);
        }
        // The path is the client's to choose: it is not logged, in case one puts secrets in it.
        const bool known =
            request->Path == AddRoute || request->Path == TopRoute || request->Path == HealthRoute;
        request->Route =
            known ? QString::fromLatin1(request->Path) : QStringLiteral("(unknown route)");
        if (const std::optional<TAnswer> answer = CheckHead(AConnection))
            return TCallbacks::Queue(AConnection, *request, *answer);
        return true;
    }
    if (request->Ready)
        return TCallbacks::Queue(AConnection, *request, *request->Ready);
    if (request->Parked)
        return true;
    if (AUploadData && *AUploadSize > 0) {
        // A body sent in chunks, whose length was not known in advance: read and dropped up
        // to the limit, and the connection closed past it.
        request->BodyBytes += qint64(*AUploadSize);
        *AUploadSize = 0;
        return request->BodyBytes <= FOptions.MaxBodyBytes;
    }
    if (const std::optional<TAnswer> answer = Dispatch(AConnection, *request))
        return TCallbacks::Queue(AConnection, *request, *answer);
    return true;
}

std::optional<TScoreService::TAnswer> TScoreService::CheckHead(MHD_Connection *AConnection)
{
    // Nothing here speaks WebSocket: refused before any route runs, and the connection closed,
    // since the client may already be sending frames.
    if (Header(AConnection, MHD_HTTP_HEADER_UPGRADE).toLower().contains("websocket")) {
        TAnswer answer = ErrorAnswer(400, QStringLiteral("upgrade is not supported"));
        answer.Close = true;
        return answer;
    }
    const QByteArray length = Header(AConnection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    bool lengthOk = true;
    const qint64 declared = length.isEmpty() ? 0 : length.toLongLong(&lengthOk);
    const bool chunked = !Header(AConnection, MHD_HTTP_HEADER_TRANSFER_ENCODING).isEmpty();
    // Refused before a byte of it is read, so it costs neither memory nor time.
    if (!lengthOk || declared > FOptions.MaxBodyBytes || (chunked && FOptions.MaxBodyBytes == 0)) {
        TAnswer answer = ErrorAnswer(413, QStringLiteral("requests here take no body"));
        answer.Close = true;
        return answer;
    }
    return std::nullopt;
}

std::optional<TScoreService::TAnswer> TScoreService::Dispatch(MHD_Connection *AConnection,
                                                              TRequest &ARequest)
{
    // Answered once the request is read, body and all, so the connection may stay open.
    if (ARequest.Route.startsWith(u'(')) // unknown
        return ErrorAnswer(404, QStringLiteral("not found"));
    const bool isGet = ARequest.Method == QStringLiteral("GET");
    const bool isHead = ARequest.Method == QStringLiteral("HEAD");
    if (ARequest.Path == AddRoute && !isGet) {
        TAnswer answer = ErrorAnswer(405, QStringLiteral("method not allowed"));
        answer.Allow = "GET";
        return answer;
    }
    if (ARequest.Path != AddRoute && !isGet && !isHead) {
        TAnswer answer = ErrorAnswer(405, QStringLiteral("method not allowed"));
        answer.Allow = "GET, HEAD";
        return answer;
    }
    if (ARequest.Path == AddRoute)
        return HandleAdd(AConnection, ARequest);
    if (ARequest.Path == TopRoute) {
        if (std::optional<TAnswer> kept = KeptTop())
            return kept;
    }
    if (FPendingQueries >= MaxPendingQueries)
        return ErrorAnswer(503, QStringLiteral("server busy; try later"), 1);
    ++FPendingQueries;
    TScoreStore *store = FStore.get();
    if (ARequest.Path == TopRoute) {
        RunParked(*FQueryPool, AConnection, ARequest, [this] {
            --FPendingQueries;
            return ReadTop();
        });
        return std::nullopt;
    }
    RunParked(*FQueryPool, AConnection, ARequest, [this, store] {
        --FPendingQueries;
        const bool ok = store->Ping() == TScoreStore::TStatus::Done;
        TAnswer answer;
        answer.Status = ok ? 200 : 503;
        answer.Body = JsonBody({{QStringLiteral("status"),
                                 ok ? QStringLiteral("ok") : QStringLiteral("unavailable")}});
        return answer;
    });
    return std::nullopt;
}

std::optional<TScoreService::TAnswer> TScoreService::KeptTop()
{
    const std::lock_guard lock(FTopMutex);
    if (FTopReadMs < 0 || FClock.elapsed() - FTopReadMs >= FOptions.TopMaxAgeMs)
        return std::nullopt;
    TAnswer answer;
    answer.Status = 200;
    answer.Body = FTopBody;
    return answer;
}

TScoreService::TAnswer TScoreService::ReadTop()
{
    quint64 generation = 0;
    qint64 startedMs = 0;
    {
        const std::lock_guard lock(FTopMutex);
        generation = FTopGeneration;
        startedMs = FClock.elapsed();
    }
    TScoreStore::TTop top;
    if (FStore->Top(top) != TScoreStore::TStatus::Done)
        return ErrorAnswer(503, QStringLiteral("database unavailable"));
    TAnswer answer;
    answer.Status = 200;
    answer.Body =
        JsonBody({{QStringLiteral("name"), top.Name}, {QStringLiteral("value"), top.Value}});
    const std::lock_guard lock(FTopMutex);
    if (generation == FTopGeneration && FOptions.TopMaxAgeMs > 0) {
        FTopBody = answer.Body;
        FTopValue = top.Value;
        FTopReadMs = startedMs;
    }
    return answer;
}

void TScoreService::BestChanged(qint32 ABest)
{
    const std::lock_guard lock(FTopMutex);
    // A best below the kept top changes nothing; anything else might, and reads under way may
    // have missed it.
    if (FTopReadMs >= 0 && ABest < FTopValue)
        return;
    FTopReadMs = -1;
    ++FTopGeneration;
}

void TScoreService::Park(MHD_Connection *AConnection, TRequest &ARequest)
{
    ARequest.Parked = true;
    MHD_suspend_connection(AConnection);
}

void TScoreService::Resume(MHD_Connection *AConnection, TRequest &ARequest, TAnswer AAnswer)
{
    // The request may be gone as soon as the connection runs again: nothing touches it after.
    ARequest.Ready = std::move(AAnswer);
    MHD_resume_connection(AConnection);
}

void TScoreService::RunParked(TWorkerPool &APool, MHD_Connection *AConnection, TRequest &ARequest,
                              std::function<TAnswer()> AWork)
{
    // Suspended before the work starts, so its resume cannot come first.
    Park(AConnection, ARequest);
    TRequest *request = &ARequest;
    APool.Start(
        [request, AConnection, work = std::move(AWork)] { Resume(AConnection, *request, work()); });
}

std::optional<TSubmission> TScoreService::Admit(const TRequest &ARequest, TAnswer &AAnswer,
                                                TLimits::TReservation &AReservation)
{
    const auto unavailable = [] {
        return ErrorAnswer(503, QStringLiteral("database unavailable"), 1);
    };
    // Counted before the input is read, so floods of bad requests are slowed down too.
    int retryAfter = 0;
    switch (FLimits->TakeSubmission(ARequest.Key, retryAfter)) {
    case TLimits::TVerdict::Allowed:
        break;
    case TLimits::TVerdict::Refused:
        AAnswer = ErrorAnswer(
            429, QStringLiteral("too many submissions from this address; try later"), retryAfter);
        return std::nullopt;
    case TLimits::TVerdict::Unavailable:
        AAnswer = unavailable();
        return std::nullopt;
    }
    TInputRules::TResult input = TInputRules::ReadSubmission(ARequest.Query);
    if (!input.Submission) {
        AAnswer = ErrorAnswer(400, input.Error);
        return std::nullopt;
    }
    // Counted per account, whichever spelling of its name a guesser uses. The check counts as
    // a failure from now until it proves otherwise, so guesses sent all at once get no more
    // checks than guesses sent one by one.
    AReservation = FLimits->ReserveCheck(input.Submission->Key, ARequest.Key);
    switch (AReservation.Verdict) {
    case TLimits::TVerdict::Allowed:
        return std::move(input.Submission);
    case TLimits::TVerdict::Refused:
        AAnswer =
            ErrorAnswer(429, QStringLiteral("too many wrong passwords for this name; try later"),
                        AReservation.RetryAfter);
        return std::nullopt;
    case TLimits::TVerdict::Unavailable:
        break;
    }
    AAnswer = unavailable();
    return std::nullopt;
}

std::optional<TScoreService::TAnswer> TScoreService::HandleAdd(MHD_Connection *AConnection,
                                                               TRequest &ARequest)
{
    if (FPendingSubmissions >= FOptions.MaxPending)
        return ErrorAnswer(503, QStringLiteral("too many submissions under way; try later"), 1);
    ++FPendingSubmissions;
    if (!FLimits->IsShared()) {
        TAnswer refusal;
        TLimits::TReservation reservation;
        const std::optional<TSubmission> submission = Admit(ARequest, refusal, reservation);
        if (!submission) {
            --FPendingSubmissions;
            return refusal;
        }
        StartCheck(AConnection, ARequest, *submission, reservation);
        return std::nullopt;
    }
    // Limits in the database are asked off this thread, which serves every connection.
    Park(AConnection, ARequest);
    TRequest *request = &ARequest;
    FQueryPool->Start([this, request, AConnection] {
        TAnswer refusal;
        TLimits::TReservation reservation;
        const std::optional<TSubmission> submission = Admit(*request, refusal, reservation);
        if (submission) {
            StartCheck(AConnection, *request, *submission, reservation);
            return;
        }
        --FPendingSubmissions;
        Resume(AConnection, *request, refusal);
    });
    return std::nullopt;
}

void TScoreService::StartCheck(MHD_Connection *AConnection, TRequest &ARequest,
                               const TSubmission &ASubmission,
                               const TLimits::TReservation &AReservation)
{
    if (!ARequest.Parked)
        Park(AConnection, ARequest);
    TScoreStore *store = FStore.get();
    const bool slow = AReservation.Slow;
    const auto finish = [this, request = &ARequest, AConnection, client = ARequest.Key,
                         ticket = AReservation.Ticket,
                         submission = ASubmission](const TSubmissionJob::TOutcome &AOutcome) {
        // Before the answer, so the player's next "top" shows the new best.
        if (AOutcome.Result == TSubmissionJob::TResult::Accepted)
            BestChanged(AOutcome.Best);
        --FPendingSubmissions;
        Resume(AConnection, *request, Answer(submission, client, ticket, AOutcome));
    };
    const auto check = [this, store, slow, submission = ASubmission, finish] {
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(SlowLanePauseMs));
        finish(TSubmissionJob::Run(*store, *FPasswords, submission));
    };
    if (slow) {
        FSlowPool->Start(check);
        return;
    }
    // A recognised password needs no hash: it is settled at once on the query threads, without
    // waiting behind the hashes of others, which go on to the hashing threads.
    FQueryPool->Start([this, store, submission = ASubmission, finish, check] {
        if (const std::optional<TSubmissionJob::TOutcome> outcome =
                TSubmissionJob::RunRecognised(*store, *FPasswords, submission))
            finish(*outcome);
        else
            FSubmissionPool->Start(check);
    });
}

TScoreService::TAnswer TScoreService::Answer(const TSubmission &ASubmission, const QString &AClient,
                                             qint64 ATicket,
                                             const TSubmissionJob::TOutcome &AOutcome)
{
    FLimits->FinishCheck(
        ASubmission.Key, AClient, ATicket,
        AOutcome.Result == TSubmissionJob::TResult::WrongPassword ? TLimits::TCheck::Failed
        : AOutcome.Result == TSubmissionJob::TResult::Accepted    ? TLimits::TCheck::Succeeded
                                                                  : TLimits::TCheck::Undecided);
    switch (AOutcome.Result) {
    case TSubmissionJob::TResult::Accepted: {
        TAnswer answer;
        answer.Status = 200;
        answer.Body = JsonBody(
            {{QStringLiteral("name"), AOutcome.Name}, {QStringLiteral("best"), AOutcome.Best}});
        return answer;
    }
    case TSubmissionJob::TResult::WrongPassword:
        return ErrorAnswer(403, QStringLiteral("wrong password for this name"));
    case TSubmissionJob::TResult::OutOfMemory:
        return ErrorAnswer(503, QStringLiteral("server busy; try later"), 1);
    case TSubmissionJob::TResult::Unavailable:
        break;
    }
    return ErrorAnswer(503, QStringLiteral("database unavailable"));
}

void TScoreService::RequestCompleted(MHD_Connection *AConnection, void *ARequest, int ATermination)
{
    if (TConnection *connection = TCallbacks::Of(AConnection)) {
        const std::lock_guard lock(FMutex);
        connection->WaitingSinceMs = FClock.elapsed();
    }
    auto *request = static_cast<TRequest *>(ARequest);
    if (!request)
        return;
    // A client that left while its submission was checked never got the answer; the log still
    // says what the submission came to.
    const int status = request->Status != 0 ? request->Status
                       : request->Ready     ? request->Ready->Status
                                            : 0;
    TLog::Request(
        request->Proxy.isEmpty() ? request->Address
                                 : request->Address + QStringLiteral(" via ") + request->Proxy,
        request->Method, request->Route, status, double(request->Timer.nsecsElapsed()) / 1e6,
        ATermination != MHD_REQUEST_TERMINATED_COMPLETED_OK);
    delete request;
    --FUnderWay;
}
