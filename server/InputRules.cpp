#include "server/InputRules.h"

#include <QHash>
#include <QStringDecoder>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>

#include <memory>

namespace {

const QString NameKey = QStringLiteral("name");
const QString EmailKey = QStringLiteral("email");
const QString PasswordKey = QStringLiteral("password");
const QString ScoreKey = QStringLiteral("score");

constexpr qint64 MaxScore = 2147483647;

bool IsKnownKey(const QString &AKey)
{
    return AKey == NameKey || AKey == EmailKey || AKey == PasswordKey || AKey == ScoreKey;
}

// Invisible characters that could make two names look alike or reorder the text around them.
bool HasFormatCharacter(QStringView AText)
{
    for (const char32_t codePoint : AText.toUcs4()) {
        if (QChar::category(codePoint) == QChar::Other_Format)
            return true;
    }
    return false;
}

// Code points that show nothing, such as the Hangul fillers, which could pass for a space or
// for no name at all.
bool HasInvisibleCharacter(QStringView AText)
{
    for (const char32_t codePoint : AText.toUcs4()) {
        if (u_hasBinaryProperty(UChar32(codePoint), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            return true;
    }
    return false;
}

bool HasLetterOrDigit(QStringView AText)
{
    for (const char32_t codePoint : AText.toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint))
            return true;
    }
    return false;
}

// ICU's checks for names meant to deceive (Unicode's UTS 39): letters of scripts that look
// alike mixed in one name (Cyrillic "А" among Latin letters), digits of several systems, and
// marks stacked where they would not show. Latin with one other script that cannot pass for it
// (Han, Kana, Arabic...) remains allowed. Configured once; checks are then safe from any thread.
struct TSpoofCheckerDeleter
{
    void operator()(USpoofChecker *AChecker) const { uspoof_close(AChecker); }
};

const USpoofChecker *SpoofChecker()
{
    static const std::unique_ptr<USpoofChecker, TSpoofCheckerDeleter> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, TSpoofCheckerDeleter> made(uspoof_open(&status));
        uspoof_setChecks(made.get(),
                         USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS,
                         &status);
        uspoof_setRestrictionLevel(made.get(), USPOOF_MODERATELY_RESTRICTIVE);
        if (U_FAILURE(status))
            qFatal("ICU's spoof checker cannot be set up: %s", u_errorName(status));
        return made;
    }();
    return checker.get();
}

QString SpoofError(const QString &AName)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result =
        uspoof_check2(SpoofChecker(), reinterpret_cast<const UChar *>(AName.utf16()),
                      int32_t(AName.size()), nullptr, &status);
    if (U_FAILURE(status))
        return QStringLiteral("name cannot be checked");
    if (result & USPOOF_INVISIBLE)
        return QStringLiteral("name contains an invisible character");
    if (result & USPOOF_MIXED_NUMBERS)
        return QStringLiteral("name mixes digits of different systems");
    if (result & USPOOF_RESTRICTION_LEVEL)
        return QStringLiteral("name mixes scripts whose letters look alike");
    return {};
}

// The known parameters of a query, decoded; Error is set on the first one that cannot be read.
struct TParameters
{
    QHash<QString, QString> Values;
    QString Error;
};

TParameters ReadParameters(const QByteArray &ARawQuery)
{
    TParameters parameters;
    for (const QByteArray &pair : ARawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const QByteArrayView whole(pair);
        const qsizetype equals = whole.indexOf('=');
        const QByteArrayView rawKey = equals < 0 ? whole : whole.first(equals);
        const QByteArrayView rawValue = equals < 0 ? QByteArrayView() : whole.sliced(equals + 1);
        const std::optional<QString> key = TInputRules::DecodeComponent(rawKey);
        if (!key || !IsKnownKey(*key))
            continue;
        // A second value would leave it open which one counts: refuse rather than guess.
        if (parameters.Values.contains(*key)) {
            parameters.Error = QStringLiteral("%1 is given more than once").arg(*key);
            return parameters;
        }
        const std::optional<QString> value = TInputRules::DecodeComponent(rawValue);
        if (!value) {
            parameters.Error = QStringLiteral("%1 is not valid UTF-8").arg(*key);
            return parameters;
        }
        parameters.Values.insert(*key, *value);
    }
    return parameters;
}

} // namespace

