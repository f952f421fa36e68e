/*
 * Drives the whole game window through the TGameWindow harness and checks what a player sees: the
 * language chosen at start-up, moves made by clicks, clicks that arrive while a letter is still
 * travelling, the highscores chart opening mid-move, the sorted word list, the score text and
 * where the word files live. Start builds a fresh window whose first language dialog the harness
 * answers, and cleanup destroys it after every test function and data row, so no state carries
 * over. Tests that only need a finished move set the step pause to zero. The travel tests keep the
 * pause and act from single-shot timers that fire while Click on the target cell is still running
 * the event loop.
 */
#include "app/MainForm.h"
#include "board/BoardController.h"
#include "game/GameFlow.h"
#include "scores/HighscoresForm.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/GameWindow.h"
#include "tests/common/TestMain.h"
#include "tests/common/WordFiles.h"
#include "words/Dictionary.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <optional>

namespace {

// Reads the list box row by row, so the result keeps its display order and any repeated words.
QStringList Items(const QListWidget *AList)
{
    QStringList items;
    for (int i = 0; i < AList->count(); ++i)
        items << AList->item(i)->text();
    return items;
}

using WordFiles::Texts;

} // namespace

class TestPlaying : public QObject
{
    Q_OBJECT

    std::unique_ptr<TGameWindow> FGame;

    // The window shown as at start-up, its first language dialog answered with AChoice.
    TMainForm &Start(const QString &AChoice)
    {
        // Assigning the new window destroys any earlier one only after the new one has been built.
        FGame = std::make_unique<TGameWindow>(QStringList{AChoice});
        return *FGame->Form;
    }

    QWidget *Child(const char *AName) const { return FGame->Child(AName); }
    QListWidget *WordsBox() const
    {
        return FGame->Form->findChild<QListWidget *>(QStringLiteral("WordsBox"));
    }

    // A letter and an empty cell it can reach, as far apart as the board allows.
    static std::pair<QPoint, QPoint> LongMove(TBoardController &ABoard)
    {
        // Both points stay at (-1, -1) when no letter can move anywhere; callers test from.x() >=
        // 0 for that case.
        std::pair<QPoint, QPoint> best{QPoint(-1, -1), QPoint(-1, -1)};
        // Only a strictly greater distance replaces the best pair, so ties keep the first pair
        // found in the x-then-y scan and a distance of 0 never counts.
        int bestDistance = 0;
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 8; ++y) {
                // SetSelection fails on empty cells, so only letters are tried; on success it
                // fills the distances that Distance reads below.
                if (!ABoard.SetSelection(QPoint(x, y)))
                    continue;
                for (int tx = 0; tx < 12; ++tx)
                    for (int ty = 0; ty < 8; ++ty)
                        if (ABoard.IsCellEmpty(tx, ty) && ABoard.CanMove(QPoint(tx, ty)) &&
                            ABoard.Distance(QPoint(tx, ty)) > bestDistance) {
                            bestDistance = ABoard.Distance(QPoint(tx, ty));
                            best = {QPoint(x, y), QPoint(tx, ty)};
                        }
            }
        // The scan leaves the last tried letter selected; clearing it lets the test start its own
        // clicks from an unselected board.
        ABoard.ClearSelection();
        return best;
    }

    void Click(const QPoint &ACell) { FGame->Click(ACell); }

