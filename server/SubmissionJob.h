#pragma once

#include "server/Submission.h"

#include <QString>

#include <optional>

class TPasswordMemory;
class TScoreStore;

// The work behind one submission, run on a worker thread: find the account, check or hash the
// password (the slow part), then register the name or raise its best. When another submission
// registers the same name between the look-up and the insert, this one is checked against that
// new account instead, so a name is registered once and no submission is lost. A password that
// AMemory recognises for its account skips the slow check.
class TSubmissionJob
{
public:
    enum class TResult {
        Accepted,
        WrongPassword,
        Unavailable, // the database did not answer
        OutOfMemory, // no memory for the password hash
    };

    struct TOutcome
    {
        TResult Result = TResult::Unavailable;
        QString Name;    // as stored
        qint32 Best = 0; // the stored best after the submission
    };

    static TOutcome Run(TScoreStore &AStore, TPasswordMemory &AMemory,
                        const TSubmission &ASubmission);
    // The quick part alone: the outcome when the account exists and AMemory recognises the
    // password, or when the database did not answer; nothing when Run must do the slow part.
    static std::optional<TOutcome> RunRecognised(TScoreStore &AStore, TPasswordMemory &AMemory,
                                                 const TSubmission &ASubmission);

private:
    static TOutcome RunOnce(TScoreStore &AStore, TPasswordMemory &AMemory,
                            const TSubmission &ASubmission, bool &ARetry);
};
