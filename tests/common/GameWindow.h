#pragma once

#include "app/MainForm.h"
#include "tests/common/DialogAnswerer.h"

#include <QStringList>

#include <memory>

// The main window as a player meets it: shown, its first language dialog answered, its first
// game started. Later dialogs get the later choices.
struct TGameWindow
{
    explicit TGameWindow(const QStringList &AChoices = {QStringLiteral("lblEnglish")},
                         int AWidth = 780);

    // Empties the board, sets out the letters of a picture ('.' is empty) and plays from there.
    void Position(const QStringList &ARows);
    QWidget *Child(const char *AName) const;
    // Press and release on the centre of a board cell.
    void Click(const QPoint &ACell) const;

    std::unique_ptr<TDialogAnswerer> Answerer;
    std::unique_ptr<TMainForm> Form;
};
