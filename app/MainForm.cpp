#include "app/MainForm.h"

#include "app/Application.h"
#include "app/BoardDescription.h"
#include "board/BoardController.h"
#include "core/Error.h"
#include "game/GameFlow.h"
#include "lang/SelectLanguage.h"
#include "lang/TranslationFilter.h"
#include "lang/Translations.h"
#include "scores/HighscoresForm.h"
#include "scores/Settings.h"
#include "ui_MainForm.h"
#include "words/Dictionary.h"
#include "words/WordFinder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

// Raises the window's counter for as long as a move or an undo plays, however it ends.
class TControlsDisabled
{
public:
    explicit TControlsDisabled(int &ACounter)
        : FCounter(ACounter)
    {
        ++FCounter;
    }
    ~TControlsDisabled() { --FCounter; }
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    int &FCounter;
};

} // namespace

TMainForm::TMainForm(QWidget *AParent)
    : QWidget(AParent)
    , FUi(std::make_unique<Ui::MainForm>())
{
    FUi->setupUi(this);
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(780, 397);

    // Font sizes of the design are in logical units, which Qt calls pixels.
    QFont scoreFont = FUi->ScoreLbl->font();
    scoreFont.setPixelSize(28);
    FUi->ScoreLbl->setFont(scoreFont);
    FUi->Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/chart.png")));
    FUi->ClearImg->setPixmap(QPixmap(QStringLiteral(":/pictures/clear.png")));
    // The picture lets clicks through, so the whole clear area answers them.
    FUi->ClearImg->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *glow = new QGraphicsDropShadowEffect(FUi->ClearBtn);
    glow->setObjectName(QStringLiteral("CanClearEffect"));
    glow->setOffset(0, 0);
    glow->setBlurRadius(24);
    glow->setColor(QColor(0xFF, 0xD7, 0x00, qRound(0.9 * 255)));
    glow->setEnabled(false);
    FUi->ClearBtn->setGraphicsEffect(glow);

    TPaintBox *boardBox = FUi->BoardBox;
    boardBox->SetOnPaint([this](QPainter &ACanvas) { BoardBoxPaint(ACanvas); });
    boardBox->SetOnMouseDown([this](Qt::MouseButton, QPointF APos) {
        // Mouse play shows the board alone: the keyboard's frame waits for the next key.
        if (FFocusFrameShown) {
            FFocusFrameShown = false;
            FUi->BoardBox->update();
        }
        InfoLayoutMouseDown(APos);
    });
    boardBox->SetOnMouseMove([this](Qt::MouseButton, QPointF APos) { InfoLayoutMouseMove(APos); });
    boardBox->SetOnMouseUp([this](Qt::MouseButton, QPointF APos) {
        TApplication::Guarded([&] { BoardBoxMouseUp(APos); });
    });
    // The list's mouse events arrive at its viewport.
    FUi->WordsBox->viewport()->installEventFilter(this);
    FUi->WordsBox->viewport()->setMouseTracking(true);
    FUi->Rectangle1->installEventFilter(this);
    connect(FUi->NewGameBtn, &QPushButton::clicked, this,
            [this] { TApplication::Guarded([this] { NewGameBtnClick(); }); });
    connect(FUi->UndoBtn, &QPushButton::clicked, this,
            [this] { TApplication::Guarded([this] { UndoBtnClick(); }); });
    connect(FUi->ClearBtn, &TClickArea::clicked, this,
            [this] { TApplication::Guarded([this] { ClearBtnClick(); }); });
    connect(FUi->Image2, &TImage::clicked, this,
            [this] { TApplication::Guarded([this] { HighscoresBtnClick(); }); });
    boardBox->setFocusPolicy(Qt::StrongFocus);
    boardBox->installEventFilter(this);
    boardBox->SetOnKeyPress([this](int AKey, Qt::KeyboardModifiers AModifiers) {
        bool handled = false;
        TApplication::Guarded([&] { handled = BoardBoxKeyPress(AKey, AModifiers); });
        return handled;
    });
    setTabOrder(boardBox, FUi->NewGameBtn);
    setTabOrder(FUi->NewGameBtn, FUi->UndoBtn);
    setTabOrder(FUi->UndoBtn, FUi->WordsBox);
    CreateShortcuts();
    DescribeControls();
    // Undo follows the game flow from the start: before the first game there is nothing to undo.
    FUi->UndoBtn->setEnabled(false);

    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::FormCreate()
{
    TTranslations::Instance().SetInterfaceLanguage(TTranslations::SystemLanguageName());
    TTranslationFilter::Install();
    TApplication::Guarded([] { Settings().Load(); });
    FBoard.reset();
    FDictionary.reset();
    FWordFinder.reset();
    FGameFlow.reset();
}

void TMainForm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    FormShow();
}

