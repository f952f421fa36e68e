/*
 * Keeps, per account name, two keyed BLAKE2b digests from libsodium's generichash, both under a
 * random key made at construction: one of the stored hash, and one binding the password to that
 * hash. Recognises recomputes both and compares them with sodium_memcmp. Remember stores them with
 * an expiry, and Prune removes expired entries. The digests are computed before the mutex is
 * taken, so only the table work is serialised.
 */
#include "server/PasswordMemory.h"

#include <sodium.h>

#include <new>

namespace {

// Domain labels, so a hash's tag can never stand for a password's MAC.
constexpr unsigned char HashLabel = 'H';
constexpr unsigned char PasswordLabel = 'P';

} // namespace

TPasswordMemory::TPasswordMemory(std::chrono::milliseconds ALifetime)
    : FLifetime(ALifetime)
{
    // The key lives in sodium_malloc memory; without it nothing here can work, so construction
    // fails with std::bad_alloc.
    FKey = static_cast<unsigned char *>(sodium_malloc(crypto_generichash_KEYBYTES));
    if (!FKey)
        throw std::bad_alloc();
    crypto_generichash_keygen(FKey);
}

TPasswordMemory::~TPasswordMemory()
{
    sodium_free(FKey);
}

TPasswordMemory::TMac TPasswordMemory::HashTag(const QByteArray &AHash) const
{
    TMac tag{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, FKey, crypto_generichash_KEYBYTES, tag.size());
    crypto_generichash_update(&state, &HashLabel, 1);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(AHash.constData()),
                              size_t(AHash.size()));
    crypto_generichash_final(&state, tag.data(), tag.size());
    return tag;
}

TPasswordMemory::TMac TPasswordMemory::PasswordMac(const QByteArray &AHash,
                                                   const QString &APassword) const
{
    QByteArray password = APassword.toUtf8();
    // The hash's length first, so no split of hash and password bytes can match another.
    const quint64 hashSize = quint64(AHash.size());
    unsigned char sizeBytes[8];
    for (int i = 0; i < 8; ++i)
        sizeBytes[i] = static_cast<unsigned char>(hashSize >> (8 * i));
    TMac mac{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, FKey, crypto_generichash_KEYBYTES, mac.size());
    crypto_generichash_update(&state, &PasswordLabel, 1);
    crypto_generichash_update(&state, sizeBytes, sizeof sizeBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(AHash.constData()),
                              size_t(AHash.size()));
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(password.constData()),
                              size_t(password.size()));
    crypto_generichash_final(&state, mac.data(), mac.size());
    // The UTF-8 copy of the password and the hashing state both held password material, so both
    // are wiped before returning.
    sodium_memzero(password.data(), size_t(password.size()));
    sodium_memzero(&state, sizeof state);
    return mac;
}

bool TPasswordMemory::Recognises(const QString &AName, const QByteArray &AHash,
                                 const QString &APassword)
{
    // A zero or negative lifetime turns the whole memory off, in Remember too.
    if (FLifetime.count() <= 0)
        return false;
    const TMac tag = HashTag(AHash);
    const TMac mac = PasswordMac(AHash, APassword);
    const TClock::time_point now = TClock::now();
    const std::lock_guard lock(FMutex);
    const auto entry = FEntries.find(AName);
    if (entry == FEntries.end())
        return false;
    // An old entry, or one verified against a hash the account no longer has, is of no more use.
    if (entry->Expires <= now ||
        sodium_memcmp(entry->HashTag.data(), tag.data(), tag.size()) != 0) {
        FEntries.erase(entry);
        return false;
    }
    // A wrong password leaves the entry: a guesser must not be able to make the owner wait.
    if (sodium_memcmp(entry->Password.data(), mac.data(), mac.size()) != 0)
        return false;
    ++FRecognised;
    return true;
}

void TPasswordMemory::Remember(const QString &AName, const QByteArray &AHash,
                               const QString &APassword)
{
    if (FLifetime.count() <= 0)
        return;
    TEntry entry;
    entry.HashTag = HashTag(AHash);
    entry.Password = PasswordMac(AHash, APassword);
    entry.Expires = TClock::now() + FLifetime;
    const std::lock_guard lock(FMutex);
    // insert replaces any earlier entry for the name, so only the password last remembered for an
    // account can be recognised.
    FEntries.insert(AName, entry);
}

void TPasswordMemory::Prune()
{
    const TClock::time_point now = TClock::now();
    const std::lock_guard lock(FMutex);
    // erase returns the next iterator, so the loop advances by hand only when it keeps an entry.
    for (auto entry = FEntries.begin(); entry != FEntries.end();) {
        if (entry->Expires <= now)
            entry = FEntries.erase(entry);
        else
            ++entry;
    }
}
