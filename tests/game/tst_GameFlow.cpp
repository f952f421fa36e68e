/*
 * Tests TGameFlow on its own, without a TGame around it. Each test writes a small word file into a
 * temporary folder, then builds a board from a picture, a dictionary, a TWordFinder and a flow
 * with no step pause, and starts the flow from the board. Cells are compared as x-then-y ordered
 * lists: the board scans produce that order and Sorted puts the flow's lists into it. The tests
 * check board letters, cell marks, score, undo state and callback counts after new games, moves,
 * clears and undos. They also check that the words kept up to date move by move equal a fresh full
 * scan.
 */
#include "board/BoardController.h"
#include "core/Random.h"
#include "game/GameFlow.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/TestMain.h"
#include "tests/common/WordFiles.h"
#include "words/Dictionary.h"
#include "words/WordFinder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

using Board = TBoardController;

namespace {

// Letters come from this word, which fits in no row or column: no word is ever found.
const QString NoWords = QStringLiteral("abcdefghijklm");

// Picture(12, 8, '.') gives eight rows of twelve dots, an empty board of the game's size.
QStringList Picture(int ACols, int ARows, QChar AFill)
{
    return QStringList(ARows, QString(ACols, AFill));
}

// Columns are the outer loop and rows the inner one, so the result is in the same x-then-y order
// that Sorted produces, and the two can be compared directly.
QList<QPoint> CellsWith(const Board &ABoard, Board::TCellStates AMark)
{
    QList<QPoint> cells;
    for (int x = 0; x < ABoard.ColCount(); ++x)
        for (int y = 0; y < ABoard.RowCount(); ++y)
            if (ABoard.CellState(QPoint(x, y)).testFlag(AMark))
                cells << QPoint(x, y);
    return cells;
}

// Scans in the same x-then-y order as CellsWith, so the result matches Sorted lists.
QList<QPoint> EmptyCellsOf(const Board &ABoard)
{
    QList<QPoint> cells;
    for (int x = 0; x < ABoard.ColCount(); ++x)
        for (int y = 0; y < ABoard.RowCount(); ++y)
            if (ABoard.IsCellEmpty(x, y))
                cells << QPoint(x, y);
    return cells;
}

// Orders by x, then by y, so a list the flow keeps in any order compares equal to a board scan.
QList<QPoint> Sorted(QList<QPoint> APoints)
{
    std::sort(APoints.begin(), APoints.end(), [](const QPoint &A, const QPoint &B) {
        return std::pair(A.x(), A.y()) < std::pair(B.x(), B.y());
    });
    return APoints;
}

using WordFiles::Texts;

} // namespace

