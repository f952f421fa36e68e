/*
 * Tests TWordFinder on small pictured boards, each with a throwaway dictionary. Update must
 * replace the given list with the dictionary words of two or more letters that read left to right
 * along a row or top to bottom along a column. The expected order is all rows first, then all
 * columns, and within each line by start cell and then by length. Later tests cover prefix
 * pruning, rescans limited to what InvalidateCell or Invalidate marked, and invalidation outside
 * the board.
 */
#include "board/BoardController.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/TestMain.h"
#include "words/Dictionary.h"
#include "words/WordFinder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace {

// "cat(2,0 3,0 4,0) at(3,0 4,0)": the entries in list order with their cells.
QString Entries(const TWordList &AWords)
{
    QStringList entries;
    for (const TFoundWord &word : AWords) {
        QStringList cells;
        for (const QPoint &p : word.Points)
            cells << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
        entries << QStringLiteral("%1(%2)").arg(word.Text, cells.join(QLatin1Char(' ')));
    }
    return entries.join(QLatin1Char(' '));
}

QStringList EmptyBoard()
{
    // Eight rows of twelve '.' characters, the shape every test here uses, so x runs 0 to 11 and y
    // runs 0 to 7 in the expected cell lists.
    return QStringList(8, QString(12, QLatin1Char('.')));
}

} // namespace

