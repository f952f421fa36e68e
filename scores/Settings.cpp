#include "scores/Settings.h"

#include "core/Error.h"
#include "lang/Translations.h"
#include "scores/IniFile.h"
#include "scores/PasswordVault.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString ReadString(const TIniFile &AStore, const QString &ASection, const QString &AKey,
                   const QString &AMissing)
{
    return AStore.Value(ASection, AKey).value_or(AMissing);
}

// Integers are decimal text; a text that is not a number reads as the value when missing.
int ReadInt(const TIniFile &AStore, const QString &ASection, const QString &AKey, int AMissing)
{
    bool ok = false;
    const int value = ReadString(AStore, ASection, AKey, QString()).toInt(&ok);
    return ok ? value : AMissing;
}

TPasswordVault Vault()
{
    return TPasswordVault(TSettings::StorePath(),
                          TSettings::StoreFolder() + QStringLiteral("/secret.key"));
}

void MakeStoreFolder()
{
    if (!QDir().mkpath(TSettings::StoreFolder()))
        throw Error(Tr("Cannot create the settings folder \"%1\".").arg(TSettings::StoreFolder()));
}

// A file with lines that could not be read is copied aside whole before it is replaced by what
// could be read, so nothing of it is lost. Returns the copy's name.
QString KeepDamagedFile(const TIniFile &AStore)
{
    if (AStore.DamagedLines().isEmpty())
        return {};
    const QString aside =
        TSettings::StoreFileName() + QStringLiteral(".damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (!QFile::copy(TSettings::StoreFileName(), aside))
        throw Error(Tr("The settings file \"%1\" is damaged and could not be copied aside; "
                       "nothing was saved.")
                        .arg(TSettings::StoreFileName()));
    return aside;
}

} // namespace

QString TSettings::StorePath()
{
    // The program's names, stamped in by the build; Qt falls back to the program's file name
    // when no product name was set.
    QString product = QCoreApplication::applicationName();
    if (product.isEmpty())
        product = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString company = QCoreApplication::organizationName();
    return company.isEmpty() ? product : company + QLatin1Char('/') + product;
}

QString TSettings::StoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + StorePath();
}

QString TSettings::StoreFileName()
{
    return StoreFolder() + QStringLiteral("/Preferences.ini");
}

void TSettings::Load()
{
    // Until the password is read, a save must not write over the stored one: a file that
    // cannot be read now may be readable again at the save.
    FPasswordUnreadable = true;
    QDir().mkpath(StoreFolder());
    const TIniFile store = TIniFile::Read(StoreFileName());
    const QString user = QStringLiteral("user");
    const QString top = QStringLiteral("top");
    FName = ReadString(store, user, QStringLiteral("name"), QString());
    FEmail = ReadString(store, user, QStringLiteral("email"), QString());
    const TPasswordVault::TFetched password = Vault().Fetch(store);
    FPassword = password.Password;
    FPasswordUnreadable = password.Unreadable;
    FScore = ReadInt(store, user, QStringLiteral("score"), 0);
    FWebTopName = ReadString(store, top, QStringLiteral("name"), QStringLiteral("???"));
    FWebTopScore = ReadInt(store, top, QStringLiteral("score"), 0);
    FServiceHost =
        ReadString(store, QStringLiteral("service"), QStringLiteral("host"), QString()).trimmed();
}

QString TSettings::Save()
{
    MakeStoreFolder();
    TIniFile store = TIniFile::Read(StoreFileName());
    const QString aside = KeepDamagedFile(store);
    const QString user = QStringLiteral("user");
    const QString top = QStringLiteral("top");
    store.SetValue(user, QStringLiteral("name"), FName);
    store.SetValue(user, QStringLiteral("email"), FEmail);
    // An unreadable password stays where it is stored until the player types a new one.
    if (!FPasswordUnreadable)
        Vault().Store(store, FPassword);
    store.SetValue(user, QStringLiteral("score"), QString::number(FScore));
    store.SetValue(top, QStringLiteral("name"), FWebTopName);
    store.SetValue(top, QStringLiteral("score"), QString::number(FWebTopScore));
    if (!FServiceHost.trimmed().isEmpty())
        store.SetValue(QStringLiteral("service"), QStringLiteral("host"), FServiceHost.trimmed());
    else
        store.Remove(QStringLiteral("service"), QStringLiteral("host"));
    store.Write(StoreFileName());
    if (aside.isEmpty())
        return {};
    return Tr("The settings file \"%1\" could not be read in full. It was kept as \"%2\", and "
              "your settings were saved to a new file.")
        .arg(StoreFileName(), aside);
}

TSettings &Settings()
{
    static TSettings settings;
    return settings;
}
