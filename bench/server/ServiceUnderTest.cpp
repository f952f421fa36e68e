/*
 * Starts one or more copies of the score service as child processes, reads each one's port from
 * its standard output, and registers the benchmark accounts through the first copy. Start must
 * succeed before Port, AddTarget requests or ResidentKiB give anything useful; Stop ends every
 * process and empties the port list. NextScore and Acknowledged keep per-account counters in
 * file-level atomics that every benchmark thread shares. After Stop, EveryAcknowledgedStored
 * compares the highest acknowledged score of each account with the best stored in the database.
 */
#include "bench/server/ServiceUnderTest.h"

#include "server/ConnectionInfo.h"
#include "tests/load/BlockingHttp.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

TServiceUnderTest::~TServiceUnderTest()
{
    // With no processes left, Stop returns true at once, so calling it again after an explicit
    // Stop does nothing.
    Stop();
}

namespace {

// NextScore and Acknowledged are static, so their per-account counters live here, shared by all
// threads; they start at zero, so the first NextScore for an account gives 1.
std::array<std::atomic<int>, TServiceUnderTest::Accounts> LastScore{};
// The largest score each account received a 200 for, read back by EveryAcknowledgedStored.
std::array<std::atomic<int>, TServiceUnderTest::Accounts> HighestAcknowledged{};

} // namespace

int TServiceUnderTest::NextScore(int AAccount)
{
    // Pre-increment returns the new value, so calls for one account give 1, 2, 3 across all
    // threads with no repeats; AAccount is not range-checked and must be 0 .. Accounts - 1.
    return ++LastScore[std::size_t(AAccount)];
}

void TServiceUnderTest::Acknowledged(int AAccount, int AScore)
{
    std::atomic<int> &highest = HighestAcknowledged[std::size_t(AAccount)];
    int known = highest.load();
    // Lock-free maximum: on failure compare_exchange_weak reloads known, and the loop retries only
    // while the stored value is still below AScore. Example: highest 5 and AScore 7 stores 7;
    // AScore 3 leaves 5 untouched.
    while (AScore > known && !highest.compare_exchange_weak(known, AScore)) {
    }
}