class TestWordFinder : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    std::unique_ptr<TDictionary> Dictionary(const QStringList &AWords)
    {
        // One file in the test's temporary directory, truncated on each call, so each dictionary
        // holds only the words passed in this call.
        const QString path = FDir.filePath(QStringLiteral("words.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(AWords.join(QLatin1Char('\n')).toUtf8());
        file.close();
        auto dictionary = std::make_unique<TDictionary>();
        dictionary->LoadFromFile(path);
        return dictionary;
    }

private Q_SLOTS:
    // Sets the default locale before any dictionary loads, so the results here do not follow the
    // machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void findsWords_data()
    {
        QTest::addColumn<QStringList>("board");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("found");

        const QStringList catWords{QStringLiteral("at"), QStringLiteral("cat"),
                                   QStringLiteral("cats")};
        QStringList board = EmptyBoard();
        board[0] = QStringLiteral("..cats......");
        // "cat" and "cats" both start at x 2, so the shorter one comes first; "at" starts at x 3
        // and follows both.
        QTest::newRow("by start, then by length")
            << board << catWords
            << QStringLiteral("cat(2,0 3,0 4,0) cats(2,0 3,0 4,0 5,0) at(3,0 4,0)");

        board = EmptyBoard();
        board[0] = QStringLiteral(".c..........");
        board[1] = QStringLiteral("cat.........");
        board[2] = QStringLiteral(".t..........");
        QTest::newRow("crossing words: the row's first, then the column's")
            << board << catWords
            << QStringLiteral("cat(0,1 1,1 2,1) at(1,1 2,1) cat(1,0 1,1 1,2) at(1,1 1,2)");

        board = EmptyBoard();
        board[3] = QStringLiteral("catcat......");
        // Every start cell of a run is tried, so each copy of "cat" brings its own "at", listed in
        // cell order.
        QTest::newRow("the same word twice in one run")
            << board << catWords
            << QStringLiteral("cat(0,3 1,3 2,3) at(1,3 2,3) cat(3,3 4,3 5,3) at(4,3 5,3)");

        board = EmptyBoard();
        board[6] = QStringLiteral("...........a");
        board[7] = QStringLiteral("abqqqqqqqqab");
        // Row 7 fills all twelve columns: the two "ab" touch x 0 and x 11, and column 11 adds "ab"
        // from (11,6) down to (11,7).
        QTest::newRow("full row, words at both ends and in the last column")
            << board << QStringList{QStringLiteral("ab")}
            << QStringLiteral("ab(0,7 1,7) ab(10,7 11,7) ab(11,6 11,7)");

        board = EmptyBoard();
        board[2] = QStringLiteral("ca.t..tac...");
        // The '.' cells split "ca" from "t", and "tac" reads "cat" only backwards, so nothing is
        // found.
        QTest::newRow("no word across a gap, none backwards") << board << catWords << QString();

        board = EmptyBoard();
        board[4] = QStringLiteral("ace.........");
        // "ACE" sorts first, so the prefix band starts at 'A' and holds the small letters a to g.
        QTest::newRow("the text is the board's letters")
            << board << QStringList{QStringLiteral("ACE"), QStringLiteral("acex")}
            << QStringLiteral("ace(0,4 1,4 2,4)");

        board = EmptyBoard();
        board[5] = QStringLiteral("a.i.........");
        // "a" and "i" are dictionary words, but single cells never count, and "ai" would have to
        // cross a gap.
        QTest::newRow("no one-letter words")
            << board << QStringList{QStringLiteral("a"), QStringLiteral("i"), QStringLiteral("ai")}
            << QString();

        QTest::newRow("empty board") << EmptyBoard() << catWords << QString();
    }

    void findsWords()
    {
        QFETCH(QStringList, board);
        QFETCH(QStringList, words);
        QFETCH(QString, found);
        auto b = BoardPicture::Make(board);
        auto dictionary = Dictionary(words);
        TWordFinder finder(*b, *dictionary);
        // The stale entry must be gone afterwards, because Update replaces the list's contents
        // instead of appending to them.
        TWordList list{TFoundWord{QStringLiteral("stale"), {}}};
        finder.Update(list);
        QCOMPARE(Entries(list), found);
    }

    void threeLetterTestSkipsOnlyItsCandidate()
    {
        QStringList picture = EmptyBoard();
        picture[0] = QStringLiteral("abzq........");
        auto board = BoardPicture::Make(picture);
        auto dictionary = Dictionary({QStringLiteral("ab"), QStringLiteral("xyz")});
        // Added words get no prefix bits: "abz" has none, so it is never looked up, but the
        // longer "abzq" from the same start still is.
        dictionary->Add(QStringLiteral("abz"));
        dictionary->Add(QStringLiteral("abzq"));
        QVERIFY(!dictionary->WorthLooking3(QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('z')));
        TWordFinder finder(*board, *dictionary);
        TWordList list;
        finder.Update(list);
        QCOMPARE(Entries(list), QStringLiteral("ab(0,0 1,0) abzq(0,0 1,0 2,0 3,0)"));
    }

    void rescansOnlyInvalidatedRowsAndColumns()
    {
        QStringList picture = EmptyBoard();
        picture[1] = QStringLiteral("cat.........");
        picture[5] = QStringLiteral("...dog......");
        picture[6] = QStringLiteral("...o........");
        picture[7] = QStringLiteral("...g........");
        auto board = BoardPicture::Make(picture);
        auto dictionary =
            Dictionary({QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("fog")});
        TWordFinder finder(*board, *dictionary);
        TWordList list;
        finder.Update(list);
        const QString before = QStringLiteral("cat(0,1 1,1 2,1) dog(3,5 4,5 5,5) dog(3,5 3,6 3,7)");
        QCOMPARE(Entries(list), before);

        // Nothing invalid: the same entries, sharing the same cell lists.
        TWordList again;
        // With nothing invalidated, the entries come back equal, and the shared Points storage
        // shows that they were reused rather than rebuilt.
        finder.Update(again);
        QCOMPARE(again, list);
        QVERIFY(again[0].Points.constData() == list[0].Points.constData());

        // Change (3, 5) and, unannounced, row 1: only row 5 and column 3 are read again.
        board->SetLetter(3, 5, QLatin1Char('f'));
        board->ClearCell(QPoint(0, 1));
        finder.InvalidateCell(QPoint(3, 5));
        finder.Update(list);
        // "cat" is still reported although (0,1) is now empty, because row 1 was never
        // invalidated; row 5 and column 3 now read "fog".
        QCOMPARE(Entries(list),
                 QStringLiteral("cat(0,1 1,1 2,1) fog(3,5 4,5 5,5) fog(3,5 3,6 3,7)"));
        QVERIFY(list[0].Points.constData() == again[0].Points.constData());

        // Invalidate marks every row and column, so the cleared row 1 is read again and "cat"
        // drops out.
        finder.Invalidate();
        finder.Update(list);
        QCOMPARE(Entries(list), QStringLiteral("fog(3,5 4,5 5,5) fog(3,5 3,6 3,7)"));
    }

    void invalidatingOffTheBoardIsHarmless()
    {
        auto board = BoardPicture::Make(EmptyBoard());
        auto dictionary = Dictionary({QStringLiteral("cat")});
        TWordFinder finder(*board, *dictionary);
        TWordList list;
        finder.Update(list);
        // The list holds negative points and points past both edges; the finder must ignore them,
        // so the next Update still returns an empty list.
        for (const QPoint &p : {QPoint(-1, -1), QPoint(256, 3), QPoint(3, 1000), QPoint(200, 200)})
            finder.InvalidateCell(p);
        finder.Update(list);
        QVERIFY(list.isEmpty());
    }
};

TAMBREL_TEST_MAIN(TestWordFinder, QCoreApplication)
#include "tst_WordFinder.moc"
