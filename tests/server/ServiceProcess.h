#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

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
    // Runs the program with AArguments until it ends by itself: its exit code, or -1.
    int Run(const QStringList &AArguments);
    bool IsRunning() const { return FProcess.state() != QProcess::NotRunning; }

    // Everything the program wrote so far.
    QString Output();
    QString Errors();

private:
    void Collect();

    QProcess FProcess;
    quint16 FPort = 0;
    QByteArray FOutput;
    QByteArray FErrors;
};
