#pragma once

#include <QApplication>

// The application with the game's one error handler: a failure that escapes an event handler
// is shown in a message box (TErrorBox), and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};
