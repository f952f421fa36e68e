#include "app/Application.h"

#include "core/Error.h"

#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // No display name: the X11 and Wayland plugins would append it to every window's caption.
    // The desktop entry is found by its file name instead.
    setDesktopFileName(QStringLiteral("com.ostrevan.Tambrel"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon_256.png")));
}

bool TApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const std::exception &error) {
        ShowException(error);
    }
    return false;
}

void TApplication::ShowException(const std::exception &AError)
{
    if (const auto *error = dynamic_cast<const Error *>(&AError))
        ShowError(error->Message());
    else
        ShowError(QString::fromUtf8(AError.what()));
}

// Message boxes carry the main window's caption.
QString TApplication::MainCaption()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainForm"))
            return window->windowTitle();
    return QStringLiteral("Tambrel 3.0 by Ostrevan");
}

void TApplication::ShowError(const QString &AMessage)
{
    // Messages carry outside text (file names, answers of the service): shown as text, never
    // as markup.
    QMessageBox box(QMessageBox::Critical, MainCaption(), AMessage, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
