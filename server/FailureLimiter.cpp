/*
 * Keeps, for each key, the recent failure times and a count of checks under way. IsBlocked adds
 * the two and compares the sum with FMaxFailures. TryReserve and Release move the pending count,
 * AddFailure records times, and Prune drops keys with nothing left.
 */
#include "server/FailureLimiter.h"

#include <algorithm>

// Both limits are raised to at least 1, so a zero or negative setting still allows one check in a
// 1 ms window.
TFailureLimiter::TFailureLimiter(int AMaxFailures, qint64 AWindowMs)
    : FMaxFailures(std::max(1, AMaxFailures))
    , FWindowMs(std::max<qint64>(1, AWindowMs))
{}

qsizetype TFailureLimiter::RecentCount(const QList<qint64> &ATimes, qint64 ANowMs) const
{
    // A failure counts while it is less than FWindowMs old. With a 60000 ms window, a failure at
    // 1000 counts at 60999 but not at 61000.
    return std::count_if(ATimes.cbegin(), ATimes.cend(),
                         [&](qint64 ATime) { return ANowMs - ATime < FWindowMs; });
}

bool TFailureLimiter::IsBlocked(const QString &AKey, qint64 ANowMs) const
{
    const auto found = FFailures.constFind(AKey);
    return found != FFailures.constEnd() &&
           RecentCount(found->Times, ANowMs) + found->Pending >= FMaxFailures;
}

bool TFailureLimiter::TryReserve(const QString &AKey, qint64 ANowMs)
{
    if (IsBlocked(AKey, ANowMs))
        return false;
    // operator[] creates the entry for a key not seen before.
    ++FFailures[AKey].Pending;
    return true;
}

void TFailureLimiter::Release(const QString &AKey)
{
    const auto found = FFailures.find(AKey);
    if (found != FFailures.end() && found->Pending > 0)
        --found->Pending;
}

void TFailureLimiter::AddFailure(const QString &AKey, qint64 ANowMs)
{
    QList<qint64> &times = FFailures[AKey].Times;
    times.append(ANowMs);
    // Only the latest failures matter: the oldest kept one decides when the block ends.
    if (times.size() > FMaxFailures)
        times.remove(0, times.size() - FMaxFailures);
}

int TFailureLimiter::RetryAfterSeconds(const QString &AKey, qint64 ANowMs) const
{
    const auto found = FFailures.constFind(AKey);
    // Blocked by checks under way alone: they end within seconds.
    if (found == FFailures.constEnd() || found->Times.isEmpty() ||
        RecentCount(found->Times, ANowMs) < FMaxFailures)
        return 1;
    // The oldest kept failure leaves the window first, and the time is rounded up to whole
    // seconds. For example, with the oldest at 10000, a 60000 window and now at 29500, the wait is
    // 40500 ms, which gives 41.
    const qint64 waitMs = found->Times.front() + FWindowMs - ANowMs;
    return std::max<int>(1, static_cast<int>((waitMs + 999) / 1000));
}

void TFailureLimiter::Prune(qint64 ANowMs)
{
    FFailures.removeIf([&](const auto &AItem) {
        return AItem.value().Pending == 0 && RecentCount(AItem.value().Times, ANowMs) == 0;
    });
}
