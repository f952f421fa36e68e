/*
 * Checks the input rules for a score submission, first one rule at a time and then on whole query
 * strings. The rules covered are: score parsing within the signed 32-bit range, percent-decoding
 * into strict UTF-8, code point counting, control character detection, name, password and e-mail
 * checks, and account keys. ReadSubmission is then checked against full queries, for both accepted
 * fields and exact error messages. QtTest runs each _data slot first to build the rows that its
 * test slot fetches and compares. The error rows compare the whole message text, so any change of
 * wording in TInputRules must be matched here.
 */
#include "server/InputRules.h"
#include "tests/common/TestMain.h"

#include <QCoreApplication>
#include <QTest>
#include <QUrl>

// The input rules of a submission, one rule at a time and then whole queries.
class TestInputRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseScore_data();
    void parseScore();
    void decodeComponent_data();
    void decodeComponent();
    void codePointCount_data();
    void codePointCount();
    void controlCharacters_data();
    void controlCharacters();
    void checkName_data();
    void checkName();
    void checkPasswordAndEmail_data();
    void checkPasswordAndEmail();
    void accountKey_data();
    void accountKey();
    void readSubmission_data();
    void readSubmission();
    void readSubmissionErrors_data();
    void readSubmissionErrors();
};

void TestInputRules::parseScore_data()
{
    QTest::addColumn<QString>("text");
    // A valid score is never negative, so -1 can mark the rows the parser must refuse.
    QTest::addColumn<int>("score"); // -1: refused
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("42") << QStringLiteral("42") << 42;
    // Leading zeros are accepted, and the digits are read as decimal, not octal.
    QTest::newRow("007") << QStringLiteral("007") << 7;
    QTest::newRow("zeros") << QStringLiteral("0000000000000000000000000") << 0;
    // Leading zeros do not count against any digit limit: 24 characters still give 2147483647.
    QTest::newRow("many leading zeros") << QStringLiteral("000000000000002147483647") << 2147483647;
    QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647;
    // 2147483648 is one past the largest signed 32-bit value. The next two rows catch parsers that
    // wrap around: 18446744073709551621 wraps to 5 in 64-bit unsigned arithmetic.
    QTest::newRow("one more") << QStringLiteral("2147483648") << -1;
    QTest::newRow("2^32") << QStringLiteral("4294967296") << -1;
    QTest::newRow("2^64 + 5") << QStringLiteral("18446744073709551621") << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("minus") << QStringLiteral("-1") << -1;
    // A sign is refused even when the value would be zero.
    QTest::newRow("minus zero") << QStringLiteral("-0") << -1;
    QTest::newRow("plus") << QStringLiteral("+5") << -1;
    QTest::newRow("space before") << QStringLiteral(" 5") << -1;
    QTest::newRow("space after") << QStringLiteral("5 ") << -1;
    QTest::newRow("exponent") << QStringLiteral("1e3") << -1;
    QTest::newRow("decimal point") << QStringLiteral("1.0") << -1;
    QTest::newRow("hexadecimal") << QStringLiteral("0x10") << -1;
    // Unicode counts Arabic-Indic and full-width digits as decimal digits, but only ASCII 0 to 9
    // are accepted. Superscript two is refused as well.
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0663") << -1;
    QTest::newRow("full-width digit") << QStringLiteral("\uFF15") << -1;
    QTest::newRow("superscript two") << QStringLiteral("\u00B2") << -1;
}

void TestInputRules::parseScore()
{
    QFETCH(QString, text);
    QFETCH(int, score);
    const std::optional<qint32> parsed = TInputRules::ParseScore(text);
    // A row with -1 expects no value at all. The number is compared only when a value is present.
    QCOMPARE(parsed.has_value(), score >= 0);
    if (parsed)
        QCOMPARE(*parsed, score);
}

