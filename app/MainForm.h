#pragma once

#include "app/BoardKeyboard.h"
#include "game/Game.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>

class QPainter;

namespace Ui {
class MainForm;
}

// The game's one main window: the info panel with its commands, found words and score beside
// the board. It owns the board and wires the other parts of the game into its handlers.
class TMainForm : public QWidget
{
    Q_OBJECT

public:
    // The drag that slides the panel and the board sideways on a narrow window.
    enum TViewState { vsStable, vsReadyToMove, vsMoving };

    static constexpr int ColCount = TGame::ColCount;
    static constexpr int RowCount = TGame::RowCount;
    static constexpr float InfoLayoutWidth = 175;
    // Sideways movement beyond this many units turns a press into a drag.
    static constexpr float DragThreshold = 10;

    explicit TMainForm(QWidget *AParent = nullptr);
    ~TMainForm() override;

    // The game, from the window's first showing on; null before.
    TGame *Game() const { return FGame.get(); }
    TBoardController *Board() const { return FGame ? &FGame->Board() : nullptr; }
    TGameFlow *GameFlow() const { return FGame ? &FGame->GameFlow() : nullptr; }
    const TDictionary *Dictionary() const { return FGame ? &FGame->Dictionary() : nullptr; }
    TViewState ViewState() const { return FViewState; }
    bool ControlsEnabled() const { return FCtrlDisableCounter == 0; }
    // Positions in the window's logical units, which may fall between pixels; the widgets stand
    // at the nearest whole unit.
    float InfoLayoutX() const { return FInfoLayoutX; }
    QRectF BoardBoxGeometry() const;
    QRectF GetBoardRect() const;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void BoardBoxPaint(QPainter &ACanvas);
    void BoardBoxMouseUp(QPointF APos);
    void InfoLayoutMouseDown(QPointF APos);
    void InfoLayoutMouseMove(QPointF APos);
    void InfoLayoutMouseUp();
    void PlaceInfoLayout(float AX);
    void NewGameBtnClick();
    void ClearBtnClick();
    void UndoBtnClick();
    void UndoShortcut();
    void HighscoresBtnClick();
    // The keyboard's way to quit: like closing the window, but not while a letter travels.
    void QuitCommand();
    bool BoardBoxKeyPress(int AKey, Qt::KeyboardModifiers AModifiers);
    QPoint FocusCell() const { return FKeyboard.FocusCell(); }
    bool FocusFrameShown() const { return FFocusFrameShown; }
    void GameFlowRepaint();
    void GameFlowGameEnd();

    // The word file of a game language: Resources/dictionary_XX.txt beside the program.
    static QString DictionaryFileName(const QString &ALang);
    // "0000" to "9999", then as many digits as needed.
    static QString ScoreText(int AScore);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BeginViewMove(float X, float Y);
    // A click, by mouse or key, on a cell of the board.
    void ClickCell(const QPoint &ACell);
    void CreateShortcuts();
    void DescribeControls();
    void ApplyPanelGeometry();
    void StartFirstGame();
    void SelectLanguageAndStart();
    void StartGame(const QString &ALang);
    void ShowCurrentWords();
    void ShowScore();
    // Congratulates on a score above the stored best and stores it.
    void CheckBestResult();
    void ClearFoundWords();
    void UndoLastMove();
    // Closes the window that was asked to close while a move played, once it has ended.
    void CloseIfRequested();

    std::unique_ptr<Ui::MainForm> FUi;
    int FCtrlDisableCounter = 0;
    // The dictionary, the board, the word finder and the game flow, for the whole run.
    std::unique_ptr<TGame> FGame;
    TViewState FViewState = vsStable;
    QPointF FViewMoveFromPt;
    float FInfoLayoutX = 0;
    float FBoardBoxWidth = 0;
    bool FShown = false;
    TBoardKeyboard FKeyboard{ColCount, RowCount};
    // The frame on the focus cell shows only after the board was used by keys.
    bool FFocusFrameShown = false;
    bool FCloseRequested = false;

    friend class TestMainForm;
};
