// The game's settings in a process of their own, for tests that change what the process can
// reach between two steps: a secret service on the session bus or not, a key file or not.
//   tambrel_settings_probe save-password PASSWORD   load, set the password, save
//   tambrel_settings_probe save-score SCORE         load, set the best score, save
//   tambrel_settings_probe show                     load; print password, score, readability
#include "scores/Settings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
    QCoreApplication::setApplicationName(QStringLiteral("Tambrel 3.0"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    TSettings &settings = Settings();
    settings.Load();
    const QString command = args.at(1);
    if (command == QStringLiteral("save-password") && args.size() == 3)
        settings.SetPassword(args.at(2));
    else if (command == QStringLiteral("save-score") && args.size() == 3)
        settings.SetScore(args.at(2).toInt());
    else if (command != QStringLiteral("show"))
        return 2;
    if (command != QStringLiteral("show"))
        settings.Save();
    QTextStream out(stdout);
    out << settings.Password() << '\n'
        << settings.Score() << '\n'
        << (settings.PasswordUnreadable() ? "unreadable" : "readable") << '\n';
    return 0;
}