void TestInputRules::decodeComponent_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("abc") << true << QStringLiteral("abc");
    QTest::newRow("space and ampersand")
        << QByteArray("a%20%26b") << true << QStringLiteral("a &b");
    // A '+' stays a plus sign and is not read as a space; only %2B is an encoded plus.
    QTest::newRow("plus stays") << QByteArray("a+b") << true << QStringLiteral("a+b");
    QTest::newRow("encoded plus") << QByteArray("a%2Bb") << true << QStringLiteral("a+b");
    // Hex digits are read in either case.
    QTest::newRow("lower-case hex") << QByteArray("%c3%a9") << true << QStringLiteral("\u00E9");
    QTest::newRow("four bytes") << QByteArray("%F0%9F%98%80") << true
                                << QString::fromUcs4(U"\U0001F600", 1);
    // The decoder keeps a byte order mark. checkName refuses it later as a control character.
    QTest::newRow("byte order mark kept")
        << QByteArray("%EF%BB%BFx") << true << QStringLiteral("\uFEFFx");
    // These rows each break UTF-8: a lone continuation byte, 0xFF, a cut-off sequence, an overlong
    // '/', an encoded surrogate and a value past U+10FFFF. Each must give no result rather than a
    // replacement character.
    QTest::newRow("lone continuation byte") << QByteArray("%80") << false << QString();
    QTest::newRow("0xFF") << QByteArray("%FF") << false << QString();
    QTest::newRow("truncated sequence") << QByteArray("%C3") << false << QString();
    QTest::newRow("overlong slash") << QByteArray("%C0%AF") << false << QString();
    QTest::newRow("surrogate") << QByteArray("%ED%A0%80") << false << QString();
    QTest::newRow("beyond U+10FFFF") << QByteArray("%F4%90%80%80") << false << QString();
}

void TestInputRules::decodeComponent()
{
    QFETCH(QByteArray, encoded);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    const std::optional<QString> decoded = TInputRules::DecodeComponent(encoded);
    QCOMPARE(decoded.has_value(), valid);
    if (decoded)
        QCOMPARE(*decoded, text);
}

void TestInputRules::codePointCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Counts are in code points, not UTF-16 units. "a", the emoji and "b" give 3, not 4, while e
    // followed by a combining acute gives 2.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ASCII") << QStringLiteral("abc") << 3;
    QTest::newRow("Latin-1") << QStringLiteral("\u00E9\u00E8") << 2;
    QTest::newRow("emoji") << QString::fromUcs4(U"a\U0001F600b", 3) << 3;
    QTest::newRow("combining mark counts") << QStringLiteral("e\u0301") << 2;
}

void TestInputRules::codePointCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(TInputRules::CodePointCount(text), count);
}

void TestInputRules::controlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("control");
    // The non-breaking space and the emoji are not controls. C0, DEL, the C1 range 0x80 to 0x9F
    // and the two Unicode line and paragraph separators are.
    QTest::newRow("plain") << QStringLiteral("a b-c_d.e~!") << false;
    QTest::newRow("non-breaking space") << QStringLiteral("a\u00A0b") << false;
    QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600", 1) << false;
    QTest::newRow("NUL") << QString(QChar(0)) << true;
    QTest::newRow("tab") << QStringLiteral("a\tb") << true;
    QTest::newRow("newline") << QStringLiteral("a\nb") << true;
    QTest::newRow("0x1F") << QString(QChar(0x1F)) << true;
    QTest::newRow("DEL") << QString(QChar(0x7F)) << true;
    QTest::newRow("C1 0x80") << QString(QChar(0x80)) << true;
    QTest::newRow("C1 NEL") << QString(QChar(0x85)) << true;
    QTest::newRow("C1 0x9F") << QString(QChar(0x9F)) << true;
    QTest::newRow("line separator") << QString(QChar(0x2028)) << true;
    QTest::newRow("paragraph separator") << QString(QChar(0x2029)) << true;
}

void TestInputRules::controlCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, control);
    QCOMPARE(TInputRules::HasControlCharacter(text), control);
}

