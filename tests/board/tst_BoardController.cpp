/*
 * Exercises TBoardController on its own, with no window. It covers letters and the csNew,
 * csHighlighted and csSelected marks, the selection and the distance fill spread from the selected
 * letter, and BeginUpdate/EndUpdate brackets that defer that fill. It also covers the geometry
 * that maps cursor points to cells and snaps lengths to device pixels. Most boards come from text
 * pictures through BoardPicture::Make, where a dot is an empty cell; BoardPicture::Distances
 * returns the fill the same way, a digit per step count and '#' for letters and for cells the fill
 * did not reach. Each test builds its own boards.
 */
#include "board/BoardController.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/TestMain.h"

#include <QGuiApplication>

#include <cmath>
#include <limits>

using Board = TBoardController;

namespace {

// Every position whose cell carries AMark.
QList<QPoint> CellsWith(const Board &ABoard, Board::TCellStates AMark)
{
    // Scans row by row, so the positions come out ordered by y, then x.
    QList<QPoint> cells;
    for (int y = 0; y < ABoard.RowCount(); ++y)
        for (int x = 0; x < ABoard.ColCount(); ++x)
            if (ABoard.CellState(QPoint(x, y)).testFlag(AMark))
                cells << QPoint(x, y);
    return cells;
}

// A 4 x 3 board: A at (0, 0), B at (0, 2), C at (3, 2).
const QStringList ThreeLetters{
    QStringLiteral("A..."),
    QStringLiteral("...."),
    QStringLiteral("B..C"),
};

} // namespace

