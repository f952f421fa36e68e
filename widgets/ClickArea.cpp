/*
 * Makes any area clickable: accepting the press keeps it from reaching the parent, and a release
 * that Clicks::IsClick accepts emits clicked. Space, Return or Enter also emit clicked, while
 * other keys go on to QWidget.
 */
#include "widgets/ClickArea.h"

#include "widgets/Clicks.h"

#include <QKeyEvent>
#include <QMouseEvent>

TClickArea::TClickArea(QWidget *AParent)
    : QWidget(AParent)
{}

void TClickArea::mousePressEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
}

void TClickArea::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (Clicks::IsClick(*this, *AEvent))
        Q_EMIT clicked();
}

void TClickArea::keyPressEvent(QKeyEvent *AEvent)
{
    if (!Clicks::IsPressKey(*AEvent))
        return QWidget::keyPressEvent(AEvent);
    AEvent->accept();
    Q_EMIT clicked();
}
