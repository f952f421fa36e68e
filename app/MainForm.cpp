#include "app/MainForm.h"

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
#include "widgets/ErrorBox.h"
#include "widgets/Pictures.h"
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
    FUi->Image2->setPixmap(Pictures::Load(QStringLiteral(":/pictures/chart.png")));
    FUi->ClearImg->setPixmap(Pictures::Load(QStringLiteral(":/pictures/clear.png")));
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
        TErrorBox::Guarded([&] { BoardBoxMouseUp(APos); });
    });
    // The list's mouse events arrive at its viewport.
    FUi->WordsBox->viewport()->installEventFilter(this);
    FUi->WordsBox->viewport()->setMouseTracking(true);
    FUi->Rectangle1->installEventFilter(this);
    connect(FUi->NewGameBtn, &QPushButton::clicked, this,
            [this] { TErrorBox::Guarded([this] { NewGameBtnClick(); }); });
    connect(FUi->UndoBtn, &QPushButton::clicked, this,
            [this] { TErrorBox::Guarded([this] { UndoBtnClick(); }); });
    connect(FUi->ClearBtn, &TClickArea::clicked, this,
            [this] { TErrorBox::Guarded([this] { ClearBtnClick(); }); });
    connect(FUi->Image2, &TImage::clicked, this,
            [this] { TErrorBox::Guarded([this] { HighscoresBtnClick(); }); });
    boardBox->setFocusPolicy(Qt::StrongFocus);
    boardBox->installEventFilter(this);
    boardBox->SetOnKeyPress([this](int AKey, Qt::KeyboardModifiers AModifiers) {
        bool handled = false;
        TErrorBox::Guarded([&] { handled = BoardBoxKeyPress(AKey, AModifiers); });
        return handled;
    });
    setTabOrder(boardBox, FUi->NewGameBtn);
    setTabOrder(FUi->NewGameBtn, FUi->UndoBtn);
    setTabOrder(FUi->UndoBtn, FUi->WordsBox);
    CreateShortcuts();
    // Undo follows the game flow from the start: before the first game there is nothing to undo.
    FUi->UndoBtn->setEnabled(false);
    FormCreate();
    // After FormCreate, which fixes the interface language the descriptions are written in.
    DescribeControls();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::FormCreate()
{
    TTranslations::Instance().SetInterfaceLanguage(TTranslations::SystemLanguageName());
    TTranslationFilter::Install();
    TErrorBox::Guarded([] { Settings().Load(); });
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
    FBoardBoxWidth = static_cast<float>(FUi->BoardBox->height()) * ColCount / RowCount;
    FUi->BoardBox->resize(static_cast<int>(std::ceil(FBoardBoxWidth)), FUi->BoardBox->height());
    const float scale = static_cast<float>(devicePixelRatioF());
    FGame = std::make_unique<TGame>(GetBoardRect(), scale);
    FGame->SetOnRepaint([this](QObject *) { GameFlowRepaint(); });
    FGame->SetOnGameEnd([this](QObject *) {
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
        TErrorBox::ShowError(error.Message());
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
    TErrorBox::Guarded([this] { CheckBestResult(); });
    QWidget::closeEvent(AEvent);
}

void TMainForm::CloseIfRequested()
{
    if (FCloseRequested && ControlsEnabled())
        close();
}

void TMainForm::FormDestroy()
{
    // The game flow goes first, then the word finder, the dictionary and the board.
    FGame.reset();
}

void TMainForm::CheckBestResult()
{
    if (!FGame || FGame->GameFlow().Score() <= Settings().Score())
        return;
    const int score = FGame->GameFlow().Score();
    QMessageBox::information(this, windowTitle(),
                             TTranslations::Instance().BestResultMessage(score), QMessageBox::Ok);
    Settings().SetScore(score);
    // A repaired settings file is told, and the command that saved goes on.
    const QString notice = Settings().Save();
    if (!notice.isEmpty())
        TErrorBox::ShowNotice(this, notice);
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
    FGame->GameFlow().ClearWords();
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

// The shortcut does what the button offers, and nothing while the button is disabled.
void TMainForm::UndoShortcut()
{
    if (FUi->UndoBtn->isEnabled())
        UndoBtnClick();
}

void TMainForm::UndoLastMove()
{
    if (!ControlsEnabled() || !FGame->GameFlow().CanUndo())
        return;
    {
        TControlsDisabled disabled(FCtrlDisableCounter);
        FGame->GameFlow().Undo();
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
    // A failed load leaves the game on the board with the word list it had.
    FGame->Start(DictionaryFileName(ALang));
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
    // A best result that cannot be stored is reported; the new game starts all the same.
    TErrorBox::Guarded([this] { CheckBestResult(); });
    SelectLanguageAndStart();
}

void TMainForm::GameFlowRepaint()
{
    FUi->BoardBox->repaint();
    QCoreApplication::processEvents();
}

void TMainForm::GameFlowGameEnd()
{
    // The next game starts even when the best result could not be stored.
    TErrorBox::Guarded([this] { CheckBestResult(); });
    SelectLanguageAndStart();
}

void TMainForm::ShowCurrentWords()
{
    QListWidget *words = FUi->WordsBox;
    words->clear();
    for (const TFoundWord &word : FGame->GameFlow().CurrentWords()) {
        auto *item = new QListWidgetItem(word.Text, words);
        item->setSizeHint(QSize(0, 25));
    }
    FUi->ClearBtn->graphicsEffect()->setEnabled(words->count() > 0);
}

void TMainForm::ShowScore()
{
    FUi->ScoreLbl->setText(ScoreText(FGame->GameFlow().Score()));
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
    if (!FGame)
        return;
    FGame->Board().Draw(ACanvas);
    if (FFocusFrameShown && FUi->BoardBox->hasFocus())
        FKeyboard.DrawFocusFrame(ACanvas, FGame->Board());
    // Every change of the board is painted, so the spoken board follows it here.
    const QString description =
        BoardDescription(FGame->Board(), FGame->GameFlow().CurrentWords(), FKeyboard.FocusCell());
    if (FUi->BoardBox->accessibleDescription() != description)
        FUi->BoardBox->setAccessibleDescription(description);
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
                [this, AHandler] { TErrorBox::Guarded([&] { (this->*AHandler)(); }); });
    };
    add(keys(QKeySequence::New, Qt::CTRL | Qt::Key_N), "NewGameAction",
        &TMainForm::NewGameBtnClick);
    add(keys(QKeySequence::Undo, Qt::CTRL | Qt::Key_Z), "UndoAction", &TMainForm::UndoShortcut);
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
    describe(FUi->NewGameBtn, Tr("New game"),
             Tr("Starts a new game after asking for its language (Ctrl+N)."));
    describe(FUi->UndoBtn, Tr("Undo"), Tr("Takes back the last move (Ctrl+Z)."));
    describe(FUi->Image2, Tr("High scores"), Tr("Opens the high-score window (Ctrl+H)."));
    describe(FUi->WordsBox, Tr("Found words"),
             Tr("The words found on the board, in alphabetical order."));
    describe(FUi->ClearBtn, Tr("Clear found words"),
             Tr("Clears the found words for points (Ctrl+L)."));
    describe(FUi->ClearImg, Tr("Clear found words"),
             Tr("Clears the found words for points (Ctrl+L)."));
    describe(FUi->ScoreLbl, Tr("Score"), Tr("The points of this game."));
    describe(FUi->BoardBox, Tr("Board"), Tr("The board of letters."));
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
        if (ControlsEnabled() && FGame)
            FGame->Board().ClearSelection();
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
    if (FGame) {
        cell =
            FGame->Board().CursorToCell(static_cast<float>(APos.x()), static_cast<float>(APos.y()));
        // A release left of or above the paint box would truncate onto the first column or row.
        if (APos.x() < 0 || APos.y() < 0)
            cell = QPoint(-1, -1);
    }
    ClickCell(cell);
}

void TMainForm::ClickCell(const QPoint &ACell)
{
    if (!FGame)
        return;
    const bool onBoard =
        ACell.x() >= 0 && ACell.x() < ColCount && ACell.y() >= 0 && ACell.y() < RowCount;
    if (ControlsEnabled() && onBoard) {
        FKeyboard.SetFocusCell(ACell);
        // A move plays with the window's commands held back, and shows its words after.
        TControlsDisabled disabled(FCtrlDisableCounter);
        if (FGame->Click(ACell) == TGame::TClick::Moved)
            ShowCurrentWords();
    }
    FUi->UndoBtn->setEnabled(FGame->GameFlow().CanUndo());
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
        if (FGame)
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
