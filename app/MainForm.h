#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>

class QPainter;
class TBoardController;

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

    static constexpr int ColCount = 12;
    static constexpr int RowCount = 8;
    static constexpr float InfoLayoutWidth = 175;
    // Sideways movement beyond this many units turns a press into a drag.
    static constexpr float DragThreshold = 10;

    explicit TMainForm(QWidget *AParent = nullptr);
    ~TMainForm() override;

    TBoardController *Board() const { return FBoard.get(); }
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

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BeginViewMove(float X, float Y);
    void ApplyPanelGeometry();

    std::unique_ptr<Ui::MainForm> FUi;
    int FCtrlDisableCounter = 0;
    std::unique_ptr<TBoardController> FBoard;
    TViewState FViewState = vsStable;
    QPointF FViewMoveFromPt;
    float FInfoLayoutX = 0;
    float FBoardBoxWidth = 0;
    bool FShown = false;

    friend class TestMainForm;
};
