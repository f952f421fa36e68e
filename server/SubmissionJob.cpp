/*
 * Carries out one score submission against the store on the calling thread. RunOnce looks the
 * account up, then either hashes the password and registers the name, or checks the password and
 * raises the best. The check asks AMemory first and falls back to the full hash check. Run repeats
 * RunOnce while it reports a lost registration race. RunRecognised does only the look-up and the
 * memory check, so the slow hash is left to Run. A password is handed to AMemory after each
 * successful registration or full check, so later submissions with it skip the slow part.
 */
#include "server/SubmissionJob.h"

#include "server/PasswordHasher.h"
#include "server/PasswordMemory.h"
#include "server/ScoreStore.h"

#include <QDateTime>

TSubmissionJob::TOutcome TSubmissionJob::RunOnce(TScoreStore &AStore, TPasswordMemory &AMemory,
                                                 const TSubmission &ASubmission, bool &ARetry)
{
    ARetry = false;
    using TStatus = TScoreStore::TStatus;
    TScoreStore::TAccount account;
    const TStatus found = AStore.FindAccount(ASubmission, account);
    if (found == TStatus::Failed)
        return {TResult::Unavailable, {}, 0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint32 best = 0;

    if (found == TStatus::Missing) {
        const std::optional<QByteArray> hash = TPasswordHasher::Hash(ASubmission.Password);
        if (!hash)
            return {TResult::OutOfMemory, {}, 0};
        const TStatus registered = AStore.Register(ASubmission, *hash, now, best);
        if (registered == TStatus::Done) {
            // Stored only once the insert succeeded, so AMemory never holds a hash for an account
            // that does not exist.
            AMemory.Remember(ASubmission.Name, *hash, ASubmission.Password);
            return {TResult::Accepted, ASubmission.Name, best};
        }
        // Missing: someone registered the name, or one that folds the same, while this
        // password was being hashed.
        ARetry = registered == TStatus::Missing;
        return {TResult::Unavailable, {}, 0};
    }

    if (!AMemory.Recognises(account.Name, account.PasswordHash, ASubmission.Password)) {
        // Counted only here, when the slow check actually runs; a recognised password is not
        // counted.
        AMemory.CountFullCheck();
        if (!TPasswordHasher::Verify(account.PasswordHash, ASubmission.Password))
            return {TResult::WrongPassword, account.Name, account.Best};
        // Remembered after a passing check, so the next submission with this password can take
        // RunRecognised.
        AMemory.Remember(account.Name, account.PasswordHash, ASubmission.Password);
    }
    if (AStore.Update(account.Name, ASubmission, now, best) != TStatus::Done)
        return {TResult::Unavailable, {}, 0};
    return {TResult::Accepted, account.Name, best};
}

TSubmissionJob::TOutcome TSubmissionJob::Run(TScoreStore &AStore, TPasswordMemory &AMemory,
                                             const TSubmission &ASubmission)
{
    // Accounts are never deleted, so after one lost race the second look-up finds the account.
    TOutcome outcome;
    // At most three passes: for example, pass 0 loses the race and sets retry, and pass 1 finds
    // the new account and checks the password against it. If every pass asks to retry, the last
    // Unavailable outcome is returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool retry = false;
        outcome = RunOnce(AStore, AMemory, ASubmission, retry);
        if (!retry)
            break;
    }
    return outcome;
}

std::optional<TSubmissionJob::TOutcome>
TSubmissionJob::RunRecognised(TScoreStore &AStore, TPasswordMemory &AMemory,
                              const TSubmission &ASubmission)
{
    using TStatus = TScoreStore::TStatus;
    TScoreStore::TAccount account;
    const TStatus found = AStore.FindAccount(ASubmission, account);
    if (found == TStatus::Failed)
        return TOutcome{TResult::Unavailable, {}, 0};
    // No outcome here means Run must hash or fully check the password; a failed look-up is
    // answered at once instead.
    if (found == TStatus::Missing ||
        !AMemory.Recognises(account.Name, account.PasswordHash, ASubmission.Password))
        return std::nullopt;
    qint32 best = 0;
    if (AStore.Update(account.Name, ASubmission, QDateTime::currentMSecsSinceEpoch(), best) !=
        TStatus::Done)
        return TOutcome{TResult::Unavailable, {}, 0};
    return TOutcome{TResult::Accepted, account.Name, best};
}
