#include "server/PasswordHasher.h"

#include <sodium.h>

namespace {

// The password's UTF-8 bytes, wiped when they go out of scope.
class TSecretBytes
{
public:
    explicit TSecretBytes(const QString &AText)
        : FBytes(AText.toUtf8())
    {}
    ~TSecretBytes() { sodium_memzero(FBytes.data(), static_cast<size_t>(FBytes.size())); }
    TSecretBytes(const TSecretBytes &) = delete;
    TSecretBytes &operator=(const TSecretBytes &) = delete;

    const char *Data() const { return FBytes.constData(); }
    unsigned long long Size() const { return static_cast<unsigned long long>(FBytes.size()); }

private:
    QByteArray FBytes;
};

} // namespace

bool TPasswordHasher::Initialize()
{
    return sodium_init() >= 0;
}

std::optional<QByteArray> TPasswordHasher::Hash(const QString &APassword)
{
    const TSecretBytes password(APassword);
    char hash[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(hash, password.Data(), password.Size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return QByteArray(hash);
}

bool TPasswordHasher::Verify(const QByteArray &AHash, const QString &APassword)
{
    // The stored hash must be a terminated string of the expected size before libsodium reads it.
    if (AHash.isEmpty() || AHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const TSecretBytes password(APassword);
    return crypto_pwhash_str_verify(AHash.constData(), password.Data(), password.Size()) == 0;
}
