/*
 * Tests TDictionary by writing word lists into a temporary directory and loading them through
 * LoadFromFile, then checking the public accessors. The cases cover decoding of byte order marks
 * and line breaks, open and empty-file errors, sorting and the dropping of repeats,
 * case-insensitive Exists under several default locales, Add and Remove, the prefix table read
 * through NullChar, PrefixKey and WorthLooking2/3, and the letter shares that RandomChar draws.
 * Several checks depend on whether a load is the dictionary's first, so some tests load a one-word
 * seed file before the list they examine.
 */
#include "core/Error.h"
#include "core/Random.h"
#include "tests/common/ErrorOf.h"
#include "tests/common/TestMain.h"
#include "tests/common/WordFiles.h"
#include "words/Dictionary.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringEncoder>

namespace {

// Returns raw bytes with no byte order mark, because WriteBom is not among the flags; the rows
// below prepend the mark bytes themselves where they want one.
QByteArray Encode(QStringConverter::Encoding AEncoding, const QString &AText)
{
    return QStringEncoder(AEncoding, QStringConverter::Flag::Stateless).encode(AText);
}

} // namespace

class TestDictionary : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    // Returns whatever WordFiles::Write gives for a file in FDir, and tests pass that straight to
    // LoadFromFile as the path.
    QString WriteFile(const QString &AName, const QByteArray &AContent)
    {
        return WordFiles::Write(FDir.filePath(AName), AContent);
    }

    QString WriteWords(const QString &AName, const QStringList &AWords)
    {
        return WordFiles::WriteWords(FDir.filePath(AName), AWords);
    }