class TestBoardController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newBoardIsEmptyWithoutSelection()
    {
        // 480 / 12 and 320 / 8 give 40-unit square cells at scale 1.
        Board board(12, 8, QRectF(0, 0, 480, 320), 1.0f);
        QCOMPARE(board.ColCount(), 12);
        QCOMPARE(board.RowCount(), 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 12; ++x) {
                QVERIFY(board.IsCellEmpty(x, y));
                QCOMPARE(board.Letters(x, y), QChar(QChar::Null));
                QCOMPARE(board.CellState(QPoint(x, y)), Board::TCellState());
            }
        }
        QCOMPARE(board.Selection(), QPoint(-1, -1));
        QVERIFY(!board.HasSelection());
        QCOMPARE(board.CellWidth(), 40.0f);
        QCOMPARE(board.CellHeight(), 40.0f);
    }

    void writingALetterMarksItNew()
    {
        Board board(4, 3, QRectF(0, 0, 160, 120), 1.0f);
        // SetLetter sets csNew and HighlightCell adds csHighlighted; the flags combine in one cell
        // state.
        board.SetLetter(1, 2, QLatin1Char('Q'));
        board.HighlightCell(QPoint(1, 2));
        QCOMPARE(board.CellState(QPoint(1, 2)),
                 Board::TCellState(Board::csNew | Board::csHighlighted));

        // ClearNew drops only csNew; the letter and the other marks remain.
        board.ClearNew();
        QCOMPARE(board.Letters(1, 2), QLatin1Char('Q'));
        QCOMPARE(board.CellState(QPoint(1, 2)), Board::TCellState(Board::csHighlighted));

        // A rewrite keeps the other marks and adds csNew again.
        board.SetLetter(1, 2, QChar(0x0416));
        QCOMPARE(board.Letters(1, 2), QChar(0x0416));
        QCOMPARE(board.CellState(QPoint(1, 2)),
                 Board::TCellState(Board::csNew | Board::csHighlighted));

        board.ClearHighlights();
        QCOMPARE(board.CellState(QPoint(1, 2)), Board::TCellState(Board::csNew));
    }

    void selectingAnEmptyCellChangesNothing()
    {
        auto board = BoardPicture::Make(ThreeLetters);
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        const QStringList distances = BoardPicture::Distances(*board);

        // (2, 1) is empty, so the call returns false and leaves selection, marks and distances
        // exactly as they were.
        QVERIFY(!board->SetSelection(QPoint(2, 1)));
        QCOMPARE(board->Selection(), QPoint(0, 0));
        QCOMPARE(CellsWith(*board, Board::csSelected), QList<QPoint>{QPoint(0, 0)});
        QCOMPARE(BoardPicture::Distances(*board), distances);

        // Without a selection an empty cell is no selection either.
        auto fresh = BoardPicture::Make(ThreeLetters);
        QVERIFY(!fresh->SetSelection(QPoint(1, 1)));
        QVERIFY(!fresh->HasSelection());
        QVERIFY(CellsWith(*fresh, Board::csSelected).isEmpty());
    }

    void selectionMovesBetweenLetters()
    {
        auto board = BoardPicture::Make(ThreeLetters);
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        // Selecting a second letter moves csSelected over rather than adding it, and refills
        // distances from the new letter.
        QVERIFY(board->SetSelection(QPoint(3, 2)));
        QCOMPARE(board->Selection(), QPoint(3, 2));
        QCOMPARE(CellsWith(*board, Board::csSelected), QList<QPoint>{QPoint(3, 2)});
        QCOMPARE(board->Distance(QPoint(3, 2)), 0);
        // Letters carry no distance: (0, 0), now an ordinary letter, reads Unreachable.
        QCOMPARE(board->Distance(QPoint(0, 0)), Board::Unreachable);

        board->ClearSelection();
        QVERIFY(!board->HasSelection());
        QVERIFY(CellsWith(*board, Board::csSelected).isEmpty());
        board->ClearSelection(); // nothing to clear: no effect
        QCOMPARE(board->Selection(), QPoint(-1, -1));
    }

    void reselectingTheSelectedLetterRecomputesDistances()
    {
        auto board = BoardPicture::Make(ThreeLetters);
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        // Before the walls, (0, 1) is one step below the A.
        QCOMPARE(board->Distance(QPoint(0, 1)), 1);
        board->SetLetter(0, 1, QLatin1Char('X'));
        board->SetLetter(1, 0, QLatin1Char('Y'));
        QCOMPARE(board->Distance(QPoint(0, 1)), 1); // writes never recompute

        // Selecting the same letter again refills: X at (0, 1) and Y at (1, 0) now block both of
        // its sides, so every other cell reads '#'.
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        QCOMPARE(board->Selection(), QPoint(0, 0));
        QCOMPARE(CellsWith(*board, Board::csSelected), QList<QPoint>{QPoint(0, 0)});
        QCOMPARE(
            BoardPicture::Distances(*board),
            QStringList({QStringLiteral("0###"), QStringLiteral("####"), QStringLiteral("####")}));
    }

    void clearingCellsAndTheBoard()
    {
        auto board = BoardPicture::Make(ThreeLetters);
        QVERIFY(board->SetSelection(QPoint(0, 2)));
        board->HighlightCell(QPoint(0, 2));
        // ClearCell removes the letter together with all its marks, csSelected included.
        board->ClearCell(QPoint(0, 2));
        QVERIFY(board->IsCellEmpty(0, 2));
        QCOMPARE(board->CellState(QPoint(0, 2)), Board::TCellState());
        // The selection still names the cleared cell; only ClearSelection lets it go.
        QCOMPARE(board->Selection(), QPoint(0, 2));
        QVERIFY(board->HasSelection());

        board->SetLetter(2, 2, QLatin1Char('Z'));
        board->HighlightCell(QPoint(3, 2));
        // ClearAll empties every cell, drops every mark and forgets the selection.
        board->ClearAll();
        QCOMPARE(
            BoardPicture::Letters(*board),
            QStringList({QStringLiteral("...."), QStringLiteral("...."), QStringLiteral("....")}));
        for (Board::TCellStates mark : {Board::csHighlighted, Board::csSelected, Board::csNew})
            QVERIFY(CellsWith(*board, mark).isEmpty());
        QCOMPARE(board->Selection(), QPoint(-1, -1));
    }

    void onlyTheOutermostEndUpdateRecomputes()
    {
        auto board = BoardPicture::Make({QStringLiteral("A..."), QStringLiteral("....")});
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        const QStringList before = BoardPicture::Distances(*board);

        // Two opens need two closes: the first close keeps the old fill, and the second refills
        // with W at (1, 0) and (1, 1) blocking, so only (0, 1) is reachable, one step away.
        board->BeginUpdate();
        board->BeginUpdate();
        board->SetLetter(1, 0, QLatin1Char('W'));
        board->SetLetter(1, 1, QLatin1Char('W'));
        board->EndUpdate();
        QCOMPARE(BoardPicture::Distances(*board), before);
        board->EndUpdate();
        QCOMPARE(BoardPicture::Distances(*board),
                 QStringList({QStringLiteral("0###"), QStringLiteral("1###")}));

        // An unbalanced close takes the counter below zero and recomputes nothing; the counter
        // then has to come back up before a close counts as the outermost again.
        board->ClearCell(QPoint(1, 0));
        board->EndUpdate();
        QCOMPARE(BoardPicture::Distances(*board),
                 QStringList({QStringLiteral("0###"), QStringLiteral("1###")}));
        // From below zero, the two opens bring the counter up and this close back to zero, which
        // refills: with (1, 0) cleared, (2, 0) is two steps from the A.
        board->BeginUpdate();
        board->BeginUpdate();
        board->EndUpdate();
        QCOMPARE(board->Distance(QPoint(2, 0)), 2);
    }

    void closingABracketWithoutSelectionComputesNothing()
    {
        auto board = BoardPicture::Make({QStringLiteral("A."), QStringLiteral("..")});
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        // With no selection the close has nothing to fill from, so the W at (1, 0) leaves the old
        // picture untouched.
        board->ClearSelection();
        const QStringList before = BoardPicture::Distances(*board);
        board->BeginUpdate();
        board->SetLetter(1, 0, QLatin1Char('W'));
        board->EndUpdate();
        QCOMPARE(BoardPicture::Distances(*board), before);
    }

    void distancesFromAClearedSelection()
    {
        // The game clears the cells of found words in a bracket; when the selected letter was one
        // of them, the fill starts from an empty cell and spreads as usual.
        auto board = BoardPicture::Make({QStringLiteral("AB.."), QStringLiteral("C...")});
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        QCOMPARE(BoardPicture::Distances(*board),
                 QStringList({QStringLiteral("0###"), QStringLiteral("####")}));
        board->BeginUpdate();
        // Both clears happen inside one bracket, so the fill runs once at the close. The result
        // shows side moves only: (1, 1) reads 2 via (1, 0), not 1, and the C at (0, 1) stays '#'.
        board->ClearCell(QPoint(0, 0));
        board->ClearCell(QPoint(1, 0));
        board->EndUpdate();
        QCOMPARE(BoardPicture::Distances(*board),
                 QStringList({QStringLiteral("0123"), QStringLiteral("#234")}));
    }

    // On 40-unit cells a coordinate divides by 40 and truncates toward zero: -10 gives -0.25 and
    // so column 0, while -40 gives column -1. The point 40, 80 falls on a corner and picks (1, 2),
    // and 480 or 320 lands one past the last column or row.
    void cursorToCell_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<QPoint>("cell");
        QTest::newRow("origin") << 0.0f << 0.0f << QPoint(0, 0);
        QTest::newRow("inside first column, second row") << 39.9f << 79.9f << QPoint(0, 1);
        QTest::newRow("on a cell corner") << 40.0f << 80.0f << QPoint(1, 2);
        QTest::newRow("less than a cell to the left") << -10.0f << 5.0f << QPoint(0, 0);
        QTest::newRow("a full cell to the left") << -40.0f << 5.0f << QPoint(-1, 0);
        QTest::newRow("right of the board") << 480.0f << 0.0f << QPoint(12, 0);
        QTest::newRow("below the board") << 10.0f << 320.0f << QPoint(0, 8);
        QTest::newRow("last cell") << 479.9f << 319.9f << QPoint(11, 7);
    }

    void cursorToCell()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(QPoint, cell);
        const Board board(12, 8, QRectF(0, 0, 480, 320), 1.0f);
        QCOMPARE(board.CursorToCell(x, y), cell);
    }

    void cursorToCellOnAZeroSizedBoard()
    {
        // A window squeezed to nothing gives cells of size 0; every point must still map to a
        // well-defined position off the board instead of an undefined conversion.
        const Board board(12, 8, QRectF(0, 0, 0, 0), 1.0f);
        for (const QPointF &point : {QPointF(0, 0), QPointF(5, 5), QPointF(-5, -5)}) {
            const QPoint cell = board.CursorToCell(float(point.x()), float(point.y()));
            const bool onBoard = cell.x() >= 0 && cell.x() < 12 && cell.y() >= 0 && cell.y() < 8;
            QVERIFY2(!onBoard, qPrintable(QStringLiteral("(%1, %2)").arg(cell.x()).arg(cell.y())));
        }
    }

    // A length is scaled to device pixels, rounded half to even and scaled back; with
    // atLeastOnePixel a result of zero pixels becomes one. At scale 2, 10.3 is 20.6 pixels, rounds
    // to 21 and comes back as 10.5; -1.25 is -2.5 pixels, rounds to -2 and comes back as -1.
    void snapToPixel_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("atLeastOnePixel");
        QTest::addColumn<float>("length");
        QTest::addColumn<float>("snapped");
        QTest::newRow("1: whole length stays") << 1.0f << false << 7.0f << 7.0f;
        QTest::newRow("1: 2.5 rounds to even 2") << 1.0f << false << 2.5f << 2.0f;
        QTest::newRow("1: 3.5 rounds to even 4") << 1.0f << false << 3.5f << 4.0f;
        QTest::newRow("1: 0.4 vanishes") << 1.0f << false << 0.4f << 0.0f;
        QTest::newRow("1: 0.4 kept as a pixel") << 1.0f << true << 0.4f << 1.0f;
        QTest::newRow("1.5: one unit is two pixels") << 1.5f << false << 1.0f << 2.0f / 1.5f;
        QTest::newRow("1.5: 0.25 vanishes") << 1.5f << false << 0.25f << 0.0f;
        QTest::newRow("1.5: 0.25 kept as a pixel") << 1.5f << true << 0.25f << 1.0f / 1.5f;
        QTest::newRow("1.5: 5 units, 7.5 pixels to 8") << 1.5f << false << 5.0f << 8.0f / 1.5f;
        QTest::newRow("2: 0.25 is half a pixel, to even 0") << 2.0f << false << 0.25f << 0.0f;
        QTest::newRow("2: 0.75 is 1.5 pixels, to even 2") << 2.0f << false << 0.75f << 1.0f;
        QTest::newRow("2: 10.3 to 10.5") << 2.0f << false << 10.3f << 10.5f;
        QTest::newRow("2: negative -1.25 to even -1") << 2.0f << false << -1.25f << -1.0f;
    }

    void snapToPixel()
    {
        QFETCH(float, scale);
        QFETCH(bool, atLeastOnePixel);
        QFETCH(float, length);
        QFETCH(float, snapped);
        const Board board(12, 8, QRectF(0, 0, 480, 320), scale);
        QCOMPARE(board.SnapToPixel(atLeastOnePixel, length), snapped);
    }

    // Each edge is snapped on its own. At scale 1.5, top 0.5 is 0.75 pixels, rounded to 1, and
    // bottom 50.5 is 75.75, rounded to 76, so the height is 75 pixels over 8 rows; left 0.2 and
    // right 100.2 snap to 0 and 150 pixels, a width of 100. At scale 1, 400.5 rounds to even 400.
    void creationSnapsTheRectangle_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QRectF>("snapped");
        QTest::addColumn<float>("cellWidth");
        QTest::addColumn<float>("cellHeight");
        QTest::newRow("scale 1") << QRectF(0, 0, 600.4, 400.5) << 1.0f << QRectF(0, 0, 600, 400)
                                 << 50.0f << 50.0f;
        QTest::newRow("scale 1.5") << QRectF(0.2, 0.5, 100, 50) << 1.5f
                                   << QRectF(QPointF(0, 1 / 1.5f), QPointF(100, 76 / 1.5f))
                                   << 100.0f / 12 << (76 / 1.5f - 1 / 1.5f) / 8;
        QTest::newRow("scale 2") << QRectF(0, 0, 480.3, 320.2) << 2.0f << QRectF(0, 0, 480.5, 320)
                                 << 480.5f / 12 << 40.0f;
    }

    void creationSnapsTheRectangle()
    {
        QFETCH(QRectF, rect);
        QFETCH(float, scale);
        QFETCH(QRectF, snapped);
        QFETCH(float, cellWidth);
        QFETCH(float, cellHeight);
        const Board board(12, 8, rect, scale);
        // Edges are compared at float precision, so differences beyond float's digits do not fail
        // the check.
        QCOMPARE(float(board.Rect().left()), float(snapped.left()));
        QCOMPARE(float(board.Rect().top()), float(snapped.top()));
        QCOMPARE(float(board.Rect().right()), float(snapped.right()));
        QCOMPARE(float(board.Rect().bottom()), float(snapped.bottom()));
        QCOMPARE(board.CellWidth(), cellWidth);
        QCOMPARE(board.CellHeight(), cellHeight);
    }

    // SnapRectToPixels rewrites the rectangle in place, edge by edge at scale 2: 1.3 is 2.6
    // pixels, so 3 and 1.5; 2.2 is 4.4, so 2.0; 41.1 is 82.2, so 41.0; 42.6 is 85.2, so 42.5.
    void snapRectToPixels()
    {
        const Board board(12, 8, QRectF(0, 0, 480, 320), 2.0f);
        QRectF rect(QPointF(1.3, 2.2), QPointF(41.1, 42.6));
        board.SnapRectToPixels(rect);
        QCOMPARE(rect, QRectF(QPointF(1.5, 2.0), QPointF(41.0, 42.5)));
    }
};

// Runs the tests under a QGuiApplication, since no widgets are created.
TAMBREL_TEST_MAIN(TestBoardController, QGuiApplication)
#include "tst_BoardController.moc"
