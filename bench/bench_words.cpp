#include "bench/AllocationCounter.h"
#include "board/BoardController.h"
#include "core/Random.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "words/Dictionary.h"
#include "words/WordFinder.h"

#include <QFile>
#include <QLocale>
#include <QMap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Each shipped list under the locale of its players; the Russian list once more under an
// English locale, where it is not in collation order and the load has to sort.
struct Language
{
    const char *Code;
    QLocale Locale;
};

const Language Languages[] = {
    {"EN", QLocale(QLocale::English, QLocale::UnitedStates)},
    {"FR", QLocale(QLocale::French, QLocale::France)},
    {"RU", QLocale(QLocale::Russian, QLocale::Russia)},
    {"RU", QLocale(QLocale::English, QLocale::UnitedStates)},
};

QString WordFile(const Language &ALanguage)
{
    return QStringLiteral(TAMBREL_WORDS_DIR "/dictionary_%1.txt")
        .arg(QLatin1String(ALanguage.Code));
}

const Language &LanguageOf(const benchmark::State &AState)
{
    return Languages[AState.range(0)];
}

// One loaded dictionary per language and locale, shared by the lookup benchmarks.
TDictionary &Loaded(int AIndex)
{
    static QMap<int, std::shared_ptr<TDictionary>> loaded;
    if (!loaded.contains(AIndex)) {
        QLocale::setDefault(Languages[AIndex].Locale);
        auto dictionary = std::make_shared<TDictionary>();
        dictionary->LoadFromFile(WordFile(Languages[AIndex]));
        loaded.insert(AIndex, dictionary);
    }
    return *loaded[AIndex];
}

// What any program must at least do with a word file: read it, split it, sort it.
void ReadAndSortByCodePoint(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(AFileName));
    QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(lines.begin(), lines.end());
    benchmark::DoNotOptimize(lines.data());
}

double SecondsSince(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

void LoadBenchmark(benchmark::State &AState, bool AFirstLoad)
{
    const Language &language = LanguageOf(AState);
    QLocale::setDefault(language.Locale);
    AState.SetLabel(std::string(language.Code) + " in " + language.Locale.name().toStdString());
    const QString fileName = WordFile(language);
    TDictionary reused;
    reused.LoadFromFile(fileName);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : AState) {
        if (AFirstLoad) {
            TDictionary fresh;
            fresh.LoadFromFile(fileName);
        } else {
            reused.LoadFromFile(fileName);
        }
    }
    const double loadSeconds = SecondsSince(start);

    const auto baselineStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < AState.iterations(); ++i)
        ReadAndSortByCodePoint(fileName);
    AState.counters["x read+sort"] = loadSeconds / SecondsSince(baselineStart);
    AState.counters["words"] = reused.Count();
}

void BM_FirstLoad(benchmark::State &AState)
{
    LoadBenchmark(AState, true);
}

void BM_LaterLoad(benchmark::State &AState)
{
    LoadBenchmark(AState, false);
}

void BM_HeapWithListLoaded(benchmark::State &AState)
{
    const Language &language = LanguageOf(AState);
    QLocale::setDefault(language.Locale);
    AState.SetLabel(std::string(language.Code) + " in " + language.Locale.name().toStdString());
    double retained = 0;
    double peak = 0;
    for (auto _ : AState) {
        const std::size_t before = AllocationCounter::LiveBytes();
        AllocationCounter::ResetPeak();
        auto dictionary = std::make_unique<TDictionary>();
        dictionary->LoadFromFile(WordFile(language));
        retained = double(AllocationCounter::LiveBytes() - before);
        peak = double(AllocationCounter::PeakBytes() - before);
    }
    AState.counters["retained MiB"] = retained / (1 << 20);
    AState.counters["peak MiB"] = peak / (1 << 20);
}

// Half words of the list, half the same words with their last letter changed.
QStringList LookupSample(const TDictionary &ADictionary)
{
    SeedRandom(1);
    QStringList sample;
    for (int i = 0; i < 1024; ++i) {
        QString word = ADictionary.Words()[RandomIndex(ADictionary.Count())];
        if (i % 2)
            word.back() = QChar(word.back().unicode() + 1);
        sample << word;
    }
    return sample;
}

