#pragma once

#include "server/Submission.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The rules a submission must pass before anything else looks at it. Pure functions of their
// input, so every rule can be tested without a server.
class TInputRules
{
public:
    static constexpr qsizetype MaxNameLength = 40;
    static constexpr qsizetype MaxEmailLength = 254;
    static constexpr qsizetype MaxPasswordLength = 128;
    // Room for every field at its longest with each code point in four UTF-8 bytes and each
    // byte percent-encoded, as the game sends them, plus the keys, the score and a few
    // parameters this service ignores. Longer queries are refused before they are read.
    static constexpr qsizetype MaxQueryBytes =
        (MaxNameLength + MaxEmailLength + MaxPasswordLength) * 4 * 3 + 512;

    // A submission, or the short reason it was refused.
    struct TResult
    {
        std::optional<TSubmission> Submission;
        QString Error;
    };

    // Reads name, email, password and score from a query string as it came after the '?',
    // still percent-encoded. Other parameters are ignored.
    static TResult ReadSubmission(const QByteArray &ARawQuery);

    // The score as a plain decimal 0..2147483647 (leading zeros allowed), or nothing.
    static std::optional<qint32> ParseScore(QStringView AText);
    // Percent-decodes AEncoded and reads it as strict UTF-8; nothing when the bytes are not UTF-8.
    static std::optional<QString> DecodeComponent(QByteArrayView AEncoded);
    // Lengths are counted in Unicode code points, not in UTF-16 units or bytes.
    static qsizetype CodePointCount(QStringView AText);
    // C0 and C1 controls, DEL, and the line and paragraph separators.
    static bool HasControlCharacter(QStringView AText);

    // The account a name belongs to: its compatibility and case folding (NFKC_Casefold), so
    // "Owner", "OWNER" and a full-width "ｏｗｎｅｒ" are the account "owner".
    static QString AccountKey(const QString &AName);

    // Each returns the reason the field is refused, or an empty string when it is fine.
    static QString CheckName(const QString &AName);
    static QString CheckPassword(const QString &APassword);
    static QString CheckEmail(const QString &AEmail);
};
