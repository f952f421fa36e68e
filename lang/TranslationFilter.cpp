/*
 * Installs one application-wide event filter that swaps the text of labels and buttons for its
 * translation when they are polished.
 */
#include "lang/TranslationFilter.h"

#include "lang/Translations.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

void TTranslationFilter::Install()
{
    static TTranslationFilter *filter = nullptr;
    // The static pointer keeps it to one filter. A call made before the application exists
    // installs nothing, and a later call can still install it.
    if (filter || !QCoreApplication::instance())
        return;
    // The filter is a child of the application, so it is freed with it.
    filter = new TTranslationFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool TTranslationFilter::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::Polish) {
        const TTranslations &translations = TTranslations::Instance();
        // Only texts with a translation are set again: setting a label's text would drop its
        // picture.
        if (auto *label = qobject_cast<QLabel *>(AWatched)) {
            const QString text = translations.Translate(label->text());
            if (text != label->text())
                label->setText(text);
        } else if (auto *button = qobject_cast<QAbstractButton *>(AWatched)) {
            const QString text = translations.Translate(button->text());
            if (text != button->text())
                button->setText(text);
        }
    }
    // The base result is returned, so polishing goes on as usual for the control.
    return QObject::eventFilter(AWatched, AEvent);
}
