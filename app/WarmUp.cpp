#include "app/WarmUp.h"

#include "lang/Translations.h"
#include "words/Dictionary.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

TWarmUp::TWarmUp()
{
    FWorker = std::thread([application = FApplicationReady.get_future(),
                           window = FWindowShown.get_future()]() mutable {
        // Loads fontconfig's configuration and caches; Qt's own call later finds them loaded.
        FcInit();
        // The window's texts, parsed while the display connection is still being made.
        TTranslations::Instance();
        if (!application.get())
            return;
        QFontDatabase::families();
        // The word lists are compared in the player's locale once a flag is clicked.
        if (window.get())
            TDictionary::PrepareCollation();
    });
}

TWarmUp::~TWarmUp()
{
    Wait();
}

void TWarmUp::ApplicationReady()
{
    if (!FApplicationSignalled) {
        FApplicationSignalled = true;
        FApplicationReady.set_value(true);
    }
}

void TWarmUp::WindowShown()
{
    if (!FWindowSignalled) {
        FWindowSignalled = true;
        FWindowShown.set_value(true);
    }
}

void TWarmUp::Wait()
{
    if (!FApplicationSignalled) {
        FApplicationSignalled = true;
        FApplicationReady.set_value(false);
    }
    if (!FWindowSignalled) {
        FWindowSignalled = true;
        FWindowShown.set_value(false);
    }
    if (FWorker.joinable())
        FWorker.join();
}
