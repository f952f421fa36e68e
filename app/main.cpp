#include "app/Application.h"
#include "app/MainForm.h"
#include "scores/Settings.h"

int main(int argc, char *argv[])
{
    // The names the build stamps in; they place the player's settings.
    QCoreApplication::setOrganizationName(QStringLiteral(TAMBREL_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(TAMBREL_PRODUCT_NAME));
    TApplication app(argc, argv);
    // The settings object exists before the main window and outlives it.
    Settings();
    TMainForm window;
    window.show();
    return app.exec();
}
