#pragma once

#include <QList>
#include <QPoint>
#include <QString>

// One occurrence of a word on the board: its text as the letters stand there, and the cells of
// those letters in reading order. The cell list is implicitly shared, so copies stay cheap and
// never dangle.
struct TFoundWord
{
    QString Text;
    QList<QPoint> Points;

    friend bool operator==(const TFoundWord &, const TFoundWord &) = default;
};

// Found words in the order the finder lists them; one entry per occurrence.
using TWordList = QList<TFoundWord>;
