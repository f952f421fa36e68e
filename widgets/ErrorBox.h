#pragma once

#include <QString>

class QWidget;

#include <exception>

// The game's one way to show a failure: a message box with the main window's caption, after
// which the program goes on. Every window's handlers run through Guarded.
class TErrorBox
{
public:
    static void ShowError(const QString &AMessage);
    // News that stops nothing (a settings file that had to be repaired), over AParent.
    static void ShowNotice(QWidget *AParent, const QString &AMessage);
    static void ShowException(const std::exception &AError);
    // The main window's caption, which every message box of the game carries.
    static QString MainCaption();

    // Runs a handler of the game's own and shows what it raises. Qt's own code is built without
    // exception support, so a failure must not travel through it: the windows' handlers stop
    // it here, and the application's notify catches whatever still gets past them.
    template<typename F>
    static void Guarded(F &&AHandler)
    {
        try {
            AHandler();
        } catch (const std::exception &error) {
            ShowException(error);
        }
    }
};
