// The word-file reader: any bytes as a word file. A load either works or raises one of the
// game's own errors; whatever it loads must then be found again by the word finder's queries.
//
// A form feed splits the input into two files: the first is loaded, then the second is loaded
// into the same dictionary (a later load, which drops repeated words and keeps the prefix
// table). Without a form feed both loads read the whole input.

#include "core/Error.h"
#include "core/Random.h"
#include "fuzz/FuzzSupport.h"
#include "words/Dictionary.h"

#include <QByteArray>
#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Every locale the game meets: its three languages' collations and the C locale of a system
// without one (it takes another sorting path). The input's length picks one, so a finding
// replays from its file alone.
const QLocale &LocaleFor(std::size_t ASize)
{
    static const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::Russian, QLocale::Russia),
        QLocale(QLocale::French, QLocale::France),
        QLocale::c(),
    };
    return locales[ASize % std::size(locales)];
}

// The errors a word file may legitimately cause: an empty list, and letters below the first
// letter of the sorted list, which the prefix table cannot hold.
void CheckError(const Error &AError)
{
    const QString &message = AError.Message();
    if (message == QStringLiteral("List index out of bounds (0)") ||
        message == QStringLiteral("Bits index out of range") ||
        message.startsWith(QStringLiteral("Cannot open file ")))
        return;
    Finding("unexpected error", message);
}

// Runs AAction; true when it finished, false when it raised one of the allowed errors.
template<typename F>
bool Attempt(F &&AAction)
{
    try {
        AAction();
        return true;
    } catch (const Error &error) {
        CheckError(error);
        return false;
    }
}

// What the word finder asks of a loaded dictionary. Every listed word must be found, and its
// prefixes must be worth looking at, or the finder would skip a word that stands on the board.
void Query(const TDictionary &ADictionary, const QString &AText)
{
    const QStringList &words = ADictionary.Words();
    // A sample keeps long lists cheap; the stride visits both ends and the middle.
    const qsizetype stride = words.size() / 64 + 1;
    for (qsizetype i = 0; i < words.size(); i += stride) {
        const QString &word = words[i];
        if (!ADictionary.Exists(word))
            Finding("a listed word is not found", word);
        if (word.size() >= 2 && !ADictionary.WorthLooking2(word[0], word[1]))
            Finding("a listed word's first two letters are not worth looking at", word);
        if (word.size() >= 3 && !ADictionary.WorthLooking3(word[0], word[1], word[2]))
            Finding("a listed word's first three letters are not worth looking at", word);
    }

    // Runs of the input's own text, as the finder would cut them from a row of letters.
    for (qsizetype start = 0; start < AText.size() && start < 48; start += 5) {
        for (qsizetype length = 0; length <= 12 && start + length <= AText.size(); length += 3)
            ADictionary.Exists(QStringView(AText).mid(start, length));
    }
    for (qsizetype i = 0; i + 2 < AText.size() && i < 64; ++i) {
        ADictionary.WorthLooking2(AText[i], AText[i + 1]);
        ADictionary.WorthLooking3(AText[i], AText[i + 1], AText[i + 2]);
    }

    for (int i = 0; i < 4; ++i) {
        Attempt([&] {
            const QChar letter = ADictionary.RandomChar();
            bool listed = false;
            for (const QString &word : words)
                if (word.contains(letter)) {
                    listed = true;
                    break;
                }
            if (!listed)
                Finding("a random letter comes from no word", QString(letter));
        });
    }
}

// A load leaves the words in the collator's order; a later one also leaves no two that it takes
// for equal. The load compares plain words by their collation classes, which must agree.
void CheckOrder(const TDictionary &ADictionary, bool AStrict)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QStringList words = ADictionary.Words();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const int order = collator.compare(words[i - 1], words[i]);
        if (order > 0 || (AStrict && order == 0))
            Finding("the words are not in the collator's order", words[i - 1] + u'|' + words[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(AData),
                                                     static_cast<qsizetype>(ASize));
    const qsizetype split = input.indexOf('\f');
    const QByteArray first = split < 0 ? input : input.left(split);
    const QByteArray second = split < 0 ? input : input.mid(split + 1);
    const QString firstPath = WriteFile(QStringLiteral("first.txt"), first);
    const QString secondPath = WriteFile(QStringLiteral("second.txt"), second);
    // Raw bytes as text for the queries: the reader's decoding is not under test there.
    const QString text = QString::fromUtf8(input);

    QLocale::setDefault(LocaleFor(ASize));
    SeedRandom(static_cast<quint32>(qHash(input)));

    TDictionary dictionary;
    if (Attempt([&] { dictionary.LoadFromFile(firstPath); })) {
        CheckOrder(dictionary, false);
        Query(dictionary, text);
    }

    if (Attempt([&] { dictionary.LoadFromFile(secondPath); })) {
        CheckOrder(dictionary, true);
        Query(dictionary, text);
    }

    // A file that is gone is reported and leaves the words as they were.
    const QString missing = WorkDir().filePath(QStringLiteral("missing.txt"));
    const QStringList before = dictionary.Words();
    try {
        dictionary.LoadFromFile(missing);
        Finding("a missing file loaded", missing);
    } catch (const Error &error) {
        if (!error.Message().startsWith(QStringLiteral("Cannot open file ")))
            Finding("a missing file raised", error.Message());
    }
    if (dictionary.Words() != before)
        Finding("a failed load changed the words", missing);
    return 0;
}
