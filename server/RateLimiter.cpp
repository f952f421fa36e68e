/*
 * A token bucket per key: each starts full at the burst, refills per millisecond up to the burst,
 * and pays one token per TryTake.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

TRateLimiter::TRateLimiter(double APerMinute, int ABurst)
    : FTokensPerMs(APerMinute / 60000.0)
    , FBurst(std::max(1, ABurst))
{}

double TRateLimiter::TokensAt(const TBucket &ABucket, qint64 ANowMs) const
{
    // A time earlier than the last update counts as none elapsed.
    const qint64 elapsed = std::max<qint64>(0, ANowMs - ABucket.UpdatedMs);
    return std::min(FBurst, ABucket.Tokens + static_cast<double>(elapsed) * FTokensPerMs);
}

bool TRateLimiter::TryTake(const QString &AKey, qint64 ANowMs)
{
    auto found = FBuckets.find(AKey);
    if (found == FBuckets.end())
        found = FBuckets.insert(AKey, TBucket{FBurst, ANowMs});
    const double tokens = TokensAt(*found, ANowMs);
    if (tokens < 1.0)
        return false;
    *found = TBucket{tokens - 1.0, ANowMs};
    return true;
}

int TRateLimiter::RetryAfterSeconds(const QString &AKey, qint64 ANowMs) const
{
    const auto found = FBuckets.constFind(AKey);
    if (found == FBuckets.constEnd() || FTokensPerMs <= 0)
        return 1;
    const double missing = 1.0 - TokensAt(*found, ANowMs);
    if (missing <= 0)
        return 1;
    // At 6 per minute with 0.4 tokens, 0.6 is missing: 6000 ms, so 6 seconds.
    return std::max(1, static_cast<int>(std::ceil(missing / FTokensPerMs / 1000.0)));
}

void TRateLimiter::Prune(qint64 ANowMs)
{
    // A full bucket behaves like a new one, so dropping it changes no answer.
    FBuckets.removeIf([&](const auto &AItem) { return TokensAt(AItem.value(), ANowMs) >= FBurst; });
}
