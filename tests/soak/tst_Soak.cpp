#include "board/BoardController.h"
#include "core/Error.h"
#include "core/Random.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/TestMain.h"
#include "words/Dictionary.h"
#include "words/WordFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

// Many random games played headless with each word list the game ships, through the same calls
// the window makes, with the rules of the game checked after every single operation.
//
//   TAMBREL_SOAK_GAMES    games to start per word list (3 unless set)
//   TAMBREL_SOAK_SECONDS  play each list for its share of this many seconds instead
//   TAMBREL_SOAK_SEED     the seed of the run (1 unless set); a failure names it
//   TAMBREL_SOAK_LISTS    the word lists to play, e.g. "FR" or "EN,RU" (all three unless set)

using Board = TBoardController;

namespace {

constexpr int ColCount = TGame::ColCount;
constexpr int RowCount = TGame::RowCount;
constexpr int OpeningLetters = TGame::OpeningLetters;
constexpr int LettersPerMove = TGame::LettersPerMove;
// A game that neither ends nor is abandoned by then is abandoned: clearing often enough can
// keep a board open for ever.
constexpr int MaxOperationsPerGame = 1500;

int EnvironmentNumber(const char *AName, int ADefault)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(AName, &ok);
    return ok && value > 0 ? value : ADefault;
}

// Column by column, top to bottom: cell (X, Y) is entry X * RowCount + Y of every list here.
const QList<QPoint> &AllCells()
{
    static const QList<QPoint> cells = [] {
        QList<QPoint> all;
        for (int x = 0; x < ColCount; ++x)
            for (int y = 0; y < RowCount; ++y)
                all << QPoint(x, y);
        return all;
    }();
    return cells;
}

int IndexOf(const QPoint &APos)
{
    return APos.x() * RowCount + APos.y();
}

QList<QPoint> Sorted(QList<QPoint> APoints)
{
    std::sort(APoints.begin(), APoints.end(), [](const QPoint &A, const QPoint &B) {
        return std::pair(A.x(), A.y()) < std::pair(B.x(), B.y());
    });
    return APoints;
}

QString Shown(const QPoint &APoint)
{
    return QStringLiteral("(%1,%2)").arg(APoint.x()).arg(APoint.y());
}

QString Shown(const QList<QPoint> &APoints)
{
    QStringList parts;
    for (const QPoint &p : APoints)
        parts << Shown(p);
    return parts.join(QLatin1Char(' '));
}

// Everything a player could see or act on, to tell whether an operation changed anything.
struct TSnapshot
{
    QList<QChar> Letters;
    QList<int> States;
    QPoint Selection;
    QList<QPoint> EmptyList;
    int Score = 0;
    TWordList Words;
    bool CanUndo = false;
    QList<QPoint> LastLetters;

    friend bool operator==(const TSnapshot &, const TSnapshot &) = default;
};

struct TCounters
{
    qint64 Games = 0; // started
    qint64 Ended = 0; // ended by the game itself: board full, nothing to clear
    qint64 Moves = 0;
    qint64 Clears = 0;
    qint64 Undos = 0;
    qint64 Selections = 0;
    qint64 IdleClicks = 0; // clicks on cells the selection cannot reach, or with none
    qint64 Emptied = 0;    // boards left without a letter: no move is possible, no end comes
    qint64 Checks = 0;

    TCounters &operator+=(const TCounters &A)
    {
        Games += A.Games;
        Ended += A.Ended;
        Moves += A.Moves;
        Clears += A.Clears;
        Undos += A.Undos;
        Selections += A.Selections;
        IdleClicks += A.IdleClicks;
        Emptied += A.Emptied;
        Checks += A.Checks;
        return *this;
    }

    QString Summary() const
    {
        return QStringLiteral("%1 games (%2 ended by the game), %3 moves, %4 clears, %5 undos, "
                              "%6 selections, %7 idle clicks, %8 emptied boards, %9 checks")
            .arg(Games)
            .arg(Ended)
            .arg(Moves)
            .arg(Clears)
            .arg(Undos)
            .arg(Selections)
            .arg(IdleClicks)
            .arg(Emptied)
            .arg(Checks);
    }
};

