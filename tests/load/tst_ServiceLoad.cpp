// The real service under many clients at once: a mixed load that must lose nothing, a SIGKILL in
// the middle of a load, and (through with-postgres.sh) its database server restarted under it.
// The sizes come from the environment, so scripts/load.sh runs the same checks longer:
// TAMBREL_LOAD_CLIENTS, TAMBREL_LOAD_REQUESTS, TAMBREL_LOAD_ADD_SHARE, TAMBREL_LOAD_ACCOUNTS,
// TAMBREL_LOAD_SEED.

#include "server/PasswordHasher.h"
#include "tests/common/TestMain.h"
#include "tests/load/BlockingHttp.h"
#include "tests/load/LoadDriver.h"
#include "tests/server/ServiceProcess.h"
#include "tests/server/TestDatabase.h"

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// Every wait is bounded, so a service that hangs fails the test instead of stalling it.
constexpr int LoadTimeoutMs = 60 * 60 * 1000;
constexpr int PhaseTimeoutMs = 120 * 1000;
// How long the load goes on against a stopped database server.
constexpr int OutageMs = 3000;

long FromEnvironment(const char *AName, long ADefault)
{
    bool ok = false;
    const long value = qEnvironmentVariable(AName).toLong(&ok);
    return ok && value > 0 ? value : ADefault;
}

TLoadPlan PlanFromEnvironment()
{
    TLoadPlan plan;
    plan.Clients = int(FromEnvironment("TAMBREL_LOAD_CLIENTS", 16));
    plan.Requests = FromEnvironment("TAMBREL_LOAD_REQUESTS", 400);
    plan.Accounts = int(FromEnvironment("TAMBREL_LOAD_ACCOUNTS", 24));
    plan.Seed = std::uint32_t(FromEnvironment("TAMBREL_LOAD_SEED", 1));
    bool ok = false;
    const double share = qEnvironmentVariable("TAMBREL_LOAD_ADD_SHARE").toDouble(&ok);
    plan.AddShare = ok && share >= 0 && share <= 1 ? share : 0.2;
    return plan;
}

// The outcomes of AResult that AAllowed refuses, with their counts; empty when there is none.
QString Unexpected(const TLoadResult &AResult,
                   const std::function<bool(const TLoadRecord &)> &AAllowed)
{
    std::map<std::string, long> unexpected;
    for (const TLoadRecord &record : AResult.Records()) {
        if (!AAllowed(record))
            ++unexpected[(record.Kind == TLoadRecord::TKind::Add ? "add " : "top ") +
                         record.Outcome()];
    }
    QString text;
    for (const auto &[outcome, count] : unexpected)
        text += QStringLiteral("%1 x %2\n").arg(count).arg(QString::fromStdString(outcome));
    return text;
}

bool IsSuccessOrRateLimit(const TLoadRecord &ARecord)
{
    return ARecord.Status == 200 || ARecord.Status == 429;
}

} // namespace

class TestServiceLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mixedLoadLosesNothing();
    void killedServiceLosesNothing();
    void databaseRestartIsSurvived();

private:
    void StartService();
    // Runs the load until it ends by itself, or stops it after ATimeoutMs.
    TLoadResult RunToEnd(TLoadDriver &ADriver, int ATimeoutMs = LoadTimeoutMs);
    // Waits for ACondition, handling events meanwhile; false when it did not come true in time.
    bool WaitUntil(const std::function<bool()> &ACondition, int ATimeoutMs = PhaseTimeoutMs);
    // Waits until ADriver has had ACount submissions acknowledged in all.
    bool WaitForAcknowledged(const TLoadDriver &ADriver, long ACount);
    // How many acknowledged submissions make one phase of the fault tests: a quarter of those
    // the plan holds, and at least a few.
    long PhaseSubmissions() const;
    void Report(const char *AWhat, const TLoadResult &AResult);
    // Every answer agrees with the submissions acknowledged before it was asked for.
    void VerifyAnswers(const TLoadResult &AResult);
    // Every acknowledged score is stored, and no best is higher than any score sent.
    void VerifyStored(const TLoadResult &AResult);
    // The stored best of AAccount, or -1 when it has no account.
    int StoredBest(int AAccount);

    TTestDatabase FDatabase;
    std::unique_ptr<TServiceProcess> FService;
    TLoadPlan FPlan;
};

