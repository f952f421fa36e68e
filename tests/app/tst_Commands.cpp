#include "app/MainForm.h"
#include "board/BoardController.h"
#include "core/Random.h"
#include "game/GameFlow.h"
#include "scores/Settings.h"
#include "tests/common/BoardPicture.h"
#include "tests/common/GameWindow.h"
#include "tests/common/TestMain.h"
#include "words/Dictionary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsEffect>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

// Clear, Undo and the best result, played on the window as the player does.
class TestCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TGameWindow> FGame;

    TMainForm &Start()
    {
        FGame = std::make_unique<TGameWindow>(
            QStringList{QStringLiteral("lblEnglish"), QStringLiteral("lblEnglish")});
        FGame->Form->GameFlow()->SetStepPause(std::chrono::milliseconds(0));
        return *FGame->Form;
    }

    void Position(const QStringList &ARows) { FGame->Position(ARows); }
    void Click(const QPoint &ACell) { FGame->Click(ACell); }
    QWidget *Child(const char *AName) const { return FGame->Child(AName); }
    QString ScoreText() const { return qobject_cast<QLabel *>(Child("ScoreLbl"))->text(); }
    bool UndoEnabled() const { return Child("UndoBtn")->isEnabled(); }

    // A game whose score is AScore: clearing a row of "so" words, one point each.
    void ScorePoints(int AScore)
    {
        QStringList rows(8, QString(12, QLatin1Char('.')));
        for (int i = 0; i < AScore; ++i)
            rows[i / 4].replace((i % 4) * 3, 2, QStringLiteral("so"));
        Position(rows);
        QTest::mouseClick(Child("ClearBtn"), Qt::LeftButton);
        QCOMPARE(FGame->Form->GameFlow()->Score(), AScore);
    }

    static void WriteDamagedSettings()
    {
        QDir().mkpath(TSettings::StoreFolder());
        QFile file(TSettings::StoreFileName());
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the settings file");
        file.write("[user]\nname=Bob\nthis line is damaged\n");
    }

    static QStringList FilesKeptAside()
    {
        return QDir(TSettings::StoreFolder())
            .entryList({QStringLiteral("Preferences.ini.damaged-*")});
    }

    int LettersOnBoard() const
    {
        int letters = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                letters += !FGame->Form->Board()->IsCellEmpty(x, y);
        return letters;
    }

    static int StoredScore()
    {
        TSettings stored;
        stored.Load();
        return stored.Score();
    }

