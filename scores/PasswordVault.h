#pragma once

#include <QString>

#include <optional>

class TIniFile;

// Keeps the player's password out of the settings file. The desktop's secret service holds it
// where one answers; elsewhere it is sealed with a random key that only the user can read, and
// only the sealed form goes into the file.
class TPasswordVault
{
public:
    // AStorePath names the password in the secret service; AKeyFile is the fallback's key.
    TPasswordVault(const QString &AStorePath, const QString &AKeyFile);

    // Stores APassword protected and notes in AStore where it went; drops any plain-text copy.
    void Store(TIniFile &AStore, const QString &APassword) const;
    // What Fetch found. A password that is stored but cannot be read now (secret service away
    // or locked, key file missing) is unreadable, never empty: saving over it would lose it.
    struct TFetched
    {
        QString Password;
        bool Unreadable = false;
    };
    // The password as stored; empty when none is.
    TFetched Fetch(const TIniFile &AStore) const;

    // Where the last Store put the password: "keychain" or "file".
    static QString Location(const TIniFile &AStore);

private:
    bool WriteToKeychain(const QString &APassword) const;
    std::optional<QString> ReadFromKeychain() const;
    // The key of the sealed form; empty when there is none and ACreate is false.
    QByteArray Key(bool ACreate) const;
    QString Seal(const QString &APassword) const;
    std::optional<QString> Unseal(const QString &ASealed) const;

    QString FStorePath;
    QString FKeyFile;
};
