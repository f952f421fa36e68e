#pragma once

#include "words/WordList.h"

#include <QPoint>
#include <QString>

class TBoardController;

// The board told in words, for screen readers: the letters row by row, the selected letter,
// the focus cell and the words found.
QString BoardDescription(const TBoardController &ABoard, const TWordList &AWords,
                         const QPoint &AFocusCell);