void TestServiceLoad::initTestCase()
{
    QVERIFY(TPasswordHasher::Initialize());
    FPlan = PlanFromEnvironment();
    qInfo("%d clients, %ld requests, %.0f %% add, %d accounts, seed %u", FPlan.Clients,
          FPlan.Requests, FPlan.AddShare * 100, FPlan.Accounts, FPlan.Seed);
}

void TestServiceLoad::init()
{
    QVERIFY(FDatabase.Reset());
}

void TestServiceLoad::cleanup()
{
    if (FService && FService->IsRunning()) {
        const int exitCode = FService->Stop();
        QVERIFY2(exitCode == 0,
                 qPrintable(QStringLiteral("exit code %1\n").arg(exitCode) + FService->Errors()));
    }
    FService.reset();
}

void TestServiceLoad::StartService()
{
    // Limits that only a fault reaches: every client may have a submission under way, and all
    // of them come from one address.
    const QString generous = QStringLiteral("1000000000");
    const QString clients = QString::number(std::max(FPlan.Clients, 64));
    FService = std::make_unique<TServiceProcess>();
    QVERIFY2(FService->Start(FDatabase.ServiceArguments() +
                             QStringList{QStringLiteral("--submissions-per-minute"), generous,
                                         QStringLiteral("--submission-burst"), generous,
                                         QStringLiteral("--max-pending"), clients,
                                         QStringLiteral("--max-connections-per-address"), clients}),
             qPrintable(FService->Errors()));
    FPlan.Port = FService->Port();
}

TLoadResult TestServiceLoad::RunToEnd(TLoadDriver &ADriver, int ATimeoutMs)
{
    if (!WaitUntil([&] { return ADriver.IsFinished(); }, ATimeoutMs)) {
        qWarning("the load did not end in time");
        ADriver.Stop();
    }
    return ADriver.Wait();
}

bool TestServiceLoad::WaitUntil(const std::function<bool()> &ACondition, int ATimeoutMs)
{
    return QTest::qWaitFor(ACondition, ATimeoutMs);
}

bool TestServiceLoad::WaitForAcknowledged(const TLoadDriver &ADriver, long ACount)
{
    return WaitUntil([&] { return ADriver.Seen(TLoadRecord::TKind::Add, 200) >= ACount; });
}

long TestServiceLoad::PhaseSubmissions() const
{
    return std::max(5L, long(double(FPlan.Requests) * FPlan.AddShare / 4));
}

void TestServiceLoad::Report(const char *AWhat, const TLoadResult &AResult)
{
    qInfo("%s (%s):\n%s", AWhat, FDatabase.IsPostgres() ? "PostgreSQL" : "SQLite",
          AResult.Summary().c_str());
}

