#pragma once

#include <QWidget>

// An area that takes mouse clicks itself, whatever it shows.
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
};
