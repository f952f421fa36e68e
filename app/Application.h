#pragma once

#include <QApplication>

// The application with the game's one error handler: a failure that escapes an event handler
// is shown in a message box, and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *AReceiver, QEvent *AEvent) override;
    static void ShowError(const QString &AMessage);
    // The main window's caption, which every message box of the game carries.
    static QString MainCaption();
    // Runs a handler of the game's own and shows what it raises. Qt's own code is built without
    // exception support, so a failure must not travel through it: the windows' handlers stop
    // it here, and notify catches whatever still gets past them.
    template<typename F>
    static void Guarded(F &&AHandler)
    {
        try {
            AHandler();
        } catch (const std::exception &error) {
            ShowException(error);
        }
    }

private:
    static void ShowException(const std::exception &AError);
};
