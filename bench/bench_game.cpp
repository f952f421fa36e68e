#include "board/BoardController.h"
#include "core/Random.h"
#include "game/GameFlow.h"
#include "words/Dictionary.h"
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

// A whole game set up as the window sets it up, playing without the pause between steps.
struct Game
{
    explicit Game(const Language &ALanguage)
    {
        QLocale::setDefault(ALanguage.Locale);
        dictionary.LoadFromFile(QStringLiteral(TAMBREL_WORDS_DIR "/dictionary_%1.txt")
                                    .arg(QLatin1String(ALanguage.Code)));
        flow.SetStepPause(std::chrono::milliseconds(0));
        flow.SetOnGameEnd([this](QObject *) { ended = true; });
        SeedRandom(11);
        flow.NewGame();
    }

    // Selects a random letter and moves it to a random reachable cell; clears the words now
    // and then, as a player would, and starts a new game when one ends.
    void PlayOneMove()
    {
        for (;;) {
            const QPoint letter(RandomIndex(12), RandomIndex(8));
            if (!board.SetSelection(letter))
                continue;
            const QList<QPoint> &empty = flow.EmptyCells().Items();
            const QPoint target = empty[RandomIndex(int(empty.size()))];
            if (!board.CanMove(target))
                continue;
            flow.MoveTo(target);
            if (!flow.CurrentWords().isEmpty() && RandomIndex(4) == 0)
                flow.ClearWords();
            if (ended) {
                ended = false;
                flow.NewGame();
            }
            return;
        }
    }

    TDictionary dictionary;
    TBoardController board{12, 8, QRectF(0, 0, 600, 400), 1.0f};
    TWordFinder finder{board, dictionary};
    TGameFlow flow{finder, board, dictionary};
    bool ended = false;
};

void MoveBenchmark(benchmark::State &AState, bool AFullRescan)
{
    const Language &language = Languages[AState.range(0)];
    Game game(language);
    for (auto _ : AState) {
        // A full rescan shows what telling the finder the changed cells saves.
        if (AFullRescan)
            game.finder.Invalidate();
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
