#pragma once

#include <QWidget>

// An area that takes clicks itself, whatever it shows: a left release inside it, or Space or
// Enter while it has the keyboard focus.
class TClickArea : public QWidget
{
    Q_OBJECT

public:
    explicit TClickArea(QWidget *AParent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
};
