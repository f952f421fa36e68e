/*
 * Checks TTwoDimArray, a grid of ColCount by RowCount values: it starts zeroed, stores row by row
 * so ForEach visits (0,0), (1,0) and on to the next row, and ForEach takes a callback that reads,
 * one that returns a replacement value, or one that edits through a reference.
 */
#include "board/Classes.h"
#include "tests/common/TestMain.h"

#include <QCoreApplication>
#include <QPoint>

class TestTwoDimArray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsZeroed()
    {
        TTwoDimArray<int> grid(12, 8);
        QCOMPARE(grid.ColCount(), 12);
        QCOMPARE(grid.RowCount(), 8);
        QCOMPARE(grid.Count(), 96);
        int nonZero = 0;
        grid.ForEach([&](int AValue) { nonZero += AValue != 0; });
        QCOMPARE(nonZero, 0);
    }

    void storesRowByRowAndVisitsInStorageOrder()
    {
        TTwoDimArray<QPoint> grid(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                grid.SetItem(x, y, QPoint(x, y));
        QList<QPoint> visited;
        grid.ForEach([&](const QPoint &APos) { visited << APos; });
        const QList<QPoint> expected{QPoint(0, 0), QPoint(1, 0), QPoint(2, 0),
                                     QPoint(0, 1), QPoint(1, 1), QPoint(2, 1)};
        QCOMPARE(visited, expected);
    }

    void functionReplacesProcedureChangesInPlace()
    {
        TTwoDimArray<int> grid(4, 3);
        int counter = 0;
        // The returned value replaces the element, and counter++ returns the count before
        // incrementing, so the first element visited gets 0.
        grid.ForEach([&](int) { return counter++; });
        // Element (X, Y) was visited as number X + Y * ColCount.
        QCOMPARE(grid.Items(0, 0), 0);
        QCOMPARE(grid.Items(3, 0), 3);
        QCOMPARE(grid.Items(1, 2), 9);
        // A reference callback changes elements in place, doubling 9 to 18.
        grid.ForEach([](int &AValue) { AValue *= 2; });
        QCOMPARE(grid.Items(1, 2), 18);
        grid.Items(2, 1) = -5;
        QCOMPARE(grid.Items(2, 1), -5);
    }
};

TAMBREL_TEST_MAIN(TestTwoDimArray, QCoreApplication)
#include "tst_TwoDimArray.moc"