void TMainForm::FormShow()
{
    FDictionary = std::make_unique<TDictionary>();
    FBoardBoxWidth = static_cast<float>(FUi->BoardBox->height()) * ColCount / RowCount;
    FUi->BoardBox->resize(static_cast<int>(std::ceil(FBoardBoxWidth)), FUi->BoardBox->height());
    const float scale = static_cast<float>(devicePixelRatioF());
    FBoard = std::make_unique<TBoardController>(ColCount, RowCount, GetBoardRect(), scale);
    FWordFinder = std::make_unique<TWordFinder>(*FBoard, *FDictionary);
    FGameFlow = std::make_unique<TGameFlow>(*FWordFinder, *FBoard, *FDictionary);
    FGameFlow->SetOnRepaint([this](QObject *) { GameFlowRepaint(); });
    FGameFlow->SetOnGameEnd([this](QObject *) {
        // A window closed during the last move starts no next game.
        if (!FCloseRequested)
            GameFlowGameEnd();
    });
    PlaceInfoLayout(static_cast<float>(width()) - (FBoardBoxWidth + InfoLayoutWidth));
    FUi->BoardBox->setFocus();
    // The first game starts once the window stands on the screen: its language dialog is
    // modal over it.
    QMetaObject::invokeMethod(this, &TMainForm::StartFirstGame, Qt::QueuedConnection);
}

void TMainForm::StartFirstGame()
{
    try {
        SelectLanguageAndStart();
    } catch (const Error &error) {
        // Without a word list there is no game to play.
        TApplication::ShowError(error.Message());
        QCoreApplication::exit(1);
    }
}

// The best result is checked while the window can still show its message. A move or an undo
// that plays plays to its end first; the window closes right after it.
void TMainForm::closeEvent(QCloseEvent *AEvent)
{
    if (!ControlsEnabled()) {
        FCloseRequested = true;
        AEvent->ignore();
        return;
    }
    TApplication::Guarded([this] { CheckBestResult(); });
    QWidget::closeEvent(AEvent);
}

void TMainForm::CloseIfRequested()
{
    if (FCloseRequested && ControlsEnabled())
        close();
}

void TMainForm::FormDestroy()
{
    FGameFlow.reset();
    FWordFinder.reset();
    FDictionary.reset();
    FBoard.reset();
}

void TMainForm::CheckBestResult()
{
    if (!FGameFlow || FGameFlow->Score() <= Settings().Score())
        return;
    const int score = FGameFlow->Score();
    QMessageBox::information(this, windowTitle(),
                             TTranslations::Instance().BestResultMessage(score), QMessageBox::Ok);
    Settings().SetScore(score);
    Settings().Save();
}

void TMainForm::ClearBtnClick()
{
    if (!ControlsEnabled())
        return;
    ClearFoundWords();
    ShowScore();
    FUi->BoardBox->update();
    FUi->UndoBtn->setEnabled(false);
}

void TMainForm::ClearFoundWords()
{
    FGameFlow->ClearWords();
    FUi->WordsBox->clear();
    FUi->ClearBtn->graphicsEffect()->setEnabled(false);
}

