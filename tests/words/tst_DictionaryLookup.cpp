#include "tests/common/TestMain.h"
#include "words/CollationClasses.h"
#include "words/Dictionary.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>

// The dictionary answers Exists from a hash of collation classes, and orders words of plain
// letters by their classes when it loads a list. These tests hold both against the collator
// itself: a binary search of the sorted words with a case-insensitive QCollator of the same
// locale, which is what a lookup meant before the hash, and the collator's own comparison.
class TestDictionaryLookup : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    static QList<QLocale> Locales()
    {
        return {QLocale(QLocale::English, QLocale::UnitedStates),
                QLocale(QLocale::French, QLocale::France),
                QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()};
    }

    static bool CollatorExists(const QCollator &ACollator, const QStringList &AWords,
                               QStringView AWord)
    {
        const auto below = [&](const QString &AEntry, QStringView AValue) {
            return ACollator.compare(AEntry, AValue) < 0;
        };
        const auto found = std::lower_bound(AWords.cbegin(), AWords.cend(), AWord, below);
        return found != AWords.cend() && ACollator.compare(*found, AWord) == 0;
    }

    // The candidates of one run, as the word finder asks them, must agree with Exists.
    static bool CandidateExists(const TDictionary &ADictionary, QStringView AWord)
    {
        TDictionary::TCandidates candidates(ADictionary, AWord, 0);
        for (int end = 1; end + 1 < AWord.size(); ++end)
            candidates.Exists(end);
        return candidates.Exists(int(AWord.size()) - 1);
    }

    // A word and its near misses: case, a changed, dropped or added letter, and an ignorable
    // soft hyphen inside.
    static QStringList NearMisses(const QString &AWord)
    {
        QString changed = AWord;
        changed.back() = QChar(changed.back().unicode() + 1);
        return {AWord,
                AWord.toUpper(),
                AWord.front().toUpper() + AWord.sliced(1),
                changed,
                AWord.chopped(1),
                AWord + AWord.back(),
                AWord.first(1) + QChar(0xAD) + AWord.sliced(1)};
    }

    // Whether two comparison results agree on below, equal or above.
    static bool SameOrder(int A, int B) { return (A > 0) == (B > 0) && (A < 0) == (B < 0); }

    QString WriteWords(const QStringList &AWords)
    {
        const QString path = FDir.filePath(QStringLiteral("words.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(AWords.join(QLatin1Char('\n')).toUtf8());
        return path;
    }

private Q_SLOTS:
    void everyWordOfEveryList_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QLocale>("locale");
        for (const char *code : {"EN", "FR", "RU"})
            for (const QLocale &locale : Locales())
                QTest::addRow("%s in %s", code, qPrintable(locale.name()))
                    << QString::fromLatin1(code) << locale;
    }

    void everyWordOfEveryList()
    {
        QFETCH(QString, code);
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        TDictionary dictionary;
        dictionary.LoadFromFile(
            QStringLiteral(TAMBREL_RESOURCES_DIR "/dictionary_%1.txt").arg(code));
        const QStringList words = dictionary.Words();
        QVERIFY(words.size() > 50000);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);

        // Each word, and near misses of it.
        int present = 0;
        for (const QString &word : words) {
            for (const QString &variant : NearMisses(word)) {
                // Equal to the word itself needs no search; anything else asks the whole list.
                const bool expected = collator.compare(word, variant) == 0 ||
                                      CollatorExists(collator, words, variant);
                present += expected;
                if (dictionary.Exists(variant) != expected ||
                    CandidateExists(dictionary, variant) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1: the collator says %2")
                                         .arg(variant, expected ? QStringLiteral("yes")
                                                                : QStringLiteral("no"))));
            }
        }
        // Every word and its case variants at least.
        QVERIFY(present >= 3 * words.size());
    }

    void orderOfEveryList_data() { everyWordOfEveryList_data(); }

    // Where the classes answer an order, it is the collator's: for neighbours in each list, for
    // random pairs, and for words against their near misses.
    void orderOfEveryList()
    {
        QFETCH(QString, code);
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        TDictionary dictionary;
        dictionary.LoadFromFile(
            QStringLiteral(TAMBREL_RESOURCES_DIR "/dictionary_%1.txt").arg(code));
        const QStringList words = dictionary.Words();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const std::shared_ptr<const TCollationClasses> classes = TCollationClasses::For(collator);
        qsizetype asked = 0, answered = 0;
        const auto check = [&](const QString &A, const QString &B) {
            ++asked;
            const std::optional<int> order = classes->Compare(A, B);
            if (!order)
                return;
            ++answered;
            const int expected = collator.compare(A, B);
            if (!SameOrder(*order, expected))
                QFAIL(
                    qPrintable(QStringLiteral("%1 against %2: the classes say %3, the collator %4")
                                   .arg(A, B)
                                   .arg(*order)
                                   .arg(expected)));
        };
        for (qsizetype i = 1; i < words.size(); ++i) {
            check(words[i - 1], words[i]);
            check(words[i], words[i - 1]);
        }
        QRandomGenerator random(7);
        for (int i = 0; i < 20000; ++i)
            check(words[random.bounded(words.size())], words[random.bounded(words.size())]);
        for (qsizetype i = 0; i < words.size(); i += 5) {
            for (const QString &variant : NearMisses(words[i])) {
                check(words[i], variant);
                check(variant, words[i]);
            }
        }
        // The shipped lists are plain letters almost throughout, so the classes answer most.
        QVERIFY2(answered * 2 > asked,
                 qPrintable(QStringLiteral("%1 of %2").arg(answered).arg(asked)));
    }

    void orderOfNearMisses_data()
    {
        QTest::addColumn<QLocale>("locale");
        QList<QLocale> locales = Locales();
        // French of Canada weighs accents from the end of the word.
        locales.append(QLocale(QLocale::French, QLocale::Canada));
        for (const QLocale &locale : locales)
            QTest::newRow(qPrintable(locale.name())) << locale;
    }

    void orderOfNearMisses()
    {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const std::shared_ptr<const TCollationClasses> classes = TCollationClasses::For(collator);
        const QStringList words{
            QStringLiteral("cote"),    QStringLiteral("côte"),  QStringLiteral("coté"),
            QStringLiteral("côté"),    QStringLiteral("COTE"),  QStringLiteral("co­te"),
            QStringLiteral("cot"),     QStringLiteral("cotes"), QStringLiteral("ёж"),
            QStringLiteral("еж"),      QStringLiteral("ежи"),   QStringLiteral("йод"),
            QStringLiteral("иод"),     QStringLiteral("йод"),   QStringLiteral("straße"),
            QStringLiteral("strasse"), QStringLiteral("œuvre"), QStringLiteral("oeuvre"),
            QStringLiteral("ﬁn"),      QStringLiteral("fin"),   QStringLiteral("a"),
            QStringLiteral("A"),       QStringLiteral("b"),     QStringLiteral("­"),
            QStringLiteral("00"),      QStringLiteral("0"),     QStringLiteral("z​z"),
            QStringLiteral("zz"),      QStringLiteral("co-op"), QStringLiteral("coop")};
        for (const QString &a : words)
            for (const QString &b : words)
                if (const std::optional<int> order = classes->Compare(a, b)) {
                    QVERIFY2(SameOrder(*order, collator.compare(a, b)),
                             qPrintable(a + QStringLiteral(" against ") + b));
                }
        // Plain words do get an answer.
        QVERIFY(classes->Compare(QStringLiteral("cote"), QStringLiteral("cotes")).has_value());
    }

    void nearMisses_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("query");
        // Whether the collation of a real locale takes the query for a word of the list below;
        // the C locale compares case-folded code units, so there only case differences match.
        QTest::addColumn<bool>("inLocale");
        QTest::addColumn<bool>("inC");
        const struct
        {
            const char16_t *Query;
            bool InLocale;
            bool InC;
        } rows[] = {
            {u"cat", true, true},
            {u"CAT", true, true},
            {u"cAt", true, true},
            {u"ca", false, false},
            {u"cats", false, false},
            {u"ÉTÉ", true, true},
            {u"ete", false, false},
            {u"e\u0301te\u0301", true, false}, // decomposed accents
            {u"ёж", true, true},
            {u"ЁЖ", true, true},
            {u"еж", false, false},
            {u"Ёж", true, true},
            {u"йод", true, true},
            {u"иод", false, false},
            {u"ЙОД", true, true},
            {u"и\u0306од", true, false}, // й as и with a combining breve
            {u"ca\u00ADt", true, false}, // soft hyphen
            {u"c\u200Bat", true, false}, // zero-width space
            {u"\u00AD", false, false},
            {u"", false, false},
            {u"co-op", false, false},
            {u"coop", true, true},
            {u"oeuvre", false, false}, // œ is a letter of its own
            {u"ŒUVRE", true, true},
            {u"ﬁn", true, false}, // the ligature ﬁ
            {u"FIN", true, true},
            {u"dog", true, false}, // the list holds do\u00ADg
            {u"strasse", false, false},
            {u"STRASSE", false, false},
            {u"straße", true, true},
            {u"naïve", true, true},
            {u"naive", false, false},
            {u"zèbre", false, false},
        };
        for (const QLocale &locale : Locales())
            for (const auto &row : rows)
                QTest::addRow("%s: %s", qPrintable(locale.name()),
                              qPrintable(QString::fromUtf16(row.Query)))
                    << locale << QString::fromUtf16(row.Query) << row.InLocale << row.InC;
    }

    void nearMisses()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, query);
        QFETCH(bool, inLocale);
        QFETCH(bool, inC);
        QLocale::setDefault(locale);
        // "00" sorts first in every locale, so every letter lies above the prefix table's base.
        const QStringList words{
            QStringLiteral("00"),     QStringLiteral("cat"),   QStringLiteral("été"),
            QStringLiteral("ёж"),     QStringLiteral("йод"),   QStringLiteral("coop"),
            QStringLiteral("œuvre"),  QStringLiteral("fin"),   QStringLiteral("do\u00ADg"),
            QStringLiteral("straße"), QStringLiteral("naïve"), QStringLiteral("zebre")};
        TDictionary dictionary;
        dictionary.LoadFromFile(WriteWords(words));
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const bool expected = locale == QLocale::c() ? inC : inLocale;
        QCOMPARE(CollatorExists(collator, dictionary.Words(), query), expected);
        QCOMPARE(dictionary.Exists(query), expected);
        if (query.size() >= 2)
            QCOMPARE(CandidateExists(dictionary, query), expected);
    }

    void loadsAgreeWithTheCollator_data()
    {
        QTest::addColumn<QLocale>("locale");
        for (const QLocale &locale : Locales())
            QTest::newRow(qPrintable(locale.name())) << locale;
    }

    void loadsAgreeWithTheCollator()
    {
        // Unsorted lines, case variants and accents: the sorted order and the dropped repeats of
        // a later load are the collator's.
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        const QStringList lines{
            QStringLiteral("pear"), QStringLiteral("Été"),         QStringLiteral("apple"),
            QStringLiteral("été"),  QStringLiteral("ete"),         QStringLiteral("Apple"),
            QStringLiteral("йод"),  QStringLiteral("иод"),         QStringLiteral("ёж"),
            QStringLiteral("еж"),   QStringLiteral("ap\u00ADple"), QStringLiteral("fig"),
            QStringLiteral("00")};
        TDictionary dictionary;
        dictionary.LoadFromFile(WriteWords({QStringLiteral("seed")}));
        dictionary.LoadFromFile(WriteWords(lines));
        const QStringList words = dictionary.Words();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (qsizetype i = 1; i < words.size(); ++i)
            QVERIFY2(collator.compare(words[i - 1], words[i]) < 0, qPrintable(words[i]));
        for (const QString &line : lines) {
            QVERIFY2(dictionary.Exists(line), qPrintable(line));
            QVERIFY(std::any_of(words.cbegin(), words.cend(), [&](const QString &AWord) {
                return collator.compare(AWord, line) == 0;
            }));
        }
    }
};

TAMBREL_TEST_MAIN(TestDictionaryLookup, QCoreApplication)
#include "tst_DictionaryLookup.moc"
