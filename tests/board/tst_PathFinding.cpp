/*
 * Checks the board controller's path finding through pictures built with BoardPicture: selecting a
 * letter fills a distance grid over empty cells, CanMove reads that grid, PreparePath turns it
 * into single-cell steps toward a target, and MakeStep carries a letter and its marks one step
 * along. Each case makes a board and then calls SetSelection, because distances, moves and paths
 * are all read after a selection. The expected pictures fix both the shortest lengths and which of
 * several equally short routes a path takes.
 */
#include "board/BoardController.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/TestMain.h"

#include <QGuiApplication>

using Board = TBoardController;

namespace {

// "0,0>0,1 0,1>0,2": steps as the player would read them.
QString StepsText(const QList<Board::TStep> &ASteps)
{
    QStringList parts;
    for (const Board::TStep &step : ASteps)
        parts << QStringLiteral("%1,%2>%3,%4")
                     .arg(step.FromPos.x())
                     .arg(step.FromPos.y())
                     .arg(step.ToPos.x())
                     .arg(step.ToPos.y());
    return parts.join(QLatin1Char(' '));
}

// Turns C string rows into the QStringList pictures that BoardPicture reads and returns, so each
// case can be written as a list of literals.
QStringList Rows(std::initializer_list<const char *> ARows)
{
    QStringList rows;
    for (const char *row : ARows)
        rows << QString::fromLatin1(row);
    return rows;
}

// Twelve columns by eight rows of '.', so every cell starts empty.
QStringList OpenBoard()
{
    return QStringList(8, QString(12, QLatin1Char('.')));
}

// An open 12 x 8 board with one letter at APos.
QStringList OpenBoardWith(const QPoint &APos)
{
    QStringList rows = OpenBoard();
    rows[APos.y()][APos.x()] = QLatin1Char('S');
    return rows;
}

} // namespace

class TestPathFinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a picture, the cell to select and the expected distance picture, where '#'
    // marks a cell that cannot be reached and digits then letters count steps, so 'a' is 10 and
    // 'j' is 19.
    void distances_data()
    {
        QTest::addColumn<QStringList>("board");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QStringList>("distances");

        // With no obstacles the distance is X + Y: the far corner (11,7) is 11 + 7 = 18, shown as
        // 'i'.
        QTest::newRow("corner of an open board: X + Y")
            << OpenBoardWith(QPoint(0, 0)) << QPoint(0, 0)
            << Rows({"0123456789ab", "123456789abc", "23456789abcd", "3456789abcde", "456789abcdef",
                     "56789abcdefg", "6789abcdefgh", "789abcdefghi"});
        // The selected letter's only neighbours are letters or the edge, so only the start itself
        // gets a distance.
        QTest::newRow("enclosed by letters and the edge")
            << Rows({"SA..", "B...", "...."}) << QPoint(0, 0) << Rows({"0###", "####", "####"});
        QTest::newRow("enclosed in the middle") << Rows({"..A..", ".BSC.", "..D.."}) << QPoint(2, 1)
                                                << Rows({"#####", "##0##", "#####"});
        // Cells right of the wall are reached through row 2: (3,0) goes 0,1, 0,2, 1,2, 2,2, 3,2,
        // 3,1, 3,0, seven steps, not the three a straight line would take.
        QTest::newRow("wall with one gap: the detour counts")
            << Rows({"S.A...", "..B...", "......", "..C...", "..D..."}) << QPoint(0, 0)
            << Rows({"01#789", "12#678", "234567", "34#678", "45#789"});
        // The A letters close off the top-left corner, so the open cells to the right stay
        // unreachable even though they are empty.
        QTest::newRow("pocket cut off by letters")
            << Rows({"S.A..", "..A..", "AAA..", "....."}) << QPoint(0, 0)
            << Rows({"01###", "12###", "#####", "#####"});
        // The X letters beside the start read '#', and cells past them are reached around them:
        // (0,1) goes via (2,0), (1,0) and (0,0), so it is 4.
        QTest::newRow("start in the middle, letters are never entered")
            << Rows({".....", ".XSX.", "....."}) << QPoint(2, 1)
            << Rows({"32123", "4#0#4", "32123"});
        // The only route winds back and forth, so distances keep rising along it: (0,4) is 14,
        // shown as 'e', and the far end (5,4) is 19, shown as 'j'.
        QTest::newRow("snake maze")
            << Rows({"S.....", "XXXXX.", "......", ".XXXXX", "......"}) << QPoint(0, 0)
            << Rows({"012345", "#####6", "cba987", "d#####", "efghij"});
    }

    // Selecting computes the grid; SetSelection must succeed for the letter cell before the
    // picture is compared.
    void distances()
    {
        QFETCH(QStringList, board);
        QFETCH(QPoint, start);
        QFETCH(QStringList, distances);
        auto b = BoardPicture::Make(board);
        QVERIFY(b->SetSelection(start));
        QCOMPARE(BoardPicture::Distances(*b), distances);
    }

    // CanMove answers for a target cell from the grid of the current selection.
    void canMove()
    {
        auto board = BoardPicture::Make(Rows({"SA..", "B...", "...."}));
        // Without a selection nothing can move, whatever the grid holds.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QVERIFY(!board->CanMove(QPoint(x, y)));

        // Selecting the enclosed letter leaves only its own cell movable, since the start is the
        // one cell with a distance.
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(board->CanMove(QPoint(x, y)), x == 0 && y == 0);

        // A new selection replaces the grid: the letter at (1,0) has the empty (2,0) beside it, so
        // the open part of the board becomes reachable.
        QVERIFY(board->SetSelection(QPoint(1, 0)));
        QVERIFY(board->CanMove(QPoint(3, 2)));
        QVERIFY(board->CanMove(QPoint(1, 1)));
        QVERIFY(!board->CanMove(QPoint(0, 1))); // a letter
    }

    // Each row gives a picture, start, target and the expected steps in StepsText form; an empty
    // string means PreparePath yields no steps.
    void paths_data()
    {
        QTest::addColumn<QStringList>("board");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QString>("steps");

        // On an open board the first four cases show the path making its vertical leg from the
        // start first and the horizontal leg after it.
        QTest::newRow("down first, then across")
            << OpenBoardWith(QPoint(0, 0)) << QPoint(0, 0) << QPoint(2, 2)
            << QStringLiteral("0,0>0,1 0,1>0,2 0,2>1,2 1,2>2,2");
        QTest::newRow("up first, then left")
            << OpenBoardWith(QPoint(2, 2)) << QPoint(2, 2) << QPoint(0, 0)
            << QStringLiteral("2,2>2,1 2,1>2,0 2,0>1,0 1,0>0,0");
        QTest::newRow("down first, then right")
            << OpenBoardWith(QPoint(2, 2)) << QPoint(2, 2) << QPoint(4, 4)
            << QStringLiteral("2,2>2,3 2,3>2,4 2,4>3,4 3,4>4,4");
        QTest::newRow("straight right")
            << OpenBoardWith(QPoint(2, 2)) << QPoint(2, 2) << QPoint(5, 2)
            << QStringLiteral("2,2>3,2 3,2>4,2 4,2>5,2");
        QTest::newRow("one step to a neighbour") << OpenBoardWith(QPoint(2, 2)) << QPoint(2, 2)
                                                 << QPoint(2, 1) << QStringLiteral("2,2>2,1");
        QTest::newRow("across the whole board")
            << OpenBoardWith(QPoint(11, 7)) << QPoint(11, 7) << QPoint(0, 0)
            << QStringLiteral("11,7>11,6 11,6>11,5 11,5>11,4 11,4>11,3 11,3>11,2 11,2>11,1 "
                              "11,1>11,0 11,0>10,0 10,0>9,0 9,0>8,0 8,0>7,0 7,0>6,0 6,0>5,0 "
                              "5,0>4,0 4,0>3,0 3,0>2,0 2,0>1,0 1,0>0,0");
        // Both ways round the X wall take six steps; the expected path goes left.
        QTest::newRow("tie between left and right: left wins")
            << Rows({".....", ".XXX.", "..S.."}) << QPoint(2, 2) << QPoint(2, 0)
            << QStringLiteral("2,2>1,2 1,2>0,2 0,2>0,1 0,1>0,0 0,0>1,0 1,0>2,0");
        // Both ways round the X at (1,1) take four steps; the expected path goes over it through
        // row 0.
        QTest::newRow("tie between above and below: above wins")
            << Rows({".....", "SX.X.", "....."}) << QPoint(0, 1) << QPoint(2, 1)
            << QStringLiteral("0,1>0,0 0,0>1,0 1,0>2,0 2,0>2,1");
        QTest::newRow("through the gap in a wall")
            << Rows({"S.A...", "..B...", "......", "..C...", "..D..."}) << QPoint(0, 0)
            << QPoint(4, 0)
            << QStringLiteral("0,0>0,1 0,1>0,2 0,2>1,2 1,2>2,2 2,2>3,2 3,2>3,1 3,1>3,0 3,0>4,0");
        QTest::newRow("along a snake")
            << Rows({"S.....", "XXXXX.", "......", ".XXXXX", "......"}) << QPoint(0, 0)
            << QPoint(2, 4)
            << QStringLiteral("0,0>1,0 1,0>2,0 2,0>3,0 3,0>4,0 4,0>5,0 5,0>5,1 5,1>5,2 "
                              "5,2>4,2 4,2>3,2 3,2>2,2 2,2>1,2 1,2>0,2 0,2>0,3 0,3>0,4 "
                              "0,4>1,4 1,4>2,4");
        // Target equal to the start: distance 0 and no steps.
        QTest::newRow("the start itself: no steps")
            << OpenBoardWith(QPoint(3, 3)) << QPoint(3, 3) << QPoint(3, 3) << QString();
        // A target outside the reachable region leaves the list empty, with no partial path.
        QTest::newRow("unreachable: no steps") << Rows({"S.A..", "..A..", "AAA..", "....."})
                                               << QPoint(0, 0) << QPoint(4, 3) << QString();
    }

    // Besides the exact steps, a found path must have one step per unit of distance, e.g. 18 steps
    // for the whole-board case.
    void paths()
    {
        QFETCH(QStringList, board);
        QFETCH(QPoint, start);
        QFETCH(QPoint, target);
        QFETCH(QString, steps);
        auto b = BoardPicture::Make(board);
        QVERIFY(b->SetSelection(start));

        // A list that already holds steps is emptied first.
        QList<Board::TStep> path{Board::TStep{QPoint(9, 9), QPoint(9, 8)}};
        b->PreparePath(target, path);
        QCOMPARE(StepsText(path), steps);
        // Empty results have no step count to compare, so the length check runs for found paths
        // only.
        if (!steps.isEmpty())
            QCOMPARE(path.size(), b->Distance(target));
    }

    // Walking a prepared path step by step moves the selected letter together with its selected,
    // highlighted and new marks, and the selection follows it.
    void stepsCarryLetterMarksAndSelection()
    {
        auto board = BoardPicture::Make(Rows({"S....", "..T..", "....."}));
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        board->HighlightCell(QPoint(0, 0));
        board->SetLetter(0, 0, QLatin1Char('S')); // marks it new as well
        const QStringList distances = BoardPicture::Distances(*board);

        QList<Board::TStep> path;
        board->PreparePath(QPoint(4, 2), path);
        QVERIFY(!path.isEmpty());
        for (const Board::TStep &step : path) {
            board->MakeStep(step);
            QCOMPARE(board->Selection(), step.ToPos);
            QVERIFY(board->IsCellEmpty(step.FromPos.x(), step.FromPos.y()));
            // Each vacated cell is left empty and with a default-constructed state, so no mark
            // stays behind.
            QCOMPARE(board->CellState(step.FromPos), Board::TCellState());
        }
        QCOMPARE(board->Letters(4, 2), QLatin1Char('S'));
        // All three marks arrive at the target together.
        QCOMPARE(board->CellState(QPoint(4, 2)),
                 Board::TCellState(Board::csSelected | Board::csHighlighted | Board::csNew));
        QCOMPARE(BoardPicture::Letters(*board), Rows({".....", "..T..", "....S"}));
        // Moves leave the grid as it was computed at selection time.
        QCOMPARE(BoardPicture::Distances(*board), distances);
        // (0,0) still holds distance 0 in the unchanged grid, so CanMove keeps answering from the
        // old selection point even though the letter has left it.
        QVERIFY(board->CanMove(QPoint(0, 0)));
    }

    // A step whose source is not the selected cell moves that letter and its own highlight but
    // leaves the selection and its mark where they were.
    void stepOfAnotherLetterKeepsTheSelection()
    {
        auto board = BoardPicture::Make(Rows({"S.", "T."}));
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        board->HighlightCell(QPoint(0, 1));
        board->MakeStep(Board::TStep{QPoint(0, 1), QPoint(1, 1)});
        QCOMPARE(board->Selection(), QPoint(0, 0));
        QCOMPARE(board->CellState(QPoint(0, 0)), Board::TCellState(Board::csSelected));
        QCOMPARE(board->Letters(1, 1), QLatin1Char('T'));
        QCOMPARE(board->CellState(QPoint(1, 1)), Board::TCellState(Board::csHighlighted));
        QVERIFY(board->IsCellEmpty(0, 1));
    }

    // Running a path's steps backwards with source and target swapped puts the letters back as
    // they were.
    void undoPlaysTheReversedStepsBack()
    {
        auto board = BoardPicture::Make(Rows({"S.A...", "..B...", "......"}));
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        QList<Board::TStep> path;
        board->PreparePath(QPoint(5, 0), path);
        for (const Board::TStep &step : path)
            board->MakeStep(step);
        // Clearing the selection first shows that the reversed replay does not depend on one.
        board->ClearSelection();
        for (auto step = path.crbegin(); step != path.crend(); ++step)
            board->MakeStep(Board::TStep{step->ToPos, step->FromPos});
        QCOMPARE(BoardPicture::Letters(*board), Rows({"S.A...", "..B...", "......"}));
    }
};

// Runs the tests under a QGuiApplication through the project's test main macro.
TAMBREL_TEST_MAIN(TestPathFinding, QGuiApplication)
#include "tst_PathFinding.moc"
