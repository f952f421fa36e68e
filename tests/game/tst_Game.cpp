/*
 * Drives TGame with no window, each test building its own game from the shipped word lists. A
 * table of clicks checks the reported TClick, the selection afterwards, and that a move places the
 * letter and draws new ones while other clicks leave the letters alone. A second test checks that
 * a failing Start leaves the board and dictionary as they were. A third hooks the repaint and
 * game-end callbacks and checks that a move filling a wordless board ends the game once, after at
 * least one repaint.
 */
#include "board/BoardController.h"
#include "core/Error.h"
#include "core/Random.h"
#include "game/Game.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/ErrorOf.h"
#include "tests/common/TestMain.h"
#include "tests/common/WordFiles.h"
#include "words/Dictionary.h"

#include <QCoreApplication>
#include <QDir>

// The game object the window drives: its click rule, its start from a word file and its
// notifications, without any window.
class TestGame : public QObject
{
    Q_OBJECT

    // Sets out the letters of a picture ('.' is empty) on the game's board and plays from there.
    static void Position(TGame &AGame, const QStringList &ARows)
    {
        // Start has already laid its opening letters, so the board is cleared first; otherwise
        // they would mix with the picture's letters.
        AGame.Board().ClearAll();
        for (int y = 0; y < ARows.size(); ++y)
            for (int x = 0; x < ARows[y].size(); ++x)
                if (ARows[y][x] != QLatin1Char('.'))
                    AGame.Board().SetLetter(x, y, ARows[y][x]);
        // The flow is restarted only after the letters are laid, so play goes on from the picture
        // and not from the opening that Start drew.
        AGame.GameFlow().StartFromBoard();
    }

private Q_SLOTS:
    // A fixed seed makes the letters drawn by Start and by moves the same on every run.
    void initTestCase() { SeedRandom(5); }

    // Each row gives the selection before the click, with (-1, -1) for none, the cell clicked, the
    // expected TClick as an int, the selection afterwards, and the letter expected on the clicked
    // cell after a move.
    void clickRule_data()
    {
        QTest::addColumn<QPoint>("selected");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<int>("result");
        QTest::addColumn<QPoint>("selectionAfter");
        QTest::addColumn<QString>("letterAtClick");
        using C = TGame::TClick;
        const QPoint none(-1, -1);
        QTest::newRow("a letter, nothing selected")
            << none << QPoint(0, 0) << int(C::Selected) << QPoint(0, 0) << QStringLiteral("m");
        QTest::newRow("another letter takes the selection")
            << QPoint(0, 0) << QPoint(5, 0) << int(C::Selected) << QPoint(5, 0)
            << QStringLiteral("x");
        QTest::newRow("a reachable empty cell is a move")
            << QPoint(0, 0) << QPoint(3, 3) << int(C::Moved) << none << QStringLiteral("m");
        // (11, 7) has q above it at (11, 6) and to its left at (10, 7), with the board's edges on
        // its other two sides, so the m at (0, 0) has no path to it.
        QTest::newRow("a walled-in empty cell does nothing")
            << QPoint(0, 0) << QPoint(11, 7) << int(C::Ignored) << QPoint(0, 0) << QString();
        QTest::newRow("an empty cell with nothing selected does nothing")
            << none << QPoint(3, 3) << int(C::Ignored) << none << QString();
        // -1, 12 and 8 each lie one cell past an edge of the 12 by 8 board.
        QTest::newRow("left of the board")
            << QPoint(0, 0) << QPoint(-1, 0) << int(C::Ignored) << QPoint(0, 0) << QString();
        QTest::newRow("right of the board")
            << QPoint(0, 0) << QPoint(12, 0) << int(C::Ignored) << QPoint(0, 0) << QString();
        QTest::newRow("below the board")
            << QPoint(0, 0) << QPoint(0, 8) << int(C::Ignored) << QPoint(0, 0) << QString();
    }

