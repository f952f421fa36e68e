/*
 * Finds dictionary words on the board by gathering each run of adjacent letters in a row or column
 * into a TCharSeq and trying every stretch of two or more of its letters against the dictionary.
 * Update rescans only the rows and columns whose bits Invalidate or InvalidateCell cleared, keeps
 * the words of each row and column in their own list, then joins all lists. The finder holds
 * references to the board and dictionary, so both must outlive it, and it reuses one run buffer
 * for rows and one for columns.
 */
#include "words/WordFinder.h"

#include "board/BoardController.h"
#include "words/Dictionary.h"

TWordFinder::TCharSeq::TCharSeq(int ASize)
    : FStr(static_cast<std::size_t>(ASize))
    , FPts(static_cast<std::size_t>(ASize))
{}

void TWordFinder::TCharSeq::Add(QChar AChar, const QPoint &APoint)
{
    // A row run never has more letters than the row has cells, and the buffers are sized to that
    // count.
    FStr[static_cast<std::size_t>(FPos)] = AChar;
    FPts[static_cast<std::size_t>(FPos)] = APoint;
    ++FPos;
}

QStringView TWordFinder::TCharSeq::SubStringView(int AStartPos, int ALength) const
{
    // The view points straight into FStr, so it shows new letters once the sequence is refilled;
    // Clear only resets the count.
    return QStringView(FStr.data() + AStartPos, ALength);
}

QString TWordFinder::TCharSeq::SubString(int AStartPos, int ALength) const
{
    return SubStringView(AStartPos, ALength).toString();
}

QList<QPoint> TWordFinder::TCharSeq::SubPoints(int AStartPos, int ALength) const
{
    return QList<QPoint>(FPts.begin() + AStartPos, FPts.begin() + AStartPos + ALength);
}

TWordFinder::TWordFinder(const TBoardController &ABoard, const TDictionary &ADictionary)
    : FBoard(ABoard)
    , FDictionary(ADictionary)
    , FWordsInCols(static_cast<std::size_t>(ABoard.ColCount()))
    , FWordsInRows(static_cast<std::size_t>(ABoard.RowCount()))
    , FRowSeq(ABoard.ColCount())
    , FColSeq(ABoard.RowCount())
{
    // All bits start cleared, so the first Update scans the whole board.
    Invalidate();
}

TWordFinder::~TWordFinder() = default;

void TWordFinder::Invalidate()
{
    FValidCols.reset();
    FValidRows.reset();
}

void TWordFinder::InvalidateCell(const QPoint &APos)
{
    // A changed cell affects only its own column and row; a point outside the bitsets is ignored.
    if (APos.x() >= 0 && APos.x() < int(FValidCols.size()))
        FValidCols.reset(static_cast<std::size_t>(APos.x()));
    if (APos.y() >= 0 && APos.y() < int(FValidRows.size()))
        FValidRows.reset(static_cast<std::size_t>(APos.y()));
}

void TWordFinder::Update(TWordList &AWordList)
{
    for (int row = 0; row < FBoard.RowCount(); ++row)
        if (!FValidRows.test(static_cast<std::size_t>(row)))
            ScanRow(row);
    for (int col = 0; col < FBoard.ColCount(); ++col)
        if (!FValidCols.test(static_cast<std::size_t>(col)))
            ScanColumn(col);
    // Marked valid only now, so an update that a dictionary error interrupts is redone in full.
    for (int row = 0; row < FBoard.RowCount(); ++row)
        FValidRows.set(static_cast<std::size_t>(row));
    for (int col = 0; col < FBoard.ColCount(); ++col)
        FValidCols.set(static_cast<std::size_t>(col));

    // Rows and columns that were not rescanned give the words stored by an earlier update.
    AWordList.clear();
    for (const TWordList &words : FWordsInRows)
        AWordList.append(words);
    for (const TWordList &words : FWordsInCols)
        AWordList.append(words);
}

void TWordFinder::ScanRow(int ARow)
{
    TWordList &words = FWordsInRows[static_cast<std::size_t>(ARow)];
    FRowSeq.Clear();
    words.clear();
    for (int x = 0; x < FBoard.ColCount(); ++x)
        ScanCell(x, ARow, FRowSeq, words);
    // The row's last run reaches the board edge with no empty cell after it, so it is searched
    // here.
    FindWordsInSeq(FRowSeq, words);
}

void TWordFinder::ScanColumn(int ACol)
{
    TWordList &words = FWordsInCols[static_cast<std::size_t>(ACol)];
    FColSeq.Clear();
    words.clear();
    for (int y = 0; y < FBoard.RowCount(); ++y)
        ScanCell(ACol, y, FColSeq, words);
    FindWordsInSeq(FColSeq, words);
}

// An empty cell ends the current run of letters; a letter extends it.
void TWordFinder::ScanCell(int X, int Y, TCharSeq &ASeq, TWordList &AWords) const
{
    if (FBoard.IsCellEmpty(X, Y)) {
        if (ASeq.Count() > 0) {
            FindWordsInSeq(ASeq, AWords);
            ASeq.Clear();
        }
    } else {
        ASeq.Add(FBoard.Letters(X, Y), QPoint(X, Y));
    }
}

void TWordFinder::FindWordsInSeq(const TCharSeq &ASeq, TWordList &AWords) const
{
    const int count = ASeq.Count();
    const QStringView run = ASeq.SubStringView(0, count);
    // For the run "CAT", start 0 tries "CA" then "CAT", and start 1 tries "AT"; the last letter
    // alone is never tried.
    for (int start = 0; start + 1 < count; ++start) {
        // If no word begins with these two letters, no length from this start is tried.
        if (!FDictionary.WorthLooking2(ASeq.GetChar(start), ASeq.GetChar(start + 1)))
            continue;
        // The candidates of one start share their beginning, so they are looked up together.
        TDictionary::TCandidates candidates(FDictionary, run, start);
        for (int length = 2; start + length <= count; ++length) {
            // The three-letter test only spares this one lookup; longer words are still tried.
            if (length == 3 &&
                !FDictionary.WorthLooking3(ASeq.GetChar(start), ASeq.GetChar(start + 1),
                                           ASeq.GetChar(start + 2)))
                continue;
            // Exists takes the index of the last letter, which grows with the length as
            // TCandidates requires.
            if (candidates.Exists(start + length - 1))
                AWords.append(
                    TFoundWord{ASeq.SubString(start, length), ASeq.SubPoints(start, length)});
        }
    }
}