private Q_SLOTS:
    void init()
    {
        QDir(TSettings::StoreFolder()).removeRecursively();
        Settings() = TSettings();
    }

    void cleanup() { FGame.reset(); }

    void clearScoresAndUndoFollowsTheGame()
    {
        TMainForm &form = Start();
        Position({QStringLiteral("cat........."), QStringLiteral("............"),
                  QStringLiteral(".........q..")});
        QVERIFY(!UndoEnabled());

        // A move enables Undo; a click that only selects keeps it.
        Click(QPoint(9, 2));
        Click(QPoint(9, 4));
        QVERIFY(UndoEnabled());
        Click(QPoint(0, 0));
        QCOMPARE(form.Board()->Selection(), QPoint(0, 0));
        QVERIFY(UndoEnabled());

        // Clearing through the area's picture: "cat" and "at" score 2 + 1.
        const int before = form.GameFlow()->Score();
        const int expected = before + [&] {
            int points = 0;
            for (const TFoundWord &word : form.GameFlow()->CurrentWords())
                points += int(word.Text.size()) - 1;
            return points;
        }();
        QVERIFY(expected >= 3);
        // Through the window, so the click finds its target as a real one does.
        QWidget *picture = Child("ClearImg");
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                          picture->mapTo(&form, picture->rect().center()));
        QCOMPARE(form.GameFlow()->Score(), expected);
        QCOMPARE(ScoreText(), TMainForm::ScoreText(expected));
        QVERIFY(!UndoEnabled());
        QCOMPARE(qobject_cast<QListWidget *>(Child("WordsBox"))->count(), 0);
        QVERIFY(!Child("ClearBtn")->graphicsEffect()->isEnabled());
        QVERIFY(form.Board()->IsCellEmpty(0, 0)); // the selected c went with its word
        QCOMPARE(form.Board()->Selection(), QPoint(-1, -1));

        // After a clear a click on the board leaves Undo off; clearing nothing changes no score.
        Click(QPoint(5, 5));
        QVERIFY(!UndoEnabled());
        QTest::mouseClick(Child("ClearBtn"), Qt::LeftButton);
        QCOMPARE(form.GameFlow()->Score(), expected);
    }

    void undoTakesBackTheMove()
    {
        TMainForm &form = Start();
        Position({QStringLiteral("m..........."), QStringLiteral(".qqq........")});
        const QStringList before = BoardPicture::Letters(*form.Board());
        Click(QPoint(0, 0));
        Click(QPoint(6, 4));
        QVERIFY(UndoEnabled());
        QVERIFY(BoardPicture::Letters(*form.Board()) != before);
        QTest::mouseClick(qobject_cast<QPushButton *>(Child("UndoBtn")), Qt::LeftButton);
        QVERIFY(!UndoEnabled());
        QCOMPARE(form.Board()->Letters(0, 0), QLatin1Char('m'));
        QVERIFY(form.Board()->IsCellEmpty(6, 4));
        int letters = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                letters += !form.Board()->IsCellEmpty(x, y);
        QCOMPARE(letters, 4);
        // The m is back and the move's new letters are gone: the board as before the move.
        QCOMPARE(BoardPicture::Letters(*form.Board()), before);
        QVERIFY(form.ControlsEnabled());
    }

    void congratulatesOnlyOnAHigherScore_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("congratulated");
        QTest::newRow("one higher") << 2 << 3 << true;
        QTest::newRow("equal") << 3 << 3 << false;
        QTest::newRow("lower") << 5 << 3 << false;
    }

    void congratulatesOnlyOnAHigherScore()
    {
        QFETCH(int, stored);
        QFETCH(int, score);
        QFETCH(bool, congratulated);
        Settings().SetScore(stored);
        Settings().Save();
        Start();
        ScorePoints(score);
        int messagesBeforeDialog = -1;
        FGame->Answerer->OnDialog = [&](QWidget *) {
            if (messagesBeforeDialog < 0)
                messagesBeforeDialog = int(FGame->Answerer->MessageBoxes().size());
        };
        QTest::mouseClick(qobject_cast<QPushButton *>(Child("NewGameBtn")), Qt::LeftButton);
        QCOMPARE(FGame->Answerer->Answered(), 2);
        if (congratulated) {
            QCOMPARE(
                FGame->Answerer->MessageBoxes(),
                QStringList{QStringLiteral("Congratulations! %1 is your best result!").arg(score)});
            QCOMPARE(messagesBeforeDialog, 1); // before the language dialog
            QCOMPARE(StoredScore(), score);
        } else {
            QVERIFY(FGame->Answerer->MessageBoxes().isEmpty());
            QCOMPARE(StoredScore(), stored);
        }
        QCOMPARE(FGame->Form->GameFlow()->Score(), 0);
    }

    // The close button while a letter travels: the move plays out, the best result is checked
    // once, and the game that the move ended is followed by no language dialog and no new game.
    void closingWhileALetterTravels()
    {
        // A fixed seed, so that the three new letters form no word (checked below).
        SeedRandom(7);
        TMainForm &form = Start();
        // A board of q: "so" cleared for a point leaves three empty cells beside the q in the
        // corner; the q walks three cells, the three new letters fill the board, and with no
        // word on it the move ends the game.
        QStringList rows(8, QString(12, QLatin1Char('q')));
        rows[0] = QStringLiteral("qso.qqqqqqqq");
        Position(rows);
        QTest::mouseClick(Child("ClearBtn"), Qt::LeftButton);
        QCOMPARE(form.GameFlow()->Score(), 1);
        TBoardController &board = *form.Board();
        for (int x = 1; x < 4; ++x)
            QVERIFY(board.IsCellEmpty(x, 0));
        form.GameFlow()->SetStepPause(std::chrono::milliseconds(70));
        bool travelling = false;
        QTimer::singleShot(100, this, [&] {
            travelling = !form.ControlsEnabled();
            // What the title bar's close button asks of the window.
            form.windowHandle()->close();
        });
        Click(QPoint(0, 0));
        Click(QPoint(3, 0));
        QVERIFY(travelling);
        QTest::qWait(200);
        QCOMPARE(FGame->Answerer->Answered(), 1); // only the first game's dialog
        QCOMPARE(form.GameFlow()->Score(), 1);    // no new game
        QCOMPARE(FGame->Answerer->MessageBoxes(),
                 QStringList{QStringLiteral("Congratulations! 1 is your best result!")});
        QVERIFY(!form.isVisible());
        // The move did end the game: the board is full and holds no word.
        QCOMPARE(board.Letters(3, 0), QLatin1Char('q'));
        int empty = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                empty += board.IsCellEmpty(x, y);
        QCOMPARE(empty, 0);
        QVERIFY(form.GameFlow()->CurrentWords().isEmpty());
        QCOMPARE(StoredScore(), 1);
    }

    void bestScoreStoredWhenTheWindowCloses()
    {
        Start();
        ScorePoints(4);
        FGame->Form->close();
        QCOMPARE(FGame->Answerer->MessageBoxes(),
                 QStringList{QStringLiteral("Congratulations! 4 is your best result!")});
        QCOMPARE(StoredScore(), 4);
    }

    // A settings file with a damaged line, repaired by the save of a new best: the player is
    // told, and the game goes on as if nothing had happened.
    void damagedSettingsFileAtAGameEnd()
    {
        WriteDamagedSettings();
        TMainForm &form = Start();
        // "so" scores a point; the move after it fills the board with no word on it.
        QStringList rows(8, QString(12, QLatin1Char('q')));
        rows[0].replace(0, 2, QStringLiteral("so"));
        Position(rows);
        QTest::mouseClick(Child("ClearBtn"), Qt::LeftButton);
        QCOMPARE(form.GameFlow()->Score(), 1);
        Click(QPoint(2, 0));
        Click(QPoint(1, 0));

        QCOMPARE(FGame->Answerer->Answered(), 2); // the next game's language dialog
        QCOMPARE(FGame->Answerer->MessageBoxes().size(), 2);
        QCOMPARE(FGame->Answerer->MessageBoxes().first(),
                 QStringLiteral("Congratulations! 1 is your best result!"));
        QVERIFY2(FGame->Answerer->MessageBoxes().last().contains(
                     QStringLiteral("could not be read in full")),
                 qPrintable(FGame->Answerer->MessageBoxes().last()));
        QCOMPARE(form.GameFlow()->Score(), 0);
        QCOMPARE(LettersOnBoard(), 9);
        QVERIFY(!UndoEnabled());
        QCOMPARE(StoredScore(), 1);
        QCOMPARE(FilesKeptAside().size(), 1);

        // The Undo shortcut does what the disabled button does: nothing.
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(LettersOnBoard(), 9);
        QCOMPARE(form.GameFlow()->Score(), 0);
    }

    void damagedSettingsFileAtNewGame()
    {
        WriteDamagedSettings();
        Start();
        ScorePoints(3);
        QTest::mouseClick(qobject_cast<QPushButton *>(Child("NewGameBtn")), Qt::LeftButton);
        QCOMPARE(FGame->Answerer->Answered(), 2);
        QCOMPARE(FGame->Answerer->MessageBoxes().size(), 2);
        QCOMPARE(FGame->Form->GameFlow()->Score(), 0);
        QCOMPARE(LettersOnBoard(), 9);
        QCOMPARE(StoredScore(), 3);
        TSettings stored;
        stored.Load();
        QCOMPARE(stored.Name(), QStringLiteral("Bob"));
    }
};

TAMBREL_TEST_MAIN(TestCommands, QApplication)
#include "tst_Commands.moc"
