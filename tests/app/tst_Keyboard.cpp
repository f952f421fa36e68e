/*
 * Drives the main form through simulated keys, clicks and shortcuts and checks the board, the
 * focus frame, the tab order and the accessible texts. Start builds a fresh TGameWindow, waits for
 * it to become active, lays out the board rows and puts focus on the paint box; cleanup destroys
 * the window after every test. Keys sends each key to whichever widget holds focus at that moment.
 * FramePixel and PixelsBesideTheBoard read the paint box back as an image, the second comparing it
 * with what the board controller alone draws, to tell whether anything such as the focus frame is
 * painted on top.
 */
#include "app/BoardKeyboard.h"
#include "app/MainForm.h"
#include "board/BoardController.h"
#include "game/GameFlow.h"
#include "scores/HighscoresForm.h"
#include "tests/common/GameWindow.h"
#include "tests/common/TestMain.h"
#include "words/Dictionary.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPainter>

// The game played and commanded from the keyboard.
class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<TGameWindow> FGame;

    // Two answers are queued for the dialogs a test may meet; Answered() counts the used ones, 1
    // right after the start.
    TMainForm &Start(const QStringList &ARows)
    {
        FGame = std::make_unique<TGameWindow>(
            QStringList{QStringLiteral("lblEnglish"), QStringLiteral("lblEnglish")});
        TMainForm &form = *FGame->Form;
        // Key clicks go to the focus widget, which only an active window has, so the test waits
        // for activation and only warns if it does not come.
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qWarning("the window did not become active");
        FGame->Position(ARows);
        // With focus on the paint box, Keys reaches the board first.
        BoardBox()->setFocus();
        return form;
    }

    QWidget *BoardBox() const
    {
        return FGame->Form->findChild<QWidget *>(QStringLiteral("BoardBox"));
    }

    void Keys(const QList<int> &AKeys)
    {
        // focusWidget is read for every key, so later keys follow focus when a key moves it.
        for (int key : AKeys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    }

    // The pixel on the focus frame's left edge, half way down the cell.
    QRgb FramePixel(const QPoint &ACell)
    {
        // Reading 2 units inside the cell's left edge at half its height hits the frame line; with
        // cells about 49.67 wide, cell (1, 0) is read at x = int(49.67) + 2 = 51.
        const TBoardController &board = *FGame->Form->Board();
        const QImage image = BoardBox()->grab().toImage();
        return image.pixel(int(ACell.x() * board.CellWidth()) + 2,
                           int((ACell.y() + 0.5) * board.CellHeight()));
    }

    // The pixels of the paint box that differ from the board's own drawing, wherever a tile
    // covers its cell fully.
    int PixelsBesideTheBoard()
    {
        const QImage shown = BoardBox()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The board is drawn into a transparent premultiplied image, then both images are brought
        // to plain ARGB32 so their pixel values compare in one format.
        QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            FGame->Form->Board()->Draw(painter);
        }
        drawn = drawn.convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        int compared = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qAlpha(drawn.pixel(x, y)) == 255) {
                    ++compared;
                    differing += drawn.pixel(x, y) != shown.pixel(x, y);
                }
        // The tiles cover most of the box; a comparison of nothing would prove nothing.
        if (compared < drawn.width() * drawn.height() / 2)
            return -1;
        return differing;
    }

    QPoint EmptyCell() const
    {
        const TBoardController &board = *FGame->Form->Board();
        // Scans the 12 × 8 grid from the bottom-right cell backwards and returns the first empty
        // cell met, or (-1, -1) when every cell holds a letter.
        for (int y = 7; y >= 0; --y)
            for (int x = 11; x >= 0; --x)
                if (board.IsCellEmpty(x, y))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    }

