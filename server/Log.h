#pragma once

#include <QString>
#include <QStringView>

// The service's log: one line per event on stderr, each starting with the UTC time. Callers pass
// only what may be read by anyone who reads the log: never a query string, a password or an
// e-mail address. Safe to call from any thread.
class TLog
{
public:
    // "<time> 192.0.2.7 GET /tambrel/rest/top 200 0.4 ms"
    static void Request(QStringView AClient, QStringView AMethod, QStringView ARoute, int AStatus,
                        double AMilliseconds, bool AClientGone);
    static void Problem(const QString &AMessage);
    static void Note(const QString &AMessage);
    // Sends Qt's own warnings through the same log.
    static void InstallQtHandler();

private:
    static void Write(const QString &AText);
};
