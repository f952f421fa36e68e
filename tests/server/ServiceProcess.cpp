/*
 * Runs the scores service executable named by TAMBREL_SCORES_EXE as a child process for tests,
 * sending its standard error to a log file and gathering its standard output into FOutput through
 * Collect. Start adds --port 0 and waits for the service to print its listening line, taking the
 * port from that line. Stop asks the service to end with SIGTERM, Kill forces it to end, and Run
 * starts it for a one-shot command and waits for it to exit.
 */
#include "tests/server/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

namespace {

constexpr int StartTimeoutMs = 60000;
constexpr int StopTimeoutMs = 30000;

} // namespace

TServiceProcess::TServiceProcess()
{
    FProcess.setProgram(QStringLiteral(TAMBREL_SCORES_EXE));
    // Set before any start, so the errors of every run land in the same log, which Errors reads
    // back.
    FProcess.setStandardErrorFile(LogPath());
}

TServiceProcess::~TServiceProcess()
{
    // A service that is still running is killed rather than terminated, so teardown cannot hang on
    // it.
    if (IsRunning()) {
        FProcess.kill();
        FProcess.waitForFinished(StopTimeoutMs);
    }
}

void TServiceProcess::Collect()
{
    FOutput += FProcess.readAllStandardOutput();
}

bool TServiceProcess::Start(const QStringList &AArguments)
{
    // Port 0 lets the service pick a free port; the real port is read from its output.
    FProcess.setArguments(AArguments + QStringList{QStringLiteral("--port"), QStringLiteral("0")});
    FProcess.start();
    if (!FProcess.waitForStarted(StartTimeoutMs))
        return false;
    // The listening line must come first in the output and end with a newline, so a partly written
    // line is never taken for the port.
    static const QRegularExpression listening(
        QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)\\n"));
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        Collect();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(FOutput));
        if (match.hasMatch()) {
            FPort = static_cast<quint16>(match.captured(1).toUInt());
            // A reported port of 0 counts as a failed start.
            return FPort != 0;
        }
        // If the service exits before the line appears, Start fails at once instead of waiting out
        // the deadline.
        if (!IsRunning())
            return false;
        // Waits up to 100 ms for more output before checking again.
        FProcess.waitForReadyRead(100);
    }
    return false;
}

int TServiceProcess::Stop()
{
    if (IsRunning()) {
        FProcess.terminate();
        FProcess.waitForFinished(StopTimeoutMs);
    }
    Collect();
    // Gives -1 for a service that is still running after the timeout or was ended by a signal, so
    // only a normal exit yields its exit code.
    if (IsRunning() || FProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return FProcess.exitCode();
}

void TServiceProcess::Kill()
{
    FProcess.kill();
    FProcess.waitForFinished(StopTimeoutMs);
    Collect();
}

int TServiceProcess::Run(const QStringList &AArguments)
{
    FProcess.setArguments(AArguments);
    FProcess.start();
    // Run passes no --port, and on timeout it leaves the process running.
    if (!FProcess.waitForFinished(StartTimeoutMs))
        return -1;
    Collect();
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
}

QString TServiceProcess::Output()
{
    Collect();
    return QString::fromUtf8(FOutput);
}

QString TServiceProcess::Errors()
{
    QFile log(LogPath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString TServiceProcess::LogPath() const
{
    return FLogFolder.filePath(QStringLiteral("tambrel-scores.log"));
}

qint64 TServiceProcess::ResidentKiB() const
{
    // Reads the resident size in KiB from VmRSS in /proc; gives -1 when the file cannot be read,
    // for example after the process has ended, or when it has no such line.
    QFile status(QStringLiteral("/proc/%1/status").arg(ProcessId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool TServiceProcess::Signal(int ASignal)
{
    // Sends the signal only while the process is running, so it never goes to a stale process id.
    return IsRunning() && ::kill(pid_t(ProcessId()), ASignal) == 0;
}