std::optional<qint32> TInputRules::ParseScore(QStringView AText)
{
    if (AText.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar character : AText) {
        if (character < u'0' || character > u'9')
            return std::nullopt;
        value = value * 10 + (character.unicode() - u'0');
        if (value > MaxScore)
            return std::nullopt;
    }
    return static_cast<qint32>(value);
}

std::optional<QString> TInputRules::DecodeComponent(QByteArrayView AEncoded)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(AEncoded.toByteArray());
    // A leading byte order mark stays in the text, so the rules below see every character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qsizetype TInputRules::CodePointCount(QStringView AText)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (AText[i].isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool TInputRules::HasControlCharacter(QStringView AText)
{
    for (const char32_t codePoint : AText.toUcs4()) {
        switch (QChar::category(codePoint)) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString TInputRules::CheckName(const QString &AName)
{
    if (AName.isEmpty())
        return QStringLiteral("name is required");
    if (CodePointCount(AName) > MaxNameLength)
        return QStringLiteral("name is longer than %1 characters").arg(MaxNameLength);
    if (HasControlCharacter(AName) || HasFormatCharacter(AName))
        return QStringLiteral("name contains a control character");
    if (AName.front().isSpace() || AName.back().isSpace())
        return QStringLiteral("name must not begin or end with a space");
    if (HasInvisibleCharacter(AName))
        return QStringLiteral("name contains an invisible character");
    if (!HasLetterOrDigit(AName))
        return QStringLiteral("name must contain a letter or a digit");
    return SpoofError(AName);
}

QString TInputRules::AccountKey(const QString &AName)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *folding = unorm2_getNFKCCasefoldInstance(&status);
    if (U_FAILURE(status))
        qFatal("ICU's NFKC_Casefold data is missing: %s", u_errorName(status));
    // Folding may lengthen the text (a ligature becomes its letters): a second try with the
    // size the first one asked for.
    QString key(AName.size() + 16, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const int32_t length = unorm2_normalize(
            folding, reinterpret_cast<const UChar *>(AName.utf16()), int32_t(AName.size()),
            reinterpret_cast<UChar *>(key.data()), int32_t(key.size()), &status);
        if (U_SUCCESS(status)) {
            key.truncate(length);
            return key;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        key.resize(length);
    }
    qFatal("a name cannot be folded: %s", u_errorName(status));
}

QString TInputRules::CheckPassword(const QString &APassword)
{
    if (APassword.isEmpty())
        return QStringLiteral("password is required");
    if (CodePointCount(APassword) > MaxPasswordLength)
        return QStringLiteral("password is longer than %1 characters").arg(MaxPasswordLength);
    if (HasControlCharacter(APassword))
        return QStringLiteral("password contains a control character");
    return {};
}

QString TInputRules::CheckEmail(const QString &AEmail)
{
    if (CodePointCount(AEmail) > MaxEmailLength)
        return QStringLiteral("e-mail is longer than %1 characters").arg(MaxEmailLength);
    if (HasControlCharacter(AEmail))
        return QStringLiteral("e-mail contains a control character");
    return {};
}

TInputRules::TResult TInputRules::ReadSubmission(const QByteArray &ARawQuery)
{
    if (ARawQuery.size() > MaxQueryBytes)
        return {std::nullopt, QStringLiteral("query is longer than %1 bytes").arg(MaxQueryBytes)};
    const TParameters parameters = ReadParameters(ARawQuery);
    if (!parameters.Error.isEmpty())
        return {std::nullopt, parameters.Error};

    // One spelling per name and password, whichever form of a composed letter a keyboard
    // sends; the rules then hold for the text as it is stored.
    const QString name = parameters.Values.value(NameKey).normalized(QString::NormalizationForm_C);
    const QString password =
        parameters.Values.value(PasswordKey).normalized(QString::NormalizationForm_C);
    const QString email = parameters.Values.value(EmailKey);
    for (const QString &error : {CheckName(name), CheckPassword(password), CheckEmail(email)}) {
        if (!error.isEmpty())
            return {std::nullopt, error};
    }
    if (!parameters.Values.contains(ScoreKey))
        return {std::nullopt, QStringLiteral("score is required")};
    const std::optional<qint32> score = ParseScore(parameters.Values.value(ScoreKey));
    if (!score)
        return {std::nullopt, QStringLiteral("score must be a whole number from 0 to 2147483647")};

    TSubmission submission{name, AccountKey(name), email, password, *score};
    return {std::move(submission), {}};
}
