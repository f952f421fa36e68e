#pragma once

#include "board/BitmapCache.h"

#include <QChar>
#include <QColor>

#include <utility>

using TCharKey = std::pair<QChar, QRgb>;

// Letter pictures by letter and colour, made the first time each pair is drawn.
class TCharBitmapCache : public TCustomBitmapCache<TCharKey>
{
public:
    static TCharKey Key(QChar AChar, QRgb AColor) { return {AChar, AColor}; }
    // A new picture of the letter centred in a cell; the caller adds it under Key(AChar, AColor).
    static QImage NewCharBitmap(QChar AChar, QRgb AColor, float AHeight, float AWidth);
    // The font size of every letter on a board: from 10 up until "ABC" stands two thirds of a
    // cell high, so all letters share one size whatever their own shape.
    static int FontSizeFor(float AHeight);
};
