/*
 * Builds the two kinds of TLimits: one keeps submission allowances, password-check failures and
 * known addresses in this process behind a single mutex, and the other hands the same decisions to
 * TScoreStore. Per-address failures are keyed on the name joined to the client address, and
 * per-name failures on the name alone. Callers bracket each password check between ReserveCheck
 * and FinishCheck, passing back the same name, address and ticket. Prune is called from time to
 * time.
 */
#include "server/Limits.h"

#include "server/FailureLimiter.h"
#include "server/RateLimiter.h"
#include "server/ScoreStore.h"

#include <QElapsedTimer>
#include <QHash>

#include <mutex>

namespace {

// The key of one name from one client address.
QString PairKey(const QString &AName, const QString &AClient)
{
    // U+001F sits between the parts, so while neither part contains it, name "ab" from "c" and
    // name "a" from "bc" get different keys.
    return AName + u'\x1f' + AClient;
}

class TMemoryLimits final : public TLimits
{
public:
    explicit TMemoryLimits(const TServiceOptions &AOptions)
        : FSubmissions(AOptions.SubmissionsPerMinute, AOptions.SubmissionBurst)
        , FPairFailures(AOptions.MaxFailures, qint64(AOptions.FailureWindowSeconds) * 1000)
        , FNameFailures(AOptions.MaxNameFailures, qint64(AOptions.FailureWindowSeconds) * 1000)
    {
        // All times here are milliseconds since construction on a monotonic clock, so a change of
        // the wall clock moves no window.
        FClock.start();
    }

    bool IsShared() const override { return false; }

    TVerdict TakeSubmission(const QString &AClient, int &ARetryAfter) override
    {
        const qint64 now = FClock.elapsed();
        const std::lock_guard lock(FMutex);
        if (FSubmissions.TryTake(AClient, now))
            return TVerdict::Allowed;
        ARetryAfter = FSubmissions.RetryAfterSeconds(AClient, now);
        return TVerdict::Refused;
    }

    TReservation ReserveCheck(const QString &AName, const QString &AClient) override
    {
        const qint64 now = FClock.elapsed();
        const QString pair = PairKey(AName, AClient);
        const std::lock_guard lock(FMutex);
        TReservation reservation;
        // A pair whose own failures are at their limit is refused at once, with the wait its
        // limiter reports.
        if (!FPairFailures.TryReserve(pair, now)) {
            reservation.Verdict = TVerdict::Refused;
            reservation.RetryAfter = FPairFailures.RetryAfterSeconds(pair, now);
            return reservation;
        }
        const auto known = FKnownClients.constFind(pair);
        reservation.Verdict = TVerdict::Allowed;
        // Slow only when the name's failures have it blocked and this pair has not given the right
        // password within KnownClientMs: a pair that last succeeded 31 days ago is past the 30
        // days and is slowed like a stranger.
        reservation.Slow = FNameFailures.IsBlocked(AName, now) &&
                           (known == FKnownClients.constEnd() || now - *known > KnownClientMs);
        return reservation;
    }

    void FinishCheck(const QString &AName, const QString &AClient, qint64, TCheck AResult) override
    {
        const qint64 now = FClock.elapsed();
        const QString pair = PairKey(AName, AClient);
        const std::lock_guard lock(FMutex);
        // The reservation is released whatever the outcome; only a failure then counts against
        // both the pair and the name, and Undecided records nothing more.
        FPairFailures.Release(pair);
        if (AResult == TCheck::Failed) {
            FPairFailures.AddFailure(pair, now);
            FNameFailures.AddFailure(AName, now);
        } else if (AResult == TCheck::Succeeded) {
            FKnownClients.insert(pair, now);
        }
    }

    void Prune() override
    {
        const qint64 now = FClock.elapsed();
        const std::lock_guard lock(FMutex);
        FSubmissions.Prune(now);
        FPairFailures.Prune(now);
        FNameFailures.Prune(now);
        // Same test as in ReserveCheck, so pruning drops only pairs that would no longer skip the
        // slow lane.
        FKnownClients.removeIf(
            [&](const auto &AItem) { return now - AItem.value() > KnownClientMs; });
    }

private:
    QElapsedTimer FClock;
    std::mutex FMutex;
    TRateLimiter FSubmissions;
    TFailureLimiter FPairFailures;        // which block
    TFailureLimiter FNameFailures;        // which slow
    QHash<QString, qint64> FKnownClients; // when each pair last gave the right password
};

class TDatabaseLimits final : public TLimits
{
public:
    TDatabaseLimits(const TServiceOptions &AOptions, TScoreStore &AStore)
        : FStore(AStore)
        , FOptions(AOptions)
    {}

    bool IsShared() const override { return true; }

    TVerdict TakeSubmission(const QString &AClient, int &ARetryAfter) override
    {
        bool taken = false;
        // The rate goes per millisecond; a store call that does not finish gives Unavailable
        // rather than a verdict.
        if (FStore.TakeToken(AClient, FOptions.SubmissionsPerMinute / 60000.0,
                             FOptions.SubmissionBurst, taken,
                             ARetryAfter) != TScoreStore::TStatus::Done)
            return TVerdict::Unavailable;
        return taken ? TVerdict::Allowed : TVerdict::Refused;
    }

    TReservation ReserveCheck(const QString &AName, const QString &AClient) override
    {
        TScoreStore::TCheckLimits limits;
        limits.WindowMs = qint64(FOptions.FailureWindowSeconds) * 1000;
        limits.MaxFailures = FOptions.MaxFailures;
        limits.MaxNameFailures = FOptions.MaxNameFailures;
        limits.KnownMs = KnownClientMs;
        TReservation reservation;
        bool reserved = false;
        // On a store failure the reservation returns with its default Verdict, Unavailable.
        if (FStore.ReserveCheck(PairKey(AName, AClient), AName, limits, reserved,
                                reservation.RetryAfter, reservation.Slow,
                                reservation.Ticket) != TScoreStore::TStatus::Done)
            return reservation;
        reservation.Verdict = reserved ? TVerdict::Allowed : TVerdict::Refused;
        return reservation;
    }

    void FinishCheck(const QString &AName, const QString &AClient, qint64 ATicket,
                     TCheck AResult) override
    {
        // A reservation that cannot be ended stays a failure until it leaves the window:
        // wrong on the safe side.
        FStore.FinishCheck(ATicket, PairKey(AName, AClient),
                           AResult == TCheck::Failed      ? TScoreStore::TCheckEnd::Failed
                           : AResult == TCheck::Succeeded ? TScoreStore::TCheckEnd::Succeeded
                                                          : TScoreStore::TCheckEnd::Undecided);
    }

    void Prune() override
    {
        const double perMs = FOptions.SubmissionsPerMinute / 60000.0;
        // The last argument is the time an emptied bucket needs to refill to its burst, plus one:
        // at 30 per minute and a burst of 5 the rate is 0.0005 per ms, full after 10000 ms, so
        // 10001 is passed.
        FStore.PruneLimits(qint64(FOptions.FailureWindowSeconds) * 1000, KnownClientMs,
                           qint64(FOptions.SubmissionBurst / perMs) + 1);
    }

private:
    TScoreStore &FStore;
    TServiceOptions FOptions;
};

} // namespace

std::unique_ptr<TLimits> TLimits::InMemory(const TServiceOptions &AOptions)
{
    return std::make_unique<TMemoryLimits>(AOptions);
}

std::unique_ptr<TLimits> TLimits::InDatabase(const TServiceOptions &AOptions, TScoreStore &AStore)
{
    return std::make_unique<TDatabaseLimits>(AOptions, AStore);
}
