#include "app/Application.h"

#include "widgets/ErrorBox.h"
#include "widgets/Pictures.h"

#include <QIcon>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // No display name: the X11 and Wayland plugins would append it to every window's caption.
    // The desktop entry is found by its file name instead.
    setDesktopFileName(QStringLiteral("com.ostrevan.Tambrel"));
    setWindowIcon(QIcon(Pictures::Load(QStringLiteral(":/pictures/app_icon_256.png"))));
}

bool TApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const std::exception &error) {
        TErrorBox::ShowException(error);
    }
    return false;
}
