#include "widgets/PaintBox.h"

#include <QKeyEvent>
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

void TPaintBox::keyPressEvent(QKeyEvent *AEvent)
{
    if (FOnKeyPress && FOnKeyPress(AEvent->key(), AEvent->modifiers()))
        AEvent->accept();
    else
        QWidget::keyPressEvent(AEvent);
}

// Whatever shows keyboard focus is drawn by the paint handler, so focus changes repaint.
void TPaintBox::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    update();
}

void TPaintBox::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}