// FDir holds the word file; every call to Game overwrites the same words.txt in it.
class TestGameFlow : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    // A board, a dictionary loaded from a real word file, a finder and a game flow that plays
    // without pauses, started from the letters of a picture.
    struct TFlowGame
    {
        // The parts sit on the heap inside a TFlowGame that is itself returned by unique_ptr, so
        // the references given to the finder and flow, and the pointer captured by the callbacks,
        // keep pointing at the same objects. Members are destroyed in reverse order, so the flow
        // goes before the finder, the dictionary and the board it was built on.
        std::unique_ptr<Board> board;
        std::unique_ptr<TDictionary> dictionary;
        std::unique_ptr<TWordFinder> finder;
        std::unique_ptr<TGameFlow> flow;
        // Counted by the callbacks that Game installs; tests may reset them before the step they
        // measure.
        int repaints = 0;
        int gameEnds = 0;

        // The empty-cell list must always hold exactly the board's empty cells, each once.
        void VerifyEmptyCells() const
        {
            // Sorting makes any order of the list acceptable. A cell listed twice still makes the
            // sizes differ and fails the check.
            const QList<QPoint> listed = flow->EmptyCells().Items();
            QCOMPARE(Sorted(listed), EmptyCellsOf(*board));
        }
    };

    // StartFromBoard comes last, once the callbacks are set, so the flow starts from the picture
    // with its notices already counted.
    std::unique_ptr<TFlowGame> Game(const QStringList &APicture, const QStringList &AWords)
    {
        const QString path =
            WordFiles::WriteWords(FDir.filePath(QStringLiteral("words.txt")), AWords);

        auto game = std::make_unique<TFlowGame>();
        game->board = BoardPicture::Make(APicture);
        game->dictionary = std::make_unique<TDictionary>();
        game->dictionary->LoadFromFile(path);
        game->finder = std::make_unique<TWordFinder>(*game->board, *game->dictionary);
        game->flow = std::make_unique<TGameFlow>(*game->finder, *game->board, *game->dictionary);
        game->flow->SetStepPause(std::chrono::milliseconds(0));
        // The callbacks capture the TFlowGame's address; it stays the same after the unique_ptr is
        // moved out to the caller.
        TFlowGame *g = game.get();
        game->flow->SetOnRepaint([g](QObject *) { ++g->repaints; });
        game->flow->SetOnGameEnd([g](QObject *) { ++g->gameEnds; });
        game->flow->StartFromBoard();
        return game;
    }

    // The second SetSelection must return false, which shows the target is empty. MoveTo then
    // moves the letter still selected at AFrom, once CanMove confirms a path.
    static void Move(TFlowGame &AGame, const QPoint &AFrom, const QPoint &ATo)
    {
        QVERIFY(AGame.board->SetSelection(AFrom));
        QVERIFY(!AGame.board->SetSelection(ATo));
        QVERIFY(AGame.board->CanMove(ATo));
        AGame.flow->MoveTo(ATo);
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void newGame()
    {
        SeedRandom(1);
        QStringList picture = Picture(12, 8, QLatin1Char('.'));
        picture[0] = QStringLiteral("cat.......q.");
        auto game = Game(picture, {QStringLiteral("cat"), QStringLiteral("at"), NoWords});
        // Leave points, an undo record, new marks and a selection behind for NewGame to reset.
        game->flow->ClearWords();
        // cat and at, which lies inside it, are both found in row 0 and score 3 together.
        QCOMPARE(game->flow->Score(), 3);
        Move(*game, QPoint(10, 0), QPoint(10, 3));
        QVERIFY(game->flow->CanUndo());
        QVERIFY(game->board->SetSelection(QPoint(10, 3)));

        game->flow->NewGame();
        // 96 cells less 87 empty cells means a new game lays 9 letters, whatever was on the board
        // before.
        QCOMPARE(EmptyCellsOf(*game->board).size(), 87);
        game->VerifyEmptyCells();
        QCOMPARE(game->flow->Score(), 0);
        QVERIFY(CellsWith(*game->board, Board::csNew).isEmpty());
        QCOMPARE(game->board->Selection(), QPoint(-1, -1));
        QVERIFY(CellsWith(*game->board, Board::csSelected).isEmpty());
        QVERIFY(!game->flow->CanUndo());
        QVERIFY(game->flow->LastLetters().isEmpty());
        QVERIFY(game->flow->LastPath().isEmpty());
        QCOMPARE(game->gameEnds, 0);
        // Exactly the letters of the found words are highlighted.
        QList<QPoint> wordCells;
        // Words may share cells, so each cell is kept once before the sorted comparison.
        for (const TFoundWord &word : game->flow->CurrentWords())
            for (const QPoint &p : word.Points)
                if (!wordCells.contains(p))
                    wordCells << p;
        QCOMPARE(CellsWith(*game->board, Board::csHighlighted), Sorted(wordCells));
    }

    void newGamesFindTheirOpeningWords()
    {
        // With only a and b to draw, nine letters on 96 cells often stand side by side.
        SeedRandom(5);
        auto game =
            Game(Picture(12, 8, QLatin1Char('.')), {QStringLiteral("ab"), QStringLiteral("ba")});
        int found = 0;
        // Fifty new games make a found word very likely; every word's cells must be highlighted.
        for (int i = 0; i < 50; ++i) {
            game->flow->NewGame();
            found += int(game->flow->CurrentWords().size());
            for (const TFoundWord &word : game->flow->CurrentWords())
                for (const QPoint &p : word.Points)
                    QVERIFY(game->board->CellState(p).testFlag(Board::csHighlighted));
        }
        QVERIFY(found > 0);
    }

    void moveRepaintsEveryStepAndPlacesThreeLetters()
    {
        SeedRandom(2);
        QStringList picture = Picture(12, 8, QLatin1Char('.'));
        picture[0][0] = QLatin1Char('m');
        auto game = Game(picture, {NoWords});
        QList<QPoint> travelled;
        TFlowGame *g = game.get();
        // Each step of a move repaints with a null sender, while the selection sits on the cell
        // just reached.
        game->flow->SetOnRepaint([&travelled, g](QObject *ASender) {
            QCOMPARE(ASender, nullptr);
            travelled << g->board->Selection();
        });

        Move(*game, QPoint(0, 0), QPoint(2, 2));
        // Seed 2 gives this four-step path from (0, 0) to (2, 2), so LastPath has 4 entries.
        QCOMPARE(travelled,
                 (QList<QPoint>{QPoint(0, 1), QPoint(0, 2), QPoint(1, 2), QPoint(2, 2)}));
        QCOMPARE(game->board->Letters(2, 2), QLatin1Char('m'));
        QCOMPARE(game->board->Selection(), QPoint(-1, -1));
        // Only the three drawn letters carry the new mark; the moved m does not.
        QVERIFY(!game->board->CellState(QPoint(2, 2)).testFlag(Board::csNew));
        const QList<QPoint> newLetters = game->flow->LastLetters();
        QCOMPARE(newLetters.size(), 3);
        QCOMPARE(CellsWith(*game->board, Board::csNew), Sorted(newLetters));
        QVERIFY(!newLetters.contains(QPoint(2, 2)));
        QCOMPARE(game->flow->LastPath().size(), 4);
        QVERIFY(game->flow->CanUndo());
        game->VerifyEmptyCells();
        // 96 cells less the m and its three new letters leaves 92 empty.
        QCOMPARE(EmptyCellsOf(*game->board).size(), 92);

        // The next move moves one of the new letters; every mark of the first move goes, and
        // only the second move's letters are new.
        const QPoint moved = newLetters.first();
        QVERIFY(game->board->SetSelection(moved));
        QPoint target(-1, -1);
        // A reachable empty cell one step away, so the second move has exactly one step.
        for (const QPoint &p : game->flow->EmptyCells().Items())
            if (p != moved && game->board->CanMove(p) && (p - moved).manhattanLength() == 1)
                target = p;
        QVERIFY(target != QPoint(-1, -1));
        travelled.clear();
        game->flow->MoveTo(target);
        QCOMPARE(travelled, QList<QPoint>{target});
        QCOMPARE(CellsWith(*game->board, Board::csNew), Sorted(game->flow->LastLetters()));
        QVERIFY(!game->board->CellState(target).testFlag(Board::csNew));
        // If the second move draws onto a cell from the first move's list, that cell must carry
        // the new mark again.
        for (const QPoint &p : newLetters)
            QVERIFY(!game->flow->LastLetters().contains(p) ||
                    game->board->CellState(p).testFlag(Board::csNew));
        game->VerifyEmptyCells();
    }

    void movesEndTheGame_data()
    {
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("newLetters");
        QTest::addColumn<int>("gameEnds");

        // All q except (11, 7). Moving (10, 7) there leaves (10, 7) as the only empty cell.
        QStringList oneEmpty = Picture(12, 8, QLatin1Char('q'));
        oneEmpty[7][11] = QLatin1Char('.');
        QTest::newRow("one empty cell: the left cell gets the only letter")
            << oneEmpty << QStringList{NoWords} << 1 << 1;
        QStringList twoEmpty = oneEmpty;
        // (0, 0) is also empty, so two drawn letters fill both cells and the board.
        twoEmpty[0][0] = QLatin1Char('.');
        QTest::newRow("two empty cells: two letters fill the board")
            << twoEmpty << QStringList{NoWords} << 2 << 1;
        QStringList withWord = oneEmpty;
        // zz in the top row is a word, so a full board that holds a word does not end the game.
        withWord[0].replace(0, 2, QStringLiteral("zz"));
        QTest::newRow("a full board with a word goes on")
            << withWord << QStringList{NoWords, QStringLiteral("zz")} << 1 << 0;
        QStringList roomy = Picture(12, 8, QLatin1Char('q'));
        // Empty cells at (7, 7), (8, 7), (9, 7) and (11, 7). After the move, (10, 7) makes four
        // empty cells, three are filled and one is left.
        roomy[7].replace(7, 3, QStringLiteral("..."));
        roomy[7][11] = QLatin1Char('.');
        QTest::newRow("three of four cells filled: one left, no end")
            << roomy << QStringList{NoWords} << 3 << 0;
    }

    void movesEndTheGame()
    {
        QFETCH(QStringList, picture);
        QFETCH(QStringList, words);
        QFETCH(int, newLetters);
        QFETCH(int, gameEnds);
        SeedRandom(3);
        auto game = Game(picture, words);
        Move(*game, QPoint(10, 7), QPoint(11, 7));
        QCOMPARE(game->flow->LastLetters().size(), newLetters);
        QCOMPARE(game->gameEnds, gameEnds);
        game->VerifyEmptyCells();
        // With fewer than three letters drawn, every empty cell was filled, including the one the
        // letter left.
        if (newLetters < 3)
            QVERIFY(game->flow->LastLetters().contains(QPoint(10, 7)));
    }

    void clearingScoresEveryEntry_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("after");

        // Each row lists the words found at start, the score after clearing and the board left
        // afterwards. The score is not a count of cleared cells: the second row clears six cells
        // and scores 4.
        QTest::newRow("a word inside a longer one")
            << QStringList{QStringLiteral("cat.."), QStringLiteral(".....")}
            << QStringList{QStringLiteral("cat"), QStringLiteral("at")}
            << QStringList{QStringLiteral("cat"), QStringLiteral("at")} << 3
            << QStringList{QStringLiteral("....."), QStringLiteral(".....")};
        QTest::newRow("a word found twice")
            << QStringList{QStringLiteral("catqcat"), QStringLiteral("q......")}
            << QStringList{QStringLiteral("cat")}
            << QStringList{QStringLiteral("cat"), QStringLiteral("cat")} << 4
            << QStringList{QStringLiteral("...q..."), QStringLiteral("q......")};
        QTest::newRow("crossing words")
            << QStringList{QStringLiteral(".c.."), QStringLiteral("cat."), QStringLiteral(".t.q")}
            << QStringList{QStringLiteral("cat")}
            << QStringList{QStringLiteral("cat"), QStringLiteral("cat")} << 4
            << QStringList{QStringLiteral("...."), QStringLiteral("...."), QStringLiteral("...q")};
        // tac reads cat backwards and is not found, so nothing is cleared.
        QTest::newRow("nothing found")
            << QStringList{QStringLiteral("tac."), QStringLiteral("....")}
            << QStringList{QStringLiteral("cat")} << QStringList{} << 0
            << QStringList{QStringLiteral("tac."), QStringLiteral("....")};
    }

    void clearingScoresEveryEntry()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, words);
        QFETCH(QStringList, found);
        QFETCH(int, score);
        QFETCH(QStringList, after);
        auto game = Game(rows, words);
        QCOMPARE(Texts(game->flow->CurrentWords()), found);
        game->flow->ClearWords();
        QCOMPARE(game->flow->Score(), score);
        QCOMPARE(BoardPicture::Letters(*game->board), after);
        QVERIFY(game->flow->CurrentWords().isEmpty());
        QVERIFY(CellsWith(*game->board, Board::csHighlighted).isEmpty());
        // Clearing ends the chance to undo the last move.
        QVERIFY(!game->flow->CanUndo());
        game->VerifyEmptyCells();

        // Clearing again finds nothing new: the words are not looked for until the next move.
        game->flow->ClearWords();
        QCOMPARE(game->flow->Score(), score);
    }

    void clearedSelectionIsDropped()
    {
        QStringList picture = Picture(6, 4, QLatin1Char('.'));
        picture[0] = QStringLiteral("cat...");
        picture[1] = QStringLiteral("xq....");
        picture[2] = QStringLiteral("q.....");
        auto game = Game(picture, {QStringLiteral("cat")});

        // A selected letter that survives sees the cleared cells as reachable at once.
        QVERIFY(game->board->SetSelection(QPoint(0, 1)));
        QVERIFY(!game->board->CanMove(QPoint(0, 0)));
        game->flow->ClearWords();
        QCOMPARE(game->board->Selection(), QPoint(0, 1));
        QVERIFY(game->board->CanMove(QPoint(0, 0)));
        QVERIFY(game->board->CanMove(QPoint(5, 3)));

        // A selected letter that is cleared takes the selection with it.
        auto other = Game(picture, {QStringLiteral("cat")});
        // (1, 0) is the a of cat, so clearing removes the selected letter along with its
        // selection.
        QVERIFY(other->board->SetSelection(QPoint(1, 0)));
        other->flow->ClearWords();
        QCOMPARE(other->board->Selection(), QPoint(-1, -1));
        QVERIFY(CellsWith(*other->board, Board::csSelected).isEmpty());
        QVERIFY(!other->board->CanMove(QPoint(1, 0)));
    }

    void undoRestoresTheBoard_data()
    {
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");

        // The qqq in row 1 makes the path from (2, 5) to (9, 0) long, with many steps to undo.
        QStringList open = Picture(12, 8, QLatin1Char('.'));
        open[1] = QStringLiteral("...qqq......");
        open[5][2] = QLatin1Char('m');
        QTest::newRow("a long move") << open << QPoint(2, 5) << QPoint(9, 0);
        QStringList full = Picture(12, 8, QLatin1Char('q'));
        full[7][11] = QLatin1Char('.');
        // The only empty cell is (11, 7), so the one drawn letter lands on (10, 7), the cell the m
        // left. Undo must still put the m back there.
        full[7][10] = QLatin1Char('m');
        QTest::newRow("a new letter on the cell the letter left")
            << full << QPoint(10, 7) << QPoint(11, 7);
    }

    void undoRestoresTheBoard()
    {
        QFETCH(QStringList, picture);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        SeedRandom(4);
        auto game = Game(picture, {NoWords});
        const QStringList before = BoardPicture::Letters(*game->board);
        Move(*game, from, to);
        const int steps = int(game->flow->LastPath().size());
        QVERIFY(steps > 0);
        QVERIFY(BoardPicture::Letters(*game->board) != before);

        game->repaints = 0;
        QVERIFY(game->flow->CanUndo());
        game->flow->Undo();
        // Undo repaints once for each step of the move it takes back.
        QCOMPARE(game->repaints, steps);
        QCOMPARE(BoardPicture::Letters(*game->board), before);
        game->VerifyEmptyCells();
        QCOMPARE(game->flow->Score(), 0);
        QVERIFY(!game->flow->CanUndo());
        QVERIFY(CellsWith(*game->board, Board::csNew).isEmpty());
        QCOMPARE(game->board->Selection(), QPoint(-1, -1));
        // A picture with a single dot fills the board on the move and ends the game; the undo does
        // not take that notice back.
        QCOMPARE(game->gameEnds, picture.join(QString()).count(QLatin1Char('.')) == 1 ? 1 : 0);

        // A second undo has nothing to take back and changes nothing.
        game->flow->Undo();
        QCOMPARE(BoardPicture::Letters(*game->board), before);
    }

    void undoBringsBackTheWordsOfTheBoardBefore()
    {
        SeedRandom(6);
        QStringList picture = Picture(12, 8, QLatin1Char('.'));
        picture[0] = QStringLiteral("cat.........");
        auto game = Game(picture, {QStringLiteral("cat"), NoWords});
        // Moving the c from (0, 0) down to (0, 5) breaks cat.
        Move(*game, QPoint(0, 0), QPoint(0, 5));
        QVERIFY(!Texts(game->flow->CurrentWords()).contains(QStringLiteral("cat")));
        game->flow->Undo();
        QCOMPARE(Texts(game->flow->CurrentWords()), QStringList{QStringLiteral("cat")});
        QCOMPARE(CellsWith(*game->board, Board::csHighlighted),
                 (QList<QPoint>{QPoint(0, 0), QPoint(1, 0), QPoint(2, 0)}));
    }

    void canUndoOnlyRightAfterAMove()
    {
        SeedRandom(7);
        QStringList picture = Picture(12, 8, QLatin1Char('.'));
        picture[3][3] = QLatin1Char('m');
        auto game = Game(picture, {NoWords});
        QVERIFY(!game->flow->CanUndo());
        Move(*game, QPoint(3, 3), QPoint(3, 4));
        QVERIFY(game->flow->CanUndo());
        game->flow->ClearWords();
        QVERIFY(!game->flow->CanUndo());

        // Each move below is followed by Undo or NewGame, and each of them must also end CanUndo.
        Move(*game, QPoint(3, 4), QPoint(3, 3));
        game->flow->Undo();
        QVERIFY(!game->flow->CanUndo());

        Move(*game, QPoint(3, 4), QPoint(3, 3));
        game->flow->NewGame();
        QVERIFY(!game->flow->CanUndo());
    }

    void lettersOnTheBoardAreRedrawnAtRate_data()
    {
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<double>("shareOfA");
        // Drawing from "ab" gives a and b half each. With a on the board and b not, a drawn a
        // is drawn again 3 times in 10: P(a) = 0.5 * 0.7 / (1 - 0.5 * 0.3) = 0.4118.
        QTest::newRow("a on the board")
            << QStringList{QStringLiteral("a.")} << QPoint(0, 0) << QPoint(1, 0) << 0.35 / 0.85;
        // With every letter of the list on the board the redraws cancel out.
        QTest::newRow("every letter on the board")
            << QStringList{QStringLiteral("ab.")} << QPoint(1, 0) << QPoint(2, 0) << 0.5;
    }

    void lettersOnTheBoardAreRedrawnAtRate()
    {
        // Each round moves the letter, looks at the one new letter on the cell it left, and
        // undoes the move. The seed is fixed, so the count is the same on every run; the
        // tolerance of 0.02 is more than five standard deviations of a fair count (0.0035),
        // and far below the 0.09 that separates the rule from plain draws.
        QFETCH(QStringList, picture);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(double, shareOfA);
        // A fixed seed keeps the count the same on every run.
        SeedRandom(20261217);
        auto game = Game(picture, {QStringLiteral("ab")});
        constexpr int rounds = 20000;
        int a = 0;
        for (int i = 0; i < rounds; ++i) {
            Move(*game, from, to);
            // After the move the vacated cell is the only empty one, so it gets the single new
            // letter.
            QCOMPARE(game->flow->LastLetters(), QList<QPoint>{from});
            a += game->board->Letters(from.x(), from.y()) == QLatin1Char('a');
            // Undo restores the picture, so every round draws under the same board.
            game->flow->Undo();
        }
        QVERIFY2(std::abs(double(a) / rounds - shareOfA) < 0.02,
                 qPrintable(QStringLiteral("share of a: %1").arg(double(a) / rounds)));
    }

    void wordsMatchAFullScanAfterEveryMove()
    {
        // Random play with letters that often form words. After every move and undo the
        // found words must be what a fresh scan of the whole board finds, so every changed
        // row and column was rescanned.
        SeedRandom(8);
        // Short words from a two-letter alphabet make words appear and vanish often on the board.
        auto game = Game(Picture(12, 8, QLatin1Char('.')),
                         {QStringLiteral("ab"), QStringLiteral("ba"), QStringLiteral("aba")});
        game->flow->NewGame();
        int moves = 0;
        for (int round = 0; round < 200 && game->gameEnds == 0; ++round) {
            const QList<QPoint> empty = game->flow->EmptyCells().Items();
            QList<QPoint> letters;
            for (int x = 0; x < 12; ++x)
                for (int y = 0; y < 8; ++y)
                    if (!game->board->IsCellEmpty(x, y))
                        letters << QPoint(x, y);
            QVERIFY(game->board->SetSelection(letters[RandomIndex(int(letters.size()))]));
            const QPoint target = empty[RandomIndex(int(empty.size()))];
            // Rounds whose random target cannot be reached make no move and are skipped.
            if (!game->board->CanMove(target))
                continue;
            game->flow->MoveTo(target);
            ++moves;
            // Every seventh round also undoes its move, so the words after an undo are checked
            // too.
            if (round % 7 == 3)
                game->flow->Undo();

            // A new finder scans the whole board and is the reference for the words the flow
            // keeps.
            TWordFinder fresh(*game->board, *game->dictionary);
            TWordList expected;
            fresh.Update(expected);
            QCOMPARE(game->flow->CurrentWords(), expected);
            game->VerifyEmptyCells();
            // Clearing every fifth round removes letters as well, so the next move starts from
            // cells emptied by a clear.
            if (round % 5 == 0)
                game->flow->ClearWords();
        }
        // More than 50 of the 200 rounds must make a real move, or the comparison proves little.
        QVERIFY(moves > 50);
    }

    void cellListKeepsEachPositionOnce()
    {
        TGameFlow::TCellList cells;
        QVERIFY(cells.Empty());
        // Adding (1, 2) a second time is ignored, and removing (9, 9), which was never added,
        // changes nothing.
        cells.Add(QPoint(1, 2));
        cells.Add(QPoint(3, 4));
        cells.Add(QPoint(1, 2));
        cells.Remove(QPoint(9, 9));
        QCOMPARE(cells.Items(), (QList<QPoint>{QPoint(1, 2), QPoint(3, 4)}));
        cells.Add(QPoint(5, 6));
        // Removing an item keeps the others in the order they were added.
        cells.Remove(QPoint(1, 2));
        QCOMPARE(cells.Items(), (QList<QPoint>{QPoint(3, 4), QPoint(5, 6)}));
        cells.Clear();
        QVERIFY(cells.Empty());
    }
};

TAMBREL_TEST_MAIN(TestGameFlow, QCoreApplication)
#include "tst_GameFlow.moc"
