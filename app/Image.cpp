/*
 * Label whose picture stretches to its size and which emits clicked on a left release inside it or
 * on Space, Return or Enter. The press is accepted so that the release comes back to this widget.
 */
#include "app/Image.h"

#include <QKeyEvent>
#include <QMouseEvent>

TImage::TImage(QWidget *AParent)
    : QLabel(AParent)
{
    setScaledContents(true);
}

void TImage::mousePressEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
        Q_EMIT clicked();
}

void TImage::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Space || AEvent->key() == Qt::Key_Return ||
        AEvent->key() == Qt::Key_Enter) {
        AEvent->accept();
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(AEvent);
}