void TestInputRules::checkName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::newRow("plain") << QStringLiteral("alice") << QString();
    QTest::newRow("inner spaces") << QStringLiteral("Anne Marie") << QString();
    // 40 is the largest length accepted, and 41 gives the length error.
    QTest::newRow("40") << QString(40, u'x') << QString();
    QTest::newRow("41") << QString(41, u'x') << QStringLiteral("name is longer than 40 characters");
    // The emoji pass the length check but fail the letter-or-digit rule.
    QTest::newRow("40 emoji") << QString::fromUcs4(QList<char32_t>(40, U'\U0001F600').constData(),
                                                   40)
                              << QStringLiteral("name must contain a letter or a digit");
    // U+20000 takes two UTF-16 units, so 40 of them accepted shows that the limit counts code
    // points, not QChars.
    QTest::newRow("40 four-byte letters")
        << QString::fromUcs4(QList<char32_t>(40, U'\U00020000').constData(), 40) << QString();
    QTest::newRow("a letter and an emoji") << QStringLiteral("a\U0001F600") << QString();
    QTest::newRow("digits only") << QStringLiteral("2048") << QString();
    QTest::newRow("Cyrillic alone") << QStringLiteral("\u0410\u043D\u043D\u0430") << QString();
    QTest::newRow("Latin and Han") << QStringLiteral("Li \u674E") << QString();
    QTest::newRow("full-width letters")
        << QStringLiteral("\uFF4F\uFF57\uFF4E\uFF45\uFF52") << QString();
    QTest::newRow("letter with two marks") << QStringLiteral("Vi\u1EC7t") << QString();
    // Scripts may not be mixed with Latin where their letters look alike. Cyrillic alone and Latin
    // with Han are accepted.
    const QString mixed = QStringLiteral("name mixes scripts whose letters look alike");
    QTest::newRow("Cyrillic A among Latin") << QStringLiteral("\u0410nn") << mixed;
    QTest::newRow("Greek omicron among Latin") << QStringLiteral("g\u03BFogle") << mixed;
    // ASCII digits and Arabic-Indic digits together are refused.
    QTest::newRow("two digit systems")
        << QStringLiteral("a1\u0663") << QStringLiteral("name mixes digits of different systems");
    // A Hangul filler, alone or inside, and a combining mark repeated on one letter count as
    // invisible.
    const QString invisible = QStringLiteral("name contains an invisible character");
    QTest::newRow("Hangul filler alone") << QStringLiteral("\u3164") << invisible;
    QTest::newRow("Hangul filler inside") << QStringLiteral("ab\u3164cd") << invisible;
    QTest::newRow("one mark repeated") << QStringLiteral("a\u0301\u0301") << invisible;
    // A Braille blank, bare combining marks and punctuation carry no letter or digit.
    const QString noLetter = QStringLiteral("name must contain a letter or a digit");
    QTest::newRow("Braille blank alone") << QStringLiteral("\u2800") << noLetter;
    QTest::newRow("40 combining marks") << QString(40, QChar(0x0301)) << noLetter;
    QTest::newRow("punctuation alone") << QStringLiteral("-_-") << noLetter;
    QTest::newRow("empty") << QString() << QStringLiteral("name is required");
    QTest::newRow("leading space")
        << QStringLiteral(" alice") << QStringLiteral("name must not begin or end with a space");
    QTest::newRow("trailing no-break space")
        << QStringLiteral("alice\u00A0")
        << QStringLiteral("name must not begin or end with a space");
    // A name of only spaces gets the space message rather than the letter-or-digit one, so the
    // space check comes before that rule.
    QTest::newRow("only spaces") << QStringLiteral("   ")
                                 << QStringLiteral("name must not begin or end with a space");
    QTest::newRow("control") << QStringLiteral("al\u0007ice")
                             << QStringLiteral("name contains a control character");
    // A zero-width space and a byte order mark are reported as control characters, not as
    // invisible ones.
    QTest::newRow("zero-width space")
        << QStringLiteral("al\u200Bice") << QStringLiteral("name contains a control character");
    QTest::newRow("byte order mark")
        << QStringLiteral("\uFEFFalice") << QStringLiteral("name contains a control character");
}

void TestInputRules::checkName()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // An empty error string means the name is accepted.
    QCOMPARE(TInputRules::CheckName(name), error);
}

void TestInputRules::accountKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // Keys fold case and compatibility forms: full-width letters, the fi ligature, sharp s to "ss"
    // and Roman numeral twelve to "xii". Capital sigma becomes medial sigma at every position.
    QTest::newRow("plain") << QStringLiteral("owner") << QStringLiteral("owner");
    QTest::newRow("capital") << QStringLiteral("Owner") << QStringLiteral("owner");
    QTest::newRow("all capitals") << QStringLiteral("OWNER") << QStringLiteral("owner");
    QTest::newRow("full-width") << QStringLiteral("\uFF4F\uFF57\uFF4E\uFF45\uFF52")
                                << QStringLiteral("owner");
    QTest::newRow("ligature") << QStringLiteral("\uFB01sh") << QStringLiteral("fish");
    QTest::newRow("sharp s") << QStringLiteral("Stra\u00DFe") << QStringLiteral("strasse");
    QTest::newRow("Greek final sigma")
        << QStringLiteral("\u03A3\u0391\u03A3") << QStringLiteral("\u03C3\u03B1\u03C3");
    QTest::newRow("roman numeral") << QStringLiteral("\u216B") << QStringLiteral("xii");
    // Accents stay, and Cyrillic A becomes Cyrillic a, not Latin a, so lookalike names still get
    // different keys.
    QTest::newRow("accent kept") << QStringLiteral("Zo\u00EB") << QStringLiteral("zo\u00EB");
    QTest::newRow("Cyrillic stays Cyrillic")
        << QStringLiteral("\u0410nna") << QStringLiteral("\u0430nna");
}