// Not held back while a letter travels: the window's modal loop then runs inside that step.
void TMainForm::HighscoresBtnClick()
{
    THighscoresForm highscores(this);
    highscores.exec();
}

void TMainForm::UndoBtnClick()
{
    UndoLastMove();
}

void TMainForm::UndoLastMove()
{
    if (!ControlsEnabled() || !FGameFlow->CanUndo())
        return;
    {
        TControlsDisabled disabled(FCtrlDisableCounter);
        FGameFlow->Undo();
    }
    ShowCurrentWords();
    FUi->BoardBox->update();
    FUi->UndoBtn->setEnabled(false);
    CloseIfRequested();
}

void TMainForm::SelectLanguageAndStart()
{
    TSelectLanguageFrm dialog(this);
    dialog.exec();
    // The board takes the keys again once the dialog is gone.
    activateWindow();
    FUi->BoardBox->setFocus();
    StartGame(dialog.Lang());
}

void TMainForm::StartGame(const QString &ALang)
{
    // A later load into a copy keeps what a load carries over, and a failed load leaves the
    // game on the board with the word list it had.
    TDictionary loaded(*FDictionary);
    loaded.LoadFromFile(DictionaryFileName(ALang));
    *FDictionary = loaded;
    FGameFlow->NewGame();
    ShowCurrentWords();
    ShowScore();
    FUi->UndoBtn->setEnabled(false);
    FUi->BoardBox->update();
}

QString TMainForm::DictionaryFileName(const QString &ALang)
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Resources/dictionary_%1.txt").arg(ALang));
}

void TMainForm::NewGameBtnClick()
{
    if (!ControlsEnabled())
        return;
    CheckBestResult();
    SelectLanguageAndStart();
}

void TMainForm::GameFlowRepaint()
{
    FUi->BoardBox->repaint();
    QCoreApplication::processEvents();
}

void TMainForm::GameFlowGameEnd()
{
    CheckBestResult();
    SelectLanguageAndStart();
}

void TMainForm::ShowCurrentWords()
{
    QListWidget *words = FUi->WordsBox;
    words->clear();
    for (const TFoundWord &word : FGameFlow->CurrentWords()) {
        auto *item = new QListWidgetItem(word.Text, words);
        item->setSizeHint(QSize(0, 25));
    }
    FUi->ClearBtn->graphicsEffect()->setEnabled(words->count() > 0);
}

void TMainForm::ShowScore()
{
    FUi->ScoreLbl->setText(ScoreText(FGameFlow->Score()));
}

QString TMainForm::ScoreText(int AScore)
{
    return QStringLiteral("%1").arg(AScore, 4, 10, QLatin1Char('0'));
}

QRectF TMainForm::GetBoardRect() const
{
    return QRectF(0, 0, FBoardBoxWidth, FUi->BoardBox->height());
}

QRectF TMainForm::BoardBoxGeometry() const
{
    return QRectF(FInfoLayoutX + InfoLayoutWidth, FUi->BoardBox->y(), FBoardBoxWidth,
                  FUi->BoardBox->height());
}

void TMainForm::BoardBoxPaint(QPainter &ACanvas)
{
    if (!FBoard)
        return;
    FBoard->Draw(ACanvas);
    if (FFocusFrameShown && FUi->BoardBox->hasFocus())
        FKeyboard.DrawFocusFrame(ACanvas, *FBoard);
    // Every change of the board is painted, so the spoken board follows it here.
    if (FGameFlow) {
        const QString description =
            BoardDescription(*FBoard, FGameFlow->CurrentWords(), FKeyboard.FocusCell());
        if (FUi->BoardBox->accessibleDescription() != description)
            FUi->BoardBox->setAccessibleDescription(description);
    }
}

