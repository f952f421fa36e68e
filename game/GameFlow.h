#pragma once

#include "board/BoardController.h"
#include "words/WordList.h"

#include <QList>
#include <QPoint>

#include <chrono>
#include <functional>

class QObject;
class TDictionary;
class TWordFinder;

// The rules of one game: new games, moves with new letters, the found words and their
// highlights, clearing for points, taking back the last move, and the end of a game.
// The board, the dictionary and the word finder belong to the caller.
class TGameFlow
{
public:
    // A set of positions kept in insertion order; the order only decides which cell a random
    // index picks.
    class TCellList
    {
    public:
        void Add(const QPoint &AValue);
        void Remove(const QPoint &AValue);
        void Clear() { FData.clear(); }
        bool Empty() const { return FData.isEmpty(); }
        QPoint RandomCell() const;
        const QList<QPoint> &Items() const { return FData; }

    private:
        QList<QPoint> FData;
    };

    using TNotifyEvent = std::function<void(QObject *ASender)>;
    using TPath = QList<TBoardController::TStep>;

    static constexpr std::chrono::milliseconds DefaultStepPause{70};

    TGameFlow(TWordFinder &AWordFinder, TBoardController &ABoard, const TDictionary &ADictionary);
    ~TGameFlow();
    TGameFlow(const TGameFlow &) = delete;
    TGameFlow &operator=(const TGameFlow &) = delete;

    void NewGame();
    // Starts a game from the letters that stand on the board now instead of nine random ones;
    // lets tests and tools play from a set position.
    void StartFromBoard();
    // Moves the selected letter to CellPos; the caller has checked that the board has a
    // selection and that CanMove(CellPos) holds.
    void MoveTo(const QPoint &ACellPos);
    void ClearWords();
    // Takes back the last move; the caller has checked CanUndo.
    void Undo();
    bool CanUndo() const { return !FLastPath.isEmpty() && !FLastLetters.isEmpty(); }

    const TWordList &CurrentWords() const { return FCurrentWords; }
    int Score() const { return FScore; }
    const TCellList &EmptyCells() const { return FEmptyCells; }
    const QList<QPoint> &LastLetters() const { return FLastLetters; }
    const TPath &LastPath() const { return FLastPath; }

    const TNotifyEvent &OnRepaint() const { return FOnRepaint; }
    void SetOnRepaint(TNotifyEvent AHandler) { FOnRepaint = std::move(AHandler); }
    const TNotifyEvent &OnGameEnd() const { return FOnGameEnd; }
    void SetOnGameEnd(TNotifyEvent AHandler) { FOnGameEnd = std::move(AHandler); }

    // The pause after each step of a travelling letter; tests shorten it, the game never does.
    void SetStepPause(std::chrono::milliseconds APause) { FStepPause = APause; }

private:
    void DoRepaint();
    void DoGameEnd();
    bool GetRandomEmptyCell(QPoint &APos) const;
    QChar NewLetter() const;
    bool LetterOnBoard(QChar AChar) const;
    void PlaceLetter(const QPoint &APos);
    void PlayPath(const TPath &APath);
    void UpdateWords();
    void FillEmptyCellsFromBoard();
    void ClearUndoRecord();

    TCellList FEmptyCells;
    TWordList FCurrentWords;
    int FScore = 0;
    TPath FLastPath;
    QList<QPoint> FLastLetters;
    TBoardController &FBoard;
    const TDictionary &FDictionary;
    TWordFinder &FWordFinder;
    TNotifyEvent FOnRepaint;
    TNotifyEvent FOnGameEnd;
    std::chrono::milliseconds FStepPause = DefaultStepPause;
};