private Q_SLOTS:
    void cleanup() { FGame.reset(); }

    // Each row gives the widget clicked in the language dialog, the expected dictionary size and
    // its first word; the close row expects the English values, so leaving the dialog unanswered
    // yields the English list.
    void startsAGameInEachLanguage_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("words");
        QTest::addColumn<QString>("first");
        QTest::newRow("English by name")
            << QStringLiteral("lblEnglish") << 74104 << QStringLiteral("aah");
        QTest::newRow("French by flag")
            << QStringLiteral("Image2") << 273301 << QStringLiteral("abaca");
        QTest::newRow("Russian by name")
            << QStringLiteral("lblRussian") << 102370 << QStringLiteral("абажур");
        QTest::newRow("closed without a choice")
            << QStringLiteral("close") << 74104 << QStringLiteral("aah");
    }

    void startsAGameInEachLanguage()
    {
        QFETCH(QString, choice);
        QFETCH(int, words);
        QFETCH(QString, first);
        TMainForm &form = Start(choice);
        // Exactly one answered dialog means only the language choice popped up at start.
        QCOMPARE(FGame->Answerer->Answered(), 1);
        QCOMPARE(form.Dictionary()->Count(), words);
        QCOMPARE(form.Dictionary()->Words().first(), first);
        const TBoardController &board = *form.Board();
        int letters = 0;
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 8; ++y)
                if (!board.IsCellEmpty(x, y)) {
                    ++letters;
                    // The letters come from the chosen list.
                    QVERIFY(first[0].script() == board.Letters(x, y).script());
                }
        // A new game starts with nine letters on the 12 x 8 board.
        QCOMPARE(letters, 9);
        QCOMPARE(qobject_cast<QLabel *>(Child("ScoreLbl"))->text(), QStringLiteral("0000"));
        QVERIFY(!Child("UndoBtn")->isEnabled());
        QCOMPARE(WordsBox()->count(), form.GameFlow()->CurrentWords().size());
        // The Clear button's effect is on exactly when the box holds at least one word.
        QCOMPARE(Child("ClearBtn")->graphicsEffect()->isEnabled(), WordsBox()->count() > 0);
    }

    void movesByClicks()
    {
        TMainForm &form = Start(QStringLiteral("lblEnglish"));
        // With no pause between steps the move is over by the time the second click returns.
        form.GameFlow()->SetStepPause(std::chrono::milliseconds(0));
        TBoardController &board = *form.Board();
        const auto [from, to] = LongMove(board);
        QVERIFY(from.x() >= 0);
        const QChar letter = board.Letters(from.x(), from.y());

        Click(from);
        QCOMPARE(board.Selection(), from);
        Click(to);
        QCOMPARE(board.Letters(to.x(), to.y()), letter);
        QCOMPARE(board.Selection(), QPoint(-1, -1));
        // One move leaves three positions recorded as the game's last letters.
        QCOMPARE(form.GameFlow()->LastLetters().size(), 3);
        QCOMPARE(Items(WordsBox()).size(), form.GameFlow()->CurrentWords().size());
        QVERIFY(form.ControlsEnabled());

        // A click on an empty cell that the selection cannot reach moves nothing.
        const QList<QPoint> letters = form.GameFlow()->LastLetters();
        // A hand-made board: the q's at (1, 0) and (0, 1) wall in the q at (0, 0), so no empty
        // cell can be reached from it, (6, 6) included.
        board.ClearAll();
        board.SetLetter(0, 0, QLatin1Char('q'));
        board.SetLetter(1, 0, QLatin1Char('q'));
        board.SetLetter(0, 1, QLatin1Char('q'));
        board.SetLetter(5, 5, QLatin1Char('x'));
        // StartFromBoard makes the game take over the letters just written.
        form.GameFlow()->StartFromBoard();
        Click(QPoint(0, 0));
        Click(QPoint(6, 6));
        // The failed click keeps the letter selected and writes nothing at the target.
        QCOMPARE(board.Selection(), QPoint(0, 0));
        QVERIFY(board.IsCellEmpty(6, 6));
        QCOMPARE(board.Letters(0, 0), QLatin1Char('q'));
    }

    void clicksIgnoredWhileALetterTravels()
    {
        TMainForm &form = Start(QStringLiteral("lblEnglish"));
        TBoardController &board = *form.Board();
        const auto [from, to] = LongMove(board);
        QVERIFY2(from.x() >= 0, "no letter can move on this board");
        board.SetSelection(from);
        const int steps = board.Distance(to);
        board.ClearSelection();
        // At least three 70 ms steps keep the letter moving for about 210 ms, so the timer set for
        // 100 ms fires mid-travel.
        QVERIFY2(steps >= 3, qPrintable(QString::number(steps)));
        const QChar letter = board.Letters(from.x(), from.y());

        // While the letter travels (70 ms a step), a click on New game, on another letter and
        // on an empty cell arrive; none of them may enter the game. Between two steps nothing
        // else moves, so the board, its selection and the dialogs must stay as they were.
        QPoint other(-1, -1);
        // The other letter and the empty cell are picked before the move, while the board is at
        // rest; break leaves the inner loop and the outer condition ends the scan.
        for (int x = 0; x < 12 && other.x() < 0; ++x)
            for (int y = 0; y < 8; ++y)
                if (!board.IsCellEmpty(x, y) && QPoint(x, y) != from) {
                    other = QPoint(x, y);
                    break;
                }
        QPoint empty(-1, -1);
        for (int x = 0; x < 12 && empty.x() < 0; ++x)
            for (int y = 0; y < 8; ++y)
                if (board.IsCellEmpty(x, y) && QPoint(x, y) != to) {
                    empty = QPoint(x, y);
                    break;
                }
        // A snapshot compared with the defaulted ==; Dialogs counts the harness's answered
        // dialogs, so a dialog opened by New game would show up as a change.
        struct TState
        {
            QStringList Letters;
            QPoint Selection;
            int Dialogs;
            bool operator==(const TState &) const = default;
        };
        const auto state = [&] {
            return TState{BoardPicture::Letters(board), board.Selection(),
                          FGame->Answerer->Answered()};
        };
        int during = 0;
        bool travelling = false;
        std::optional<TState> beforeClicks;
        std::optional<TState> afterClicks;
        QTimer::singleShot(100, this, [&] {
            // Disabled controls are the sign that the letter is still on its way.
            travelling = !form.ControlsEnabled();
            ++during;
            beforeClicks = state();
            QTest::mouseClick(qobject_cast<QPushButton *>(Child("NewGameBtn")), Qt::LeftButton);
            Click(other);
            Click(empty);
            afterClicks = state();
        });
        Click(from);
        Click(to);
        // The timer ran once, inside Click(to), before the move ended.
        QCOMPARE(during, 1);
        QVERIFY(travelling);
        QVERIFY(beforeClicks && afterClicks);
        QCOMPARE(afterClicks->Selection, beforeClicks->Selection);
        QCOMPARE(afterClicks->Letters, beforeClicks->Letters);
        QCOMPARE(afterClicks->Dialogs, beforeClicks->Dialogs); // New game opened no dialog
        QCOMPARE(FGame->Answerer->Answered(), 1);
        QCOMPARE(board.Letters(to.x(), to.y()), letter);
        QCOMPARE(board.Selection(), QPoint(-1, -1));
        // The recorded path holds one entry per step of the travel.
        QCOMPARE(form.GameFlow()->LastPath().size(), steps);
        QVERIFY(form.ControlsEnabled());
    }

    void highscoresOpenEvenWhileALetterTravels()
    {
        TMainForm &form = Start(QStringLiteral("lblEnglish"));
        TBoardController &board = *form.Board();
        const auto [from, to] = LongMove(board);
        QVERIFY(from.x() >= 0);
        bool opened = false;
        bool travelling = false;
        // Polls every 20 ms for a modal highscores window and closes it, so the test does not wait
        // on it and the move can go on.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *highscores =
                    qobject_cast<THighscoresForm *>(QApplication::activeModalWidget())) {
                opened = true;
                highscores->close();
            }
        });
        closer.start(20);
        // The chart icon answers while the letter travels; the move goes on afterwards.
        QTimer::singleShot(100, this, [&] {
            travelling = !form.ControlsEnabled();
            QWidget *chart = Child("Image2");
            // The click goes to the form's window at the icon's centre, mapped into form
            // coordinates.
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                              chart->mapTo(&form, chart->rect().center()));
        });
        Click(from);
        Click(to);
        QVERIFY(travelling);
        QVERIFY(opened);
        // The letter still reached its target after the chart was closed.
        QVERIFY(!board.IsCellEmpty(to.x(), to.y()));
        QVERIFY(form.ControlsEnabled());
    }

    void wordListIsSortedAndListsRepeats()
    {
        TMainForm &form = Start(QStringLiteral("lblEnglish"));
        form.GameFlow()->SetStepPause(std::chrono::milliseconds(0));
        TBoardController &board = *form.Board();
        // Rows first: "so" twice in row 0, then "an" in row 2; the finder lists them so.
        board.ClearAll();
        // Row 0 reads s o . s o and row 2 reads a n; the lone q at (9, 7) is there to be moved one
        // cell up.
        const QList<std::pair<QPoint, char>> letters{{{0, 0}, 's'}, {{1, 0}, 'o'}, {{3, 0}, 's'},
                                                     {{4, 0}, 'o'}, {{0, 2}, 'a'}, {{1, 2}, 'n'},
                                                     {{9, 7}, 'q'}};
        for (const auto &[pos, letter] : letters)
            board.SetLetter(pos.x(), pos.y(), QLatin1Char(letter));
        form.GameFlow()->StartFromBoard();
        // Texts turns the game's word entries into plain strings in the finder's order.
        QStringList finderOrder = Texts(form.GameFlow()->CurrentWords());
        QCOMPARE(finderOrder.mid(0, 3),
                 (QStringList{QStringLiteral("so"), QStringLiteral("so"), QStringLiteral("an")}));

        // A move refreshes the list box.
        Click(QPoint(9, 7));
        Click(QPoint(9, 6));
        finderOrder = Texts(form.GameFlow()->CurrentWords());
        QStringList sorted = finderOrder;
        // The box must show the same words sorted with repeats kept, so 'so' appears as many times
        // as the finder reported it.
        sorted.sort();
        QCOMPARE(Items(WordsBox()), sorted);
        QCOMPARE(Items(WordsBox()).count(QStringLiteral("so")),
                 finderOrder.count(QStringLiteral("so")));
        QVERIFY(Items(WordsBox()).count(QStringLiteral("so")) >= 2);
        QVERIFY(Child("ClearBtn")->graphicsEffect()->isEnabled());
    }

    // Scores below four digits are zero-padded to four; longer ones are shown in full, as the
    // 10000 and 12345 rows show.
    void scoreText_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("0000");
        QTest::newRow("7") << 7 << QStringLiteral("0007");
        QTest::newRow("37") << 37 << QStringLiteral("0037");
        QTest::newRow("1234") << 1234 << QStringLiteral("1234");
        QTest::newRow("10000") << 10000 << QStringLiteral("10000");
        QTest::newRow("12345") << 12345 << QStringLiteral("12345");
    }

    void scoreText()
    {
        QFETCH(int, score);
        QFETCH(QString, text);
        QCOMPARE(TMainForm::ScoreText(score), text);
    }

    void wordFilesBesideTheProgram()
    {
        // Word files are looked up in Resources beside the executable, with the language code in
        // the name; the French file must be present there.
        QCOMPARE(TMainForm::DictionaryFileName(QStringLiteral("RU")),
                 QCoreApplication::applicationDirPath() +
                     QStringLiteral("/Resources/dictionary_RU.txt"));
        QVERIFY(QFile::exists(TMainForm::DictionaryFileName(QStringLiteral("FR"))));
    }
};

// Runs the tests under a QApplication, which the widget-based window needs.
TAMBREL_TEST_MAIN(TestPlaying, QApplication)
#include "tst_Playing.moc"
