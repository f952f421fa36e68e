#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Counts wrong passwords per name over a sliding window. Once a name has had the most failures
// the window allows, it is blocked until the oldest of them leaves the window, so guessing a
// password is slow even from many addresses. Times are milliseconds of a monotonic clock.
class TFailureLimiter
{
public:
    TFailureLimiter(int AMaxFailures, qint64 AWindowMs);

    bool IsBlocked(const QString &AKey, qint64 ANowMs) const;
    void AddFailure(const QString &AKey, qint64 ANowMs);
    // Whole seconds until AKey may try again; at least 1.
    int RetryAfterSeconds(const QString &AKey, qint64 ANowMs) const;
    // Forgets the names whose failures have all left the window.
    void Prune(qint64 ANowMs);
    qsizetype KeyCount() const { return FFailures.size(); }

private:
    qsizetype RecentCount(const QList<qint64> &ATimes, qint64 ANowMs) const;

    int FMaxFailures;
    qint64 FWindowMs;
    QHash<QString, QList<qint64>> FFailures; // failure times, oldest first, at most FMaxFailures
};
