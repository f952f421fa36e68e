#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real tambrel-scores program, started for a test on a free loopback port.
class TServiceProcess
{
public:
    TServiceProcess();
    ~TServiceProcess();
    TServiceProcess(const TServiceProcess &) = delete;
    TServiceProcess &operator=(const TServiceProcess &) = delete;

    // Starts the program with AArguments plus "--port 0" and waits for its "listening on" line;
    // false when it ends or prints none within a minute.
    bool Start(const QStringList &AArguments);
    quint16 Port() const { return FPort; }
    // Sends SIGTERM and waits for the end: the exit code, or -1 after a crash or no end.
    int Stop();
    // Ends the program at once with SIGKILL, as a crash or the kernel's out-of-memory killer
    // would, and waits until it is gone.
    void Kill();
    // Runs the program with AArguments until it ends by itself: its exit code, or -1.
    int Run(const QStringList &AArguments);
    bool IsRunning() const { return FProcess.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return FProcess.processId(); }
    // Sends ASignal to the running program; false when it is not running.
    bool Signal(int ASignal);
    // The program's resident memory in KiB, from /proc; -1 when it cannot be read.
    qint64 ResidentKiB() const;

    // Everything the program wrote so far, to its standard output and to its log (standard
    // error).
    QString Output();
    QString Errors();

private:
    void Collect();
    QString LogPath() const;

    // The log goes to a file, not a pipe: under load the program logs faster than a test that
    // is busy sending requests reads, and a full pipe would stall it.
    QTemporaryDir FLogFolder;
    QProcess FProcess;
    quint16 FPort = 0;
    QByteArray FOutput;
};