private Q_SLOTS:
    // Runs before each test function. existsIgnoresCase and unsortedFilesAreSorted change the
    // default locale, and without this reset later tests would inherit it.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void decodesEncodingsAndLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("words");

        // One text mixes LF, CR LF and a lone CR. Latin "lait" is expected to sort before the
        // Cyrillic words.
        const QString cyrillic = QStringLiteral("кот\nдом\r\nlait\rсон");
        const QStringList sorted{QStringLiteral("lait"), QStringLiteral("дом"),
                                 QStringLiteral("кот"), QStringLiteral("сон")};
        QTest::newRow("UTF-8 with mark")
            << QByteArray("\xEF\xBB\xBF") + cyrillic.toUtf8() << sorted;
        QTest::newRow("UTF-16 LE with mark")
            << QByteArray("\xFF\xFE") + Encode(QStringConverter::Utf16LE, cyrillic) << sorted;
        QTest::newRow("UTF-16 BE with mark")
            << QByteArray("\xFE\xFF") + Encode(QStringConverter::Utf16BE, cyrillic) << sorted;
        // The expected words hold only where the system's 8-bit encoding is UTF-8, as the row name
        // says.
        QTest::newRow("no mark: the system's 8-bit encoding, UTF-8 here")
            << cyrillic.toUtf8() << sorted;
        QTest::newRow("LF, and a break at the end adds no line")
            << QByteArray("cat\ndog\n")
            << QStringList{QStringLiteral("cat"), QStringLiteral("dog")};
        QTest::newRow("CR") << QByteArray("dog\rcat")
                            << QStringList{QStringLiteral("cat"), QStringLiteral("dog")};
        QTest::newRow("CR LF is one break")
            << QByteArray("dog\r\ncat\r\n")
            << QStringList{QStringLiteral("cat"), QStringLiteral("dog")};
        QTest::newRow("LF CR is two breaks")
            << QByteArray("dog\n\rcat")
            << QStringList{QStringLiteral("cat"), QStringLiteral("dog")};
        QTest::newRow("empty lines skipped")
            << QByteArray("\n\ncat\r\n\r\n\rdog\n\n")
            << QStringList{QStringLiteral("cat"), QStringLiteral("dog")};
        QTest::newRow("blanks kept")
            << QByteArray(" cat\ncat \ncat")
            << QStringList{QStringLiteral(" cat"), QStringLiteral("cat"), QStringLiteral("cat ")};
        // The explicit length 6 keeps "dog\nca" without a terminator. The NUL that follows ends
        // the text, so "t" and "zebra" are lost while the cut line "ca" stays.
        QTest::newRow("NUL ends the text, its line kept")
            << QByteArray("dog\nca", 6) + QByteArray(1, '\0') + QByteArray("t\nzebra")
            << QStringList{QStringLiteral("ca"), QStringLiteral("dog")};
        // In UTF-16 the NUL is two zero bytes, one zero code unit, and it cuts off "\nzebu".
        QTest::newRow("NUL in UTF-16")
            << QByteArray("\xFF\xFE") +
                   Encode(QStringConverter::Utf16LE, QStringLiteral("ox\nyak")) +
                   QByteArray(2, '\0') + Encode(QStringConverter::Utf16LE, QStringLiteral("\nzebu"))
            << QStringList{QStringLiteral("ox"), QStringLiteral("yak")};
    }

    void decodesEncodingsAndLineBreaks()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, words);
        TDictionary dictionary;
        dictionary.LoadFromFile(WriteFile(QStringLiteral("words.txt"), content));
        // Words() comes back sorted, so every row states its expected words in sorted order rather
        // than file order.
        QCOMPARE(dictionary.Words(), words);
    }

    void loadErrors()
    {
        TDictionary dictionary;
        // The subdirectory does not exist, so the open fails even though FDir does.
        const QString missing = FDir.filePath(QStringLiteral("nowhere/dictionary_XX.txt"));
        QCOMPARE(ErrorOf([&] { dictionary.LoadFromFile(missing); }),
                 QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));

        // A relative name is reported with its full path.
        const QString cwd = QDir::currentPath();
        // The current directory is process-wide. It is restored right after the relative name is
        // checked.
        QDir::setCurrent(FDir.path());
        QCOMPARE(ErrorOf([&] { dictionary.LoadFromFile(QStringLiteral("absent.txt")); }),
                 QStringLiteral("Cannot open file \"%1\". No such file or directory")
                     .arg(FDir.filePath(QStringLiteral("absent.txt"))));
        QDir::setCurrent(cwd);

        // An empty file, a file of line breaks only and a file holding only a UTF-8 mark all give
        // no words. Each load reports the same index error, leaves Count at 0, and makes
        // RandomChar fail the same way.
        for (const QByteArray &content :
             {QByteArray(), QByteArray("\n\r\n\n"), QByteArray("\xEF\xBB\xBF")}) {
            TDictionary empty;
            QCOMPARE(ErrorOf([&] {
                         empty.LoadFromFile(WriteFile(QStringLiteral("empty.txt"), content));
                     }),
                     QStringLiteral("List index out of bounds (0)"));
            QCOMPARE(empty.Count(), 0);
            QCOMPARE(ErrorOf([&] { empty.RandomChar(); }),
                     QStringLiteral("List index out of bounds (0)"));
        }
    }

    void failedOpenChangesNothing()
    {
        TDictionary dictionary;
        dictionary.LoadFromFile(WriteWords(QStringLiteral("en.txt"), {QStringLiteral("cat")}));
        const QString missing = FDir.filePath(QStringLiteral("missing.txt"));
        QVERIFY(ErrorOf([&] {
                    dictionary.LoadFromFile(missing);
                }).startsWith(QStringLiteral("Cannot open file")));
        QCOMPARE(dictionary.Words(), QStringList{QStringLiteral("cat")});
        // NullChar is one below the first letter of the first sorted word: 'c' is 0x63, so 0x62.
        // It keeps that value from the successful load.
        QCOMPARE(dictionary.NullChar(), QChar(0x62));
    }

    void duplicatesKeptOnFirstLoadDroppedLater()
    {
        const QString path =
            WriteWords(QStringLiteral("dups.txt"),
                       {QStringLiteral("dog"), QStringLiteral("catTLE"), QStringLiteral("dog"),
                        QStringLiteral("cattle"), QStringLiteral("ant")});
        TDictionary dictionary;
        dictionary.LoadFromFile(path);
        // On a first load the repeated "dog" stays, as does "cattle" beside "catTLE", so all five
        // lines count.
        QCOMPARE(dictionary.Count(), 5);
        QCOMPARE(dictionary.Words().count(QStringLiteral("dog")), 2);

        // A second load of the same file sorts the words and drops case-insensitive repeats.
        dictionary.LoadFromFile(path);
        // The first of equal lines in file order wins: "catTLE" stands before "cattle".
        QCOMPARE(dictionary.Words(), (QStringList{QStringLiteral("ant"), QStringLiteral("catTLE"),
                                                  QStringLiteral("dog")}));
    }

    void laterLoadMatchesLineByLineInserts()
    {
        // A later load must equal what inserting each line into the sorted list gives. Words
        // differ in case and accents from their third letter on; their prefixes stay in the band.
        SeedRandom(7);
        QStringList lines;
        const QString letters = QStringLiteral("aAbBcé");
        for (int i = 0; i < 400; ++i) {
            QString word = QStringLiteral("xy");
            // Each word gets at least one letter after "xy", drawn from a mix of cases and one
            // accented letter.
            for (int n = 1 + RandomIndex(3); n > 0; --n)
                word += letters[RandomIndex(int(letters.size()))];
            lines << word;
        }
        const QString path = WriteWords(QStringLiteral("random.txt"), lines);

        TDictionary loaded;
        // Loading the seed first makes the load of the random list a later load, which sorts and
        // drops repeats.
        loaded.LoadFromFile(WriteWords(QStringLiteral("seed.txt"), {QStringLiteral("zz")}));
        loaded.LoadFromFile(path);

        TDictionary inserted;
        inserted.LoadFromFile(WriteWords(QStringLiteral("seed.txt"), {QStringLiteral("zz")}));
        // Removing "zz" leaves the dictionary empty but past its first load, so the Add calls
        // start from the same state that the later load starts from.
        inserted.Remove(QStringLiteral("zz"));
        for (const QString &line : lines)
            inserted.Add(line);
        QCOMPARE(loaded.Words(), inserted.Words());
    }

    void existsIgnoresCase_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        const QStringList latin{QStringLiteral("dog"), QStringLiteral("cat"), QStringLiteral("été"),
                                QStringLiteral("cat "), QStringLiteral("zèbre")};
        const QStringList latinPresent{QStringLiteral("cat"),  QStringLiteral("CAT"),
                                       QStringLiteral("Dog"),  QStringLiteral("ÉTÉ"),
                                       QStringLiteral("cat "), QStringLiteral("ZÈBRE")};
        // "ete" and "zebre" miss because accents count. "ca" and "cats" miss because length
        // counts. The empty string is never found.
        const QStringList latinAbsent{
            QStringLiteral("ete"),   QStringLiteral("ca"),  QStringLiteral("cats"), QString(),
            QStringLiteral("zebre"), QStringLiteral("zzz"), QStringLiteral("aaa")};
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << latin
                                 << latinPresent << latinAbsent;
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << latin
                                << latinPresent << latinAbsent;
        // The C locale must give the same answers for these Latin words as the real locales do.
        QTest::newRow("C") << QLocale::c() << latin << latinPresent << latinAbsent;
        QTest::newRow("Russian")
            << QLocale(QLocale::Russian, QLocale::Russia)
            << QStringList{QStringLiteral("кот"), QStringLiteral("ёж"), QStringLiteral("дом")}
            << QStringList{QStringLiteral("КОТ"), QStringLiteral("Ёж"), QStringLiteral("дОм")}
            << QStringList{QStringLiteral("еж"), QStringLiteral("ко"), QStringLiteral("cat")};
    }

    void existsIgnoresCase()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, words);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Set before loading, so both the load and Exists run under this locale.
        QLocale::setDefault(locale);
        TDictionary dictionary;
        dictionary.LoadFromFile(WriteWords(QStringLiteral("w.txt"), words));
        for (const QString &word : present)
            QVERIFY2(dictionary.Exists(word), qPrintable(word));
        for (const QString &word : absent)
            QVERIFY2(!dictionary.Exists(word), qPrintable(word));
    }

    void addAndRemove()
    {
        TDictionary dictionary;
        dictionary.LoadFromFile(
            WriteWords(QStringLiteral("w.txt"), {QStringLiteral("dog"), QStringLiteral("ant")}));
        dictionary.Add(QStringLiteral("cat"));
        // Add leaves the list sorted, placing "cat" between "ant" and "dog".
        dictionary.Add(QStringLiteral("CAT")); // equal ignoring case: ignored
        QCOMPARE(dictionary.Words(), (QStringList{QStringLiteral("ant"), QStringLiteral("cat"),
                                                  QStringLiteral("dog")}));
        dictionary.Remove(QStringLiteral("DOG"));
        // Removal ignores case, and removing an absent word changes nothing.
        dictionary.Remove(QStringLiteral("yak"));
        QCOMPARE(dictionary.Words(), (QStringList{QStringLiteral("ant"), QStringLiteral("cat")}));
        // Add leaves the prefix table alone.
        dictionary.Add(QStringLiteral("yak"));
        QVERIFY(dictionary.Exists(u"yak"));
        // The bit for "ya" was never set because Add skips the table, even though Exists finds
        // "yak".
        QVERIFY(!dictionary.WorthLooking2(QLatin1Char('y'), QLatin1Char('a')));
    }

    void prefixKeys()
    {
        TDictionary dictionary;
        dictionary.LoadFromFile(
            WriteWords(QStringLiteral("w.txt"), {QStringLiteral("abc"), QStringLiteral("ab"),
                                                 QStringLiteral("zzz"), QStringLiteral("dog")}));
        // "ab" sorts first, so NullChar is 'a' - 1 = 0x60, and each letter's digit is its code
        // minus 0x60.
        QCOMPARE(dictionary.NullChar(), QChar(0x60));
        const QChar a = QLatin1Char('a'), b = QLatin1Char('b'), c = QLatin1Char('c'),
                    z = QLatin1Char('z');
        // PrefixKey reads three base-40 digits. For NullChar, a, b that is 0*1600 + 1*40 + 2 = 42.
        QCOMPARE(dictionary.PrefixKey(dictionary.NullChar(), a, b), 42);
        // 1*1600 + 2*40 + 3 = 1683.
        QCOMPARE(dictionary.PrefixKey(a, b, c), 1683);
        // 26*1600 + 26*40 + 26 = 42666.
        QCOMPARE(dictionary.PrefixKey(z, z, z), 42666);
        QVERIFY(dictionary.WorthLooking2(a, b));
        QVERIFY(dictionary.WorthLooking3(a, b, c));
        QVERIFY(dictionary.WorthLooking3(z, z, z));
        // "dog" sets the bits for its first two and first three letters.
        QVERIFY(dictionary.WorthLooking2(QLatin1Char('d'), QLatin1Char('o')));
        // "og" appears only inside "dog", not at the start of a word, so its bit is clear.
        QVERIFY(!dictionary.WorthLooking2(QLatin1Char('o'), QLatin1Char('g')));
        QVERIFY(!dictionary.WorthLooking3(a, b, QLatin1Char('x')));
        // Keys outside the table answer false rather than fail.
        QVERIFY(!dictionary.WorthLooking2(QLatin1Char('A'), b));
        QVERIFY(!dictionary.WorthLooking3(QChar(0x4E00), a, a));
    }

    void twoLetterWordSetsOnlyItsTwoLetterKey()
    {
        TDictionary dictionary;
        dictionary.LoadFromFile(WriteWords(QStringLiteral("w.txt"), {QStringLiteral("ab")}));
        QVERIFY(dictionary.WorthLooking2(QLatin1Char('a'), QLatin1Char('b')));
        // No third letter follows "ab", so no three-letter key that starts with a, b has its bit
        // set.
        for (char third = 'a'; third <= 'z'; ++third)
            QVERIFY(
                !dictionary.WorthLooking3(QLatin1Char('a'), QLatin1Char('b'), QLatin1Char(third)));
    }

    void letterBelowTheBandFails()
    {
        TDictionary dictionary;
        // "a1" sorts first, so the band starts at 'a'; the digit lies below it.
        const QString path =
            WriteWords(QStringLiteral("w.txt"), {QStringLiteral("cat"), QStringLiteral("a1")});
        // The digit '1' lies below 'a' - 1. That makes the key negative, and setting its bit
        // fails.
        QCOMPARE(ErrorOf([&] { dictionary.LoadFromFile(path); }),
                 QStringLiteral("Bits index out of range"));
        // The words were already replaced when the table failed.
        QVERIFY(dictionary.Exists(u"cat"));
    }

    void letterAboveTheBandGrowsTheTable()
    {
        TDictionary dictionary;
        dictionary.LoadFromFile(WriteWords(
            QStringLiteral("w.txt"), {QStringLiteral("ab"), QStringLiteral("b\u4E00\u4E00")}));
        QVERIFY(dictionary.WorthLooking3(QLatin1Char('b'), QChar(0x4E00), QChar(0x4E00)));
        // A digit past 39 pushes the key beyond 40*40*40 = 64000, and the table must grow to hold
        // it.
        QVERIFY(dictionary.PrefixKey(QLatin1Char('b'), QChar(0x4E00), QChar(0x4E00)) >= 64000);
    }

    void bitsSurviveALoadInAnotherLanguage()
    {
        TDictionary dictionary;
        dictionary.LoadFromFile(
            WriteWords(QStringLiteral("en.txt"), {QStringLiteral("cat"), QStringLiteral("ant")}));
        const int catKey =
            dictionary.PrefixKey(dictionary.NullChar(), QLatin1Char('c'), QLatin1Char('a'));

        dictionary.LoadFromFile(
            WriteWords(QStringLiteral("ru.txt"), {QStringLiteral("кот"), QStringLiteral("аист")}));
        // "аист" now sorts first, and 'а' is 0x430, so NullChar becomes 0x42F.
        QCOMPARE(dictionary.NullChar(), QChar(0x42F));
        QVERIFY(dictionary.Exists(u"кот"));
        QVERIFY(!dictionary.Exists(u"cat"));
        QVERIFY(dictionary.WorthLooking2(QChar(0x43A), QChar(0x43E)));
        QVERIFY(dictionary.WorthLooking3(QChar(0x43A), QChar(0x43E), QChar(0x442)));
        // The English prefix "ca" still has its bit, now read through Cyrillic letters.
        const QChar first(0x42F + catKey / 40), second(0x42F + catKey % 40);
        QCOMPARE(dictionary.PrefixKey(dictionary.NullChar(), first, second), catKey);
        QVERIFY(dictionary.WorthLooking2(first, second));
    }

    void randomCharFollowsWordShares()
    {
        // Each word weighs the same: "ab" and "abcd" give a and b 3/8 each, c and d 1/8 each.
        // The seed is fixed, so the counts are the same on every run; the tolerance of five
        // standard deviations only says how far a fair draw could plausibly stray.
        TDictionary dictionary;
        dictionary.LoadFromFile(
            WriteWords(QStringLiteral("w.txt"), {QStringLiteral("ab"), QStringLiteral("abcd")}));
        // With p = 3/8, sigma is sqrt(80000 * 3/8 * 5/8), about 137, so the count of a must fall
        // within about 685 of 30000.
        SeedRandom(20261217);
        constexpr int draws = 80000;
        QHash<QChar, int> counts;
        for (int i = 0; i < draws; ++i)
            ++counts[dictionary.RandomChar()];
        // Only the four letters of the two words may ever be drawn.
        QCOMPARE(counts.size(), 4);
        const QList<QPair<QChar, double>> expected{{QLatin1Char('a'), 3.0 / 8},
                                                   {QLatin1Char('b'), 3.0 / 8},
                                                   {QLatin1Char('c'), 1.0 / 8},
                                                   {QLatin1Char('d'), 1.0 / 8}};
        for (const auto &[letter, p] : expected) {
            const double sigma = std::sqrt(draws * p * (1 - p));
            QVERIFY2(std::abs(counts[letter] - draws * p) < 5 * sigma,
                     qPrintable(QStringLiteral("%1: %2 draws").arg(letter).arg(counts[letter])));
        }
    }

    void repeatedLineIsDrawnTwiceAsOften()
    {
        TDictionary dictionary;
        // On a first load the repeated "xx" stays, so x comes from two of three lines.
        dictionary.LoadFromFile(
            WriteWords(QStringLiteral("w.txt"),
                       {QStringLiteral("xx"), QStringLiteral("yy"), QStringLiteral("xx")}));
        SeedRandom(99);
        int x = 0;
        constexpr int draws = 30000;
        for (int i = 0; i < draws; ++i)
            x += dictionary.RandomChar() == QLatin1Char('x');
        // sqrt(30000 * 2/9) is about 82, so x must fall within about 408 of 20000.
        const double sigma = std::sqrt(draws * (2.0 / 3) * (1.0 / 3));
        QVERIFY(std::abs(x - draws * 2.0 / 3) < 5 * sigma);
    }

    void unsortedFilesAreSorted_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        // The C locale must sort these case variants the same way English does.
        QTest::newRow("C") << QLocale::c();
    }

    void unsortedFilesAreSorted()
    {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        const QStringList lines{QStringLiteral("pear"),   QStringLiteral("Apple"),
                                QStringLiteral("fig"),    QStringLiteral("apple"),
                                QStringLiteral("banana"), QStringLiteral("Fig")};
        TDictionary dictionary;
        // The seed load makes the next load a later one, so the fruit list is sorted and its case
        // repeats are dropped.
        dictionary.LoadFromFile(WriteWords(QStringLiteral("w.txt"), {QStringLiteral("seed")}));
        dictionary.LoadFromFile(WriteWords(QStringLiteral("fruit.txt"), lines));
        // "Apple" comes before "apple" in the file and "fig" before "Fig", so the earlier
        // spellings are the ones kept.
        QCOMPARE(dictionary.Words(), (QStringList{QStringLiteral("Apple"), QStringLiteral("banana"),
                                                  QStringLiteral("fig"), QStringLiteral("pear")}));
        for (const QString &line : lines)
            QVERIFY(dictionary.Exists(line.toUpper()));
    }
};

TAMBREL_TEST_MAIN(TestDictionary, QCoreApplication)
#include "tst_Dictionary.moc"
