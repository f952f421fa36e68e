// What a player waits for after a click on a flag in the language dialog: the dialog closing,
// the word list loading, the new game dealing its letters and the board's first paint that shows
// them, through the real window on the offscreen platform. Wall time, for the first game of a
// window and for a later New game.
#include "app/MainForm.h"
#include "board/BoardController.h"
#include "lang/SelectLanguage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <functional>

namespace {

struct Language
{
    const char *Code;
    const char *Flag;
    QLocale Locale;
};

// Each list under its own language's locale, as its players have it.
const std::array<Language, 3> Languages{{
    {"EN", "Image1", QLocale(QLocale::English, QLocale::UnitedStates)},
    {"FR", "Image2", QLocale(QLocale::French, QLocale::France)},
    {"RU", "Image3", QLocale(QLocale::Russian, QLocale::Russia)},
}};

int LettersOn(const TBoardController &ABoard)
{
    int letters = 0;
    for (int x = 0; x < ABoard.ColCount(); ++x)
        for (int y = 0; y < ABoard.RowCount(); ++y)
            letters += !ABoard.IsCellEmpty(x, y);
    return letters;
}

// Notes the board's paints once the clock runs and the new game's letters stand on it.
class TPaintWatch : public QObject
{
public:
    explicit TPaintWatch(TMainForm &AWindow)
        : FWindow(AWindow)
    {
        AWindow.findChild<QWidget *>(QStringLiteral("BoardBox"))->installEventFilter(this);
    }

    bool Armed = false;
    bool Painted = false;

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (Armed && AEvent->type() == QEvent::Paint && FWindow.Board() &&
            LettersOn(*FWindow.Board()) == TGame::OpeningLetters)
            Painted = true;
        return false;
    }

private:
    TMainForm &FWindow;
};

// Runs AOpen, which makes the window open its language dialog; clicks the flag as soon as the
// dialog shows and returns the seconds from the click to the end of the paint that shows the
// new game's letters, or a negative number when that paint has not come within half a minute.
double ClickToLetters(TMainForm &AWindow, const Language &ALanguage,
                      const std::function<void()> &AOpen)
{
    TPaintWatch watch(AWindow);
    QElapsedTimer clock;
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TSelectLanguageFrm *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || watch.Armed)
            return;
        watch.Armed = true;
        clock.start();
        QTest::mouseClick(dialog->findChild<QWidget *>(QLatin1String(ALanguage.Flag)),
                          Qt::LeftButton, {}, QPoint(5, 5));
    });
    driver.start();
    const QDeadlineTimer deadline(30000);
    AOpen();
    while (!watch.Painted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return watch.Painted ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

void BM_FirstGameClickToLetters(benchmark::State &AState)
{
    const Language &language = Languages[std::size_t(AState.range(0))];
    QLocale::setDefault(language.Locale);
    AState.SetLabel(language.Code);
    for (auto _ : AState) {
        TMainForm window;
        const double seconds = ClickToLetters(window, language, [&] { window.show(); });
        if (seconds < 0) {
            AState.SkipWithError("the letters were not drawn");
            break;
        }
        AState.SetIterationTime(seconds);
    }
}

void BM_NewGameClickToLetters(benchmark::State &AState)
{
    const Language &language = Languages[std::size_t(AState.range(0))];
    QLocale::setDefault(language.Locale);
    AState.SetLabel(language.Code);
    TMainForm window;
    // The first game in another language, so that each New game switches lists.
    const Language &other = Languages[std::size_t(AState.range(0) + 1) % Languages.size()];
    if (ClickToLetters(window, other, [&] { window.show(); }) < 0) {
        AState.SkipWithError("the first game's letters were not drawn");
        return;
    }
    auto *newGame = window.findChild<QPushButton *>(QStringLiteral("NewGameBtn"));
    bool toOther = false;
    for (auto _ : AState) {
        // Back to the other list between timed switches, untimed.
        AState.PauseTiming();
        if (toOther)
            ClickToLetters(window, other, [&] { newGame->click(); });
        toOther = true;
        AState.ResumeTiming();
        const double seconds = ClickToLetters(window, language, [&] { newGame->click(); });
        if (seconds < 0) {
            AState.SkipWithError("the letters were not drawn");
            break;
        }
        AState.SetIterationTime(seconds);
    }
}

void AllLanguages(benchmark::internal::Benchmark *ABenchmark)
{
    ABenchmark->ArgName("list");
    for (int i = 0; i < int(Languages.size()); ++i)
        ABenchmark->Arg(i);
}

} // namespace

BENCHMARK(BM_FirstGameClickToLetters)
    ->Apply(AllLanguages)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewGameClickToLetters)
    ->Apply(AllLanguages)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The window needs a GUI application; the offscreen platform needs no display. Settings go to a
// home of their own, so that a player's best result is neither read nor changed.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME",
            QFile::encodeName(QDir(home.path()).filePath(QStringLiteral(".config"))));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