void TMainForm::CreateShortcuts()
{
    // The desktop's own keys for a standard command, and ours where it has none.
    const auto keys = [](QKeySequence::StandardKey AStandard, QKeySequence AOwn) {
        QList<QKeySequence> sequences = QKeySequence::keyBindings(AStandard);
        if (!sequences.contains(AOwn))
            sequences.append(AOwn);
        return sequences;
    };
    const auto add = [this](const QList<QKeySequence> &AKeys, const char *AName,
                            void (TMainForm::*AHandler)()) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(AName));
        action->setShortcuts(AKeys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [this, AHandler] { TApplication::Guarded([&] { (this->*AHandler)(); }); });
    };
    add(keys(QKeySequence::New, Qt::CTRL | Qt::Key_N), "NewGameAction",
        &TMainForm::NewGameBtnClick);
    add(keys(QKeySequence::Undo, Qt::CTRL | Qt::Key_Z), "UndoAction", &TMainForm::UndoBtnClick);
    add({QKeySequence(Qt::CTRL | Qt::Key_L)}, "ClearAction", &TMainForm::ClearBtnClick);
    add({QKeySequence(Qt::CTRL | Qt::Key_H)}, "HighscoresAction", &TMainForm::HighscoresBtnClick);
    add(keys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q), "QuitAction", &TMainForm::QuitCommand);
}

void TMainForm::DescribeControls()
{
    const auto describe = [](QWidget *AWidget, const QString &AName, const QString &ADescription) {
        AWidget->setAccessibleName(AName);
        AWidget->setAccessibleDescription(ADescription);
    };
    describe(FUi->NewGameBtn, QStringLiteral("New game"),
             QStringLiteral("Starts a new game after asking for its language (Ctrl+N)."));
    describe(FUi->UndoBtn, QStringLiteral("Undo"),
             QStringLiteral("Takes back the last move (Ctrl+Z)."));
    describe(FUi->Image2, QStringLiteral("High scores"),
             QStringLiteral("Opens the high-score window (Ctrl+H)."));
    describe(FUi->WordsBox, QStringLiteral("Found words"),
             QStringLiteral("The words found on the board, in alphabetical order."));
    describe(FUi->ClearBtn, QStringLiteral("Clear found words"),
             QStringLiteral("Clears the found words for points (Ctrl+L)."));
    describe(FUi->ClearImg, QStringLiteral("Clear found words"),
             QStringLiteral("Clears the found words for points (Ctrl+L)."));
    describe(FUi->ScoreLbl, QStringLiteral("Score"), QStringLiteral("The points of this game."));
    describe(FUi->BoardBox, QStringLiteral("Board"), QStringLiteral("The board of letters."));
}

void TMainForm::QuitCommand()
{
    if (ControlsEnabled())
        close();
}

