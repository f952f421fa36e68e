/*
 * Paints, once per cell kind, a rounded tile filled with that kind's colour and adds it to the
 * cache. RoundHalfEven sizes these tiles and the letter pictures alike.
 */
#include "board/CellBitmapCache.h"

#include <QPainter>

#include <cmath>

int RoundHalfEven(float AValue)
{
    // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(AValue));
}

TCellBitmapCache::TCellBitmapCache(float AHeight, float AWidth)
{
    for (TCellType kind : {ctDefault, ctAvailable, ctNotAvailable, ctNew}) {
        // There is one extra pixel for the outline's outer half. For example, a width of 31.5
        // gives 32.5, which rounds to 32.
        QImage tile(RoundHalfEven(AWidth + 1), RoundHalfEven(AHeight + 1),
                    QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            QPainter painter(&tile);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0xFF000000), 1));
            painter.setBrush(QColor::fromRgba(CellTypeColors[kind]));
            // Corner radii scale with the cell, so a 33-pixel width gives a 6-pixel radius.
            painter.drawRoundedRect(QRectF(0, 0, AWidth, AHeight), AWidth / 5.5, AHeight / 5.5,
                                    Qt::AbsoluteSize);
        }
        AddOrSetValue(kind, std::move(tile));
    }
}