void TestServiceLoad::VerifyAnswers(const TLoadResult &AResult)
{
    std::vector<const TLoadRecord *> acknowledged;
    for (const TLoadRecord &record : AResult.Records()) {
        if (record.Kind == TLoadRecord::TKind::Add && record.Status == 200) {
            QVERIFY2(record.Best >= record.Score,
                     qPrintable(
                         QStringLiteral("%1 sent %2, answered best %3")
                             .arg(QString::fromStdString(TLoadDriver::AccountName(record.Account)))
                             .arg(record.Score)
                             .arg(record.Best)));
            acknowledged.push_back(&record);
        }
    }
    // A top asked for after a submission was acknowledged sees at least that score.
    std::sort(acknowledged.begin(), acknowledged.end(),
              [](const TLoadRecord *A, const TLoadRecord *B) { return A->EndUs() < B->EndUs(); });
    std::vector<int> highestSoFar;
    for (const TLoadRecord *record : acknowledged)
        highestSoFar.push_back(
            std::max(highestSoFar.empty() ? 0 : highestSoFar.back(), record->Score));
    for (const TLoadRecord &top : AResult.Records()) {
        if (top.Kind != TLoadRecord::TKind::Top || top.Status != 200)
            continue;
        const auto before = std::lower_bound(acknowledged.begin(), acknowledged.end(), top.StartUs,
                                             [](const TLoadRecord *ARecord, std::int64_t AStart) {
                                                 return ARecord->EndUs() < AStart;
                                             });
        const auto count = before - acknowledged.begin();
        if (count > 0)
            QVERIFY2(top.TopValue >= highestSoFar[std::size_t(count - 1)],
                     qPrintable(QStringLiteral("top answered %1 after %2 was acknowledged")
                                    .arg(top.TopValue)
                                    .arg(highestSoFar[std::size_t(count - 1)])));
    }
}

void TestServiceLoad::VerifyStored(const TLoadResult &AResult)
{
    const std::vector<int> acknowledged = AResult.AcknowledgedBest();
    const std::vector<int> sent = AResult.SentBest();
    int registered = 0;
    for (int account = 0; account < FPlan.Accounts; ++account) {
        const int stored = StoredBest(account);
        const QString what = QStringLiteral("%1: acknowledged %2, sent at most %3, stored %4")
                                 .arg(QString::fromStdString(TLoadDriver::AccountName(account)))
                                 .arg(acknowledged[std::size_t(account)])
                                 .arg(sent[std::size_t(account)])
                                 .arg(stored);
        QVERIFY2(stored >= acknowledged[std::size_t(account)], qPrintable(what));
        QVERIFY2(stored <= sent[std::size_t(account)], qPrintable(what));
        registered += stored >= 0;
    }
    const auto acknowledgedAdds = std::count_if(
        AResult.Records().begin(), AResult.Records().end(), [](const TLoadRecord &ARecord) {
            return ARecord.Kind == TLoadRecord::TKind::Add && ARecord.Status == 200;
        });
    qInfo("%ld acknowledged submissions to %d accounts found stored", long(acknowledgedAdds),
          registered);
    // One account per name, and none that was not sent.
    QCOMPARE(FDatabase.Row(QStringLiteral("SELECT COUNT(*) FROM players")).value(0).toInt(),
             registered);
}

int TestServiceLoad::StoredBest(int AAccount)
{
    const QVariantList row =
        FDatabase.Row(QStringLiteral("SELECT best FROM players WHERE name = ?"),
                      {QString::fromStdString(TLoadDriver::AccountName(AAccount))});
    return row.isEmpty() ? -1 : row.constFirst().toInt();
}

void TestServiceLoad::mixedLoadLosesNothing()
{
    StartService();
    TLoadDriver driver(FPlan);
    driver.Start();
    const TLoadResult result = RunToEnd(driver);
    Report("mixed load", result);

    QCOMPARE(long(result.Records().size()), FPlan.Requests);
    const QString unexpected = Unexpected(result, IsSuccessOrRateLimit);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
    VerifyAnswers(result);
    QCOMPARE(FService->Stop(), 0);
    VerifyStored(result);
}