    void clickRule()
    {
        QFETCH(QPoint, selected);
        QFETCH(QPoint, click);
        QFETCH(int, result);
        QFETCH(QPoint, selectionAfter);
        QFETCH(QString, letterAtClick);
        TGame game;
        // With no pause between steps, the move's result can be checked as soon as Click returns.
        game.GameFlow().SetStepPause(std::chrono::milliseconds(0));
        game.Start(WordFiles::Shipped(QStringLiteral("EN")));
        Position(game, {QStringLiteral("m....x......"), QStringLiteral("............"),
                        QStringLiteral("............"), QStringLiteral("............"),
                        QStringLiteral("............"), QStringLiteral("............"),
                        QStringLiteral("..........qq"), QStringLiteral("..........q.")});
        // SetSelection must succeed here, since each row selects a cell that holds a letter.
        if (selected != QPoint(-1, -1))
            QVERIFY(game.Board().SetSelection(selected));
        // Kept to show that a click which is not a move leaves every letter where it was.
        const QStringList before = BoardPicture::Letters(game.Board());

        QCOMPARE(int(game.Click(click)), result);
        QCOMPARE(game.Board().Selection(), selectionAfter);
        if (result == int(TGame::TClick::Moved)) {
            QCOMPARE(QString(game.Board().Letters(click.x(), click.y())), letterAtClick);
            QVERIFY(game.Board().IsCellEmpty(selected.x(), selected.y()));
            // The board is nearly empty, so a full set of LettersPerMove new letters always finds
            // room.
            QCOMPARE(int(game.GameFlow().LastLetters().size()), TGame::LettersPerMove);
        } else {
            QCOMPARE(BoardPicture::Letters(game.Board()), before);
        }
    }

    // A word file that cannot be loaded leaves the game and its word list as they were.
    void startKeepsTheGameWhenTheLoadFails()
    {
        TGame game;
        // The board already has the game's size before any word file is loaded.
        QCOMPARE(game.Board().ColCount(), TGame::ColCount);
        QCOMPARE(game.Board().RowCount(), TGame::RowCount);
        game.Start(WordFiles::Shipped(QStringLiteral("RU")));
        int letters = 0;
        for (int y = 0; y < TGame::RowCount; ++y)
            for (int x = 0; x < TGame::ColCount; ++x)
                letters += !game.Board().IsCellEmpty(x, y);
        // A successful Start lays exactly OpeningLetters letters on an otherwise empty board.
        QCOMPARE(letters, TGame::OpeningLetters);
        const QStringList board = BoardPicture::Letters(game.Board());
        const int words = game.Dictionary().Count();
        // No word list with this code exists beside the tests, so Start fails, and the first 17
        // characters of its error text are compared.
        const QString missing = WordFiles::Shipped(QStringLiteral("XX"));
        QCOMPARE(ErrorOf([&] { game.Start(missing); }).left(17),
                 QStringLiteral("Cannot open file "));
        QCOMPARE(BoardPicture::Letters(game.Board()), board);
        QCOMPARE(game.Dictionary().Count(), words);
        // A Russian word that is still found shows that the earlier list is still loaded.
        QVERIFY(game.Dictionary().Exists(QStringLiteral("абажур")));
    }

    // A move that fills the board with no word on it ends the game: one notice, after the
    // repaints of its steps.
    void notifications()
    {
        TGame game;
        int repaints = 0;
        int ends = 0;
        game.GameFlow().SetStepPause(std::chrono::milliseconds(0));
        game.SetOnRepaint([&](QObject *) { ++repaints; });
        game.SetOnGameEnd([&](QObject *) {
            // Requires at least one repaint from the move's steps before the end notice arrives.
            QVERIFY(repaints > 0);
            ++ends;
        });
        game.Start(WordFiles::Shipped(QStringLiteral("EN")));
        // Every cell holds q except (11, 7). Moving the q at (10, 7) there leaves one empty cell,
        // and the letter drawn for it fills the board.
        QStringList rows(TGame::RowCount, QString(TGame::ColCount, QLatin1Char('q')));
        rows[7][11] = QLatin1Char('.');
        Position(game, rows);
        QCOMPARE(game.Click(QPoint(10, 7)), TGame::TClick::Selected);
        QCOMPARE(game.Click(QPoint(11, 7)), TGame::TClick::Moved);
        QCOMPARE(ends, 1);
    }
};

// QCoreApplication is enough, because these tests create no widgets.
TAMBREL_TEST_MAIN(TestGame, QCoreApplication)
#include "tst_Game.moc"