// One word list played game after game through the game object the window drives, and the
// checks. A check returns what is wrong, or nothing.
class TSoakGame
{
public:
    TSoakGame(const QString &AWordFile, quint32 ASeed)
        : FWordFile(AWordFile)
        , FRandom(ASeed)
    {
        SeedRandom(ASeed ^ 0x5eed5eedu);
        FGame.Start(FWordFile);
        for (const QString &word : FGame.Dictionary().Words())
            for (const QChar letter : word)
                FAlphabet.insert(letter);
        FFlow->SetStepPause(std::chrono::milliseconds(0));
        FGame.SetOnGameEnd([this](QObject *) { GameEnded(); });
    }

    const TCounters &Counters() const { return FCounters; }
    QString Where() const
    {
        return QStringLiteral("game %1, operation %2 (%3): ")
            .arg(FCounters.Games)
            .arg(FOperation)
            .arg(FLastOperation);
    }
    QString Picture() const { return BoardPicture::Letters(*FBoard).join(QLatin1Char('\n')); }

    QString StartGame()
    {
        FLastOperation = QStringLiteral("new game");
        ++FCounters.Games;
        FOperation = 0;
        FBeforeLastMove.reset();
        // Some games clear their words often, some rarely, some never and fill up fast.
        static constexpr int ClearChances[] = {0, 2, 6, 12};
        FClearChance = ClearChances[FRandom.bounded(int(std::size(ClearChances)))];
        // As the window starts every game: the word list loaded again, then nine letters.
        FGame.Start(FWordFile);
        return CheckNewGame();
    }

    // One random operation of a player, then every check. Empty when all is well.
    QString Step()
    {
        ++FOperation;
        if (FOperation > MaxOperationsPerGame)
            return StartGame();
        if (LetterCells().isEmpty()) {
            // Every letter was cleared: no move is left, and only a new game goes on.
            ++FCounters.Emptied;
            return StartGame();
        }
        const int roll = FRandom.bounded(100);
        QString problem;
        if (roll < FClearChance) {
            problem = Clear();
        } else if (roll < 20) {
            problem = Click(RandomCell(AllCells()));
        } else if (roll < 30) {
            problem = ClickUnreachable();
        } else if (roll < 36) {
            problem = FFlow->CanUndo() ? Undo() : Click(RandomCell(AllCells()));
        } else if (roll == 99 && FRandom.bounded(4) == 0) {
            problem = StartGame();
        } else {
            problem = Move();
        }
        if (problem.isEmpty())
            problem = CheckInvariants();
        return problem;
    }

private:
    // What the window does when the game ends: it starts the next game.
    void GameEnded()
    {
        ++FCounters.Ended;
        FGameEnded = true;
        if (!FFlow->EmptyCells().Empty())
            FEndProblem = QStringLiteral("the game ended with empty cells: ") +
                          Shown(FFlow->EmptyCells().Items());
        else if (!FFlow->CurrentWords().isEmpty())
            FEndProblem = QStringLiteral("the game ended with words to clear");
        else if (!FreshWords().isEmpty())
            FEndProblem = QStringLiteral("the game ended with words on the board");
        FCounters.Checks += 3;
        FEndedPicture = Picture();
        if (const QString problem = StartGame(); FEndProblem.isEmpty())
            FEndProblem = problem;
    }

    TSnapshot Snapshot() const
    {
        TSnapshot snapshot;
        for (const QPoint &p : AllCells()) {
            snapshot.Letters << FBoard->Letters(p.x(), p.y());
            snapshot.States << int(FBoard->CellState(p).toInt());
        }
        snapshot.Selection = FBoard->Selection();
        snapshot.EmptyList = FFlow->EmptyCells().Items();
        snapshot.Score = FFlow->Score();
        snapshot.Words = FFlow->CurrentWords();
        snapshot.CanUndo = FFlow->CanUndo();
        snapshot.LastLetters = FFlow->LastLetters();
        return snapshot;
    }

    QPoint RandomCell(const QList<QPoint> &ACells)
    {
        return ACells[FRandom.bounded(int(ACells.size()))];
    }

