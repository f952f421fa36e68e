#include "app/Application.h"

#include "core/Error.h"

#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationDisplayName(QStringLiteral("Tambrel"));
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

void TApplication::ShowError(const QString &AMessage)
{
    // Messages carry outside text (file names, answers of the service): shown as text, never
    // as markup.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), AMessage,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
