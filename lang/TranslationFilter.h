#pragma once

#include <QObject>

// Replaces the text of every label and button with its translation the first time the control
// takes on its look, in every window, so texts set by the program before then are covered too.
class TTranslationFilter : public QObject
{
    Q_OBJECT

public:
    // Installs one filter on the application; later calls do nothing.
    static void Install();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    using QObject::QObject;
};