    QList<QPoint> LetterCells() const
    {
        QList<QPoint> cells;
        for (const QPoint &p : AllCells())
            if (!FBoard->IsCellEmpty(p.x(), p.y()))
                cells << p;
        return cells;
    }

    // Steps from AStart to every empty cell over empty cells, found here without the board's
    // own distance grid; -1 where the letter cannot go.
    QList<int> Reach(const QPoint &AStart) const
    {
        QList<int> steps(ColCount * RowCount, -1);
        QList<QPoint> queue{AStart};
        steps[IndexOf(AStart)] = 0;
        for (qsizetype head = 0; head < queue.size(); ++head) {
            const QPoint current = queue[head];
            for (const QPoint &offset :
                 {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint next = current + offset;
                if (next.x() < 0 || next.x() >= ColCount || next.y() < 0 || next.y() >= RowCount)
                    continue;
                if (!FBoard->IsCellEmpty(next.x(), next.y()) || steps[IndexOf(next)] >= 0)
                    continue;
                steps[IndexOf(next)] = steps[IndexOf(current)] + 1;
                queue << next;
            }
        }
        return steps;
    }

    static int ReachOf(const QList<int> &AReach, const QPoint &APos)
    {
        return AReach[IndexOf(APos)];
    }

    // The board's answer to "can the selection go there" must agree with a search of our own.
    QString CheckReach()
    {
        if (!FBoard->HasSelection())
            return {};
        const QList<int> reach = Reach(FBoard->Selection());
        for (const QPoint &p : AllCells()) {
            if (!FBoard->IsCellEmpty(p.x(), p.y()))
                continue;
            ++FCounters.Checks;
            if (FBoard->CanMove(p) != (ReachOf(reach, p) > 0))
                return QStringLiteral("CanMove %1 says %2 from %3")
                    .arg(Shown(p),
                         FBoard->CanMove(p) ? QStringLiteral("yes") : QStringLiteral("no"),
                         Shown(FBoard->Selection()));
        }
        return {};
    }

    // A click on the board, as the window hands it to the game: a letter must become the
    // selection, an empty cell the selection can reach the target of a move, and any other
    // click must do nothing.
    QString Click(const QPoint &ACell)
    {
        if (!FBoard->IsCellEmpty(ACell.x(), ACell.y())) {
            FLastOperation = QStringLiteral("select ") + Shown(ACell);
            ++FCounters.Selections;
            if (FGame.Click(ACell) != TGame::TClick::Selected)
                return QStringLiteral("a letter could not be selected");
            ++FCounters.Checks;
            if (FBoard->Selection() != ACell)
                return QStringLiteral("the selection is elsewhere: ") + Shown(FBoard->Selection());
            return CheckReach();
        }
        if (FBoard->HasSelection() && FBoard->CanMove(ACell))
            return MoveTo(ACell);
        FLastOperation = QStringLiteral("idle click ") + Shown(ACell);
        ++FCounters.IdleClicks;
        const TSnapshot before = Snapshot();
        if (FGame.Click(ACell) != TGame::TClick::Ignored)
            return QStringLiteral("an empty cell the selection cannot reach took the click");
        ++FCounters.Checks;
        if (Snapshot() != before)
            return QStringLiteral("a click that does nothing changed the game");
        return {};
    }

    QString ClickUnreachable()
    {
        QList<QPoint> cells;
        const std::optional<QList<int>> reach =
            FBoard->HasSelection() ? std::optional(Reach(FBoard->Selection())) : std::nullopt;
        for (const QPoint &p : AllCells())
            if (FBoard->IsCellEmpty(p.x(), p.y()) && (!reach || ReachOf(*reach, p) < 0))
                cells << p;
        if (cells.isEmpty())
            return Click(RandomCell(AllCells()));
        return Click(RandomCell(cells));
    }

    // Selects a letter that can travel and sends it to a random cell it can reach.
    QString Move()
    {
        QList<QPoint> movable;
        for (const QPoint &p : LetterCells()) {
            const QList<int> reach = Reach(p);
            if (std::any_of(reach.begin(), reach.end(), [](int ASteps) { return ASteps > 0; }))
                movable << p;
        }
        if (movable.isEmpty()) {
            if (!FFlow->CurrentWords().isEmpty())
                return Clear();
            return QStringLiteral("no letter can move, no word is left, and the game goes on");
        }
        const QPoint from = RandomCell(movable);
        if (const QString problem = Click(from); !problem.isEmpty())
            return problem;
        const QList<int> reach = Reach(from);
        QList<QPoint> targets;
        for (const QPoint &p : AllCells())
            if (ReachOf(reach, p) > 0)
                targets << p;
        return Click(RandomCell(targets));
    }

    QString MoveTo(const QPoint &ATarget)
    {
        const QPoint from = FBoard->Selection();
        FLastOperation = QStringLiteral("move %1 to %2").arg(Shown(from), Shown(ATarget));
        ++FCounters.Moves;
        const TSnapshot before = Snapshot();
        const int steps = ReachOf(Reach(from), ATarget);
        const QChar letter = FBoard->Letters(from.x(), from.y());

        FGameEnded = false;
        FEndProblem.clear();
        if (FGame.Click(ATarget) != TGame::TClick::Moved)
            return QStringLiteral("a cell the selection can reach did not take the move");
        if (FGameEnded) {
            // The game began anew inside the move; the new game was checked there.
            FCounters.Checks += 1;
            FBeforeLastMove.reset();
            if (!FEndProblem.isEmpty())
                return FEndProblem + QLatin1Char('\n') + FEndedPicture;
            return {};
        }

        const Board::TStep first = FFlow->LastPath().value(0);
        const Board::TStep last = FFlow->LastPath().value(FFlow->LastPath().size() - 1);
        FCounters.Checks += 6;
        if (FFlow->LastPath().size() != steps)
            return QStringLiteral("a path of %1 steps where %2 are enough")
                .arg(FFlow->LastPath().size())
                .arg(steps);
        if (first.FromPos != from || last.ToPos != ATarget)
            return QStringLiteral("the path runs from %1 to %2")
                .arg(Shown(first.FromPos), Shown(last.ToPos));
        // Steps of one cell each, joined end to start, over cells that were empty.
        QPoint at = from;
        for (const Board::TStep &step : FFlow->LastPath()) {
            const QPoint d = step.ToPos - step.FromPos;
            if (step.FromPos != at || d.manhattanLength() != 1 ||
                before.Letters[IndexOf(step.ToPos)] != QChar())
                return QStringLiteral("a step from %1 to %2")
                    .arg(Shown(step.FromPos), Shown(step.ToPos));
            at = step.ToPos;
        }
        if (FBoard->Letters(ATarget.x(), ATarget.y()) != letter)
            return QStringLiteral("the letter did not arrive");
        if (FBoard->HasSelection())
            return QStringLiteral("a selection survived the move");
        if (FFlow->Score() != before.Score)
            return QStringLiteral("a move changed the score");

        // Besides the travelling letter only the new letters changed, on cells that were empty.
        const QList<QPoint> added = FFlow->LastLetters();
        // The travel frees the start and takes the target: as many cells are free as before.
        const qsizetype freeAfterTravel = before.EmptyList.size();
        ++FCounters.Checks;
        if (added.size() != std::min<qsizetype>(LettersPerMove, freeAfterTravel))
            return QStringLiteral("%1 new letters on %2 free cells")
                .arg(added.size())
                .arg(freeAfterTravel);
        for (const QPoint &p : AllCells()) {
            ++FCounters.Checks;
            const QChar was = before.Letters[IndexOf(p)];
            const QChar now = FBoard->Letters(p.x(), p.y());
            const bool isNew = added.contains(p);
            if (isNew != FBoard->CellState(p).testFlag(Board::csNew))
                return QStringLiteral("the new mark of %1 is wrong").arg(Shown(p));
            if (isNew) {
                if ((was != QChar() && p != from) || p == ATarget || now == QChar() ||
                    added.count(p) != 1)
                    return QStringLiteral("a new letter on %1, which was not free").arg(Shown(p));
            } else if (p == from) {
                if (now != QChar())
                    return QStringLiteral("the start of the move is not empty");
            } else if (p != ATarget && now != was) {
                return QStringLiteral("a move changed %1").arg(Shown(p));
            }
        }
        FBeforeLastMove = before;
        return CheckWordsMatchBoard();
    }

    QString Undo()
    {
        FLastOperation = QStringLiteral("undo");
        ++FCounters.Undos;
        if (!FBeforeLastMove)
            return QStringLiteral("an undo is offered, but no move was made since the last "
                                  "clear or new game");
        const TSnapshot before = Snapshot();
        FFlow->Undo();
        FCounters.Checks += 5;
        TSnapshot after = Snapshot();
        if (after.Letters != FBeforeLastMove->Letters)
            return QStringLiteral("an undo did not restore the letters");
        if (after.Score != before.Score)
            return QStringLiteral("an undo changed the score");
        if (FFlow->CanUndo())
            return QStringLiteral("a second undo is offered");
        if (FBoard->HasSelection())
            return QStringLiteral("a selection survived the undo");
        for (const QPoint &p : AllCells())
            if (FBoard->CellState(p).testFlag(Board::csNew))
                return QStringLiteral("a new mark survived the undo on %1").arg(Shown(p));
        FBeforeLastMove.reset();
        return CheckWordsMatchBoard();
    }

    QString Clear()
    {
        FLastOperation = QStringLiteral("clear");
        ++FCounters.Clears;
        const TSnapshot before = Snapshot();
        QSet<QPoint> cleared;
        int gain = 0;
        for (const TFoundWord &word : before.Words) {
            gain += int(word.Points.size()) - 1;
            for (const QPoint &p : word.Points)
                cleared.insert(p);
        }
        FFlow->ClearWords();
        FBeforeLastMove.reset();
        FCounters.Checks += 5;
        if (FFlow->Score() != before.Score + gain)
            return QStringLiteral("clearing raised the score from %1 to %2, not by %3")
                .arg(before.Score)
                .arg(FFlow->Score())
                .arg(gain);
        if (!FFlow->CurrentWords().isEmpty())
            return QStringLiteral("words are left after a clear");
        if (FFlow->CanUndo())
            return QStringLiteral("an undo is offered after a clear");
        if (before.Selection.x() >= 0 &&
            (cleared.contains(before.Selection) ? FBoard->HasSelection()
                                                : FBoard->Selection() != before.Selection))
            return QStringLiteral("the selection %1 became %2 in a clear")
                .arg(Shown(before.Selection), Shown(FBoard->Selection()));
        for (const QPoint &p : AllCells()) {
            ++FCounters.Checks;
            const QChar was = before.Letters[IndexOf(p)];
            const QChar expected = cleared.contains(p) ? QChar() : was;
            if (FBoard->Letters(p.x(), p.y()) != expected)
                return QStringLiteral("a clear left %1 wrong").arg(Shown(p));
        }
        // Clearing only splits runs of letters, and every word in a piece of a run was found in
        // the whole run and cleared with it: no word can be left on the board.
        ++FCounters.Checks;
        if (const TWordList left = FreshWords(); !left.isEmpty())
            return QStringLiteral("\"%1\" is on the board after a clear").arg(left.first().Text);
        return {};
    }

    QString CheckNewGame()
    {
        FCounters.Checks += 6;
        if (FFlow->Score() != 0)
            return QStringLiteral("a new game starts with a score");
        if (FBoard->HasSelection())
            return QStringLiteral("a new game starts with a selection");
        if (FFlow->CanUndo())
            return QStringLiteral("a new game offers an undo");
        if (LetterCells().size() != OpeningLetters)
            return QStringLiteral("a new game starts with %1 letters").arg(LetterCells().size());
        for (const QPoint &p : AllCells())
            if (FBoard->CellState(p).testFlag(Board::csNew))
                return QStringLiteral("a new game marks %1 new").arg(Shown(p));
        return CheckInvariants();
    }

    TWordList FreshWords() const
    {
        TWordFinder finder(*FBoard, FGame.Dictionary());
        TWordList words;
        finder.Update(words);
        return words;
    }

    QString CheckWordsMatchBoard()
    {
        ++FCounters.Checks;
        const TWordList fresh = FreshWords();
        if (FFlow->CurrentWords() != fresh) {
            QStringList listed, found;
            for (const TFoundWord &word : FFlow->CurrentWords())
                listed << word.Text + QLatin1Char('@') + Shown(word.Points.value(0));
            for (const TFoundWord &word : fresh)
                found << word.Text + QLatin1Char('@') + Shown(word.Points.value(0));
            return QStringLiteral("the game lists [%1], the board holds [%2]")
                .arg(listed.join(QLatin1Char(' ')), found.join(QLatin1Char(' ')));
        }
        return {};
    }

    // What must hold after every operation.
    QString CheckInvariants()
    {
        // The empty-cell list holds exactly the empty cells, each once.
        FCounters.Checks += 2;
        const QList<QPoint> listed = FFlow->EmptyCells().Items();
        if (QSet<QPoint>(listed.begin(), listed.end()).size() != listed.size())
            return QStringLiteral("the empty-cell list repeats a cell: ") + Shown(listed);
        QList<QPoint> empty;
        for (const QPoint &p : AllCells())
            if (FBoard->IsCellEmpty(p.x(), p.y()))
                empty << p;
        if (Sorted(listed) != empty)
            return QStringLiteral("the empty-cell list [%1] is not the empty cells [%2]")
                .arg(Shown(Sorted(listed)), Shown(empty));

        // Exactly the letters of found words are highlighted; empty cells carry no mark; letters
        // come from the word list.
        QSet<QPoint> inWords;
        for (const TFoundWord &word : FFlow->CurrentWords()) {
            ++FCounters.Checks;
            if (word.Text.size() != word.Points.size() || word.Points.size() < 2 ||
                !FGame.Dictionary().Exists(word.Text))
                return QStringLiteral("\"%1\" is listed as a word").arg(word.Text);
            const QPoint step = word.Points[1] - word.Points[0];
            for (qsizetype i = 0; i < word.Points.size(); ++i) {
                const QPoint p = word.Points[i];
                if (FBoard->Letters(p.x(), p.y()) != word.Text[i] ||
                    (i > 0 && p - word.Points[i - 1] != step) ||
                    (step != QPoint(1, 0) && step != QPoint(0, 1)))
                    return QStringLiteral("\"%1\" is not what stands at %2")
                        .arg(word.Text, Shown(word.Points));
                inWords.insert(p);
            }
        }
        int selected = 0;
        for (const QPoint &p : AllCells()) {
            FCounters.Checks += 3;
            const Board::TCellState state = FBoard->CellState(p);
            if (state.testFlag(Board::csHighlighted) != inWords.contains(p))
                return QStringLiteral("the highlight of %1 is wrong").arg(Shown(p));
            const QChar letter = FBoard->Letters(p.x(), p.y());
            if (letter.isNull() && state.toInt() != 0)
                return QStringLiteral("the empty cell %1 carries marks %2")
                    .arg(Shown(p))
                    .arg(state.toInt());
            if (!letter.isNull() && !FAlphabet.contains(letter))
                return QStringLiteral("the letter %1 at %2 is in no word")
                    .arg(QString(letter), Shown(p));
            if (state.testFlag(Board::csSelected)) {
                ++selected;
                if (p != FBoard->Selection())
                    return QStringLiteral("%1 is marked selected, the selection is %2")
                        .arg(Shown(p), Shown(FBoard->Selection()));
            }
        }

        // One selected letter, the selection, or none and no selection.
        FCounters.Checks += 2;
        if (selected != (FBoard->HasSelection() ? 1 : 0))
            return QStringLiteral("%1 cells marked selected, the selection is %2")
                .arg(selected)
                .arg(Shown(FBoard->Selection()));
        if (!FBoard->HasSelection() && FBoard->Selection() != QPoint(-1, -1))
            return QStringLiteral("no selection is %1").arg(Shown(FBoard->Selection()));

        // The score never falls within a game.
        ++FCounters.Checks;
        if (FFlow->Score() < FLastScore && FOperation > 0)
            return QStringLiteral("the score fell from %1 to %2")
                .arg(FLastScore)
                .arg(FFlow->Score());
        FLastScore = FFlow->Score();

        if (const QString problem = CheckReach(); !problem.isEmpty())
            return problem;

        ++FCounters.Checks;
        if (FFlow->CanUndo() != FBeforeLastMove.has_value())
            return FFlow->CanUndo() ? QStringLiteral("an undo is offered with nothing to take back")
                                    : QStringLiteral("the last move cannot be taken back");
        return CheckWordsMatchBoard();
    }

    const QString FWordFile;
    QRandomGenerator FRandom;
    QSet<QChar> FAlphabet;
    // The game under test, and short names for its board and its flow.
    TGame FGame;
    Board *const FBoard = &FGame.Board();
    TGameFlow *const FFlow = &FGame.GameFlow();
    TCounters FCounters;
    int FOperation = 0;
    QString FLastOperation;
    int FClearChance = 0;
    int FLastScore = 0;
    // The letters before the last move, while that move can be taken back.
    std::optional<TSnapshot> FBeforeLastMove;
    bool FGameEnded = false;
    QString FEndProblem;
    QString FEndedPicture;
};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