private Q_SLOTS:
    // Destroys the window after every test so the next Start builds a fresh one.
    void cleanup() { FGame.reset(); }

    void aWholeMoveByKeys()
    {
        TMainForm &form = Start({QStringLiteral("m...........")});
        // With no pause between steps the move finishes before the checks that follow.
        form.GameFlow()->SetStepPause(std::chrono::milliseconds(0));
        QCOMPARE(QApplication::focusWidget(), BoardBox());
        QCOMPARE(form.FocusCell(), QPoint(0, 0));
        Keys({Qt::Key_Space});
        QCOMPARE(form.Board()->Selection(), QPoint(0, 0));
        // From (0, 0): three Rights reach (3, 0), two Downs (3, 2), Up (3, 1) and Down (3, 2)
        // again.
        Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up,
              Qt::Key_Down});
        QCOMPARE(form.FocusCell(), QPoint(3, 2));
        // Return sends the selected m from (0, 0) to the focus cell.
        Keys({Qt::Key_Return});
        QCOMPARE(form.Board()->Letters(3, 2), QLatin1Char('m'));
        QVERIFY(form.Board()->IsCellEmpty(0, 0) ||
                form.GameFlow()->LastLetters().contains(QPoint(0, 0)));
        QCOMPARE(form.GameFlow()->LastLetters().size(), 3);
        QVERIFY(form.findChild<QWidget *>(QStringLiteral("UndoBtn"))->isEnabled());

        // The focus cell stays on the board, and Escape lets go of a selection.
        Keys({Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Up, Qt::Key_Up,
              Qt::Key_Up});
        // Four Lefts and three Ups from (3, 2) stop at column 0 and row 0 rather than leaving the
        // board.
        QCOMPARE(form.FocusCell(), QPoint(0, 0));
        // A letter is placed at (0, 0) so that Enter has something to select there.
        form.Board()->SetLetter(0, 0, QLatin1Char('q'));
        Keys({Qt::Key_Enter});
        QCOMPARE(form.Board()->Selection(), QPoint(0, 0));
        Keys({Qt::Key_Escape});
        QCOMPARE(form.Board()->Selection(), QPoint(-1, -1));
    }

    void focusFrameOnlyWithFocus()
    {
        TMainForm &form = Start({QStringLiteral("ab..........")});
        // Before any key the frame is not drawn, even though the paint box has focus.
        QVERIFY(FramePixel(QPoint(0, 0)) != QRgb(TBoardKeyboard::FrameColor));
        // The count of cached letter bitmaps is kept to check afterwards that drawing the frame
        // added none.
        const int letterBitmaps = form.Board()->CharBitmapCache().Count();
        Keys({Qt::Key_Right});
        QVERIFY(FramePixel(QPoint(0, 0)) != QRgb(TBoardKeyboard::FrameColor));
        QCOMPARE(FramePixel(QPoint(1, 0)), QRgb(TBoardKeyboard::FrameColor));
        // Moving focus away hides the frame even though the focus cell stays at (1, 0).
        form.findChild<QWidget *>(QStringLiteral("NewGameBtn"))->setFocus();
        QVERIFY(FramePixel(QPoint(1, 0)) != QRgb(TBoardKeyboard::FrameColor));
        // The frame goes over the picture, never into the letter bitmaps.
        QCOMPARE(form.Board()->CharBitmapCache().Count(), letterBitmaps);
    }

    // During mouse play the paint box shows what the board draws and nothing else; a key on
    // the board shows the focus frame, the next click on the board hides it again.
    void focusFrameOnlyAfterKeys()
    {
        TMainForm &form = Start({QStringLiteral("ab.........."), QStringLiteral("c...........")});
        form.GameFlow()->SetStepPause(std::chrono::milliseconds(0));
        TBoardController &board = *form.Board();
        QVERIFY(BoardBox()->hasFocus());
        QCOMPARE(PixelsBesideTheBoard(), 0); // a game that just started

        FGame->Click(QPoint(0, 1)); // selects c
        QCOMPARE(board.Selection(), QPoint(0, 1));
        QCOMPARE(PixelsBesideTheBoard(), 0);
        FGame->Click(QPoint(5, 0)); // moves c
        QVERIFY(board.IsCellEmpty(0, 1));
        QCOMPARE(PixelsBesideTheBoard(), 0);
        FGame->Click(EmptyCell()); // an empty cell with nothing selected
        QCOMPARE(PixelsBesideTheBoard(), 0);

        // The click sets the focus cell to (1, 0), so the Down that follows lands on (1, 1) and
        // shows the frame.
        FGame->Click(QPoint(1, 0));
        Keys({Qt::Key_Down});
        QCOMPARE(form.FocusCell(), QPoint(1, 1));
        QCOMPARE(FramePixel(QPoint(1, 1)), QRgb(TBoardKeyboard::FrameColor));
        QVERIFY(PixelsBesideTheBoard() > 0);
        FGame->Click(QPoint(0, 0));
        QCOMPARE(PixelsBesideTheBoard(), 0);
        Keys({Qt::Key_Space}); // Space shows it too
        QCOMPARE(FramePixel(QPoint(0, 0)), QRgb(TBoardKeyboard::FrameColor));
        FGame->Click(QPoint(0, 0));
        QCOMPARE(PixelsBesideTheBoard(), 0);

        // Coming back to the board with the keyboard is keyboard use.
        QTest::keyClick(BoardBox(), Qt::Key_Tab);
        // Tab moves focus off the board and Backtab brings it back; that return is keyboard use
        // and so shows the frame.
        QVERIFY(!BoardBox()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(BoardBox()->hasFocus());
        QVERIFY(PixelsBesideTheBoard() > 0);
    }

    void tabReachesBoardButtonsAndWords()
    {
        Start({QStringLiteral("a...........")});
        // The list starts with the focus widget and gains one name per Tab, four names in all.
        QStringList order{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        // Board then New game button come first; the word list must appear among the next two
        // stops, in either place.
        QCOMPARE(order.mid(0, 2),
                 (QStringList{QStringLiteral("BoardBox"), QStringLiteral("NewGameBtn")}));
        QVERIFY(order.contains(QStringLiteral("WordsBox")));
    }

    void shortcutsDoWhatTheirButtonsDo()
    {
        TMainForm &form = Start({QStringLiteral("so.........."), QStringLiteral("m...........")});
        form.GameFlow()->SetStepPause(std::chrono::milliseconds(0));
        // Clear: "so" scores a point.
        QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(form.GameFlow()->Score(), 1);
        // Undo takes back a move.
        Keys({Qt::Key_Down, Qt::Key_Space, Qt::Key_Right, Qt::Key_Space});
        // From the focus cell (0, 0): Down and Space select m at (0, 1), Right and Space move it
        // to (1, 1).
        QVERIFY(form.GameFlow()->CanUndo());
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!form.GameFlow()->CanUndo());
        // Ctrl+Z brings m back to (0, 1) and leaves nothing more to undo.
        QCOMPARE(form.Board()->Letters(0, 1), QLatin1Char('m'));
        // The high-score window opens.
        bool highscores = false;
        // The high-score window is modal, so the Ctrl+H key click does not return until it closes;
        // this timer runs inside that modal loop every 20 ms and closes the window once it is the
        // active modal widget.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *window = qobject_cast<THighscoresForm *>(QApplication::activeModalWidget())) {
                highscores = true;
                window->close();
            }
        });
        closer.start(20);
        QTest::keyClick(&form, Qt::Key_H, Qt::ControlModifier);
        // highscores is true only if the timer met the window while it was open.
        QVERIFY(highscores);
        // The form is made active again before the next shortcut is sent to it.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // New game asks for the language, after the congratulation on the point.
        QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
        // One answer more than at the start, taken by the new game, and the score is back at 0.
        QCOMPARE(FGame->Answerer->Answered(), 2);
        QCOMPARE(form.GameFlow()->Score(), 0);
        // Quit closes the window.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!form.isVisible());
    }

    void shortcutsIgnoredWhileALetterTravels()
    {
        TMainForm &form = Start({QStringLiteral("so.........m"), QStringLiteral("..........qq")});
        // At 70 ms per step the letter's walk lasts past the 120 ms at which the timer fires.
        form.GameFlow()->SetStepPause(std::chrono::milliseconds(70));
        int checked = 0;
        // The timer's body runs while the letter travels: controls are off, and each shortcut and
        // the Escape sent then must change nothing.
        QTimer::singleShot(120, this, [&] {
            QVERIFY(!form.ControlsEnabled());
            for (Qt::Key key : {Qt::Key_L, Qt::Key_Z, Qt::Key_N, Qt::Key_Q})
                QTest::keyClick(&form, key, Qt::ControlModifier);
            QTest::keyClick(BoardBox(), Qt::Key_Escape);
            ++checked;
        });
        // From the far right to the far left of row 0: a long walk.
        Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
              Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
              Qt::Key_Right, Qt::Key_Space});
        // Eleven Rights from (0, 0) reach (11, 0), where Space selects m.
        QCOMPARE(form.Board()->Selection(), QPoint(11, 0));
        Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left,
              Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left,
              Qt::Key_Left, Qt::Key_Space});
        // checked is already 1 when Keys returns, so the last key click was still being handled
        // when the timer fired.
        QCOMPARE(checked, 1);
        QCOMPARE(form.Board()->Letters(1, 3), QLatin1Char('m'));
        QCOMPARE(form.GameFlow()->Score(), 0);    // no clear
        QVERIFY(form.GameFlow()->CanUndo());      // no undo
        QCOMPARE(FGame->Answerer->Answered(), 1); // no new game
        QVERIFY(form.isVisible());                // no quit
    }

    void boardReadableByScreenReaders()
    {
        TMainForm &form = Start({QStringLiteral("cat........."), QStringLiteral("...........x")});
        // (11, 1) is selected, which the description gives 1-based as column 12, row 2.
        form.Board()->SetSelection(QPoint(11, 1));
        BoardBox()->repaint();
        QAccessibleInterface *board = QAccessible::queryAccessibleInterface(BoardBox());
        QVERIFY(board);
        QCOMPARE(board->text(QAccessible::Name), QStringLiteral("Board"));
        const QString description = board->text(QAccessible::Description);
        // Rows read left to right, with a dash for each empty cell.
        QVERIFY2(description.contains(QStringLiteral("Row 1: c a t - - - - - - - - -.")),
                 qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("Selected: x in column 12, row 2.")),
                 qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("Found words: cat")), qPrintable(description));
        // Every one of these controls needs both a non-empty accessible name and a non-empty
        // description.
        for (const char *name :
             {"NewGameBtn", "UndoBtn", "Image2", "WordsBox", "ClearBtn", "ScoreLbl"}) {
            QWidget *widget = form.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(!widget->accessibleName().isEmpty() &&
                         !widget->accessibleDescription().isEmpty(),
                     name);
        }
    }
};

// QApplication, since the test creates real widgets.
TAMBREL_TEST_MAIN(TestKeyboard, QApplication)
#include "tst_Keyboard.moc"
