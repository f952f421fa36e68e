#include "bench/server/ServiceUnderTest.h"

#include <QFile>

#include "tests/load/BlockingHttp.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

TServiceUnderTest::~TServiceUnderTest()
{
    if (FProcess.state() != QProcess::NotRunning)
        Stop();
}

std::string TServiceUnderTest::AddTarget(int AAccount, int AScore)
{
    return "/tambrel/rest/add?name=bench" + std::to_string(AAccount) +
           "&password=bench%20password&score=" + std::to_string(AScore);
}

bool TServiceUnderTest::Start(std::string &AError)
{
    const QString unlimited = QStringLiteral("1000000000");
    FProcess.setProgram(QStringLiteral(TAMBREL_SCORES_EXE));
    FProcess.setArguments(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"),
         FFolder.filePath(QStringLiteral("bench.sqlite")),
         QStringLiteral("--submissions-per-minute"), unlimited,
         QStringLiteral("--submission-burst"), unlimited, QStringLiteral("--max-pending"),
         QStringLiteral("100000"), QStringLiteral("--max-connections-per-address"),
         QStringLiteral("100000")});
    // One log line per request would only measure the terminal.
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start();
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    const QDeadlineTimer deadline(30000);
    QByteArray output;
    while (FPort == 0 && !deadline.hasExpired() && FProcess.state() != QProcess::NotRunning) {
        FProcess.waitForReadyRead(100);
        output += FProcess.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch())
            FPort = static_cast<std::uint16_t>(match.captured(1).toUInt());
    }
    if (FPort == 0) {
        AError = "tambrel-scores did not start";
        return false;
    }
    TBlockingHttp client(FPort);
    for (int account = 0; account < Accounts; ++account) {
        if (client.Get(AddTarget(account, 0)) != 200) {
            AError = "cannot register the benchmark accounts";
            return false;
        }
    }
    return true;
}

bool TServiceUnderTest::Stop()
{
    FProcess.terminate();
    return FProcess.waitForFinished(30000) && FProcess.exitStatus() == QProcess::NormalExit &&
           FProcess.exitCode() == 0;
}

long TServiceUnderTest::ResidentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(FProcess.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
