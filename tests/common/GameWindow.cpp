/*
 * Drives the main form in tests: the constructor shows it with a dialog answerer already polling
 * and waits for the first game; Position lays out letters and restarts play from them; Click
 * presses on a board cell.
 */
#include "tests/common/GameWindow.h"

#include "board/BoardController.h"
#include "game/GameFlow.h"
#include "words/Dictionary.h"

#include <QTest>

TGameWindow::TGameWindow(const QStringList &AChoices, int AWidth)
    : Answerer(std::make_unique<TDialogAnswerer>(AChoices))
    , Form(std::make_unique<TMainForm>())
{
    // Answerer is declared before Form, so it is polling before the form is shown and opens its
    // first dialog.
    Form->resize(AWidth, 397);
    Form->show();
    // The first game counts as started once the form has a dictionary with entries; after 30 s the
    // test goes on with only a warning.
    if (!QTest::qWaitFor([this] { return Form->Dictionary() && Form->Dictionary()->Count() > 0; },
                         30000))
        qWarning("the first game did not start");
}

void TGameWindow::Position(const QStringList &ARows)
{
    TBoardController &board = *Form->Board();
    board.ClearAll();
    for (int y = 0; y < ARows.size(); ++y)
        for (int x = 0; x < ARows[y].size(); ++x)
            if (ARows[y][x] != QLatin1Char('.'))
                board.SetLetter(x, y, ARows[y][x]);
    // StartFromBoard runs after the letters are written, so play starts from the new picture.
    Form->GameFlow()->StartFromBoard();
}

QWidget *TGameWindow::Child(const char *AName) const
{
    return Form->findChild<QWidget *>(QLatin1String(AName));
}

void TGameWindow::Click(const QPoint &ACell) const
{
    const TBoardController &board = *Form->Board();
    // Cell centre in box pixels: cell (2,1) with 40 x 40 cells lands at (100, 60).
    const QPoint pos(int((ACell.x() + 0.5) * board.CellWidth()),
                     int((ACell.y() + 0.5) * board.CellHeight()));
    QWidget *box = Child("BoardBox");
    QTest::mousePress(box, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(box, Qt::LeftButton, {}, pos);
}
