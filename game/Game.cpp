/*
 * Builds one game session from a dictionary, a board, a word finder and a game flow, and turns a
 * player's clicks and game starts into calls on them.
 */
#include "game/Game.h"

#include "board/BoardController.h"
#include "words/Dictionary.h"
#include "words/WordFinder.h"

TGame::TGame()
    : TGame(DefaultBoardRect, 1.0f)
{}

// Each initializer dereferences members made before it, so the word finder and game flow get
// references to the finished dictionary and board.
TGame::TGame(const QRectF &ABoardRect, float AScale)
    : FDictionary(std::make_unique<TDictionary>())
    , FBoard(std::make_unique<TBoardController>(ColCount, RowCount, ABoardRect, AScale))
    , FWordFinder(std::make_unique<TWordFinder>(*FBoard, *FDictionary))
    , FGameFlow(std::make_unique<TGameFlow>(*FWordFinder, *FBoard, *FDictionary))
{}

TGame::~TGame() = default;

void TGame::Start(const QString &AWordFile)
{
    // A load into a copy keeps what a load carries over, and a failed one changes nothing.
    TDictionary loaded(*FDictionary);
    loaded.LoadFromFile(AWordFile);
    *FDictionary = std::move(loaded);
    FGameFlow->NewGame();
}

TGame::TClick TGame::Click(const QPoint &ACell)
{
    // Cells are checked against the grid before the board sees them: with 12 columns, x = 12 is
    // ignored.
    const bool onBoard =
        ACell.x() >= 0 && ACell.x() < ColCount && ACell.y() >= 0 && ACell.y() < RowCount;
    if (!onBoard)
        return TClick::Ignored;
    if (FBoard->SetSelection(ACell))
        return TClick::Selected;
    if (!FBoard->CanMove(ACell))
        return TClick::Ignored;
    FGameFlow->MoveTo(ACell);
    return TClick::Moved;
}

void TGame::SetOnRepaint(TGameFlow::TNotifyEvent AHandler)
{
    FGameFlow->SetOnRepaint(std::move(AHandler));
}

void TGame::SetOnGameEnd(TGameFlow::TNotifyEvent AHandler)
{
    FGameFlow->SetOnGameEnd(std::move(AHandler));
}
