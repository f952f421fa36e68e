#pragma once

#include <QPoint>

class QPainter;
class TBoardController;

// Play without a mouse: a focus cell that the arrow keys move over the board, and keys that
// act on it as a click would.
class TBoardKeyboard
{
public:
    enum class TAction { None, Moved, Click, Cancel };

    // The frame's colour: clear against every tile colour and every letter colour.
    static constexpr unsigned FrameColor = 0xFF1565C0;

    TBoardKeyboard(int AColCount, int ARowCount);

    QPoint FocusCell() const { return FFocusCell; }
    void SetFocusCell(const QPoint &ACell);
    // Arrows move the focus cell within the board; Space and Enter click it; Escape cancels.
    TAction KeyPress(int AKey);
    // A frame around the focus cell, over what the board drew.
    void DrawFocusFrame(QPainter &ACanvas, const TBoardController &ABoard) const;

private:
    int FColCount;
    int FRowCount;
    QPoint FFocusCell{0, 0};
};
