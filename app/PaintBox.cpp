#include "app/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget *AParent)
    : QWidget(AParent)
{
    // Moves are reported while no button is down, as a drag needs them after any press.
    setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent *)
{
    if (!FOnPaint)
        return;
    QPainter painter(this);
    FOnPaint(painter);
}

void TPaintBox::mousePressEvent(QMouseEvent *AEvent)
{
    if (FOnMouseDown)
        FOnMouseDown(AEvent->button(), AEvent->position());
}

void TPaintBox::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (FOnMouseMove)
        FOnMouseMove(Qt::NoButton, AEvent->position());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (FOnMouseUp)
        FOnMouseUp(AEvent->button(), AEvent->position());
}
