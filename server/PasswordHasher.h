#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Password hashes with libsodium's argon2id at its interactive limits. Hashing and checking are
// slow on purpose (tens of milliseconds, 64 MiB each), so callers run them off the thread that
// answers requests. Safe to call from any thread once Initialize has succeeded.
class TPasswordHasher
{
public:
    // Makes libsodium ready; false when it cannot be, and then nothing here may be used.
    static bool Initialize();

    // The hash to store for APassword, or nothing when there was not memory enough.
    static std::optional<QByteArray> Hash(const QString &APassword);
    // Whether APassword is the one AHash was made from.
    static bool Verify(const QByteArray &AHash, const QString &APassword);
};
