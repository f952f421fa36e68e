#include "board/BoardController.h"
#include "core/Random.h"
#include "game/Game.h"
#include "words/WordFinder.h"

#include <QLocale>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Language
{
    const char *Code;
    QLocale Locale;
};

const Language Languages[] = {
    {"EN", QLocale(QLocale::English, QLocale::UnitedStates)},
    {"RU", QLocale(QLocale::Russian, QLocale::Russia)},
};

// A whole game driven as the window drives it, playing without the pause between steps.
struct Game
{
    explicit Game(const Language &ALanguage)
    {
        QLocale::setDefault(ALanguage.Locale);
        game.GameFlow().SetStepPause(std::chrono::milliseconds(0));
        game.SetOnGameEnd([this](QObject *) { ended = true; });
        SeedRandom(11);
        game.Start(QStringLiteral(TAMBREL_WORDS_DIR "/dictionary_%1.txt")
                       .arg(QLatin1String(ALanguage.Code)));
    }

    // Clicks a random letter and then a random cell it can reach; clears the words now and
    // then, as a player would. A game that ends starts again on the same word list, without
    // loading it again, so that only moves are measured.
    void PlayOneMove()
    {
        for (;;) {
            const QPoint letter(RandomIndex(TGame::ColCount), RandomIndex(TGame::RowCount));
            if (game.Board().IsCellEmpty(letter.x(), letter.y()) ||
                game.Click(letter) != TGame::TClick::Selected)
                continue;
            const QList<QPoint> &empty = game.GameFlow().EmptyCells().Items();
            const QPoint target = empty[RandomIndex(int(empty.size()))];
            if (!game.Board().CanMove(target))
                continue;
            game.Click(target);
            if (!game.GameFlow().CurrentWords().isEmpty() && RandomIndex(4) == 0)
                game.GameFlow().ClearWords();
            if (ended) {
                ended = false;
                game.GameFlow().NewGame();
            }
            return;
        }
    }

    TGame game;
    bool ended = false;
};

void MoveBenchmark(benchmark::State &AState, bool AFullRescan)
{
    const Language &language = Languages[AState.range(0)];
    Game game(language);
    for (auto _ : AState) {
        // A full rescan shows what telling the finder the changed cells saves.
        if (AFullRescan)
            game.game.WordFinder().Invalidate();
        game.PlayOneMove();
    }
    AState.SetItemsProcessed(AState.iterations());
    AState.SetLabel(std::string(language.Code) + (AFullRescan ? ", every row and column rescanned"
                                                              : ", changed rows and columns"));
}

void BM_Move(benchmark::State &AState)
{
    MoveBenchmark(AState, false);
}

void BM_MoveWithFullRescan(benchmark::State &AState)
{
    MoveBenchmark(AState, true);
}

} // namespace

BENCHMARK(BM_Move)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveWithFullRescan)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
