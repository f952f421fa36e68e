#pragma once

#include "scores/RestClient.h"

#include <QString>

// One synchronisation with the high-score service, without a window: the player's best score
// is submitted, the service's top result fetched, and both the player's entries and that
// result stored in the settings. A failure raises before anything is stored.
class THighscoreSync
{
public:
    // What the player typed in the high-score window.
    struct TEntries
    {
        QString Name;
        QString Email;
        QString Password;
        // False while the stored password could not be read and nothing was typed over it.
        bool PasswordTyped = true;
        QString ServiceHost;
    };

    struct TOutcome
    {
        // One line for the player on how the service took the submission.
        QString Footer;
        // A repair the save had to make, for the player to read; empty when none.
        QString Notice;
    };

    explicit THighscoreSync(TRestClient &AClient);

    TOutcome Run(const TEntries &AEntries);

    // The service's reason for refusing, in the player's language when it is one the service
    // is known to give, as it came otherwise.
    static QString TranslatedReason(const QString &AReason);
    static QString SubmissionOutcome(const TRestResponse &AAnswer);

private:
    TRestClient &FClient;
};
