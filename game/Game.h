#pragma once

#include "game/GameFlow.h"

#include <QPoint>
#include <QRectF>
#include <QString>

#include <memory>

class TBoardController;
class TDictionary;
class TWordFinder;

// One game session: the dictionary, the board, the word finder and the game flow, and the rules
// that join them for a player: what a click on a cell does and how a game starts from a word
// file. The window shows it and feeds it clicks; tests, the soak and the benchmarks drive the
// same object.
class TGame
{
public:
    static constexpr int ColCount = 12;
    static constexpr int RowCount = 8;
    static constexpr int OpeningLetters = 9;
    static constexpr int LettersPerMove = 3;
    // Where the board is drawn when no window decides: whole units, one device pixel each.
    static constexpr QRectF DefaultBoardRect{0, 0, 600, 400};

    // What a click on a cell did.
    enum class TClick { Ignored, Selected, Moved };

    // A game without a window.
    TGame();
    // A game drawn into ABoardRect of a window with AScale device pixels per unit.
    TGame(const QRectF &ABoardRect, float AScale);
    ~TGame();
    TGame(const TGame &) = delete;
    TGame &operator=(const TGame &) = delete;

    TBoardController &Board() { return *FBoard; }
    const TBoardController &Board() const { return *FBoard; }
    const TDictionary &Dictionary() const { return *FDictionary; }
    TWordFinder &WordFinder() { return *FWordFinder; }
    TGameFlow &GameFlow() { return *FGameFlow; }
    const TGameFlow &GameFlow() const { return *FGameFlow; }

    // Loads AWordFile and starts a new game with it. A later load behaves as a load of the same
    // dictionary again; a load that fails raises and leaves the game and its word list as
    // they were.
    void Start(const QString &AWordFile);
    // A letter becomes the selection; an empty cell the selection can reach becomes the target
    // of a move, which plays to its end before this returns; anything else, off the board
    // too, does nothing.
    TClick Click(const QPoint &ACell);

    void SetOnRepaint(TGameFlow::TNotifyEvent AHandler);
    void SetOnGameEnd(TGameFlow::TNotifyEvent AHandler);

private:
    // Declared in the order they are made; freed in reverse, the game flow first.
    std::unique_ptr<TDictionary> FDictionary;
    std::unique_ptr<TBoardController> FBoard;
    std::unique_ptr<TWordFinder> FWordFinder;
    std::unique_ptr<TGameFlow> FGameFlow;
};
