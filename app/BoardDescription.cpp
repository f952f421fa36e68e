/*
 * Builds the board's spoken text from the board controller and the found words: one line per row,
 * then the selected letter, the focus cell and the word list, joined with newlines. Columns and
 * rows are counted from 1 for the listener, while the controller is indexed from 0.
 */
#include "app/BoardDescription.h"

#include "board/BoardController.h"
#include "lang/Translations.h"

#include <QStringList>

QString BoardDescription(const TBoardController &ABoard, const TWordList &AWords,
                         const QPoint &AFocusCell)
{
    QStringList lines;
    for (int y = 0; y < ABoard.RowCount(); ++y) {
        QStringList cells;
        for (int x = 0; x < ABoard.ColCount(); ++x)
            cells << (ABoard.IsCellEmpty(x, y) ? QStringLiteral("-")
                                               : QString(ABoard.Letters(x, y)));
        // Cells are joined by spaces, with "-" for an empty cell: row index 0 holding A, an empty
        // cell and B gives "Row 1: A - B."
        lines << Tr("Row %1: %2.").arg(y + 1).arg(cells.join(QLatin1Char(' ')));
    }
    if (ABoard.HasSelection()) {
        const QPoint selected = ABoard.Selection();
        lines << Tr("Selected: %1 in column %2, row %3.")
                     .arg(ABoard.Letters(selected.x(), selected.y()))
                     .arg(selected.x() + 1)
                     .arg(selected.y() + 1);
    } else {
        lines << Tr("No letter selected.");
    }
    const QString focused = ABoard.IsCellEmpty(AFocusCell.x(), AFocusCell.y())
                                ? Tr("empty")
                                : QString(ABoard.Letters(AFocusCell.x(), AFocusCell.y()));
    lines << Tr("Focus: column %1, row %2, %3.")
                 .arg(AFocusCell.x() + 1)
                 .arg(AFocusCell.y() + 1)
                 .arg(focused);
    QStringList words;
    for (const TFoundWord &word : AWords)
        words << word.Text;
    // An empty list gets its own sentence instead of an empty enumeration.
    lines << (words.isEmpty() ? Tr("No words found.")
                              : Tr("Found words: %1.").arg(words.join(QStringLiteral(", "))));
    return lines.join(QLatin1Char('\n'));
}