void BM_Exists(benchmark::State &AState)
{
    const TDictionary &dictionary = Loaded(int(AState.range(0)));
    const QStringList sample = LookupSample(dictionary);
    qsizetype i = 0;
    for (auto _ : AState) {
        benchmark::DoNotOptimize(dictionary.Exists(sample[i]));
        i = (i + 1) % sample.size();
    }
    AState.SetLabel(LanguageOf(AState).Code);
}

void BM_WorthLooking(benchmark::State &AState)
{
    const TDictionary &dictionary = Loaded(int(AState.range(0)));
    // Letters as they come on the board: drawn from the list.
    SeedRandom(2);
    std::vector<QChar> letters(1024);
    for (QChar &letter : letters)
        letter = dictionary.RandomChar();
    std::size_t i = 0;
    for (auto _ : AState) {
        benchmark::DoNotOptimize(dictionary.WorthLooking2(letters[i], letters[i + 1]));
        benchmark::DoNotOptimize(
            dictionary.WorthLooking3(letters[i], letters[i + 1], letters[i + 2]));
        i = (i + 3) % (letters.size() - 2);
    }
    AState.SetLabel(std::string(LanguageOf(AState).Code) + ", both tests per iteration");
}

// A full board of letters drawn from the list, as late in a game.
std::unique_ptr<TBoardController> FullBoard(const TDictionary &ADictionary)
{
    SeedRandom(3);
    auto board = std::make_unique<TBoardController>(TGame::ColCount, TGame::RowCount,
                                                    TGame::DefaultBoardRect, 1.0f);
    for (int y = 0; y < TGame::RowCount; ++y)
        for (int x = 0; x < TGame::ColCount; ++x)
            board->SetLetter(x, y, ADictionary.RandomChar());
    return board;
}

void UpdateBenchmark(benchmark::State &AState, bool AWholeBoard)
{
    const TDictionary &dictionary = Loaded(int(AState.range(0)));
    auto board = FullBoard(dictionary);
    TWordFinder finder(*board, dictionary);
    TWordList words;
    finder.Update(words);
    int cell = 0;
    for (auto _ : AState) {
        if (AWholeBoard)
            finder.Invalidate();
        else
            finder.InvalidateCell(QPoint(cell % 12, cell % 8));
        finder.Update(words);
        ++cell;
    }
    AState.counters["words found"] = double(words.size());
    AState.SetLabel(LanguageOf(AState).Code);
}

void BM_UpdateAfterInvalidate(benchmark::State &AState)
{
    UpdateBenchmark(AState, true);
}

void BM_UpdateAfterInvalidateCell(benchmark::State &AState)
{
    UpdateBenchmark(AState, false);
}

// What the game does between a click on a flag and the nine letters on the board: a later load
// of the chosen list into a copy of the dictionary (so a failed load keeps the old one), the
// swap, and a new game with its word search. Painting is left out. The list before the switch is
// another language's, as when a player changes language.
void BM_LanguageSwitch(benchmark::State &AState)
{
    const Language &language = LanguageOf(AState);
    QLocale::setDefault(language.Locale);
    AState.SetLabel(std::string(language.Code) + " in " + language.Locale.name().toStdString());
    const Language &other = Languages[(AState.range(0) + 1) % 3];
    // The game the window drives: each start loads into a copy, swaps it in and deals nine
    // letters, as a click on a flag does.
    TGame game;
    game.GameFlow().SetStepPause(std::chrono::milliseconds(0));
    SeedRandom(4);
    for (auto _ : AState) {
        AState.PauseTiming();
        game.Start(WordFile(other));
        AState.ResumeTiming();
        game.Start(WordFile(language));
    }
}

void AllLanguages(benchmark::internal::Benchmark *ABenchmark)
{
    ABenchmark->ArgName("list");
    for (int i = 0; i < int(std::size(Languages)); ++i)
        ABenchmark->Arg(i);
}

void OwnLocales(benchmark::internal::Benchmark *ABenchmark)
{
    ABenchmark->ArgName("list");
    for (int i = 0; i < 3; ++i)
        ABenchmark->Arg(i);
}

} // namespace

BENCHMARK(BM_FirstLoad)->Apply(AllLanguages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterLoad)->Apply(AllLanguages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapWithListLoaded)->Apply(AllLanguages)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanguageSwitch)->Apply(OwnLocales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exists)->Apply(OwnLocales);
BENCHMARK(BM_WorthLooking)->Apply(OwnLocales);
BENCHMARK(BM_UpdateAfterInvalidate)->Apply(OwnLocales)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateAfterInvalidateCell)->Apply(OwnLocales)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