bool TServiceUnderTest::EveryAcknowledgedStored(std::string &AError) const
{
    // A named connection of its own; the inner block destroys the QSqlDatabase object before
    // removeDatabase, because Qt expects no copy of the connection to remain when it is removed.
    const QString connection = QStringLiteral("bench-check");
    bool stored = true;
    {
        QSqlDatabase database;
        // Same choice as Start makes: an empty FPostgres means the SQLite file in the temporary
        // folder.
        if (FPostgres.isEmpty()) {
            database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(FFolder.filePath(QStringLiteral("bench.sqlite")));
        } else {
            database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            QString error;
            const std::optional<TConnectionInfo> info = TConnectionInfo::Parse(FPostgres, error);
            if (!info) {
                AError = error.toStdString();
                stored = false;
            } else {
                info->ApplyTo(database);
            }
        }
        // Skipped after a parse failure so that AError keeps the parse message.
        if (stored && !database.open()) {
            AError = database.lastError().text().toStdString();
            stored = false;
        }
        QSqlQuery query(database);
        // Stops at the first account that fails, so AError names only that account.
        for (int account = 0; stored && account < Accounts; ++account) {
            query.prepare(QStringLiteral("SELECT best FROM players WHERE name = ?"));
            query.addBindValue(QStringLiteral("bench%1").arg(account));
            const int acknowledged = HighestAcknowledged[std::size_t(account)].load();
            // A failed query and a missing row both count as the account not being stored.
            if (!query.exec() || !query.next()) {
                AError = "bench" + std::to_string(account) + " is not in the database";
                stored = false;
            } else if (const int best = query.value(0).toInt(); best < acknowledged) {
                AError = "bench" + std::to_string(account) + " has a best of " +
                         std::to_string(best) + ", below the acknowledged " +
                         std::to_string(acknowledged);
                stored = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return stored;
}

std::string TServiceUnderTest::AddTarget(int AAccount, int AScore)
{
    // Names run bench0 .. bench7 with one fixed password, its space written as %20.
    return "/tambrel/rest/add?name=bench" + std::to_string(AAccount) +
           "&password=bench%20password&score=" + std::to_string(AScore);
}

std::uint16_t TServiceUnderTest::Port(int AClient) const
{
    // Returns 0 when nothing runs; otherwise clients are spread round-robin, e.g. with 3 instances
    // client 4 gets the port of instance 1.
    return FPorts.empty() ? 0 : FPorts[std::size_t(AClient) % FPorts.size()];
}

bool TServiceUnderTest::Start(std::string &AError)
{
    const QString unlimited = QStringLiteral("1000000000");
    const QString postgres = qEnvironmentVariable("TAMBREL_BENCH_POSTGRES");
    FPostgres = postgres;
    // Port 0 lets the service take a free port, which StartOne reads back from the listening line.
    QStringList arguments{QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--submissions-per-minute"),
                          unlimited,
                          QStringLiteral("--submission-burst"),
                          unlimited,
                          QStringLiteral("--max-pending"),
                          QStringLiteral("100000"),
                          QStringLiteral("--max-connections-per-address"),
                          QStringLiteral("100000")};
    if (postgres.isEmpty())
        arguments +=
            {QStringLiteral("--database"), FFolder.filePath(QStringLiteral("bench.sqlite"))};
    else
        arguments += {QStringLiteral("--postgres"), postgres};
    // Extra options for comparisons, such as "--password-memory 0 --top-max-age 0" for a service
    // that hashes every password and reads every top.
    arguments += qEnvironmentVariable("TAMBREL_BENCH_SERVER_ARGS").split(u' ', Qt::SkipEmptyParts);
    // One SQLite file is for one program; on PostgreSQL, one after the other, so the first
    // alone creates the tables.
    const int instances =
        postgres.isEmpty()
            ? 1
            : std::clamp(qEnvironmentVariableIntValue("TAMBREL_BENCH_INSTANCES"), 1, 16);
    // Each instance must announce its port before the next one starts; on failure the processes
    // started so far stay in FProcesses for Stop.
    for (int i = 0; i < instances; ++i) {
        if (!StartOne(arguments, AError))
            return false;
    }
    // Score 0 for each account; any answer but 200 makes Start fail.
    TBlockingHttp client(Port());
    for (int account = 0; account < Accounts; ++account) {
        if (client.Get(AddTarget(account, 0)) != 200) {
            AError = "cannot register the benchmark accounts";
            return false;
        }
    }
    return true;
}

bool TServiceUnderTest::StartOne(const QStringList &AArguments, std::string &AError)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(TAMBREL_SCORES_EXE));
    process->setArguments(AArguments);
    // One log line per request would only measure the terminal.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    const QDeadlineTimer deadline(30000);
    QByteArray output;
    std::uint16_t port = 0;
    while (port == 0 && !deadline.hasExpired() && process->state() != QProcess::NotRunning) {
        process->waitForReadyRead(100);
        output += process->readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch())
            port = static_cast<std::uint16_t>(match.captured(1).toUInt());
    }
    // Kept even on failure, so that Stop still terminates and reaps it.
    FProcesses.push_back(std::move(process));
    if (port == 0) {
        AError = "tambrel-scores did not start";
        return false;
    }
    FPorts.push_back(port);
    return true;
}

bool TServiceUnderTest::Stop()
{
    bool clean = true;
    // Every process gets SIGTERM before any is waited on, so their shutdowns overlap.
    for (const std::unique_ptr<QProcess> &process : FProcesses) {
        if (process->state() != QProcess::NotRunning)
            process->terminate();
    }
    for (const std::unique_ptr<QProcess> &process : FProcesses) {
        // A process that already ended normally with code 0 needs no wait. Putting clean last
        // keeps waitForFinished running for every process even after an earlier one failed.
        if (process->state() == QProcess::NotRunning && process->exitCode() == 0 &&
            process->exitStatus() == QProcess::NormalExit)
            continue;
        clean = process->waitForFinished(30000) && process->exitStatus() == QProcess::NormalExit &&
                process->exitCode() == 0 && clean;
    }
    FProcesses.clear();
    FPorts.clear();
    return clean;
}

long TServiceUnderTest::ResidentKiB() const
{
    if (FProcesses.empty())
        return -1;
    // Reads Linux procfs for the first instance only; "VmRSS:   12345 kB" yields 12345, and -1
    // comes back when there is no process, no readable file or no such line.
    QFile status(QStringLiteral("/proc/%1/status").arg(FProcesses.front()->processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