void TestInputRules::accountKey()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(TInputRules::AccountKey(name), key);
}

void TestInputRules::checkPasswordAndEmail_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("error");
    const QString pw = QStringLiteral("pw");
    QTest::newRow("fine") << pw << QStringLiteral("a@b") << QString();
    // The e-mail is optional, and its form is never checked, only its length and its control
    // characters.
    QTest::newRow("no e-mail") << pw << QString() << QString();
    QTest::newRow("e-mail of any form") << pw << QStringLiteral("not an address") << QString();
    // Spaces at the ends of a password are allowed and kept.
    QTest::newRow("password with spaces at the ends")
        << QStringLiteral(" p w ") << QString() << QString();
    // 128 characters is the largest password length accepted.
    QTest::newRow("password of 128") << QString(128, u'p') << QString() << QString();
    QTest::newRow("password of 129") << QString(129, u'p') << QString()
                                     << QStringLiteral("password is longer than 128 characters");
    QTest::newRow("empty password")
        << QString() << QString() << QStringLiteral("password is required");
    QTest::newRow("control in password") << QStringLiteral("p\u0001w") << QString()
                                         << QStringLiteral("password contains a control character");
    QTest::newRow("e-mail of 254") << pw << QString(254, u'e') << QString();
    QTest::newRow("e-mail of 255")
        << pw << QString(255, u'e') << QStringLiteral("e-mail is longer than 254 characters");
    // CR and LF in an e-mail are refused as control characters.
    QTest::newRow("control in e-mail") << pw << QStringLiteral("a@b\r\nBcc: c@d")
                                       << QStringLiteral("e-mail contains a control character");
}

void TestInputRules::checkPasswordAndEmail()
{
    QFETCH(QString, password);
    QFETCH(QString, email);
    QFETCH(QString, error);
    // Both checks return an empty string when they pass, so the sum is the one message expected
    // for the row.
    const QString found = TInputRules::CheckPassword(password) + TInputRules::CheckEmail(email);
    QCOMPARE(found, error);
}

void TestInputRules::readSubmission_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("score");
    QTest::newRow("all four") << QByteArray("name=bob&email=b%40c.org&password=s3cret&score=12")
                              << QStringLiteral("bob") << QStringLiteral("b@c.org")
                              << QStringLiteral("s3cret") << 12;
    // Empty pairs from "&&", keys without '=' such as "x", and unknown keys are skipped. A missing
    // e-mail gives an empty string.
    QTest::newRow("any order, others ignored")
        << QByteArray("score=5&lang=en&password=p&&x&name=Zo%C3%AB") << QStringLiteral("Zo\u00EB")
        << QString() << QStringLiteral("p") << 5;
    // A pair is split at its first '=' only, so "name=a=b" gives the name "a=b".
    QTest::newRow("equals sign in a value")
        << QByteArray("name=a=b&password=c=d&score=1") << QStringLiteral("a=b") << QString()
        << QStringLiteral("c=d") << 1;
    // Keys are percent-decoded too, so "n%61me" is read as "name".
    QTest::newRow("encoded key") << QByteArray("n%61me=bob&password=p&score=1")
                                 << QStringLiteral("bob") << QString() << QStringLiteral("p") << 1;
    // Names and passwords come out in composed form: Zoe with a combining diaeresis becomes Zoë.
    QTest::newRow("name and password composed")
        << QByteArray("name=Zoe%CC%88&password=e%CC%81&score=1") << QStringLiteral("Zo\u00EB")
        << QString() << QStringLiteral("\u00E9") << 1;
    // The length limit is checked after composition: 80 code points compose into 40 letters and
    // pass.
    QTest::newRow("40 letters sent decomposed in 80 code points")
        << QByteArray("name=") + QByteArray("e%CC%81").repeated(40) + "&password=p&score=1"
        << QString(40, QChar(0xE9)) << QString() << QStringLiteral("p") << 1;
    // The prefix is exactly 32 bytes long, so this query is exactly MaxQueryBytes long.
    QTest::newRow("query at the limit")
        << QByteArray("name=bob&password=p&score=1&pad=") +
               QByteArray(TInputRules::MaxQueryBytes - 32, 'x')
        << QStringLiteral("bob") << QString() << QStringLiteral("p") << 1;
    // The longest fields, every byte encoded as the game's client does: still within the limit.
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    // A name needs a letter: a Han letter outside the Basic Multilingual Plane, four bytes too.
    const QString han = QString::fromUcs4(U"\U00020000", 1);
    // toPercentEncoding writes every UTF-8 byte as %XX, so each four-byte character takes 12 bytes
    // of query.
    const auto encoded = [&](const QString &AText, qsizetype ACount) {
        return QUrl::toPercentEncoding(AText.repeated(ACount));
    };
    QTest::newRow("longest fields in four-byte characters")
        << "name=" + encoded(han, TInputRules::MaxNameLength) +
               "&email=" + encoded(emoji, TInputRules::MaxEmailLength) +
               "&password=" + encoded(emoji, TInputRules::MaxPasswordLength) + "&score=2147483647"
        << han.repeated(TInputRules::MaxNameLength) << emoji.repeated(TInputRules::MaxEmailLength)
        << emoji.repeated(TInputRules::MaxPasswordLength) << 2147483647;
}

