#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Counts wrong passwords per key over a sliding window. Once a key has had the most failures
// the window allows, it is blocked until the oldest of them leaves the window. A check under way
// counts as a failure until it ends (TryReserve, then Release), so however many guesses arrive
// at once, no more checks run than the window allows. Times are milliseconds of a monotonic
// clock.
class TFailureLimiter
{
public:
    TFailureLimiter(int AMaxFailures, qint64 AWindowMs);

    bool IsBlocked(const QString &AKey, qint64 ANowMs) const;
    // Takes a place for one check of AKey; false, and nothing taken, when AKey is blocked.
    bool TryReserve(const QString &AKey, qint64 ANowMs);
    // Gives back a place TryReserve took; a wrong password is then added with AddFailure.
    void Release(const QString &AKey);
    void AddFailure(const QString &AKey, qint64 ANowMs);
    // Whole seconds until AKey may try again; at least 1.
    int RetryAfterSeconds(const QString &AKey, qint64 ANowMs) const;
    // Forgets the keys whose failures have all left the window and that have no check under way.
    void Prune(qint64 ANowMs);
    qsizetype KeyCount() const { return FFailures.size(); }

private:
    struct TEntry
    {
        QList<qint64> Times; // failure times, oldest first, at most FMaxFailures
        int Pending = 0;
    };

    qsizetype RecentCount(const QList<qint64> &ATimes, qint64 ANowMs) const;

    int FMaxFailures;
    qint64 FWindowMs;
    QHash<QString, TEntry> FFailures;
};