bool TMainForm::BoardBoxKeyPress(int AKey, Qt::KeyboardModifiers AModifiers)
{
    // Keys with Ctrl or Alt belong to the shortcuts.
    if (AModifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (FKeyboard.KeyPress(AKey)) {
    case TBoardKeyboard::TAction::Moved:
        FFocusFrameShown = true;
        FUi->BoardBox->update();
        return true;
    case TBoardKeyboard::TAction::Click:
        FFocusFrameShown = true;
        ClickCell(FKeyboard.FocusCell());
        return true;
    case TBoardKeyboard::TAction::Cancel:
        if (ControlsEnabled() && FBoard)
            FBoard->ClearSelection();
        FUi->BoardBox->update();
        return true;
    case TBoardKeyboard::TAction::None:
        break;
    }
    return false;
}

void TMainForm::BoardBoxMouseUp(QPointF APos)
{
    if (FViewState == vsMoving) {
        FViewState = vsStable;
        return;
    }
    FViewState = vsStable;
    QPoint cell(-1, -1);
    if (FBoard) {
        cell = FBoard->CursorToCell(static_cast<float>(APos.x()), static_cast<float>(APos.y()));
        // A release left of or above the paint box would truncate onto the first column or row.
        if (APos.x() < 0 || APos.y() < 0)
            cell = QPoint(-1, -1);
    }
    ClickCell(cell);
}

void TMainForm::ClickCell(const QPoint &ACell)
{
    const bool onBoard =
        ACell.x() >= 0 && ACell.x() < ColCount && ACell.y() >= 0 && ACell.y() < RowCount;
    if (ControlsEnabled() && FBoard && onBoard) {
        FKeyboard.SetFocusCell(ACell);
        if (!FBoard->SetSelection(ACell) && FBoard->CanMove(ACell)) {
            TControlsDisabled disabled(FCtrlDisableCounter);
            FGameFlow->MoveTo(ACell);
            ShowCurrentWords();
        }
    }
    if (FGameFlow)
        FUi->UndoBtn->setEnabled(FGameFlow->CanUndo());
    FUi->BoardBox->update();
    CloseIfRequested();
}

void TMainForm::InfoLayoutMouseDown(QPointF APos)
{
    if (ControlsEnabled())
        BeginViewMove(static_cast<float>(APos.x()), static_cast<float>(APos.y()));
}

void TMainForm::InfoLayoutMouseMove(QPointF APos)
{
    if (FViewState == vsReadyToMove && std::abs(APos.x() - FViewMoveFromPt.x()) > DragThreshold)
        FViewState = vsMoving;
    if (FViewState == vsMoving)
        PlaceInfoLayout(static_cast<float>(APos.x()) + FInfoLayoutX -
                        static_cast<float>(FViewMoveFromPt.x()));
}

void TMainForm::InfoLayoutMouseUp()
{
    FViewState = vsStable;
}

void TMainForm::BeginViewMove(float X, float Y)
{
    FViewMoveFromPt = QPointF(X, Y);
    FViewState = vsReadyToMove;
}

void TMainForm::PlaceInfoLayout(float AX)
{
    const float stripWidth = InfoLayoutWidth + FBoardBoxWidth;
    const float clientWidth = static_cast<float>(width());
    if (AX > 0)
        AX = 0;
    if (stripWidth + AX < clientWidth) {
        AX = clientWidth - stripWidth;
        if (AX > 0)
            AX = AX / 2;
    }
    FInfoLayoutX = AX;
    ApplyPanelGeometry();
}

void TMainForm::ApplyPanelGeometry()
{
    const int panelX = qRound(FInfoLayoutX);
    const int height = FUi->Rectangle1->height();
    FUi->InfoLayout->setGeometry(panelX, 0, static_cast<int>(InfoLayoutWidth), height);
    FUi->BoardBox->setGeometry(panelX + static_cast<int>(InfoLayoutWidth), 0,
                               static_cast<int>(std::ceil(FBoardBoxWidth)), height);
}

bool TMainForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FUi->BoardBox && AEvent->type() == QEvent::FocusIn) {
        // Reaching the board with Tab is keyboard use too.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            FFocusFrameShown = true;
    } else if (AWatched == FUi->Rectangle1 && AEvent->type() == QEvent::Resize) {
        // Panel and board take the full height; once the board exists the strip is placed
        // again from where it stands, so a window widened after a drag shows it centred.
        FUi->InfoLayout->resize(FUi->InfoLayout->width(), FUi->Rectangle1->height());
        FUi->BoardBox->resize(FUi->BoardBox->width(), FUi->Rectangle1->height());
        if (FBoard)
            PlaceInfoLayout(FInfoLayoutX);
    } else if (AWatched == FUi->WordsBox->viewport()) {
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
            InfoLayoutMouseDown(static_cast<QMouseEvent *>(AEvent)->position());
            break;
        case QEvent::MouseMove:
            InfoLayoutMouseMove(static_cast<QMouseEvent *>(AEvent)->position());
            break;
        case QEvent::MouseButtonRelease:
            InfoLayoutMouseUp();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
