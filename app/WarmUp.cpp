#include "app/WarmUp.h"

#include "widgets/Pictures.h"
#include "words/Dictionary.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

TWarmUp::TWarmUp()
    : FIcon(FIconPromise.get_future())
{
    FWorker = std::thread([this, ready = FApplicationReady.get_future()]() mutable {
        // Loads fontconfig's configuration and caches; Qt's own call later finds them loaded.
        FcInit();
        if (!ready.get()) {
            FIconPromise.set_value(QImage());
            return;
        }
        FIconPromise.set_value(Pictures::LoadImage(QStringLiteral(":/pictures/app_icon_256.png")));
        QFontDatabase::families();
        // The word lists are compared in the player's locale once a flag is clicked.
        TDictionary::PrepareCollation();
    });
}

TWarmUp::~TWarmUp()
{
    Wait();
}

void TWarmUp::ApplicationReady()
{
    if (FSignalled)
        return;
    FSignalled = true;
    FApplicationReady.set_value(true);
}

QImage TWarmUp::WindowIcon()
{
    return FIcon.valid() ? FIcon.get() : QImage();
}

void TWarmUp::Wait()
{
    if (!FSignalled) {
        FSignalled = true;
        FApplicationReady.set_value(false);
    }
    if (FWorker.joinable())
        FWorker.join();
}
