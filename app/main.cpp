#include "app/Application.h"
#include "app/MainForm.h"
#include "app/WarmUp.h"
#include "scores/Settings.h"

#include <QTimer>

int main(int argc, char *argv[])
{
    // The names the build stamps in; they place the player's settings.
    QCoreApplication::setOrganizationName(QStringLiteral(TAMBREL_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(TAMBREL_PRODUCT_NAME));
    // Fonts are read beside the display connection: the first frame needs both.
    TWarmUp warmUp;
    TApplication app(argc, argv);
    warmUp.ApplicationReady();
    // The settings object exists before the main window and outlives it.
    Settings();
    TMainForm window;
    window.show();
    // After the events that draw the first frame.
    QTimer::singleShot(0, &window, [&warmUp] { warmUp.WindowShown(); });
    const int code = app.exec();
    warmUp.Wait();
    return code;
}
