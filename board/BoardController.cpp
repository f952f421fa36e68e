/*
 * Holds the letter grid, per-cell marks and the single selection, and converts between
 * paint-surface points and cells. Selecting a letter runs a breadth-first fill over empty cells
 * into FDistance; CanMove and PreparePath read that grid, and MakeStep moves a letter one cell
 * while FSelection follows it. MakeStep does not refresh the distances; the outermost EndUpdate
 * recomputes them from the selection's current place.
 */
#include "board/BoardController.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Neighbours are always visited left, right, above, below; paths depend on this order.
constexpr std::array<QPoint, 4> NeighbourOffsets{QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1),
                                                 QPoint(0, 1)};

// Truncates toward zero like an integer conversion, but stays defined for the infinities and
// NaNs that a zero-sized board produces; those land far off the board.
int TruncToInt(float AValue)
{
    // NaN arises from 0/0 on a zero-sized board; -1 is off the board.
    if (std::isnan(AValue))
        return -1;
    const double truncated = std::trunc(static_cast<double>(AValue));
    // Clamping before the cast keeps it defined: +inf becomes INT_MAX and -inf becomes INT_MIN.
    return static_cast<int>(std::clamp(truncated, double(INT_MIN), double(INT_MAX)));
}

} // namespace

TBoardController::TBoardController(quint8 AColCount, quint8 ARowCount, const QRectF &ARect,
                                   float AScreenScale)
    : FColCount(AColCount)
    , FRowCount(ARowCount)
    , FRect(ARect)
    , FScreenScale(AScreenScale)
    , FCells(AColCount, ARowCount)
    , FDistance(AColCount, ARowCount)
    , FFillQueue(static_cast<std::size_t>(AColCount) * ARowCount)
{
    // Cell sizes come from the snapped rectangle: width 300 over 10 columns gives 30; a zero count
    // gives infinity, which TruncToInt tolerates.
    SnapRectToPixels(FRect);
    FCellWidth = (static_cast<float>(FRect.right()) - static_cast<float>(FRect.left())) /
                 static_cast<float>(FColCount);
    FCellHeight = (static_cast<float>(FRect.bottom()) - static_cast<float>(FRect.top())) /
                  static_cast<float>(FRowCount);
    FCellBitmapCache = std::make_unique<TCellBitmapCache>(FCellHeight, FCellWidth);
    FCharBitmapCache = std::make_unique<TCharBitmapCache>();
    ClearSelection();
}

TBoardController::~TBoardController() = default;

void TBoardController::SetLetter(quint32 X, quint32 Y, QChar AValue)
{
    TCell &cell = FCells.Items(static_cast<int>(X), static_cast<int>(Y));
    cell.SetValue(AValue);
    // OR keeps any highlight or selection mark the cell already has.
    cell.SetState(cell.State() | csNew);
}

void TBoardController::ClearCell(const QPoint &APos)
{
    Cell(APos).Clear();
}

void TBoardController::ClearAll()
{
    FCells.ForEach([](TCell &ACell) { ACell.Clear(); });
    ClearSelection();
}

void TBoardController::HighlightCell(const QPoint &APos)
{
    TCell &cell = Cell(APos);
    cell.SetState(cell.State() | csHighlighted);
}

void TBoardController::ClearHighlights()
{
    FCells.ForEach(
        [](TCell &ACell) { ACell.SetState(ACell.State() & ~TCellState(csHighlighted)); });
}

void TBoardController::ClearNew()
{
    FCells.ForEach([](TCell &ACell) { ACell.SetState(ACell.State() & ~TCellState(csNew)); });
}

bool TBoardController::SetSelection(const QPoint &APos)
{
    // Empty cells are rejected before the old selection is touched, so a false result changes
    // nothing.
    if (Cell(APos).IsEmpty())
        return false;
    if (HasSelection()) {
        TCell &previous = Cell(FSelection);
        previous.SetState(previous.State() & ~TCellState(csSelected));
    }
    FSelection = APos;
    TCell &selected = Cell(APos);
    selected.SetState(selected.State() | csSelected);
    CalculateDistance(APos.x(), APos.y());
    return true;
}

void TBoardController::ClearSelection()
{
    if (!HasSelection())
        return;
    TCell &selected = Cell(FSelection);
    selected.SetState(selected.State() & ~TCellState(csSelected));
    FSelection = QPoint(-1, -1);
}

void TBoardController::BeginUpdate()
{
    ++FUpdating;
}

