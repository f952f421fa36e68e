#pragma once

#include "server/Submission.h"

#include <QString>

class TScoreStore;

// The work behind one submission, run on a worker thread: find the account, check or hash the
// password (the slow part), then register the name or raise its best. When another submission
// registers the same name between the look-up and the insert, this one is checked against that
// new account instead, so a name is registered once and no submission is lost.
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

    static TOutcome Run(TScoreStore &AStore, const TSubmission &ASubmission);

private:
    static TOutcome RunOnce(TScoreStore &AStore, const TSubmission &ASubmission, bool &ARetry);
};
