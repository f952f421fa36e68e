/*
 * Draws the board cell by cell. Each cell gets a tile chosen from its state, and a non-empty cell
 * also gets a letter picture in a colour chosen from its marks. Tiles come from a cache built for
 * one cell size. Letter pictures are made the first time a letter and colour pair is met, then
 * kept. CellRect places cell (X, Y) inside FRect by the cell width and height.
 */
#include "board/BoardController.h"

#include <QPainter>

// The board's drawing, in a file of its own: it only reads cells, marks and distances.

namespace {

constexpr QRgb SelectedLetterColor = 0xFFFFFF00; // yellow
constexpr QRgb WordLetterColor = 0xFFFF0000;     // red
constexpr QRgb PlainLetterColor = 0xFF000000;    // black

} // namespace

// The order of the checks matters. A selected cell shows the available tile even if it is also
// new. With no selection, or for a filled cell, the plain tile is shown. Otherwise an empty cell
// is available only when its distance is below Unreachable.
TCellType TBoardController::CellTypeAt(int X, int Y) const
{
    const TCell &cell = FCells.Items(X, Y);
    if (cell.State().testFlag(csSelected))
        return ctAvailable;
    if (cell.State().testFlag(csNew))
        return ctNew;
    if (!HasSelection() || !cell.IsEmpty())
        return ctDefault;
    return FDistance.Items(X, Y) < Unreachable ? ctAvailable : ctNotAvailable;
}

QRgb TBoardController::LetterColorAt(int X, int Y) const
{
    // Selection wins over highlighting when a cell has both marks.
    const TCellState state = FCells.Items(X, Y).State();
    if (state.testFlag(csSelected))
        return SelectedLetterColor;
    if (state.testFlag(csHighlighted))
        return WordLetterColor;
    return PlainLetterColor;
}

QRectF TBoardController::CellRect(int X, int Y) const
{
    const float left = static_cast<float>(FRect.left());
    const float top = static_cast<float>(FRect.top());
    QRectF rect;
    // Neighbouring cells share edges. For example, with FRect.left() 10 and a cell width of 32,
    // cell 2 spans 74 to 106 and cell 3 starts at 106.
    rect.setCoords(left + static_cast<float>(X) * FCellWidth,
                   top + static_cast<float>(Y) * FCellHeight,
                   left + static_cast<float>(X + 1) * FCellWidth,
                   top + static_cast<float>(Y + 1) * FCellHeight);
    SnapRectToPixels(rect);
    return rect;
}

void TBoardController::Draw(QPainter &ACanvas)
{
    // Returning before save() means there is no restore owed on this path.
    if (!ACanvas.isActive())
        return;
    ACanvas.save();
    // Restores the painter however drawing ends, as closing a drawing scene would.
    struct TRestore
    {
        // The destructor pairs restore() with the save() above even if an exception leaves the
        // loops.
        QPainter &Painter;
        ~TRestore() { Painter.restore(); }
    } restore{ACanvas};

    ACanvas.setPen(QPen(QColor(0xFF000000), SnapToPixel(true, 1)));
    ACanvas.setBrush(QColor(0xFF000000));
    ACanvas.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cached pictures are one pixel larger than a cell, and only this cell-sized part at their
    // top-left is drawn.
    const QRectF source(0, 0, FCellWidth, FCellHeight);
    for (int x = 0; x < FColCount; ++x) {
        for (int y = 0; y < FRowCount; ++y) {
            const QRectF target = CellRect(x, y);
            ACanvas.drawImage(target, FCellBitmapCache->Value(CellTypeAt(x, y)), source);
            const TCell &cell = FCells.Items(x, y);
            if (cell.IsEmpty())
                continue;
            const TCharKey key = TCharBitmapCache::Key(cell.Value(), LetterColorAt(x, y));
            // The key holds the colour too, so a letter changing colour gets a second picture
            // rather than a repaint.
            if (!FCharBitmapCache->Contains(key))
                FCharBitmapCache->AddOrSetValue(
                    key, TCharBitmapCache::NewCharBitmap(key.first, key.second, FCellHeight,
                                                         FCellWidth));
            ACanvas.drawImage(target, FCharBitmapCache->Value(key), source);
        }
    }
}
