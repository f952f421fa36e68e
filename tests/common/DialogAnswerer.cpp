/*
 * Answers modal windows from a 10 ms timer poll: message boxes are recorded and accepted, and each
 * newly shown language dialog is marked, gets the next scripted choice, and is closed or clicked,
 * with the OnDialog and OnAnswered hooks called around the answer.
 */
#include "tests/common/DialogAnswerer.h"

#include "lang/SelectLanguage.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

TDialogAnswerer::TDialogAnswerer(QStringList AChoices, QObject *AParent)
    : QObject(AParent)
    , FChoices(std::move(AChoices))
{
    connect(&FTimer, &QTimer::timeout, this, &TDialogAnswerer::Poll);
    FTimer.start(10);
}

void TDialogAnswerer::Poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Message boxes are handled first; their text is kept for MessageBoxes and the box is accepted
    // without using up a choice.
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        FMessageBoxes << box->text();
        box->accept();
        return;
    }
    auto *dialog = qobject_cast<TSelectLanguageFrm *>(modal);
    // The poll runs again while a dialog stays open, so the answered property keeps one dialog
    // from taking several choices.
    if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
        return;
    dialog->setProperty("answered", true);
    // Once the choices run out, every further dialog is closed.
    const QString choice = FChoices.value(FAnswered, QStringLiteral("close"));
    ++FAnswered;
    if (OnDialog)
        OnDialog(dialog);
    if (choice == QStringLiteral("close")) {
        dialog->reject();
    } else if (auto *target = dialog->findChild<QWidget *>(choice)) {
        // The click lands at (5,5) inside the named child, as a player's click would.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
        qWarning("no choice named %s in the language dialog", qPrintable(choice));
        dialog->reject();
    }
    if (OnAnswered)
        OnAnswered(dialog);
}
