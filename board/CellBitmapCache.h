#pragma once

#include "board/BitmapCache.h"

#include <QColor>

#include <array>

// The kinds of tile a cell can show.
enum TCellType { ctDefault, ctAvailable, ctNotAvailable, ctNew };

// Tile colours by kind: whitesmoke, darkseagreen, darksalmon, thistle.
inline constexpr std::array<QRgb, 4> CellTypeColors{0xFFF5F5F5, 0xFF8FBC8F, 0xFFE9967A, 0xFFD8BFD8};

// One rounded tile per kind, all made at creation for one cell size.
class TCellBitmapCache : public TCustomBitmapCache<TCellType>
{
public:
    TCellBitmapCache(float AHeight, float AWidth);
};

// Rounds halves to even, as the board's pixel arithmetic does everywhere.
int RoundHalfEven(float AValue);
