#pragma once

#include <QtGlobal>

#include <type_traits>
#include <utility>
#include <vector>

// A column-and-row array stored row by row: element (X, Y) sits at X + Y * ColCount.
// Elements start value-initialised (empty cells, zero integers). Positions are not checked
// in release builds; callers keep them on the grid.
template<typename T>
class TTwoDimArray
{
public:
    TTwoDimArray(int AColCount, int ARowCount)
        : FData(static_cast<std::size_t>(AColCount) * static_cast<std::size_t>(ARowCount))
        , FColCount(AColCount)
        , FRowCount(ARowCount)
    {
        Q_ASSERT(AColCount >= 0 && ARowCount >= 0);
    }

    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    int Count() const { return static_cast<int>(FData.size()); }

    T &Items(int X, int Y) { return FData[Index(X, Y)]; }
    const T &Items(int X, int Y) const { return FData[Index(X, Y)]; }
    void SetItem(int X, int Y, const T &AValue) { FData[Index(X, Y)] = AValue; }

    // Visits every element in storage order. A visitor that returns a T replaces the element
    // with its result; a visitor that returns nothing gets the element itself and may change it.
    template<typename F>
    void ForEach(F &&AFunc)
    {
        if constexpr (!std::is_void_v<std::invoke_result_t<F, T &>>) {
            for (T &item : FData)
                item = AFunc(std::as_const(item));
        } else {
            for (T &item : FData)
                AFunc(item);
        }
    }

    template<typename F>
    void ForEach(F &&AProc) const
    {
        for (const T &item : FData)
            AProc(item);
    }

private:
    std::size_t Index(int X, int Y) const
    {
        Q_ASSERT(X >= 0 && X < FColCount && Y >= 0 && Y < FRowCount);
        return static_cast<std::size_t>(X + Y * FColCount);
    }

    std::vector<T> FData;
    int FColCount;
    int FRowCount;
};
