#include "app/Application.h"
#include "app/MainForm.h"
#include "app/WarmUp.h"
#include "scores/Settings.h"

#include <QIcon>
#include <QPixmap>

int main(int argc, char *argv[])
{
    // The names the build stamps in; they place the player's settings.
    QCoreApplication::setOrganizationName(QStringLiteral(TAMBREL_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(TAMBREL_PRODUCT_NAME));
    // Fonts and the icon are read beside the display connection: the first frame needs them all.
    TWarmUp warmUp;
    TApplication app(argc, argv);
    warmUp.ApplicationReady();
    // The settings object exists before the main window and outlives it.
    Settings();
    TMainForm window;
    app.setWindowIcon(QIcon(QPixmap::fromImage(warmUp.WindowIcon())));
    window.show();
    const int code = app.exec();
    warmUp.Wait();
    return code;
}
