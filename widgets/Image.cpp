/*
 * A label that scales its picture to its own size and emits clicked on a left release inside it,
 * or on Space, Return or Enter.
 */
#include "widgets/Image.h"

#include "widgets/Clicks.h"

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
    if (Clicks::IsClick(*this, *AEvent))
        Q_EMIT clicked();
}

void TImage::keyPressEvent(QKeyEvent *AEvent)
{
    if (!Clicks::IsPressKey(*AEvent))
        return QLabel::keyPressEvent(AEvent);
    AEvent->accept();
    Q_EMIT clicked();
}
