/*
 * Runs the rules of a game on a board, dictionary and word finder that it borrows by reference. An
 * empty-cell list is kept in step with the board, so random letters land only on free cells. Every
 * change tells the word finder which cells changed before UpdateWords rebuilds the found words and
 * their highlights. A move keeps its path and the letters it dropped as the undo record. Undo
 * walks that path backwards, and ClearWords or a new start drop the record. Repaints and the end
 * of a game go out through optional callbacks.
 */
#include "game/GameFlow.h"

#include "core/Random.h"
#include "game/Game.h"
#include "words/Dictionary.h"
#include "words/WordFinder.h"

#include <algorithm>
#include <thread>

namespace {

constexpr int OpeningLetters = TGame::OpeningLetters;
constexpr int LettersPerMove = TGame::LettersPerMove;
// A drawn letter that already stands on the board is drawn again this often, so the board
// tends towards more different letters.
constexpr double RedrawChance = 0.3;

// Closes the board's update bracket however the block is left.
class TUpdateBracket
{
public:
    explicit TUpdateBracket(TBoardController &ABoard)
        : FBoard(ABoard)
    {
        FBoard.BeginUpdate();
    }
    ~TUpdateBracket() { FBoard.EndUpdate(); }
    TUpdateBracket(const TUpdateBracket &) = delete;
    TUpdateBracket &operator=(const TUpdateBracket &) = delete;

private:
    TBoardController &FBoard;
};

} // namespace

// Duplicates are ignored, so a cell shared by two cleared words is listed once and one Remove
// takes it out.
void TGameFlow::TCellList::Add(const QPoint &AValue)
{
    if (!FData.contains(AValue))
        FData.append(AValue);
}

void TGameFlow::TCellList::Remove(const QPoint &AValue)
{
    FData.removeOne(AValue);
}

QPoint TGameFlow::TCellList::RandomCell() const
{
    // The list must not be empty; GetRandomEmptyCell checks this before it calls here.
    return FData[RandomIndex(static_cast<int>(FData.size()))];
}

TGameFlow::TGameFlow(TWordFinder &AWordFinder, TBoardController &ABoard,
                     const TDictionary &ADictionary)
    : FBoard(ABoard)
    , FDictionary(ADictionary)
    , FWordFinder(AWordFinder)
{}

TGameFlow::~TGameFlow() = default;

void TGameFlow::NewGame()
{
    FScore = 0;
    FBoard.ClearAll();
    FillEmptyCellsFromBoard();
    FWordFinder.Invalidate();
    ClearUndoRecord();
    // Each draw removes its cell from the empty list, so no two opening letters share a cell; a
    // draw with no free cell is skipped.
    for (int i = 0; i < OpeningLetters; ++i) {
        QPoint pos;
        if (GetRandomEmptyCell(pos))
            PlaceLetter(pos);
    }
    FBoard.ClearNew();
    UpdateWords();
}

void TGameFlow::StartFromBoard()
{
    FScore = 0;
    FBoard.ClearSelection();
    FillEmptyCellsFromBoard();
    FWordFinder.Invalidate();
    ClearUndoRecord();
    FBoard.ClearNew();
    UpdateWords();
}

void TGameFlow::MoveTo(const QPoint &ACellPos)
{
    // The selection is read here, before ClearSelection below. The start cell becomes empty and
    // the target filled before the path is played, and the word finder is told about both.
    const QPoint start = FBoard.Selection();
    FBoard.ClearNew();
    FEmptyCells.Add(start);
    FEmptyCells.Remove(ACellPos);
    FWordFinder.InvalidateCell(start);
    FWordFinder.InvalidateCell(ACellPos);
    // PreparePath fills FLastPath, which then serves as the undo record together with
    // FLastLetters.
    FBoard.PreparePath(ACellPos, FLastPath);
    PlayPath(FLastPath);

    FLastLetters.clear();
    // When fewer than three cells are free, fewer letters drop. With two free cells after the
    // move, two letters land and the third draw is skipped; with none, CanUndo turns false.
    for (int i = 0; i < LettersPerMove; ++i) {
        QPoint pos;
        if (!GetRandomEmptyCell(pos))
            continue;
        FLastLetters.append(pos);
        PlaceLetter(pos);
        FWordFinder.InvalidateCell(pos);
    }
    FBoard.ClearSelection();
    UpdateWords();
    // A full board ends the game only when it holds no word to clear; otherwise the player can
    // still clear words and free cells.
    if (FEmptyCells.Empty() && FCurrentWords.isEmpty())
        DoGameEnd();
}

