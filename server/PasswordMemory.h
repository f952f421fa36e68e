#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>

// Passwords recently verified against their account's stored hash, so that a returning player
// who sends the same one again is recognised without another slow hash. Only a keyed MAC of each
// password is kept, in memory, under a random key made for this process: nothing here can be
// written out or used to recover a password, and a restart forgets everything. An entry lasts
// for its lifetime and is dropped when its account's stored hash is no longer the one it was
// verified against. Safe to use from any thread.
class TPasswordMemory
{
public:
    using TClock = std::chrono::steady_clock;

    // ALifetime zero: nothing is remembered.
    explicit TPasswordMemory(std::chrono::milliseconds ALifetime);
    ~TPasswordMemory();
    TPasswordMemory(const TPasswordMemory &) = delete;
    TPasswordMemory &operator=(const TPasswordMemory &) = delete;

    // Whether APassword is the one last verified for the account AName while its stored hash
    // was AHash, within the lifetime.
    bool Recognises(const QString &AName, const QByteArray &AHash, const QString &APassword);
    // Notes that APassword was verified (or just hashed) as the one of AName's hash AHash.
    void Remember(const QString &AName, const QByteArray &AHash, const QString &APassword);
    // Drops the entries whose lifetime is over.
    void Prune();

    // How many passwords were checked in full and how many were recognised here.
    qint64 FullChecks() const { return FFullChecks; }
    qint64 Recognised() const { return FRecognised; }
    void CountFullCheck() { ++FFullChecks; }

private:
    using TMac = std::array<unsigned char, 32>;
    struct TEntry
    {
        TMac HashTag{};  // the stored hash the password was verified against
        TMac Password{}; // the password, bound to that hash
        TClock::time_point Expires;
    };

    TMac HashTag(const QByteArray &AHash) const;
    TMac PasswordMac(const QByteArray &AHash, const QString &APassword) const;

    const std::chrono::milliseconds FLifetime;
    unsigned char *FKey = nullptr; // in guarded memory kept out of swap
    std::mutex FMutex;
    QHash<QString, TEntry> FEntries;
    std::atomic<qint64> FFullChecks{0};
    std::atomic<qint64> FRecognised{0};
};
