#pragma once

#include <QString>

// What the game remembers for the user between runs: the player's details for the high-score
// service, the best score, and the service's top result seen last. The file form of the store
// is Preferences.ini in the user's configuration folder; the password never goes into it in
// plain text (see TPasswordVault).
class TSettings
{
public:
    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    QString Email() const { return FEmail; }
    void SetEmail(const QString &AValue) { FEmail = AValue; }
    QString Password() const { return FPassword; }
    // A password typed by the player replaces whatever is stored, readable or not.
    void SetPassword(const QString &AValue)
    {
        FPassword = AValue;
        FPasswordUnreadable = false;
    }
    // True when a password is stored but its store did not answer at the last Load (secret
    // service away or locked, key file missing). Password() is then empty, and Save keeps the
    // stored one until the player types a new one.
    bool PasswordUnreadable() const { return FPasswordUnreadable; }
    int Score() const { return FScore; }
    void SetScore(int AValue) { FScore = AValue; }
    QString WebTopName() const { return FWebTopName; }
    void SetWebTopName(const QString &AValue) { FWebTopName = AValue; }
    int WebTopScore() const { return FWebTopScore; }
    void SetWebTopScore(int AValue) { FWebTopScore = AValue; }

    // The service's address as "host:port" (optionally with a scheme); empty for the address
    // the program was built with.
    QString ServiceHost() const { return FServiceHost; }
    void SetServiceHost(const QString &AValue) { FServiceHost = AValue; }

    void Load();
    // Returns a notice for the player when the save had to repair something (a damaged file
    // kept aside): the values are stored all the same, so the caller carries on.
    QString Save();

    // "Company/Product" from the names stamped into the program; the product alone without a
    // company, the program's file name without a product.
    static QString StorePath();
    // The folder of the store and the file in it.
    static QString StoreFolder();
    static QString StoreFileName();

private:
    QString FName;
    QString FEmail;
    QString FPassword;
    int FScore = 0;
    QString FWebTopName;
    int FWebTopScore = 0;
    bool FPasswordUnreadable = false;
    QString FServiceHost;
};

// The program's one settings object: made at first use, before the main window, and freed at
// the end of the program, after it. Making it does not load it.
TSettings &Settings();
