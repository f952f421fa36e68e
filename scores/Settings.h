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
    void SetPassword(const QString &AValue) { FPassword = AValue; }
    int Score() const { return FScore; }
    void SetScore(int AValue) { FScore = AValue; }
    QString WebTopName() const { return FWebTopName; }
    void SetWebTopName(const QString &AValue) { FWebTopName = AValue; }
    int WebTopScore() const { return FWebTopScore; }
    void SetWebTopScore(int AValue) { FWebTopScore = AValue; }

    void Load();
    void Save();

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
};

// The program's one settings object: made at first use, before the main window, and freed at
// the end of the program, after it. Making it does not load it.
TSettings &Settings();
