#include "server/FailureLimiter.h"

#include <algorithm>

TFailureLimiter::TFailureLimiter(int AMaxFailures, qint64 AWindowMs)
    : FMaxFailures(std::max(1, AMaxFailures))
    , FWindowMs(std::max<qint64>(1, AWindowMs))
{}

qsizetype TFailureLimiter::RecentCount(const QList<qint64> &ATimes, qint64 ANowMs) const
{
    return std::count_if(ATimes.cbegin(), ATimes.cend(),
                         [&](qint64 ATime) { return ANowMs - ATime < FWindowMs; });
}

bool TFailureLimiter::IsBlocked(const QString &AKey, qint64 ANowMs) const
{
    const auto found = FFailures.constFind(AKey);
    return found != FFailures.constEnd() && RecentCount(*found, ANowMs) >= FMaxFailures;
}

void TFailureLimiter::AddFailure(const QString &AKey, qint64 ANowMs)
{
    QList<qint64> &times = FFailures[AKey];
    times.append(ANowMs);
    // Only the latest failures matter: the oldest kept one decides when the block ends.
    if (times.size() > FMaxFailures)
        times.remove(0, times.size() - FMaxFailures);
}

int TFailureLimiter::RetryAfterSeconds(const QString &AKey, qint64 ANowMs) const
{
    const auto found = FFailures.constFind(AKey);
    if (found == FFailures.constEnd() || found->isEmpty())
        return 1;
    const qint64 waitMs = found->front() + FWindowMs - ANowMs;
    return std::max<int>(1, static_cast<int>((waitMs + 999) / 1000));
}

void TFailureLimiter::Prune(qint64 ANowMs)
{
    FFailures.removeIf([&](const auto &AItem) { return RecentCount(AItem.value(), ANowMs) == 0; });
}