void TBoardController::EndUpdate()
{
    --FUpdating;
    // Only the call that brings the count back to zero recomputes, so nested brackets compute
    // once.
    if (FUpdating == 0 && HasSelection())
        CalculateDistance(FSelection.x(), FSelection.y());
}

QPoint TBoardController::CursorToCell(float X, float Y) const
{
    // X and Y are divided as given, with no FRect offset subtracted: cell width 30 and X 65 give
    // column 2.
    return QPoint(TruncToInt(X / FCellWidth), TruncToInt(Y / FCellHeight));
}

float TBoardController::SnapToPixel(bool AAtLeastOnePixel, float ALength) const
{
    // nearbyint rounds halves to even under the default rounding mode.
    float pixels = std::nearbyint(ALength * FScreenScale);
    // Example: scale 2 and length 0.2 give 0.4 pixels, rounded to 0, raised to 1, returning 0.5.
    if (AAtLeastOnePixel && pixels < 1)
        pixels = 1;
    return pixels / FScreenScale;
}

void TBoardController::SnapRectToPixels(QRectF &ARect) const
{
    const float left = SnapToPixel(false, static_cast<float>(ARect.left()));
    const float top = SnapToPixel(false, static_cast<float>(ARect.top()));
    const float bottom = SnapToPixel(false, static_cast<float>(ARect.bottom()));
    const float right = SnapToPixel(false, static_cast<float>(ARect.right()));
    ARect.setCoords(left, top, right, bottom);
}

void TBoardController::CalculateDistance(int AStartX, int AStartY)
{
    // Breadth first: every cell is reached first by a shortest chain, so each one is queued
    // once and the fill needs no recursion.
    FDistance.ForEach([](int) { return Unreachable; });
    // The start holds the selected letter and is never empty, so it is seeded here; the neighbour
    // test admits only empty cells.
    FDistance.SetItem(AStartX, AStartY, 0);
    std::size_t head = 0;
    std::size_t tail = 0;
    // FFillQueue holds ColCount * RowCount entries; each cell enters at most once, because next <
    // distance holds only on its first reach, so tail stays within it.
    FFillQueue[tail++] = QPoint(AStartX, AStartY);
    while (head < tail) {
        const QPoint current = FFillQueue[head++];
        const int next = FDistance.Items(current.x(), current.y()) + 1;
        for (const QPoint &offset : NeighbourOffsets) {
            const QPoint neighbour = current + offset;
            if (!IsOnBoard(neighbour) || !Cell(neighbour).IsEmpty())
                continue;
            int &distance = FDistance.Items(neighbour.x(), neighbour.y());
            // In breadth-first order next never beats a distance already set, so in effect this
            // only catches cells still at Unreachable.
            if (next < distance) {
                distance = next;
                FFillQueue[tail++] = neighbour;
            }
        }
    }
}

bool TBoardController::CanMove(const QPoint &APosTo) const
{
    // The selection's own cell has distance 0, so CanMove is true for it; APosTo must be on the
    // board, since Distance does no check.
    return HasSelection() && Distance(APosTo) < Unreachable;
}

void TBoardController::PreparePath(const QPoint &AToPos, QList<TStep> &AResult) const
{
    AResult.clear();
    // Walk back from the target, always to the first neighbour (in neighbour order) that is
    // one step closer to the start; that choice is the tie-break between equal paths.
    QPoint current = AToPos;
    int distance = Distance(current);
    // A target at distance 3 yields three steps, collected from the target backwards and reversed
    // at the end.
    while (distance != 0) {
        const auto closer = std::find_if(
            NeighbourOffsets.begin(), NeighbourOffsets.end(), [&](const QPoint &AOffset) {
                const QPoint neighbour = current + AOffset;
                return IsOnBoard(neighbour) && Distance(neighbour) == distance - 1;
            });
        // For an Unreachable target no neighbour has INT_MAX - 1, so the loop ends at once and the
        // result stays empty.
        if (closer == NeighbourOffsets.end())
            break;
        // Each step runs from the closer cell to current, the direction the letter travels.
        AResult.append(TStep{current + *closer, current});
        current += *closer;
        --distance;
    }
    std::reverse(AResult.begin(), AResult.end());
}

void TBoardController::MakeStep(const TStep &AStep)
{
    // The copy comes before the clear so the letter keeps its marks, including csSelected, and
    // FSelection follows it.
    Cell(AStep.ToPos).Assign(Cell(AStep.FromPos));
    if (FSelection == AStep.FromPos)
        FSelection = AStep.ToPos;
    Cell(AStep.FromPos).Clear();
}