    TCounters FTotal;
    quint32 FSeed = 1;
    int FGames = 3;
    int FSeconds = 0;
    QStringList FLists;

private Q_SLOTS:
    void initTestCase()
    {
        FSeed = static_cast<quint32>(EnvironmentNumber("TAMBREL_SOAK_SEED", 1));
        FGames = EnvironmentNumber("TAMBREL_SOAK_GAMES", 3);
        FSeconds = EnvironmentNumber("TAMBREL_SOAK_SECONDS", 0);
        FLists = qEnvironmentVariable("TAMBREL_SOAK_LISTS", QStringLiteral("EN,FR,RU"))
                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
        qInfo("soak: seed %u, %s", FSeed,
              FSeconds > 0 ? qPrintable(QStringLiteral("%1 s").arg(FSeconds))
                           : qPrintable(QStringLiteral("%1 games per list").arg(FGames)));
    }

    void playsRandomGames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QLocale>("locale");
        const QList<std::pair<QString, QLocale>> lists{
            {QStringLiteral("EN"), QLocale(QLocale::English, QLocale::UnitedStates)},
            {QStringLiteral("FR"), QLocale(QLocale::French, QLocale::France)},
            {QStringLiteral("RU"), QLocale(QLocale::Russian, QLocale::Russia)},
        };
        for (const auto &[code, locale] : lists)
            if (FLists.contains(code))
                QTest::newRow(qPrintable(code)) << code << locale;
    }

    // The word list is collated in the language's own locale, as on a player's system.
    void playsRandomGames()
    {
        QFETCH(QString, code);
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        const QString wordFile = QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/Resources/dictionary_%1.txt").arg(code);
        const quint32 seed = FSeed * 7919u + quint32(FLists.indexOf(code));

        std::unique_ptr<TSoakGame> game;
        try {
            game = std::make_unique<TSoakGame>(wordFile, seed);
        } catch (const Error &error) {
            QFAIL(qPrintable(error.Message()));
        }
        const QString context = QStringLiteral("%1, seed %2, ").arg(code).arg(FSeed);
        QElapsedTimer clock;
        clock.start();
        const qint64 budget = FSeconds * 1000LL / std::max<qsizetype>(1, FLists.size());
        // In games, the run stops when the game after the last one starts (and is checked).
        const auto goOn = [&] {
            return FSeconds > 0 ? clock.elapsed() < budget : game->Counters().Games <= FGames;
        };

        try {
            QString problem = game->StartGame();
            while (problem.isEmpty() && goOn())
                problem = game->Step();
            QVERIFY2(problem.isEmpty(), qPrintable(context + game->Where() + problem +
                                                   QLatin1Char('\n') + game->Picture()));
        } catch (const Error &error) {
            QFAIL(
                qPrintable(context + game->Where() + QStringLiteral("raised: ") + error.Message()));
        }
        FTotal += game->Counters();
        qInfo("soak %s: %s", qPrintable(code), qPrintable(game->Counters().Summary()));
        QVERIFY(game->Counters().Moves > 0);
    }

    void cleanupTestCase() { qInfo("soak total: %s", qPrintable(FTotal.Summary())); }
};

TAMBREL_TEST_MAIN(TestSoak, QCoreApplication)
#include "tst_Soak.moc"
