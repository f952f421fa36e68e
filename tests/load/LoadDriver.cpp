/*
 * Runs the load. Start records the start time and launches FPlan.Clients threads, each running
 * RunClient. Each thread takes request indices from the shared atomic FNext, rebuilds the request
 * for that index with PlanRequest, sends it on its own TBlockingHttp and bumps the atomic FSeen
 * counters, which Seen can read during the run. Each thread merges its records into FRecords under
 * FRecordsMutex once, when it ends. Wait joins the threads and moves the records into a
 * TLoadResult.
 */
#include "tests/load/LoadDriver.h"

#include "tests/load/BlockingHttp.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

namespace {

// Scores are drawn from 1 to MaxScore.
constexpr int MaxScore = 1000000;

// Request AIndex of the run with ASeed: its kind, account and score, from a generator of its own
// so that the plan does not depend on which client sends what.
struct TPlannedRequest
{
    TLoadRecord::TKind Kind;
    int Account;
    int Score;
};

TPlannedRequest PlanRequest(const TLoadPlan &APlan, long AIndex)
{
    // The index is split into its low and high 32 bits, so every index gives its own seed. For
    // seed 1 and index 5, the sequence is {1, 5, 0}.
    std::seed_seq seed{APlan.Seed, static_cast<std::uint32_t>(AIndex),
                       static_cast<std::uint32_t>(AIndex >> 32)};
    std::mt19937 random(seed);
    // The three draws always come in the same order: kind, account, score. A "top" request draws
    // an account and a score too, so the values drawn for a given index never depend on its kind.
    const bool add = std::uniform_real_distribution<double>(0, 1)(random) < APlan.AddShare;
    const int account = std::uniform_int_distribution<int>(0, APlan.Accounts - 1)(random);
    const int score = std::uniform_int_distribution<int>(1, MaxScore)(random);
    return {add ? TLoadRecord::TKind::Add : TLoadRecord::TKind::Top, account, score};
}

} // namespace

TLoadDriver::TLoadDriver(const TLoadPlan &APlan)
    : FPlan(APlan)
{}

TLoadDriver::~TLoadDriver()
{
    // Wait empties FClients, so after a Wait this loop joins nothing and no thread is joined
    // twice.
    Stop();
    for (std::thread &client : FClients)
        client.join();
}

std::string TLoadDriver::AccountName(int AAccount)
{
    // Account 7, for example, gets the name "load7".
    return "load" + std::to_string(AAccount);
}

std::string TLoadDriver::AddTarget(int AAccount, int AScore)
{
    // "%20" encodes the space in Password, "load password". Account 3 with score 500 gives
    // "/tambrel/rest/add?name=load3&password=load%20password&score=500".
    return "/tambrel/rest/add?name=" + AccountName(AAccount) +
           "&password=load%20password&score=" + std::to_string(AScore);
}

void TLoadDriver::Start()
{
    // FStart is set before any thread starts, so every NowUs value a client records is measured
    // from it.
    FStart = std::chrono::steady_clock::now();
    for (int client = 0; client < FPlan.Clients; ++client)
        FClients.emplace_back([this] { RunClient(); });
}

void TLoadDriver::Stop()
{
    FStopping = true;
}

TLoadResult TLoadDriver::Wait()
{
    for (std::thread &client : FClients)
        client.join();
    FClients.clear();
    const std::int64_t elapsed = NowUs();
    std::vector<TLoadRecord> records;
    {
        const std::lock_guard lock(FRecordsMutex);
        // The swap leaves FRecords empty.
        records.swap(FRecords);
    }
    return TLoadResult(std::move(records), elapsed, FPlan.Accounts);
}

std::int64_t TLoadDriver::NowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 FStart)
        .count();
}

long TLoadDriver::Seen(TKind AKind, int AStatus) const
{
    // Statuses outside 0 to 599 have no counter, so Seen reports 0 for them.
    if (AStatus < 0 || AStatus >= StatusSlots)
        return 0;
    return FSeen[std::size_t(AKind)][std::size_t(AStatus)].load();
}

void TLoadDriver::RunClient()
{
    TBlockingHttp client(FPlan.Port);
    std::vector<TLoadRecord> records;
    while (!FStopping) {
        // fetch_add hands each index to exactly one client. With Requests at 400, the indices 0 to
        // 399 are sent, and a client that draws 400 or more stops. With Requests at 0, only Stop
        // ends the loop.
        const long index = FNext.fetch_add(1);
        if (FPlan.Requests > 0 && index >= FPlan.Requests)
            break;
        // Records are kept per thread, so the mutex is taken only once per client.
        records.push_back(Send(client, index));
        Count(records.back());
    }
    {
        const std::lock_guard lock(FRecordsMutex);
        FRecords.insert(FRecords.end(), std::make_move_iterator(records.begin()),
                        std::make_move_iterator(records.end()));
    }
    // FEnded rises only after the records are merged, so once IsFinished is true, Wait finds all
    // of them.
    ++FEnded;
}

TLoadRecord TLoadDriver::Send(TBlockingHttp &AClient, long AIndex)
{
    const TPlannedRequest planned = PlanRequest(FPlan, AIndex);
    TLoadRecord record;
    record.Kind = planned.Kind;
    // A "top" record keeps Account at -1 and Score at 0, which HighestScores never reads because
    // it looks only at adds.
    if (planned.Kind == TKind::Add) {
        record.Account = planned.Account;
        record.Score = planned.Score;
    }
    // The latency is measured around Fetch, so it includes any reconnect Fetch makes.
    record.StartUs = NowUs();
    const TBlockingHttp::TAnswer answer = AClient.Fetch(
        planned.Kind == TKind::Add ? AddTarget(planned.Account, planned.Score) : TopTarget);
    record.LatencyUs = NowUs() - record.StartUs;
    record.Status = answer.Status;
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(answer.Body)).object();
    if (answer.Status == 200) {
        if (planned.Kind == TKind::Add)
            record.Best = body.value(QStringLiteral("best")).toInt(-1);
        else
            record.TopValue = body.value(QStringLiteral("value")).toInt(-1);
    } else if (answer.Status != 0) {
        record.Error = body.value(QStringLiteral("error")).toString().toStdString();
    }
    return record;
}

void TLoadDriver::Count(const TLoadRecord &ARecord)
{
    if (ARecord.Status >= 0 && ARecord.Status < StatusSlots)
        ++FSeen[std::size_t(ARecord.Kind)][std::size_t(ARecord.Status)];
}
