/*
 * Times drawing a late-game 12 x 8 board into an offscreen image. It also times building a tile
 * cache, rendering one letter bitmap and constructing a board. FullBoard fills every cell, clears
 * the new marks, then highlights, sets and selects a few cells. The draw benchmark warms the
 * letter cache once outside timing and reports whether timed draws add bitmaps.
 */
#include "board/BoardController.h"
#include "core/Random.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// The window's board at scale 1: 595.5 x 397 units, every cell holding a letter, a few of
// them highlighted, new or selected, as late in a game.
std::unique_ptr<TBoardController> FullBoard()
{
    // 595.5 / 12 = 49.625, the same width passed to the cache benchmarks below.
    auto board = std::make_unique<TBoardController>(12, 8, QRectF(0, 0, 595.5, 397), 1.0f);
    SeedRandom(4);
    const QString letters = QStringLiteral("etaoinshrdlucmfwyp");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            board->SetLetter(x, y, letters[RandomIndex(int(letters.size()))]);
    board->ClearNew();
    // Cells are drawn at random and may repeat, so up to 10 distinct cells end up highlighted.
    for (int i = 0; i < 10; ++i)
        board->HighlightCell(QPoint(RandomIndex(12), RandomIndex(8)));
    board->SetLetter(3, 3, QLatin1Char('q'));
    board->SetSelection(QPoint(5, 5));
    return board;
}

void BM_DrawFullBoard(benchmark::State &AState)
{
    auto board = FullBoard();
    // 596 pixels wide so that the 595.5-unit board fits.
    QImage image(596, 397, QImage::Format_ARGB32_Premultiplied);
    {
        // The scope ends this painter before the timed loop opens its own on the same image.
        QPainter warm(&image);
        board->Draw(warm); // fills the letter cache
    }
    // A nonzero "bitmaps added" means timed draws still rendered letters the warm-up draw had not
    // cached.
    const int cached = board->CharBitmapCache().Count();
    for (auto _ : AState) {
        // A new painter each iteration, so its setup is part of the measured time.
        QPainter painter(&image);
        board->Draw(painter);
    }
    AState.counters["letter bitmaps"] = cached;
    AState.counters["bitmaps added"] = board->CharBitmapCache().Count() - cached;
}

void BM_CreateTileCache(benchmark::State &AState)
{
    for (auto _ : AState) {
        TCellBitmapCache cache(49.625f, 49.666668f);
        benchmark::DoNotOptimize(cache.Count());
    }
}

void BM_NewCharBitmap(benchmark::State &AState)
{
    for (auto _ : AState)
        benchmark::DoNotOptimize(
            TCharBitmapCache::NewCharBitmap(QLatin1Char('W'), 0xFF000000, 49.625f, 49.666668f));
}

void BM_CreateBoard(benchmark::State &AState)
{
    for (auto _ : AState) {
        TBoardController board(12, 8, QRectF(0, 0, 595.5, 397), 1.0f);
        benchmark::DoNotOptimize(board.ColCount());
    }
}

} // namespace

BENCHMARK(BM_DrawFullBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateTileCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewCharBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateBoard)->Unit(benchmark::kMicrosecond);

// Letters need fonts, and fonts need a GUI application; the offscreen platform needs no display.
int main(int argc, char *argv[])
{
    // Set before the QGuiApplication is constructed, because the platform plugin is chosen during
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line flags end the run with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
