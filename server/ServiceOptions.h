#pragma once

#include "server/ConnectionInfo.h"

#include <QHostAddress>
#include <QList>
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
    // Reverse proxies whose X-Forwarded-For names the client; they are not limited per address.
    QList<QHostAddress> TrustedProxies;
    std::optional<TConnectionInfo> Postgres;
    double SubmissionsPerMinute = 30;
    int SubmissionBurst = 10;
    int MaxFailures = 5; // per name and client address
    // Past this many wrong passwords for one name from all addresses, its checks from addresses
    // that never gave its right password wait their turn in a slow lane: slowed, not refused.
    int MaxNameFailures = 50;
    int FailureWindowSeconds = 15 * 60;
    int HashThreads = 0; // 0: one per processor core
    // A password verified in full is recognised for this long without a new hash (0: never).
    int PasswordMemorySeconds = 15 * 60;
    // The best score is answered from memory for at most this long; this instance's own changes
    // of the best take effect at once, other instances' within this time (0: never kept).
    int TopMaxAgeMs = 1000;
    int MaxPending = 64;
    // What one client may hold of the service. A connection's request line and headers must fit
    // in MaxRequestHeadBytes; our routes take no body, so any beyond MaxBodyBytes is refused.
    int MaxConnections = 4000;
    int MaxConnectionsPerAddress = 32;
    int MaxRequestHeadBytes = 8192;
    int MaxBodyBytes = 0;
    // A connection with nothing to do is closed after IdleTimeoutSeconds; a request whose
    // headers are not all in HeaderTimeoutSeconds after its first line is cut off.
    int IdleTimeoutSeconds = 30;
    int HeaderTimeoutSeconds = 10;

    // The options in AArguments (the program name first). Nothing when the program should stop
    // at once: then AMessage holds the help text (AExitCode 0) or what was wrong (AExitCode 2).
    static std::optional<TServiceOptions> FromArguments(const QStringList &AArguments,
                                                        QString &AMessage, int &AExitCode);
    // $XDG_DATA_HOME/tambrel-scores/scores.sqlite, or the same under ~/.local/share.
    static QString DefaultDatabasePath();
};
