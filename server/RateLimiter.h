#pragma once

#include <QHash>
#include <QString>

// A token bucket per key (the client's address): each request takes a token, tokens come back
// at a steady rate up to the burst size. Times are milliseconds of a monotonic clock that the
// caller passes in, so tests need not wait.
class TRateLimiter
{
public:
    TRateLimiter(double APerMinute, int ABurst);

    // Takes a token from AKey's bucket; false, and nothing taken, when the bucket is empty.
    bool TryTake(const QString &AKey, qint64 ANowMs);
    // Whole seconds until AKey's bucket holds a token again; at least 1.
    int RetryAfterSeconds(const QString &AKey, qint64 ANowMs) const;
    // Forgets the buckets that have filled up again, so past clients cost no memory.
    void Prune(qint64 ANowMs);
    qsizetype KeyCount() const { return FBuckets.size(); }

private:
    struct TBucket
    {
        double Tokens = 0;
        qint64 UpdatedMs = 0;
    };

    double TokensAt(const TBucket &ABucket, qint64 ANowMs) const;

    double FTokensPerMs;
    double FBurst;
    QHash<QString, TBucket> FBuckets;
};
