// The game as it starts for a player, driven by a script from the command line, reporting what
// the player would see on standard output, one line per observation. Steps: the object name of
// a language choice to click in the next language dialog ("lblEnglish", "Image3", ...),
// "close" to close the next dialog without a choice, "new" to click New game, or "clear" to
// set out a two-letter word of the game's list and click the clear area (one point).

#include "app/Application.h"
#include "app/MainForm.h"
#include "board/BoardController.h"
#include "game/GameFlow.h"
#include "lang/SelectLanguage.h"
#include "words/Dictionary.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

void Report(const QString &ALine)
{
    std::printf("%s\n", ALine.toUtf8().constData());
    std::fflush(stdout);
}

QString TextOf(QWidget *AParent, const char *AName)
{
    if (auto *label = AParent->findChild<QLabel *>(QLatin1String(AName)))
        return label->text();
    if (auto *button = AParent->findChild<QPushButton *>(QLatin1String(AName)))
        return button->text();
    return QStringLiteral("(none)");
}

int LettersOn(const TBoardController &ABoard)
{
    int letters = 0;
    for (int x = 0; x < ABoard.ColCount(); ++x)
        for (int y = 0; y < ABoard.RowCount(); ++y)
            letters += !ABoard.IsCellEmpty(x, y);
    return letters;
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QStringList steps = app.arguments().mid(1);
    TMainForm window;

    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Report(QStringLiteral("messagebox: ") + box->text());
            box->accept();
            return;
        }
        if (auto *dialog = qobject_cast<TSelectLanguageFrm *>(modal)) {
            if (!dialog->isVisible() || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            const QString step = steps.isEmpty() ? QStringLiteral("close") : steps.takeFirst();
            Report(QStringLiteral("dialog: ") + dialog->windowTitle() + QLatin1Char('|') +
                   TextOf(dialog, "Label1"));
            if (step == QStringLiteral("close")) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(dialog->findChild<QWidget *>(step), Qt::LeftButton, {}, QPoint(5, 5));
            Report(QStringLiteral("notice: ") + TextOf(dialog, "lblStartingNewGame"));
            return;
        }
        if (modal || !window.Dictionary() || window.Dictionary()->Count() == 0)
            return;
        if (!steps.isEmpty() && steps.first() == QStringLiteral("new")) {
            steps.removeFirst();
            // From a timer of its own: the dialog that the click opens runs a modal loop, and
            // this timer does not fire again until its own handler returns.
            QTimer::singleShot(0, &window, [&window] {
                QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("NewGameBtn")),
                                  Qt::LeftButton);
            });
            return;
        }
        if (!steps.isEmpty() && steps.first() == QStringLiteral("clear")) {
            steps.removeFirst();
            const QStringList &words = window.Dictionary()->Words();
            const auto word = std::find_if(words.cbegin(), words.cend(),
                                           [](const QString &AWord) { return AWord.size() == 2; });
            TBoardController &board = *window.Board();
            board.ClearAll();
            board.SetLetter(0, 0, word->at(0));
            board.SetLetter(1, 0, word->at(1));
            window.GameFlow()->StartFromBoard();
            QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("ClearBtn")),
                              Qt::LeftButton);
            Report(QStringLiteral("score: ") + TextOf(&window, "ScoreLbl"));
            return;
        }
        if (!steps.isEmpty())
            return;
        Report(QStringLiteral("buttons: ") + TextOf(&window, "NewGameBtn") + QLatin1Char('|') +
               TextOf(&window, "UndoBtn"));
        Report(QStringLiteral("game: dictionary=%1 first=%2 letters=%3 words=%4 score=%5")
                   .arg(window.Dictionary()->Count())
                   .arg(window.Dictionary()->Words().first())
                   .arg(LettersOn(*window.Board()))
                   .arg(window.findChild<QListWidget *>(QStringLiteral("WordsBox"))->count())
                   .arg(TextOf(&window, "ScoreLbl")));
        QCoreApplication::exit(0);
    });
    driver.start(20);
    window.show();
    return app.exec();
}
