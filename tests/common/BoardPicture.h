#pragma once

#include "board/BoardController.h"

#include <QStringList>

#include <memory>

// Boards written as pictures, one string per row: '.' is an empty cell, anything else a letter.
namespace BoardPicture {

// A board of the picture's size with 40 x 40 unit cells, its letters written and unmarked.
std::unique_ptr<TBoardController> Make(const QStringList &ARows);

// The distance grid as a picture: '#' unreachable, 0-9 and a-z for distances below 36.
QStringList Distances(const TBoardController &ABoard);

// The letters as a picture, '.' for empty cells.
QStringList Letters(const TBoardController &ABoard);

} // namespace BoardPicture
