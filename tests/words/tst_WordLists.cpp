/*
 * Tests the word lists the game ships for English, French and Russian. The first test checks the
 * raw files: no byte order mark, no carriage returns, a final newline, and valid UTF-8. It also
 * requires a minimum word count, words of 2 to 12 letters from the language's range in strictly
 * rising order, and no word from that language's deny list. The second test loads each list
 * through TDictionary under four default locales. It requires every letter to lie 1 to 39 code
 * points above NullChar, and the last word, upper-cased, to still be found.
 */
#include "core/Error.h"
#include "tests/common/TestMain.h"
#include "words/Dictionary.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

// The word lists that ship with the game, as the build places them beside the program.
class TestWordLists : public QObject
{
    Q_OBJECT

    static QString WordFile(const QString &ACode)
    {
        // The directory macro is joined to the literal at compile time; ACode picks the file, e.g.
        // "EN" gives dictionary_EN.txt.
        return QStringLiteral(TAMBREL_RESOURCES_DIR "/dictionary_%1.txt").arg(ACode);
    }

    static QStringList DenyList(const QString &ACode)
    {
        QFile file(QStringLiteral(TAMBREL_DENYLIST_DIR "/denylist_%1.txt").arg(ACode));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        // Skipping empty parts keeps a final newline from producing an empty entry.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void listsAreWellFormed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("minimumCount");
        QTest::newRow("English") << QStringLiteral("EN") << QStringLiteral("a-z") << 50000;
        QTest::newRow("French") << QStringLiteral("FR") << QStringLiteral("a-z") << 150000;
        QTest::newRow("Russian") << QStringLiteral("RU") << QStringLiteral("а-я") << 50000;
    }

    void listsAreWellFormed()
    {
        QFETCH(QString, code);
        QFETCH(QString, letters);
        QFETCH(int, minimumCount);
        QFile file(WordFile(code));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(bytes.endsWith('\n'));
        // Decoding replaces bad byte sequences, so only valid UTF-8 re-encodes to exactly the same
        // bytes.
        const QString text = QString::fromUtf8(bytes);
        QCOMPARE(text.toUtf8(), bytes); // valid UTF-8

        const QStringList words = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(words.size() >= minimumCount, qPrintable(QString::number(words.size())));
        // The letter range is spliced into a character class, e.g. "^[a-z]{2,12}$" for English.
        const QRegularExpression shape(QStringLiteral("^[%1]{2,12}$").arg(letters));
        for (qsizetype i = 0; i < words.size(); ++i) {
            QVERIFY2(shape.match(words[i]).hasMatch(), qPrintable(words[i]));
            if (i > 0)
                QVERIFY2(words[i - 1] < words[i], qPrintable(words[i])); // sorted and unique
        }
        const QStringList denied = DenyList(code);
        QVERIFY(!denied.isEmpty());
        for (const QString &word : denied)
            QVERIFY2(!std::binary_search(words.cbegin(), words.cend(), word), qPrintable(word));
    }

    void listsLoadWithEveryLetterInTheBand_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QLocale>("locale");
        const QList<QLocale> locales{QLocale(QLocale::English, QLocale::UnitedStates),
                                     QLocale(QLocale::French, QLocale::France),
                                     QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()};
        // Three lists times four locales give twelve rows, named e.g. "EN in en_US".
        for (const QString &code :
             {QStringLiteral("EN"), QStringLiteral("FR"), QStringLiteral("RU")})
            for (const QLocale &locale : locales)
                QTest::addRow("%s in %s", qPrintable(code), qPrintable(locale.name()))
                    << code << locale;
    }

    void listsLoadWithEveryLetterInTheBand()
    {
        // Letters outside the band would make the prefix table fail or answer true too often.
        QFETCH(QString, code);
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        TDictionary dictionary;
        // A failed load becomes a failure of this row, carrying the error's message, instead of an
        // exception escaping the test function.
        try {
            dictionary.LoadFromFile(WordFile(code));
        } catch (const Error &error) {
            QFAIL(qPrintable(error.Message()));
        }
        const int base = dictionary.NullChar().unicode();
        QSet<QChar> letters;
        for (const QString &word : dictionary.Words())
            for (QChar letter : word)
                letters.insert(letter);
        for (QChar letter : letters) {
            const int offset = letter.unicode() - base;
            // Each letter's distance above NullChar must stay inside 1 to 39, the band the prefix
            // table covers.
            QVERIFY2(offset >= 1 && offset <= 39, qPrintable(QString(letter)));
        }
        // The upper-cased last word must still be found, so the lookup ignores case under every
        // default locale tried.
        QVERIFY(dictionary.Exists(dictionary.Words().constLast().toUpper()));
    }
};

TAMBREL_TEST_MAIN(TestWordLists, QCoreApplication)
#include "tst_WordLists.moc"
