#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the game's modal windows the way a player would, from a timer: each language dialog
// that opens gets the next choice (the object name of a language name or flag to click, or
// "close" to close it without a choice), and each message box is read and closed.
class TDialogAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit TDialogAnswerer(QStringList AChoices, QObject *AParent = nullptr);

    int Answered() const { return FAnswered; }
    const QStringList &MessageBoxes() const { return FMessageBoxes; }
    // Called with each dialog just before it is answered, and after the click.
    std::function<void(QWidget *ADialog)> OnDialog;
    std::function<void(QWidget *ADialog)> OnAnswered;

private:
    void Poll();

    QStringList FChoices;
    int FAnswered = 0;
    QStringList FMessageBoxes;
    QTimer FTimer;
};
