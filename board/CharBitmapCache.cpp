/*
 * Paints one letter, centred, on a transparent picture sized like a cell tile. The pixel size
 * comes from FontSizeFor, which is recomputed for every new picture.
 */
#include "board/CharBitmapCache.h"

#include "board/CellBitmapCache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace {

QFont LetterFont(int ASize)
{
    QFont font;
    font.setPixelSize(ASize);
    return font;
}

} // namespace

int TCharBitmapCache::FontSizeFor(float AHeight)
{
    int size = 10;
    // The size starts at 10 and never goes below it. For a 48-pixel cell, it grows until the line
    // height reaches 32.
    while (QFontMetricsF(LetterFont(size)).height() < AHeight * 2 / 3)
        ++size;
    return size;
}

QImage TCharBitmapCache::NewCharBitmap(QChar AChar, QRgb AColor, float AHeight, float AWidth)
{
    QImage bitmap(RoundHalfEven(AWidth + 1), RoundHalfEven(AHeight + 1),
                  QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(LetterFont(FontSizeFor(AHeight)));
    painter.setPen(QColor::fromRgba(AColor));
    // The text is centred in the cell's area, not in the extra pixel.
    painter.drawText(QRectF(0, 0, AWidth, AHeight), Qt::AlignCenter, QString(AChar));
    return bitmap;
}
