/*
 * Keeps a focus cell inside a grid of the given size and turns keys into actions: arrows move the
 * cell, and the returned action tells the caller to repaint, click the cell or cancel. The board
 * controller supplies only the cell geometry for the frame.
 */
#include "app/BoardKeyboard.h"

#include "board/BoardController.h"

#include <QPainter>

#include <algorithm>

TBoardKeyboard::TBoardKeyboard(int AColCount, int ARowCount)
    : FColCount(AColCount)
    , FRowCount(ARowCount)
{}

void TBoardKeyboard::SetFocusCell(const QPoint &ACell)
{
    // Clamping holds the cell on the board: with 8 columns, Right at x = 7 gives 8, clamped back
    // to 7, and still reports Moved.
    FFocusCell =
        QPoint(std::clamp(ACell.x(), 0, FColCount - 1), std::clamp(ACell.y(), 0, FRowCount - 1));
}

TBoardKeyboard::TAction TBoardKeyboard::KeyPress(int AKey)
{
    switch (AKey) {
    case Qt::Key_Left:
        SetFocusCell(FFocusCell + QPoint(-1, 0));
        return TAction::Moved;
    case Qt::Key_Right:
        SetFocusCell(FFocusCell + QPoint(1, 0));
        return TAction::Moved;
    case Qt::Key_Up:
        SetFocusCell(FFocusCell + QPoint(0, -1));
        return TAction::Moved;
    case Qt::Key_Down:
        SetFocusCell(FFocusCell + QPoint(0, 1));
        return TAction::Moved;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TAction::Click;
    case Qt::Key_Escape:
        return TAction::Cancel;
    default:
        return TAction::None;
    }
}

void TBoardKeyboard::DrawFocusFrame(QPainter &ACanvas, const TBoardController &ABoard) const
{
    const QRectF cell = ABoard.CellRect(FFocusCell.x(), FFocusCell.y());
    ACanvas.save();
    ACanvas.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(FrameColor), 3);
    pen.setJoinStyle(Qt::RoundJoin);
    ACanvas.setPen(pen);
    ACanvas.setBrush(Qt::NoBrush);
    // Inset by 2 units, corners rounded by size / 5.5: a 55-unit cell gets radius 10.
    ACanvas.drawRoundedRect(cell.adjusted(2, 2, -2, -2), cell.width() / 5.5, cell.height() / 5.5);
    ACanvas.restore();
}
