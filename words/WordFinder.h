#pragma once

#include "words/WordList.h"

#include <QChar>
#include <QList>
#include <QPoint>
#include <QString>

#include <bitset>
#include <vector>

class TBoardController;
class TDictionary;

// Finds every dictionary word that reads left to right in a row or top to bottom in a column.
// Words are kept per row and per column, and an update rescans only the rows and columns that
// were invalidated since the last one; the finder does not watch the board itself.
class TWordFinder
{
public:
    // The letters of one run of adjacent cells, with the cell of each letter.
    class TCharSeq
    {
    public:
        explicit TCharSeq(int ASize);

        int Count() const { return FPos; }
        void Add(QChar AChar, const QPoint &APoint);
        void Clear() { FPos = 0; }
        QChar GetChar(int I) const { return FStr[static_cast<std::size_t>(I)]; }
        QStringView SubStringView(int AStartPos, int ALength) const;
        QString SubString(int AStartPos, int ALength) const;
        QList<QPoint> SubPoints(int AStartPos, int ALength) const;

    private:
        std::vector<QChar> FStr;
        std::vector<QPoint> FPts;
        int FPos = 0;
    };

    TWordFinder(const TBoardController &ABoard, const TDictionary &ADictionary);
    ~TWordFinder();
    TWordFinder(const TWordFinder &) = delete;
    TWordFinder &operator=(const TWordFinder &) = delete;

    void Invalidate();
    void InvalidateCell(const QPoint &APos);
    // Rescans what is not valid, then refills AWordList: every row's words, then every column's.
    void Update(TWordList &AWordList);

private:
    void ScanRow(int ARow);
    void ScanColumn(int ACol);
    void ScanCell(int X, int Y, TCharSeq &ASeq, TWordList &AWords) const;
    void FindWordsInSeq(const TCharSeq &ASeq, TWordList &AWords) const;

    const TBoardController &FBoard;
    const TDictionary &FDictionary;
    std::bitset<256> FValidCols;
    std::bitset<256> FValidRows;
    std::vector<TWordList> FWordsInCols;
    std::vector<TWordList> FWordsInRows;
    // Run buffers, sized once for the board's rows and columns.
    TCharSeq FRowSeq;
    TCharSeq FColSeq;
};
