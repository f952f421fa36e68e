#pragma once

#include "board/CellBitmapCache.h"
#include "board/CharBitmapCache.h"
#include "board/Classes.h"

#include <QChar>
#include <QFlags>
#include <QList>
#include <QPoint>
#include <QRectF>

#include <climits>
#include <memory>
#include <vector>

class QPainter;

// The board of letter cells: letters and their marks, the one selected cell, the distance grid
// that says where the selected letter can travel, and the geometry between cells and the paint
// surface. Board operations check no positions; callers keep them on the board.
class TBoardController
{
public:
    enum TCellStates : quint8 {
        csHighlighted = 0x1, // the letter belongs to a found word
        csSelected = 0x2,    // the selected letter
        csNew = 0x4,         // placed by the latest move
    };
    Q_DECLARE_FLAGS(TCellState, TCellStates)

    class TCell
    {
    public:
        TCell() { Clear(); }

        QChar Value() const { return FValue; }
        void SetValue(QChar AValue) { FValue = AValue; }
        TCellState State() const { return FState; }
        void SetState(TCellState AState) { FState = AState; }

        void Clear()
        {
            FValue = QChar(QChar::Null);
            FState = {};
        }
        bool IsEmpty() const { return FValue.isNull(); }
        void Assign(const TCell &ASource)
        {
            FValue = ASource.FValue;
            FState = ASource.FState;
        }

    private:
        TCellState FState;
        QChar FValue;
    };

    // One step of a move: the content of FromPos goes to the orthogonally adjacent ToPos.
    struct TStep
    {
        QPoint FromPos;
        QPoint ToPos;
        friend bool operator==(const TStep &, const TStep &) = default;
    };

    // The distance of a cell the selected letter cannot reach.
    static constexpr int Unreachable = INT_MAX;

    TBoardController(quint8 AColCount, quint8 ARowCount, const QRectF &ARect, float AScreenScale);
    ~TBoardController();
    TBoardController(const TBoardController &) = delete;
    TBoardController &operator=(const TBoardController &) = delete;

    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    QPoint Selection() const { return FSelection; }
    bool HasSelection() const { return FSelection.x() > -1 && FSelection.y() > -1; }

    QChar Letters(quint32 X, quint32 Y) const { return Cell(X, Y).Value(); }
    // Writing a letter marks it new; its other marks stay.
    void SetLetter(quint32 X, quint32 Y, QChar AValue);
    bool IsCellEmpty(quint32 X, quint32 Y) const { return Cell(X, Y).IsEmpty(); }
    TCellState CellState(const QPoint &APos) const { return Cell(APos).State(); }

    // Clears the letter and all marks of one cell; the selection is left as it is.
    void ClearCell(const QPoint &APos);
    void ClearAll();
    void HighlightCell(const QPoint &APos);
    void ClearHighlights();
    void ClearNew();

    // True when APos holds a letter, which becomes the selection; false when APos is empty,
    // in which case nothing changes and the caller may take APos as a move target.
    bool SetSelection(const QPoint &APos);
    void ClearSelection();

    // Brackets only count; closing the outermost one recomputes the distances from the selection.
    void BeginUpdate();
    void EndUpdate();

    // The cell under a point of the paint surface, truncated toward zero and not clamped:
    // points off the board give positions off the board.
    QPoint CursorToCell(float X, float Y) const;
    float SnapToPixel(bool AAtLeastOnePixel, float ALength) const;
    void SnapRectToPixels(QRectF &ARect) const;

    float CellWidth() const { return FCellWidth; }
    float CellHeight() const { return FCellHeight; }
    QRectF Rect() const { return FRect; }
    float ScreenScale() const { return FScreenScale; }

    // Steps from the selection at the time of the last distance computation; Unreachable for
    // letters and cut-off cells.
    int Distance(const QPoint &APos) const { return FDistance.Items(APos.x(), APos.y()); }
    bool CanMove(const QPoint &APosTo) const;
    // Fills AResult with the steps from the start of the distance grid to AToPos; leaves it
    // empty when AToPos is the start or cannot be reached.
    void PreparePath(const QPoint &AToPos, QList<TStep> &AResult) const;
    void MakeStep(const TStep &AStep);

    // Paints every cell from the tile and letter caches; paints no background and changes
    // nothing on the board. A painter that is not active gets nothing.
    void Draw(QPainter &ACanvas);
    const TCellBitmapCache &CellBitmapCache() const { return *FCellBitmapCache; }
    const TCharBitmapCache &CharBitmapCache() const { return *FCharBitmapCache; }
    // The rectangle a cell is drawn in, snapped to device pixels.
    QRectF CellRect(int X, int Y) const;

private:
    TCell &Cell(const QPoint &APos) { return FCells.Items(APos.x(), APos.y()); }
    const TCell &Cell(const QPoint &APos) const { return FCells.Items(APos.x(), APos.y()); }
    const TCell &Cell(quint32 X, quint32 Y) const
    {
        return FCells.Items(static_cast<int>(X), static_cast<int>(Y));
    }
    bool IsOnBoard(const QPoint &APos) const
    {
        return APos.x() >= 0 && APos.x() < FColCount && APos.y() >= 0 && APos.y() < FRowCount;
    }
    void CalculateDistance(int AStartX, int AStartY);
    TCellType CellTypeAt(int X, int Y) const;
    QRgb LetterColorAt(int X, int Y) const;

    quint8 FColCount;
    quint8 FRowCount;
    float FCellWidth = 0;
    float FCellHeight = 0;
    QRectF FRect;
    float FScreenScale;
    std::unique_ptr<TCharBitmapCache> FCharBitmapCache;
    std::unique_ptr<TCellBitmapCache> FCellBitmapCache;
    TTwoDimArray<TCell> FCells;
    TTwoDimArray<int> FDistance;
    QPoint FSelection{-1, -1};
    int FUpdating = 0;
    // Work queue of the distance fill, sized once so that selecting allocates nothing.
    std::vector<QPoint> FFillQueue;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TBoardController::TCellState)
