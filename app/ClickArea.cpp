#include "app/ClickArea.h"

#include <QMouseEvent>

TClickArea::TClickArea(QWidget *AParent)
    : QWidget(AParent)
{}

void TClickArea::mousePressEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
}

// A click is a left release inside the area, as with a button.
void TClickArea::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
        Q_EMIT clicked();
}
