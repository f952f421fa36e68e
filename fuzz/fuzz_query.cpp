// The high-score service's input rules: any bytes as the query string of a submission. The
// rules must answer the same way every time, give a reason exactly when they refuse, and what
// they accept must pass the field checks and be accepted again, unchanged, when the game's
// client sends it back to the service (through the URL parsing the service's requests go
// through), however its bytes are percent-encoded.

#include "fuzz/FuzzSupport.h"
#include "scores/RestClient.h"
#include "server/InputRules.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString Shown(const TInputRules::TResult &AResult)
{
    if (!AResult.Submission)
        return QStringLiteral("refused: ") + AResult.Error;
    const TSubmission &s = *AResult.Submission;
    return QStringLiteral("name \"%1\" email \"%2\" password \"%3\" score %4")
        .arg(s.Name, s.Email, s.Password)
        .arg(s.Score);
}

bool Same(const TInputRules::TResult &A, const TInputRules::TResult &B)
{
    if (A.Error != B.Error || A.Submission.has_value() != B.Submission.has_value())
        return false;
    if (!A.Submission)
        return true;
    const TSubmission &a = *A.Submission;
    const TSubmission &b = *B.Submission;
    return a.Name == b.Name && a.Email == b.Email && a.Password == b.Password && a.Score == b.Score;
}

TInputRules::TResult Verdict(const QByteArray &AQuery)
{
    TInputRules::TResult result = TInputRules::ReadSubmission(AQuery);
    if (result.Submission.has_value() == !result.Error.isEmpty())
        Finding("a verdict that both accepts and refuses, or neither", Shown(result));
    return result;
}

// Every byte as %XX, unreserved characters too: the same text to a reader of queries.
QByteArray EncodeAll(const QString &AText)
{
    return AText.toUtf8().toPercentEncoding(
        QByteArray(), QByteArray("-._~") + QByteArray("abcdefghijklmnopqrstuvwxyz") +
                          QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + QByteArray("0123456789"));
}

// The reference for scores: decimal digits only, at most 2147483647.
bool IsScore(QStringView AText)
{
    if (AText.isEmpty())
        return false;
    qsizetype first = 0;
    for (const QChar c : AText)
        if (c < u'0' || c > u'9')
            return false;
    while (first + 1 < AText.size() && AText[first] == u'0')
        ++first;
    const QStringView digits = AText.sliced(first);
    return digits.size() < 10 ||
           (digits.size() == 10 && digits.compare(QStringLiteral("2147483647")) <= 0);
}

void CheckHelpers(const QByteArray &AInput)
{
    // Strict UTF-8: text exactly when the decoded bytes are UTF-8, and then the same bytes.
    const QByteArray decoded = QByteArray::fromPercentEncoding(AInput);
    const std::optional<QString> text = TInputRules::DecodeComponent(AInput);
    if (text.has_value() != QByteArrayView(decoded).isValidUtf8())
        Finding("UTF-8 decoding disagrees with validation", QString::fromLatin1(AInput.toHex()));
    if (text && text->toUtf8() != decoded)
        Finding("decoded text does not hold the bytes", QString::fromLatin1(AInput.toHex()));

    const QString raw = QString::fromUtf8(AInput);
    if (TInputRules::CodePointCount(raw) != raw.toUcs4().size())
        Finding("a code point count differs from UCS-4", raw);
    const std::optional<qint32> score = TInputRules::ParseScore(raw);
    if (score.has_value() != IsScore(raw))
        Finding("a score is misread", raw);
    if (score && *score != raw.toLongLong())
        Finding("a score has the wrong value", raw);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const QByteArray input(reinterpret_cast<const char *>(AData), static_cast<qsizetype>(ASize));
    CheckHelpers(input);

    const TInputRules::TResult result = Verdict(input);
    if (!Same(result, Verdict(input)))
        Finding("the same query gets two verdicts", Shown(result));
    if (!result.Submission)
        return 0;

    const TSubmission &submission = *result.Submission;
    if (const QString error = TInputRules::CheckName(submission.Name); !error.isEmpty())
        Finding("an accepted name fails the name check",
                error + QStringLiteral(": ") + Shown(result));
    if (const QString error = TInputRules::CheckPassword(submission.Password); !error.isEmpty())
        Finding("an accepted password fails the password check", error);
    if (const QString error = TInputRules::CheckEmail(submission.Email); !error.isEmpty())
        Finding("an accepted e-mail fails the e-mail check", error);
    if (submission.Score < 0)
        Finding("a negative score was accepted", Shown(result));

    // The game's client sends the fields in this order; the service sees the query after its
    // URL parser has had it.
    const TRestClient::TParams params{
        {QStringLiteral("name"), submission.Name},
        {QStringLiteral("email"), submission.Email},
        {QStringLiteral("password"), submission.Password},
        {QStringLiteral("score"), QString::number(submission.Score)},
    };
    const QByteArray sent = TRestClient::QueryString(params);
    const QUrl url = QUrl::fromEncoded("http://localhost/add?" + sent, QUrl::StrictMode);
    const QByteArray received = url.query(QUrl::FullyEncoded).toUtf8();
    if (!Same(result, Verdict(received)))
        Finding("a sent-back submission is read differently",
                Shown(result) + QStringLiteral(" / ") + Shown(Verdict(received)));

    QByteArray encodedAll;
    for (const auto &[name, value] : params) {
        if (!encodedAll.isEmpty())
            encodedAll += '&';
        encodedAll += EncodeAll(name) + '=' + EncodeAll(value);
    }
    if (!Same(result, Verdict(encodedAll)))
        Finding("a fully encoded submission is read differently", Shown(result));
    return 0;
}
