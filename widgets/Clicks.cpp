/*
 * IsClick tests the release point, rounded to whole pixels, against the widget's own rectangle, so
 * dragging off before release cancels the click. Return is the main keyboard's key and Enter the
 * keypad's.
 */
#include "widgets/Clicks.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

bool Clicks::IsClick(const QWidget &AWidget, const QMouseEvent &AEvent)
{
    return AEvent.button() == Qt::LeftButton &&
           AWidget.rect().contains(AEvent.position().toPoint());
}

bool Clicks::IsPressKey(const QKeyEvent &AEvent)
{
    return AEvent.key() == Qt::Key_Space || AEvent.key() == Qt::Key_Return ||
           AEvent.key() == Qt::Key_Enter;
}
