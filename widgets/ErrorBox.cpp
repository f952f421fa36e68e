/*
 * Shows failures and notices in modal message boxes. ShowException uses an Error's Message when it
 * gets one, and otherwise decodes what() as UTF-8.
 */
#include "widgets/ErrorBox.h"

#include "core/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

void TErrorBox::ShowException(const std::exception &AError)
{
    if (const auto *error = dynamic_cast<const Error *>(&AError))
        ShowError(error->Message());
    else
        ShowError(QString::fromUtf8(AError.what()));
}

QString TErrorBox::MainCaption()
{
    // The window named "MainForm" supplies the caption. Before that window exists, or after it is
    // gone, the fixed fallback caption below is used instead.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainForm"))
            return window->windowTitle();
    return QStringLiteral("Tambrel 3.0 by Ostrevan");
}

namespace {

// Messages carry outside text (file names, answers of the service): shown as text, never as
// markup.
void ShowBox(QMessageBox::Icon AIcon, QWidget *AParent, const QString &AMessage)
{
    QMessageBox box(AIcon, TErrorBox::MainCaption(), AMessage, QMessageBox::Ok, AParent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void TErrorBox::ShowError(const QString &AMessage)
{
    // The active window may be null, in which case the box has no parent.
    ShowBox(QMessageBox::Critical, QApplication::activeWindow(), AMessage);
}

void TErrorBox::ShowNotice(QWidget *AParent, const QString &AMessage)
{
    ShowBox(QMessageBox::Warning, AParent, AMessage);
}
