/*
 * Sends the saved best score to the score service, fetches the top result, and stores the entries
 * and that result in the settings. It then builds the message shown to the player, translating the
 * service's known refusal reasons.
 */
#include "scores/HighscoreSync.h"

#include "lang/Translations.h"
#include "scores/Settings.h"

THighscoreSync::THighscoreSync(TRestClient &AClient)
    : FClient(AClient)
{}

QString THighscoreSync::TranslatedReason(const QString &AReason)
{
    static const char *const Known[] = {
        "wrong password for this name",
        "name is required",
        "password is required",
        "score is required",
        "name contains a control character",
        "name must not begin or end with a space",
        "name contains an invisible character",
        "name mixes digits of different systems",
        "name mixes scripts whose letters look alike",
        "name must contain a letter or a digit",
        "name cannot be checked",
        "name is longer than 40 characters",
        "password is longer than 128 characters",
        "e-mail is longer than 254 characters",
        "score must be a whole number from 0 to 2147483647",
        "password contains a control character",
        "e-mail contains a control character",
        "too many submissions from this address; try later",
        "too many wrong passwords for this name; try later",
        "too many submissions under way; try later",
        "server busy; try later",
        "database unavailable",
        "not found",
    };
    // Only exact matches are translated; any other reason, such as one in a different case, is
    // shown as the service wrote it.
    for (const char *known : Known)
        if (AReason == QLatin1String(known))
            return Tr(known);
    return AReason;
}

QString THighscoreSync::SubmissionOutcome(const TRestResponse &AAnswer)
{
    // Any 2xx status counts as accepted.
    if (AAnswer.Status >= 200 && AAnswer.Status < 300)
        return Tr("Your best score was sent and the top result is up to date.");
    QString reason = TranslatedReason(TRestClient::ErrorReason(AAnswer));
    // When the answer carries no reason, the HTTP status line is shown instead.
    if (reason.isEmpty())
        reason = AAnswer.StatusLine;
    return Tr("The service did not take your score: %1. The top result is up to date.").arg(reason);
}

THighscoreSync::TOutcome THighscoreSync::Run(const TEntries &AEntries)
{
    // The answer to the submission is not needed to go on: a refused score still fetches the
    // top result.
    const TRestResponse submission = FClient.Get(
        QStringLiteral("add"), {{QStringLiteral("name"), AEntries.Name},
                                {QStringLiteral("email"), AEntries.Email},
                                {QStringLiteral("password"), AEntries.Password},
                                {QStringLiteral("score"), QString::number(Settings().Score())}});
    // The top result is fetched after the submission, so an accepted score can already appear in
    // it.
    const TRestResponse top = FClient.Get(QStringLiteral("top"));
    const QString name = TRestClient::ReadValue(top, QStringLiteral("name"));
    const QString value = TRestClient::ReadValue(top, QStringLiteral("value"));

    Settings().SetName(AEntries.Name);
    Settings().SetEmail(AEntries.Email);
    // A password that was not typed in is not written over the stored one.
    if (AEntries.PasswordTyped)
        Settings().SetPassword(AEntries.Password);
    Settings().SetServiceHost(AEntries.ServiceHost.trimmed());
    Settings().SetWebTopName(name);
    bool ok = false;
    // A top value that is not a whole number is stored as 0.
    const int score = value.toInt(&ok);
    Settings().SetWebTopScore(ok ? score : 0);
    TOutcome outcome{SubmissionOutcome(submission), Settings().Save()};
    // This note is added after saving, so it reports the state of the password store as it is now.
    if (Settings().PasswordUnreadable())
        outcome.Footer += QLatin1Char(' ') + Tr("Your password could not be read from its store; "
                                                "type it again to synchronize.");
    return outcome;
}