void TestInputRules::readSubmission()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, score);
    const TInputRules::TResult result = TInputRules::ReadSubmission(query);
    // A refused query prints its error and stops the row before Submission is dereferenced.
    QVERIFY2(result.Submission, qPrintable(result.Error));
    QCOMPARE(result.Submission->Name, name);
    QCOMPARE(result.Submission->Email, email);
    QCOMPARE(result.Submission->Password, password);
    QCOMPARE(result.Submission->Score, score);
}

void TestInputRules::readSubmissionErrors_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("error");
    // A query missing every field reports the name, and one missing both password and score
    // reports the password. Fields are checked in that order.
    QTest::newRow("empty query") << QByteArray() << QStringLiteral("name is required");
    QTest::newRow("no password") << QByteArray("name=a&score=1")
                                 << QStringLiteral("password is required");
    QTest::newRow("no score") << QByteArray("name=a&password=p")
                              << QStringLiteral("score is required");
    // "score" with no '=' counts as given but invalid, unlike the unknown key "x", which was
    // skipped.
    QTest::newRow("score without value") << QByteArray("name=a&password=p&score")
                                         << QStringLiteral("score must be a whole number from 0 "
                                                           "to 2147483647");
    // A repeated field is refused rather than settled by taking the first or last value.
    QTest::newRow("password twice") << QByteArray("name=a&password=p&password=q&score=1")
                                    << QStringLiteral("password is given more than once");
    // %E9 on its own is not valid UTF-8, and the message names the field as "email".
    QTest::newRow("e-mail not UTF-8") << QByteArray("name=a&password=p&score=1&email=%E9")
                                      << QStringLiteral("email is not valid UTF-8");
    // U+0958 is never composed: its normal form takes two code points, 80 in all.
    QTest::newRow("name longer once normalised")
        << QByteArray("name=") + QByteArray("%E0%A5%98").repeated(40) + "&password=p&score=1"
        << QStringLiteral("name is longer than 40 characters");
    // This is the same 32-byte prefix with one more pad byte, so the query is MaxQueryBytes plus
    // 1.
    QTest::newRow("query one byte over the limit")
        << QByteArray("name=bob&password=p&score=1&pad=") +
               QByteArray(TInputRules::MaxQueryBytes + 1 - 32, 'x')
        << QStringLiteral("query is longer than %1 bytes").arg(TInputRules::MaxQueryBytes);
}

void TestInputRules::readSubmissionErrors()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, error);
    const TInputRules::TResult result = TInputRules::ReadSubmission(query);
    // A refused query must carry no submission, and its message must match exactly.
    QVERIFY(!result.Submission);
    QCOMPARE(result.Error, error);
}

TAMBREL_TEST_MAIN(TestInputRules, QCoreApplication)

#include "tst_InputRules.moc"
