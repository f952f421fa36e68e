/*
 * Builds controller boards from row pictures and draws their distances and letters back as
 * pictures, so a test can state a whole board in one comparison.
 */
#include "tests/common/BoardPicture.h"

#include <memory>

namespace BoardPicture {

std::unique_ptr<TBoardController> Make(const QStringList &ARows)
{
    const int rows = static_cast<int>(ARows.size());
    // The width comes from the first row; every other row must have the same length, as the
    // assertion below checks in debug builds.
    const int cols = rows > 0 ? static_cast<int>(ARows.first().size()) : 0;
    auto board =
        std::make_unique<TBoardController>(static_cast<quint8>(cols), static_cast<quint8>(rows),
                                           QRectF(0, 0, 40.0 * cols, 40.0 * rows), 1.0f);
    for (int y = 0; y < rows; ++y) {
        Q_ASSERT(ARows[y].size() == cols);
        for (int x = 0; x < cols; ++x) {
            if (ARows[y][x] != QLatin1Char('.'))
                board->SetLetter(x, y, ARows[y][x]);
        }
    }
    // SetLetter marks letters as new; clearing that here leaves letters with no marks, so tests
    // start from a plain state.
    board->ClearNew();
    return board;
}

QStringList Distances(const TBoardController &ABoard)
{
    static const QString digits = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    QStringList picture;
    for (int y = 0; y < ABoard.RowCount(); ++y) {
        QString row;
        for (int x = 0; x < ABoard.ColCount(); ++x) {
            const int d = ABoard.Distance(QPoint(x, y));
            // Distances 0 to 35 map onto the digit string, e.g. 19 to 'j'; Unreachable becomes
            // '#', and any other value '?', so a wrong value shows in the picture instead of
            // indexing past the string.
            row += d == TBoardController::Unreachable ? QLatin1Char('#')
                   : d >= 0 && d < digits.size()      ? digits[d]
                                                      : QLatin1Char('?');
        }
        picture << row;
    }
    return picture;
}

QStringList Letters(const TBoardController &ABoard)
{
    QStringList picture;
    for (int y = 0; y < ABoard.RowCount(); ++y) {
        QString row;
        for (int x = 0; x < ABoard.ColCount(); ++x)
            row += ABoard.IsCellEmpty(x, y) ? QLatin1Char('.') : ABoard.Letters(x, y);
        picture << row;
    }
    return picture;
}

} // namespace BoardPicture