void TestServiceLoad::killedServiceLosesNothing()
{
    StartService();
    TLoadPlan plan = FPlan;
    plan.Requests = 0;
    TLoadDriver driver(plan);
    driver.Start();
    // Killed once a quarter of the planned submissions are acknowledged, with many more under
    // way on the workers.
    QVERIFY(WaitForAcknowledged(driver, PhaseSubmissions()));
    // The clients send nothing new, but each still has a request under way when the kill comes.
    driver.Stop();
    const std::int64_t killedAt = driver.NowUs();
    FService->Kill();
    const TLoadResult result = RunToEnd(driver, PhaseTimeoutMs);
    Report("load with the service killed", result);

    // Answers until the kill, then none.
    const QString unexpected = Unexpected(result, [&](const TLoadRecord &ARecord) {
        return IsSuccessOrRateLimit(ARecord) ||
               (ARecord.Status == 0 && ARecord.EndUs() >= killedAt);
    });
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
    VerifyAnswers(result);

    // Started again on the same database, which opens as it was left.
    StartService();
    if (!FDatabase.IsPostgres())
        QCOMPARE(FDatabase.Row(QStringLiteral("PRAGMA integrity_check")).value(0).toString(),
                 QStringLiteral("ok"));
    VerifyStored(result);

    // And it serves as before.
    TLoadPlan again = FPlan;
    again.Requests = 4L * FPlan.Clients;
    again.Seed = FPlan.Seed + 1;
    TLoadDriver after(again);
    after.Start();
    const TLoadResult afterResult = RunToEnd(after);
    const QString unexpectedAfter = Unexpected(afterResult, IsSuccessOrRateLimit);
    QVERIFY2(unexpectedAfter.isEmpty(), qPrintable(unexpectedAfter));
}

void TestServiceLoad::databaseRestartIsSurvived()
{
    const QString control = qEnvironmentVariable("TAMBREL_TEST_POSTGRES_SERVER");
    if (!FDatabase.IsPostgres() || control.isEmpty())
        QSKIP("needs a database server to restart: run through with-postgres.sh");
    const auto serverControl = [&](const QString &ACommand) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral("bash"), {control, ACommand});
        return process.waitForFinished(PhaseTimeoutMs) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    StartService();
    TLoadPlan plan = FPlan;
    plan.Requests = 0;
    TLoadDriver driver(plan);
    driver.Start();
    QVERIFY(WaitForAcknowledged(driver, PhaseSubmissions()));

    // The server goes away as in a crash, with the load going on.
    const std::int64_t downAt = driver.NowUs();
    QVERIFY(serverControl(QStringLiteral("stop")));
    QVERIFY(WaitUntil([&] {
        return driver.Seen(TLoadRecord::TKind::Add, 503) > 0 &&
               driver.Seen(TLoadRecord::TKind::Top, 503) > 0;
    }));
    QTest::qWait(OutageMs);
    QVERIFY(serverControl(QStringLiteral("start")));
    const std::int64_t upAt = driver.NowUs();

    // The service finds it again by itself.
    TBlockingHttp probe(FPlan.Port);
    QVERIFY(WaitUntil([&] { return probe.Get(TLoadDriver::HealthTarget) == 200; }));
    const std::int64_t recoveredAt = driver.NowUs();
    const long acknowledgedBefore = driver.Seen(TLoadRecord::TKind::Add, 200);
    QVERIFY(WaitForAcknowledged(driver, acknowledgedBefore + PhaseSubmissions()));
    driver.Stop();
    const TLoadResult result = RunToEnd(driver, PhaseTimeoutMs);
    Report("load with the database server restarted", result);
    qInfo("server down for %.2f s; the service answered again %.2f s after the server was back",
          double(upAt - downAt) / 1e6, double(recoveredAt - upAt) / 1e6);

    // While the server was away the service said so; before and after, it answered.
    const QString unexpected = Unexpected(result, [&](const TLoadRecord &ARecord) {
        if (IsSuccessOrRateLimit(ARecord))
            return true;
        return ARecord.Status == 503 && ARecord.Error == "database unavailable" &&
               ARecord.EndUs() >= downAt && ARecord.StartUs <= recoveredAt;
    });
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
    VerifyAnswers(result);
    QCOMPARE(FService->Stop(), 0);
    VerifyStored(result);
}

TAMBREL_TEST_MAIN(TestServiceLoad, QCoreApplication)

#include "tst_ServiceLoad.moc"
