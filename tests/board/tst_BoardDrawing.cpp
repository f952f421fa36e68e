/*
 * Renders boards into images over a backdrop colour that no tile uses and samples fixed pixels to
 * check which tile colour and letter colour each cell mark produces. It also checks the tile
 * bitmap cache (sizes, rounded corners, outline), the letter bitmap cache keyed by character and
 * colour, the font size rule and drawing at device scale 2. Colours are compared as hexadecimal
 * strings so that a failure prints readable values.
 */
#include "board/BoardController.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/TestMain.h"

#include <QGuiApplication>
#include <QPainter>

using Board = TBoardController;

namespace {

// Opaque ARGB values of the colours expected on tiles and letters.
constexpr QRgb Whitesmoke = 0xFFF5F5F5;
constexpr QRgb Darkseagreen = 0xFF8FBC8F;
constexpr QRgb Darksalmon = 0xFFE9967A;
constexpr QRgb Thistle = 0xFFD8BFD8;
constexpr QRgb Yellow = 0xFFFFFF00;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Backdrop = 0xFF2040C0;

// A board of 50 x 50 unit cells drawn at scale 1 onto a backdrop that no tile colour matches.
QImage Render(Board &ABoard)
{
    // The image is exactly the board's size: 50 pixels per cell at scale 1.
    QImage image(int(ABoard.ColCount() * 50), int(ABoard.RowCount() * 50),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(Backdrop));
    QPainter painter(&image);
    ABoard.Draw(painter);
    return image;
}

std::unique_ptr<Board> MakeBoard(const QStringList &ARows)
{
    // The column count comes from the first row and the row count from the number of rows; each
    // cell is 50 units square.
    auto board = std::make_unique<Board>(
        quint8(ARows.first().size()), quint8(ARows.size()),
        QRectF(0, 0, 50.0 * ARows.first().size(), 50.0 * ARows.size()), 1.0f);
    for (int y = 0; y < ARows.size(); ++y)
        for (int x = 0; x < ARows[y].size(); ++x)
            if (ARows[y][x] != QLatin1Char('.'))
                board->SetLetter(x, y, ARows[y][x]);
    // Picture letters start plain; only letters written after this call show as new.
    board->ClearNew();
    return board;
}

// The tile shows beside the letter, a few pixels in from the cell's left edge; the letter I
// shows its stroke at the cell's centre.
QRgb TileAt(const QImage &AImage, const QPoint &ACell)
{
    // The tile is sampled 8 pixels in from the left edge at mid-height; the glyph is sampled at
    // the cell centre.
    return AImage.pixel(ACell.x() * 50 + 8, ACell.y() * 50 + 25);
}

QRgb LetterAt(const QImage &AImage, const QPoint &ACell)
{
    return AImage.pixel(ACell.x() * 50 + 25, ACell.y() * 50 + 25);
}

QString Hex(QRgb AColor)
{
    return QString::number(AColor, 16);
}

} // namespace

class TestBoardDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tilesAndLettersByMarks_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<uint>("tile");
        QTest::addColumn<uint>("letter"); // 0: no letter there

        // The board below: I at (0,0) selected, (1,0) plain, (2,0) found word, (3,0) new,
        // (4,0) new and found; (0,1) reachable, (3,2) walled off by the I's around it.
        QTest::newRow("selected letter") << QPoint(0, 0) << uint(Darkseagreen) << uint(Yellow);
        QTest::newRow("plain letter") << QPoint(1, 0) << uint(Whitesmoke) << uint(Black);
        QTest::newRow("letter of a word") << QPoint(2, 0) << uint(Whitesmoke) << uint(Red);
        QTest::newRow("new letter") << QPoint(3, 0) << uint(Thistle) << uint(Black);
        QTest::newRow("new letter of a word") << QPoint(4, 0) << uint(Thistle) << uint(Red);
        QTest::newRow("reachable empty cell") << QPoint(0, 1) << uint(Darkseagreen) << 0u;
        QTest::newRow("unreachable empty cell") << QPoint(5, 2) << uint(Darksalmon) << 0u;
    }

    void tilesAndLettersByMarks()
    {
        QFETCH(QPoint, cell);
        QFETCH(uint, tile);
        QFETCH(uint, letter);
        auto board = MakeBoard({QStringLiteral("IIIII.I"), QStringLiteral(".....I."),
                                QStringLiteral("....I.I"), QStringLiteral(".....I.")});
        board->HighlightCell(QPoint(2, 0));
        // Rewriting (3, 0) and (4, 0) marks them new; (4, 0) is also highlighted, so it combines
        // the new tile with the word colour.
        board->SetLetter(3, 0, QLatin1Char('I'));
        board->SetLetter(4, 0, QLatin1Char('I'));
        board->HighlightCell(QPoint(4, 0));
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        const QImage image = Render(*board);
        QCOMPARE(Hex(TileAt(image, cell)), Hex(tile));
        // With no letter in the cell, the centre sample shows the tile colour.
        if (letter)
            QCOMPARE(Hex(LetterAt(image, cell)), Hex(letter));
        else
            QCOMPARE(Hex(LetterAt(image, cell)), Hex(tile));
    }

    void withoutSelectionOnlyNewLettersStandOut()
    {
        auto board = MakeBoard({QStringLiteral("I.I"), QStringLiteral(".I.")});
        board->HighlightCell(QPoint(2, 0));
        board->SetLetter(1, 1, QLatin1Char('I'));
        // Without a selection, empty cells keep the default tile, so reachability is not shown;
        // new letters and found words still stand out.
        const QImage image = Render(*board);
        QCOMPARE(Hex(TileAt(image, QPoint(0, 0))), Hex(Whitesmoke));
        QCOMPARE(Hex(TileAt(image, QPoint(1, 0))), Hex(Whitesmoke));
        QCOMPARE(Hex(TileAt(image, QPoint(0, 1))), Hex(Whitesmoke));
        QCOMPARE(Hex(TileAt(image, QPoint(1, 1))), Hex(Thistle));
        QCOMPARE(Hex(LetterAt(image, QPoint(0, 0))), Hex(Black));
        QCOMPARE(Hex(LetterAt(image, QPoint(2, 0))), Hex(Red));
    }

    void drawsNoBackgroundAndChangesNothing()
    {
        auto board = MakeBoard({QStringLiteral("I."), QStringLiteral("..")});
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        const QStringList letters = BoardPicture::Letters(*board);
        const QStringList distances = BoardPicture::Distances(*board);
        const QImage image = Render(*board);
        // Outside the rounded corners the backdrop shows through.
        QCOMPARE(Hex(image.pixel(0, 0)), Hex(Backdrop));
        QCOMPARE(Hex(image.pixel(99, 99)), Hex(Backdrop));
        // Drawing leaves letters, distances, selection and marks as they were.
        QCOMPARE(BoardPicture::Letters(*board), letters);
        QCOMPARE(BoardPicture::Distances(*board), distances);
        QCOMPARE(board->Selection(), QPoint(0, 0));
        QCOMPARE(board->CellState(QPoint(0, 0)), Board::TCellState(Board::csSelected));
    }

    void tileBitmaps_data()
    {
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<QSize>("size");
        // Expected sizes are the cell size plus one pixel, rounded half to even: 49.5 gives 50.5
        // and so 50, while 49.625 gives 50.625 and so 51.
        QTest::newRow("50 x 50") << 50.0f << 50.0f << QSize(51, 51);
        QTest::newRow("49.5 wide: 50.5 rounds to even") << 49.5f << 50.0f << QSize(50, 51);
        QTest::newRow("the window's cells") << 49.666668f << 49.625f << QSize(51, 51);
    }

    void tileBitmaps()
    {
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(QSize, size);
        // The constructor takes the height before the width.
        const TCellBitmapCache cache(height, width);
        QCOMPARE(cache.Count(), 4);
        // One tile per kind; CellTypeColors gives each kind's fill colour.
        for (TCellType kind : {ctDefault, ctAvailable, ctNotAvailable, ctNew}) {
            const QImage &tile = cache.Value(kind);
            QCOMPARE(tile.size(), size);
            QCOMPARE(Hex(tile.pixel(int(width / 2), int(height / 2))), Hex(CellTypeColors[kind]));
            // Corner radius w / 5.5 (about 9 units): the corner is cut, so pixel (1, 1) lies
            // outside the tile while (4, 4) lies on its face; a radius of 5 would cover both.
            QCOMPARE(qAlpha(tile.pixel(1, 1)), 0);
            QCOMPARE(Hex(tile.pixel(4, 4)), Hex(CellTypeColors[kind]));
            // The bottom-right corner is cut as well.
            QCOMPARE(qAlpha(tile.pixel(size.width() - 1, size.height() - 1)), 0);
            // The outline is black along the straight edges.
            const QRgb edge = tile.pixel(int(width / 2), 0);
            QVERIFY2(qRed(edge) < 128 && qAlpha(edge) > 100, qPrintable(Hex(edge)));
        }
    }

    void letterBitmapsAreMadeOncePerColour()
    {
        // Each render builds letter bitmaps only for character and colour pairs not yet cached.
        // The plain I's add black, the highlight adds red and the selection adds yellow. Later
        // renders with the marks cleared need only black again, so the count stays at 3.
        auto board = MakeBoard({QStringLiteral("II."), QStringLiteral("...")});
        Render(*board);
        QCOMPARE(board->CharBitmapCache().Count(), 1);
        board->HighlightCell(QPoint(1, 0));
        Render(*board);
        QCOMPARE(board->CharBitmapCache().Count(), 2);
        QVERIFY(board->SetSelection(QPoint(0, 0)));
        Render(*board);
        QCOMPARE(board->CharBitmapCache().Count(), 3);
        for (int i = 0; i < 3; ++i)
            Render(*board);
        board->ClearHighlights();
        board->ClearSelection();
        Render(*board);
        QCOMPARE(board->CharBitmapCache().Count(), 3);
        QVERIFY(board->CharBitmapCache().Contains(TCharBitmapCache::Key(QLatin1Char('I'), Yellow)));
        QVERIFY(
            !board->CharBitmapCache().Contains(TCharBitmapCache::Key(QLatin1Char('J'), Yellow)));
        QVERIFY(
            !board->CharBitmapCache().Contains(TCharBitmapCache::Key(QLatin1Char('I'), Thistle)));
        // Letter bitmaps for 50-unit cells are 51 pixels square, like the tiles.
        QCOMPARE(
            board->CharBitmapCache().Value(TCharBitmapCache::Key(QLatin1Char('I'), Red)).size(),
            QSize(51, 51));
    }

    void inactiveCanvasGetsNothing()
    {
        auto board = MakeBoard({QStringLiteral("I.")});
        // This painter was never begun, so Draw returns without building any bitmap.
        QPainter idle;
        board->Draw(idle);
        QCOMPARE(board->CharBitmapCache().Count(), 0);
    }

    void fontSizeFitsTwoThirdsOfACell()
    {
        // Small cells get the 10-pixel minimum. For 49.625 the size is the smallest whose line
        // height reaches two thirds of the cell, about 33.08.
        QCOMPARE(TCharBitmapCache::FontSizeFor(0), 10);
        QCOMPARE(TCharBitmapCache::FontSizeFor(15), 10);
        const int size = TCharBitmapCache::FontSizeFor(49.625f);
        QFont font;
        font.setPixelSize(size);
        QVERIFY(QFontMetricsF(font).height() >= 49.625 * 2 / 3);
        font.setPixelSize(size - 1);
        QVERIFY(QFontMetricsF(font).height() < 49.625 * 2 / 3);
    }

    void drawsAtTwiceTheScale()
    {
        // At scale 2 the window's board (595.5 x 397) fills 1191 x 794 device pixels; the cells
        // land where the logical coordinates put them.
        Board board(12, 8, QRectF(0, 0, 595.5, 397), 2.0f);
        board.SetLetter(11, 7, QLatin1Char('I'));
        QImage image(1191, 794, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(QColor::fromRgba(Backdrop));
        {
            QPainter painter(&image);
            board.Draw(painter);
        }
        QCOMPARE(Hex(image.pixel(1, 1)), Hex(Backdrop));
        QCOMPARE(Hex(image.pixel(50, 50)), Hex(Whitesmoke));
        // The I's stroke at the last cell's centre, smoothed by the scaling.
        QVERIFY(qGray(image.pixel(1140, 744)) < 40);
        QCOMPARE(Hex(image.pixel(1189, 792)), Hex(Backdrop));
    }
};

// Runs under a QGuiApplication, which is enough for painting into images and using fonts.
TAMBREL_TEST_MAIN(TestBoardDrawing, QGuiApplication)
#include "tst_BoardDrawing.moc"
