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
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainForm"))
            return window->windowTitle();
    return QStringLiteral("Tambrel 3.0 by Ostrevan");
}

void TErrorBox::ShowError(const QString &AMessage)
{
    // Messages carry outside text (file names, answers of the service): shown as text, never
    // as markup.
    QMessageBox box(QMessageBox::Critical, MainCaption(), AMessage, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