void TGameFlow::ClearWords()
{
    {
        // The bracket ends at the closing brace, so EndUpdate runs before the word list is
        // emptied, and it also runs if anything in the block throws.
        TUpdateBracket bracket(FBoard);
        for (const TFoundWord &word : std::as_const(FCurrentWords)) {
            // A word scores one point less than its length: a five-letter word adds 4. Every word
            // counts, even when it shares cells with another.
            FScore += static_cast<int>(word.Text.size()) - 1;
            for (const QPoint &pos : word.Points) {
                FBoard.ClearCell(pos);
                FEmptyCells.Add(pos);
                FWordFinder.InvalidateCell(pos);
            }
        }
        FBoard.ClearHighlights();
        // A selection whose letter was cleared must not stay behind: a later click would
        // start a move from an empty cell.
        if (FBoard.HasSelection() &&
            FBoard.IsCellEmpty(FBoard.Selection().x(), FBoard.Selection().y()))
            FBoard.ClearSelection();
    }
    FCurrentWords.clear();
    // Cleared cells break the recorded path, so the undo record is dropped with them.
    ClearUndoRecord();
}

void TGameFlow::Undo()
{
    // Without a record there is no path to walk back; callers check CanUndo first.
    if (!CanUndo())
        return;
    // Reversing the steps and swapping each step's ends turns A→B, B→C into C→B, B→A, which
    // carries the letter back to where it started.
    std::reverse(FLastPath.begin(), FLastPath.end());
    for (TBoardController::TStep &step : FLastPath)
        std::swap(step.FromPos, step.ToPos);
    // The dropped letters go first so the path back can pass over their cells.
    for (const QPoint &pos : std::as_const(FLastLetters)) {
        FBoard.ClearCell(pos);
        FEmptyCells.Add(pos);
        FWordFinder.InvalidateCell(pos);
    }
    // After the reversal, the first step starts at the old target and the last one ends at the old
    // start.
    const QPoint target = FLastPath.first().FromPos;
    const QPoint start = FLastPath.last().ToPos;
    FEmptyCells.Add(target);
    FEmptyCells.Remove(start);
    FWordFinder.InvalidateCell(target);
    FWordFinder.InvalidateCell(start);
    PlayPath(FLastPath);
    UpdateWords();
    // The record is wiped, so a second Undo in a row returns at once.
    ClearUndoRecord();
    FBoard.ClearNew();
    FBoard.ClearSelection();
}

void TGameFlow::DoRepaint()
{
    if (FOnRepaint)
        FOnRepaint(nullptr);
}

void TGameFlow::DoGameEnd()
{
    if (FOnGameEnd)
        FOnGameEnd(nullptr);
}

bool TGameFlow::GetRandomEmptyCell(QPoint &APos) const
{
    if (FEmptyCells.Empty())
        return false;
    APos = FEmptyCells.RandomCell();
    return true;
}

QChar TGameFlow::NewLetter() const
{
    for (;;) {
        const QChar letter = FDictionary.RandomChar();
        // A letter is drawn again only when it already stands on the board and the fraction falls
        // below 0.3, so each pass returns with a chance of at least 0.7.
        if (!(RandomFraction() < RedrawChance && LetterOnBoard(letter)))
            return letter;
    }
}

bool TGameFlow::LetterOnBoard(QChar AChar) const
{
    for (int x = 0; x < FBoard.ColCount(); ++x)
        for (int y = 0; y < FBoard.RowCount(); ++y)
            if (FBoard.Letters(x, y) == AChar)
                return true;
    return false;
}

// The cell is still empty while its letter is drawn, so the letter cannot find itself.
void TGameFlow::PlaceLetter(const QPoint &APos)
{
    const QChar letter = NewLetter();
    FBoard.SetLetter(APos.x(), APos.y(), letter);
    FEmptyCells.Remove(APos);
}

void TGameFlow::PlayPath(const TPath &APath)
{
    for (const TBoardController::TStep &step : APath) {
        FBoard.MakeStep(step);
        // A zero pause skips the sleep, but every step still asks for a repaint.
        if (FStepPause.count() > 0)
            std::this_thread::sleep_for(FStepPause);
        DoRepaint();
    }
}

void TGameFlow::UpdateWords()
{
    // Highlights are rebuilt from scratch, so cells of words that no longer stand lose theirs.
    FWordFinder.Update(FCurrentWords);
    FBoard.ClearHighlights();
    for (const TFoundWord &word : std::as_const(FCurrentWords))
        for (const QPoint &pos : word.Points)
            FBoard.HighlightCell(pos);
}

void TGameFlow::FillEmptyCellsFromBoard()
{
    // Column by column, top to bottom: the order in which a new game lists its cells.
    FEmptyCells.Clear();
    for (int x = 0; x < FBoard.ColCount(); ++x)
        for (int y = 0; y < FBoard.RowCount(); ++y)
            if (FBoard.IsCellEmpty(x, y))
                FEmptyCells.Add(QPoint(x, y));
}

void TGameFlow::ClearUndoRecord()
{
    FLastPath.clear();
    FLastLetters.clear();
}
