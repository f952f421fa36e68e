/*
 * Checks the main form's widgets and sizes at the design width of 780, where the strip holding the
 * info panel and the board is placed on narrow and wide windows, and how mouse presses choose
 * between selecting a letter and dragging that strip. Shown builds a fresh TGameWindow at a given
 * width and empties the board; CellCentre turns cell coordinates into paint-box points; Counter
 * reaches the form's disable counter, where 1 turns the controls off and 0 on again. The strip is
 * 175 + 595.5 = 770.5 wide: a window at least that wide centres it, a narrower one lets it range
 * from the window width minus 770.5 up to 0.
 */
#include "app/MainForm.h"
#include "board/BoardController.h"
#include "game/GameFlow.h"
#include "tests/common/GameWindow.h"
#include "tests/common/TestMain.h"
#include "words/Dictionary.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

QWidget *BoardBox(TMainForm &AForm)
{
    return AForm.findChild<QWidget *>(QStringLiteral("BoardBox"));
}

// The centre of a cell in the paint box's coordinates.
QPoint CellCentre(const TMainForm &AForm, int X, int Y)
{
    // At the design size a cell is 596 / 12 ≈ 49.67 by 49.625, so cell (2, 3) is at (int(124.17),
    // int(173.69)) = (124, 173).
    const TBoardController *board = AForm.Board();
    return QPoint(int((X + 0.5) * board->CellWidth()), int((Y + 0.5) * board->CellHeight()));
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TGameWindow> FGame;

    // The window as the player sees it after choosing English, with the board then emptied so
    // that each test sets out its own letters.
    TMainForm *Shown(int AWidth = 780)
    {
        // A single English answer serves the first language dialog.
        FGame = std::make_unique<TGameWindow>(QStringList{QStringLiteral("lblEnglish")}, AWidth);
        FGame->Position({});
        return FGame->Form.get();
    }

    // Press and release at one point, so the form treats it as a click, not a drag.
    static void Click(QWidget *AWidget, const QPoint &APos)
    {
        QTest::mousePress(AWidget, Qt::LeftButton, {}, APos);
        QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
    }

    // Writing 1 disables the controls and 0 enables them again, as
    // clicksIgnoredWhileControlsAreDisabled shows.
    static int &Counter(TMainForm &AForm) { return AForm.FCtrlDisableCounter; }

private Q_SLOTS:
    void componentsAndDesign()
    {
        auto form = Shown();
        QCOMPARE(form->objectName(), QStringLiteral("MainForm"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Tambrel 3.0 by Ostrevan"));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form->size(), QSize(780, 397));
        for (const char *name :
             {"Rectangle1", "InfoLayout", "Layout3", "Layout2", "ClearBtn", "BoardBox"})
            QVERIFY2(form->findChild<QWidget *>(QLatin1String(name)), name);
        for (const char *name : {"NewGameBtn", "UndoBtn"})
            QVERIFY2(form->findChild<QPushButton *>(QLatin1String(name)), name);
        for (const char *name : {"Image2", "ClearImg", "ScoreLbl"})
            QVERIFY2(form->findChild<QLabel *>(QLatin1String(name)), name);
        auto *words = form->findChild<QListWidget *>(QStringLiteral("WordsBox"));
        QVERIFY(words && words->isSortingEnabled());
        auto *glow = form->findChild<QGraphicsDropShadowEffect *>(QStringLiteral("CanClearEffect"));
        QVERIFY(glow);
        // The alpha 230 is 0.9 × 255 = 229.5 rounded up.
        QCOMPARE(glow->color(), QColor(0xFF, 0xD7, 0x00, 230)); // gold at 0.9
        QCOMPARE(glow->offset(), QPointF(0, 0));
        // On exactly while words are listed; the first game may have found some.
        QCOMPARE(glow->isEnabled(), words->count() > 0);
        auto *score = form->findChild<QLabel *>(QStringLiteral("ScoreLbl"));
        // The score is shown with four digits, 0000 before any point.
        QCOMPARE(score->text(), QStringLiteral("0000"));
        QCOMPARE(score->font().pixelSize(), 28);
        QVERIFY(score->font().bold());
        QVERIFY(!form->findChild<QLabel *>(QStringLiteral("Image2"))->pixmap().isNull());
        QVERIFY(!form->findChild<QLabel *>(QStringLiteral("ClearImg"))->pixmap().isNull());

        // The panel's three parts: 121 on top, 64 at the bottom, the word list between.
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("Layout3"))->height(), 121);
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("ClearBtn"))->height(), 64);
        // 121 + 212 + 64 = 397, the window's full height.
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("Layout2"))->height(), 212);
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("NewGameBtn"))->geometry(),
                 QRect(10, 10, 155, 55));
    }

    void geometryAtTheDesignSize()
    {
        auto form = Shown();
        // The paint box starts 175 units right of the strip's x, 4.75 + 175 = 179.75, and ends at
        // 179.75 + 595.5 = 775.25, leaving 4.75 on each side of a 780 window.
        QCOMPARE(form->BoardBoxGeometry(), QRectF(179.75, 0, 595.5, 397));
        QCOMPARE(form->InfoLayoutX(), 4.75f);
        QCOMPARE(form->GetBoardRect(), QRectF(0, 0, 595.5, 397));
        const TBoardController *board = form->Board();
        QVERIFY(board);
        // The controller's rect is 596 wide where the box is 595.5, and its 397 height over 8 rows
        // gives cells 49.625 high.
        QCOMPARE(board->Rect(), QRectF(0, 0, 596, 397));
        QCOMPARE(board->CellWidth(), 596.0f / 12);
        QCOMPARE(board->CellHeight(), 49.625f);
        // The widgets stand at the nearest whole unit, side by side.
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("InfoLayout"))->x(), 5);
        // 4.75 rounds to 5 and 179.75 to 180.
        QCOMPARE(BoardBox(*form)->x(), 180);
        // A wide window keeps the strip centred whatever is asked.
        for (float asked : {-300.0f, 0.0f, 40.0f})
            form->PlaceInfoLayout(asked);
        // A 780 window fits the whole 770.5 strip, so any asked x, even one far off screen, leaves
        // it centred at (780 - 770.5) / 2 = 4.75.
        QCOMPARE(form->InfoLayoutX(), 4.75f);
    }

    void placementOnANarrowWindow_data()
    {
        QTest::addColumn<float>("asked");
        QTest::addColumn<float>("placed");
        // At width 600 the strip may stand between 600 - 770.5 = -170.5 and 0: -100 is kept, -200
        // is raised to -170.5 and 50 lowered to 0.
        QTest::newRow("within the limits") << -100.0f << -100.0f;
        QTest::newRow("board's right edge at the window's") << -200.0f << -170.5f;
        QTest::newRow("never right of the left edge") << 50.0f << 0.0f;
    }

    void placementOnANarrowWindow()
    {
        QFETCH(float, asked);
        QFETCH(float, placed);
        auto form = Shown(600);
        // A narrow window first places the strip at its lowest x, which brings the board's right
        // edge to the window's right edge.
        QCOMPARE(form->InfoLayoutX(), -170.5f); // shown with the whole board visible
        form->PlaceInfoLayout(asked);
        QCOMPARE(form->InfoLayoutX(), placed);
        // The box follows the strip's rounded x plus 175; -100 gives 75.
        QCOMPARE(BoardBox(*form)->x(), qRound(placed) + 175);
    }

    void clicksSelectLetters()
    {
        auto form = Shown();
        TBoardController *board = form->Board();
        board->SetLetter(2, 3, QLatin1Char('A'));
        board->SetLetter(7, 1, QLatin1Char('B'));
        QWidget *box = BoardBox(*form);

        Click(box, CellCentre(*form, 4, 4)); // empty, nothing selected
        QCOMPARE(board->Selection(), QPoint(-1, -1));
        Click(box, CellCentre(*form, 2, 3));
        QCOMPARE(board->Selection(), QPoint(2, 3));
        Click(box, CellCentre(*form, 7, 1));
        QCOMPARE(board->Selection(), QPoint(7, 1));
        // Selecting B takes the selected state off A.
        QVERIFY(!board->CellState(QPoint(2, 3)).testFlag(TBoardController::csSelected));

        // Releases off the cells change nothing, whether beyond the last column or row or
        // outside the paint box on any side.
        board->SetLetter(0, 0, QLatin1Char('C'));
        board->SetLetter(11, 7, QLatin1Char('D'));
        // (597, 390) lies past the last column's edge at 596 and (590, 399) below the last row's
        // edge at 8 × 49.625 = 397; the others are left of, above or right of the box.
        for (const QPoint &pos : {QPoint(-3, 10), QPoint(10, -3), QPoint(-60, 10), QPoint(597, 390),
                                  QPoint(590, 399), QPoint(700, 100)}) {
            // Each press is on B, the selected cell; only the release point varies.
            QTest::mousePress(box, Qt::LeftButton, {}, CellCentre(*form, 7, 1));
            QTest::mouseRelease(box, Qt::LeftButton, {}, pos);
            QCOMPARE(board->Selection(), QPoint(7, 1));
        }
        // Cell (11, 7), the far corner, can still be selected from inside the box.
        Click(box, CellCentre(*form, 11, 7));
        QCOMPARE(board->Selection(), QPoint(11, 7));
    }

    void clicksIgnoredWhileControlsAreDisabled()
    {
        auto form = Shown(600);
        TBoardController *board = form->Board();
        board->SetLetter(2, 3, QLatin1Char('A'));
        Counter(*form) = 1;
        QVERIFY(!form->ControlsEnabled());
        Click(BoardBox(*form), CellCentre(*form, 2, 3));
        QCOMPARE(board->Selection(), QPoint(-1, -1));
        // Nor does a press start a drag.
        QTest::mousePress(BoardBox(*form), Qt::LeftButton, {}, QPoint(300, 100));
        QTest::mouseMove(BoardBox(*form), QPoint(330, 100));
        // A 30-unit sideways move with controls on would be a drag; here the state stays stable
        // and the strip stays at -170.5.
        QCOMPARE(form->ViewState(), TMainForm::vsStable);
        QCOMPARE(form->InfoLayoutX(), -170.5f);
        QTest::mouseRelease(BoardBox(*form), Qt::LeftButton, {}, QPoint(330, 100));
        Counter(*form) = 0;
        Click(BoardBox(*form), CellCentre(*form, 2, 3));
        QCOMPARE(board->Selection(), QPoint(2, 3));
    }

    void dragThreshold_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("drags");
        // Only sideways movement beyond 10 units counts as a drag, in either direction; 200 units
        // straight down is still a click.
        QTest::newRow("10 units sideways: a click") << 10 << 0 << false;
        QTest::newRow("11 units sideways: a drag") << 11 << 0 << true;
        QTest::newRow("11 units back: a drag") << -11 << 0 << true;
        QTest::newRow("far down: a click") << 0 << 200 << false;
    }

    void dragThreshold()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, drags);
        auto form = Shown(600);
        // -100 leaves room to move 11 units either way within -170.5 to 0.
        form->PlaceInfoLayout(-100);
        TBoardController *board = form->Board();
        board->SetLetter(2, 1, QLatin1Char('A'));
        QWidget *box = BoardBox(*form);
        const QPoint press = CellCentre(*form, 2, 1);
        QTest::mousePress(box, Qt::LeftButton, {}, press);
        // A press on the board only readies a drag until the pointer moves far enough.
        QCOMPARE(form->ViewState(), TMainForm::vsReadyToMove);
        QTest::mouseMove(box, press + QPoint(dx, dy));
        QCOMPARE(form->ViewState(), drags ? TMainForm::vsMoving : TMainForm::vsReadyToMove);
        // A drag moves the strip by the pointer's movement.
        QCOMPARE(form->InfoLayoutX(), drags ? -100.0f + float(dx) : -100.0f);
        // A click comes back to where it started; a drag is released where it went.
        QTest::mouseRelease(box, Qt::LeftButton, {}, drags ? press + QPoint(dx, dy) : press);
        QCOMPARE(form->ViewState(), TMainForm::vsStable);
        // After a drag the release selects nothing; a click selects A at (2, 1).
        QCOMPARE(board->Selection(), drags ? QPoint(-1, -1) : QPoint(2, 1));
    }

    // Behind the first language dialog no game exists yet: nothing to undo. The dialog opens
    // with no name glowing.
    void firstLanguageDialog()
    {
        FGame.reset(); // its answerer would take this dialog
        // A fresh answerer takes the dialog that this test's own form opens.
        TDialogAnswerer answerer({QStringLiteral("lblEnglish")});
        bool undoEnabled = true;
        // glowing starts as a marker that survives only if OnDialog never runs, which then fails
        // the final comparison.
        QStringList glowing{QStringLiteral("not seen")};
        answerer.OnDialog = [&](QWidget *ADialog) {
            if (!QTest::qWaitForWindowExposed(ADialog))
                glowing = QStringList{QStringLiteral("not exposed")};
            // The dialog's parent is the main form, whose Undo button must still be off while the
            // first dialog is open.
            undoEnabled = ADialog->parentWidget()
                              ->findChild<QPushButton *>(QStringLiteral("UndoBtn"))
                              ->isEnabled();
            if (glowing.first() == QStringLiteral("not seen"))
                glowing.clear();
            // Any name whose graphics effect is on is recorded; the test expects none.
            for (const char *name : {"lblEnglish", "lblFrench", "lblRussian"})
                if (ADialog->findChild<QWidget *>(QLatin1String(name))
                        ->graphicsEffect()
                        ->isEnabled())
                    glowing << QLatin1String(name);
        };
        TMainForm form;
        // Undo is off already before the form is shown.
        QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("UndoBtn"))->isEnabled());
        form.show();
        // Up to 30 s are allowed for the first dialog to appear and be answered.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.Answered(), 1, 30000);
        QVERIFY(!undoEnabled);
        QCOMPARE(glowing, QStringList());
    }

    // A window widened after a drag on a narrow one shows the strip centred again.
    void wideningCentresTheStrip()
    {
        auto form = Shown(600);
        QWidget *box = BoardBox(*form);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(300, 100));
        QTest::mouseMove(box, QPoint(400, 100));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(400, 100));
        // Dragging 100 units right from the narrow start at -170.5 leaves the strip at -70.5.
        QCOMPARE(form->InfoLayoutX(), -70.5f);
        form->resize(1000, 397);
        QTRY_COMPARE(form->width(), 1000);
        // At 1000 wide the strip fits and is centred at (1000 - 770.5) / 2 = 114.75, which the
        // widgets round to 115 and 115 + 175 = 290.
        QCOMPARE(form->InfoLayoutX(), (1000 - 770.5f) / 2);
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("InfoLayout"))->x(), 115);
        QCOMPARE(box->x(), 115 + 175);
        // Narrowed again, the strip keeps within its limits: the whole panel visible.
        form->resize(700, 397);
        QTRY_COMPARE(form->width(), 700);
        // At 700 the limits are -70.5 and 0; the earlier 114.75 is clamped down to 0 rather than
        // centred again.
        QCOMPARE(form->InfoLayoutX(), 0.0f);
        QCOMPARE(box->x(), 175);
    }

    void dragOnTheWordList()
    {
        auto form = Shown(600);
        // The press goes to the list's viewport, the widget that receives the list's mouse events.
        QWidget *viewport = form->findChild<QListWidget *>(QStringLiteral("WordsBox"))->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(60, 50));
        QTest::mouseMove(viewport, QPoint(90, 50));
        QCOMPARE(form->ViewState(), TMainForm::vsMoving);
        // A 30-unit drag moves the strip from -170.5 to -140.5.
        QCOMPARE(form->InfoLayoutX(), -140.5f);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(90, 50));
        QCOMPARE(form->ViewState(), TMainForm::vsStable);
    }
};

// QApplication, since the form and its parts are real widgets.
TAMBREL_TEST_MAIN(TestMainForm, QApplication)
#include "tst_MainForm.moc"
