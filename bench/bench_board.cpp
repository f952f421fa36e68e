/*
 * Measures how fast a board fills its distance grid from a selected letter, and how fast it builds
 * a path to the furthest reachable cell. It does this on three layouts, and reports allocations
 * per iteration through AllocationCounter. MakeBoard places the letters and picks the start with
 * BestStart. BestStart selects each letter in turn and counts reachable cells from the distance
 * grid, which SetSelection leaves behind. FurthestCell reads the same grid after a selection.
 */
#include "bench/AllocationCounter.h"
#include "board/BoardController.h"
#include "core/Random.h"
#include "game/Game.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

// The three boards the player meets: nearly empty at the start of a game, half full in the
// middle, and a late board whose letters leave only winding corridors.
enum class Layout { Empty, HalfFull, Maze };

// One string per row, 12 characters each: 'S' is the start letter, 'X' a blocking letter and '.'
// an empty cell. The gaps alternate between the right end and the left end, so the open rows join
// into one snaking corridor.
const char *const MazeRows[8] = {
    "S...........", //
    "XXXXXXXXXXX.", //
    "............", //
    ".XXXXXXXXXXX", //
    "............", //
    "XXXXXXXXXXX.", //
    "............", //
    ".XXXXXXXXXXX", //
};

// Reads the distance grid of whatever letter is selected now, so it only means something after a
// successful SetSelection.
int ReachableCells(const TBoardController &ABoard)
{
    int reachable = 0;
    for (int y = 0; y < ABoard.RowCount(); ++y)
        for (int x = 0; x < ABoard.ColCount(); ++x)
            reachable += ABoard.Distance(QPoint(x, y)) != TBoardController::Unreachable;
    return reachable;
}

// The letter that reaches the most empty cells: where a player would start a long move.
QPoint BestStart(TBoardController &ABoard)
{
    QPoint best(0, 0);
    // Starting at -1 lets the first selectable letter win even when it reaches no cell.
    int bestReach = -1;
    for (int y = 0; y < ABoard.RowCount(); ++y)
        for (int x = 0; x < ABoard.ColCount(); ++x)
            if (ABoard.SetSelection(QPoint(x, y)) && ReachableCells(ABoard) > bestReach) {
                best = QPoint(x, y);
                bestReach = ReachableCells(ABoard);
            }
    // Leaves the board unselected; each benchmark selects the start itself.
    ABoard.ClearSelection();
    return best;
}

struct TestBoard
{
    std::unique_ptr<TBoardController> Board;
    QPoint Start;
};

TestBoard MakeBoard(Layout ALayout)
{
    auto board = std::make_unique<TBoardController>(TGame::ColCount, TGame::RowCount,
                                                    TGame::DefaultBoardRect, 1.0f);
    switch (ALayout) {
    case Layout::Empty:
        board->SetLetter(0, 0, QLatin1Char('S'));
        break;
    case Layout::HalfFull:
        // A fixed seed places the same 48 letters on every run. A draw landing on an occupied cell
        // is retried, because placed only counts letters actually set.
        SeedRandom(20261217);
        for (int placed = 0; placed < 48;) {
            const int x = RandomIndex(12);
            const int y = RandomIndex(8);
            if (board->IsCellEmpty(x, y)) {
                board->SetLetter(x, y, QLatin1Char('H'));
                ++placed;
            }
        }
        break;
    case Layout::Maze:
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                if (MazeRows[y][x] != '.')
                    board->SetLetter(x, y, QLatin1Char(MazeRows[y][x]));
        break;
    }
    // On the Empty layout the only letter is the 'S' at (0, 0), so that is the start.
    const QPoint start = BestStart(*board);
    return {std::move(board), start};
}

// The reachable cell furthest from the start: the longest path the board allows.
QPoint FurthestCell(const TBoardController &ABoard)
{
    // Starts at the selection with distance 0, so a board with nothing reachable yields the
    // selection itself. The strict > keeps the first cell in row-major order on ties.
    QPoint furthest = ABoard.Selection();
    int furthestDistance = 0;
    for (int y = 0; y < ABoard.RowCount(); ++y)
        for (int x = 0; x < ABoard.ColCount(); ++x) {
            const int d = ABoard.Distance(QPoint(x, y));
            if (d != TBoardController::Unreachable && d > furthestDistance) {
                furthest = QPoint(x, y);
                furthestDistance = d;
            }
        }
    return furthest;
}

void SetAllocationCounter(benchmark::State &AState, std::size_t AAllocations)
{
    // kAvgIterations divides the total by the iteration count. Example: 0 allocations over a
    // million iterations shows 0, proving the hot path allocates nothing.
    AState.counters["allocs/iter"] =
        benchmark::Counter(double(AAllocations), benchmark::Counter::kAvgIterations);
}

void BM_CalculateDistance(benchmark::State &AState)
{
    auto [board, start] = MakeBoard(static_cast<Layout>(AState.range(0)));
    // Read after MakeBoard, so that the board's setup is not counted.
    const std::size_t before = AllocationCounter::Count();
    for (auto _ : AState) {
        // Selecting a letter fills the distance grid from it.
        benchmark::DoNotOptimize(board->SetSelection(start));
    }
    SetAllocationCounter(AState, AllocationCounter::Count() - before);
}

void BM_PreparePath(benchmark::State &AState)
{
    auto [board, start] = MakeBoard(static_cast<Layout>(AState.range(0)));
    board->SetSelection(start);
    const QPoint target = FurthestCell(*board);
    QList<TBoardController::TStep> path;
    // Room for one step per cell is reserved before counting, so that filling path does not have
    // to grow it inside the measured loop.
    path.reserve(board->ColCount() * board->RowCount());
    const std::size_t before = AllocationCounter::Count();
    for (auto _ : AState) {
        board->PreparePath(target, path);
        benchmark::DoNotOptimize(path.data());
    }
    SetAllocationCounter(AState, AllocationCounter::Count() - before);
    // Both counters describe the board and the path as left by the last iteration.
    AState.counters["steps"] = double(path.size());
    AState.counters["reachable"] = double(ReachableCells(*board));
}

void Layouts(benchmark::internal::Benchmark *ABenchmark)
{
    // Each layout becomes one run of the benchmark. AState.range(0) carries the enum's integer
    // value back to MakeBoard.
    ABenchmark->ArgName("layout");
    for (Layout layout : {Layout::Empty, Layout::HalfFull, Layout::Maze})
        ABenchmark->Arg(static_cast<int>(layout));
}

} // namespace

BENCHMARK(BM_CalculateDistance)->Apply(Layouts);
BENCHMARK(BM_PreparePath)->Apply(Layouts);

BENCHMARK_MAIN();
