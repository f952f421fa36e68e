#pragma once

#include "server/ConnectionInfo.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// How the service runs, as read from its command line.
struct TServiceOptions
{
    static constexpr quint16 DefaultPort = 8471;

    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = DefaultPort; // 0: any free port
    QString DatabasePath;       // the SQLite file, when Postgres is not set
    std::optional<TConnectionInfo> Postgres;
    double SubmissionsPerMinute = 30;
    int SubmissionBurst = 10;
    int MaxFailures = 5;
    int FailureWindowSeconds = 15 * 60;
    int HashThreads = 0; // 0: one per processor core
    int MaxPending = 64;

    // The options in AArguments (the program name first). Nothing when the program should stop
    // at once: then AMessage holds the help text (AExitCode 0) or what was wrong (AExitCode 2).
    static std::optional<TServiceOptions> FromArguments(const QStringList &AArguments,
                                                        QString &AMessage, int &AExitCode);
    // $XDG_DATA_HOME/tambrel-scores/scores.sqlite, or the same under ~/.local/share.
    static QString DefaultDatabasePath();
};
