#include "board/BoardController.h"

#include <QApplication>
#include <QLabel>

// Until the main window arrives, the program opens a plain window that confirms the toolkit
// and the board model are in place.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TBoardController board(12, 8, QRectF(0, 0, 600, 400), 1.0f);
    QLabel window(QStringLiteral("Tambrel: a board of %1 × %2 cells is ready; the game window is "
                                 "on its way.")
                      .arg(board.ColCount())
                      .arg(board.RowCount()));
    window.setWindowTitle(QStringLiteral("Tambrel 3.0 by Ostrevan"));
    window.setMargin(24);
    window.show();
    return app.exec();
}
