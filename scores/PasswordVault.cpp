/*
 * Keeps the password in QtKeychain, or sealed with a libsodium secretbox whose base64 text goes
 * into the INI store. Store records in the password_store key which way it took, and Fetch follows
 * that key to the keychain, the sealed value or an older plain value. The sealing key sits in its
 * own file: Seal creates it on first use with O_EXCL and mode 0600, while Unseal only reads it.
 */
#include "scores/PasswordVault.h"

#include "core/Error.h"
#include "lang/Translations.h"
#include "scores/IniFile.h"

#include <QEventLoop>
#include <QFile>

#include <qt6keychain/keychain.h>
#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString KeychainKey = QStringLiteral("user/password");
const QString Section = QStringLiteral("user");
const QString PlainKey = QStringLiteral("password");
const QString SealedKey = QStringLiteral("password_sealed");
const QString LocationKey = QStringLiteral("password_store");
const QString InKeychain = QStringLiteral("keychain");
const QString InFile = QStringLiteral("file");

// Runs a keychain job to its end. The wait lets no user input through, so no game command
// runs while the secret service answers.
void RunJob(QKeychain::Job &AJob)
{
    // The job lives on the caller's stack, so it must not delete itself when finished.
    AJob.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&AJob, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    AJob.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void EnsureSodium()
{
    // sodium_init returns 1 when already initialised, so repeated calls before each Seal and
    // Unseal do not raise.
    if (sodium_init() < 0)
        throw Error(Tr("The encryption library could not be started."));
}

} // namespace

TPasswordVault::TPasswordVault(const QString &AStorePath, const QString &AKeyFile)
    : FStorePath(AStorePath)
    , FKeyFile(AKeyFile)
{}

QString TPasswordVault::Location(const TIniFile &AStore)
{
    return AStore.Value(Section, LocationKey).value_or(QString());
}

void TPasswordVault::Store(TIniFile &AStore, const QString &APassword) const
{
    // The keychain is tried first; only if it refuses is the password sealed into the file, and a
    // sealed copy left from before is dropped once the keychain holds it.
    if (WriteToKeychain(APassword)) {
        AStore.Remove(Section, SealedKey);
        AStore.SetValue(Section, LocationKey, InKeychain);
    } else {
        AStore.SetValue(Section, SealedKey, Seal(APassword));
        AStore.SetValue(Section, LocationKey, InFile);
    }
    // A plain-text password from an earlier version goes once the protected one is in place.
    AStore.Remove(Section, PlainKey);
}

TPasswordVault::TFetched TPasswordVault::Fetch(const TIniFile &AStore) const
{
    const QString location = Location(AStore);
    std::optional<QString> password;
    // With no location noted, any plain password from an earlier version is returned as readable,
    // empty when there is none.
    if (location == InKeychain)
        password = ReadFromKeychain();
    else if (location == InFile)
        password = Unseal(AStore.Value(Section, SealedKey).value_or(QString()));
    else
        return {AStore.Value(Section, PlainKey).value_or(QString()), false};
    // A failed keychain read and a seal that will not open both count as unreadable.
    if (!password)
        return {QString(), true};
    return {*password, false};
}

bool TPasswordVault::WriteToKeychain(const QString &APassword) const
{
    QKeychain::WritePasswordJob job(FStorePath);
    job.setKey(KeychainKey);
    job.setTextData(APassword);
    RunJob(job);
    return job.error() == QKeychain::NoError;
}

std::optional<QString> TPasswordVault::ReadFromKeychain() const
{
    QKeychain::ReadPasswordJob job(FStorePath);
    job.setKey(KeychainKey);
    RunJob(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

QByteArray TPasswordVault::Key(bool ACreate) const
{
    QFile file(FKeyFile);
    if (file.open(QIODevice::ReadOnly)) {
        // Reading one byte more than a key detects a file that is too long as well as one too
        // short; either is damaged.
        const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        throw Error(Tr("The key file \"%1\" is damaged.").arg(FKeyFile));
    }
    if (!ACreate)
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    // Created readable and writable by the user alone, and never over an existing file.
    const int fd =
        ::open(QFile::encodeName(FKeyFile).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const bool written = fd >= 0 && ::write(fd, key.constData(), size_t(key.size())) == key.size();
    if (fd >= 0)
        ::close(fd);
    sodium_memzero(key.data(), size_t(key.size()));
    if (!written)
        throw Error(Tr("Cannot write the key file \"%1\".").arg(FKeyFile));
    // Read back rather than returned, so the key used is the one the file now holds, checked for
    // length.
    return Key(false);
}

QString TPasswordVault::Seal(const QString &APassword) const
{
    EnsureSodium();
    const QByteArray key = Key(true);
    const QByteArray plain = APassword.toUtf8();
    // Layout: a random nonce, then the MAC, then ciphertext as long as the UTF-8 password; base64
    // keeps it on one INI line.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> TPasswordVault::Unseal(const QString &ASealed) const
{
    EnsureSodium();
    const QByteArray sealed = QByteArray::fromBase64(ASealed.toLatin1());
    QByteArray key;
    try {
        // A missing key is not created here: Key(false) gives empty and the password counts as
        // unreadable.
        key = Key(false);
    } catch (const Error &) {
        // A damaged key cannot open the password; a repaired one later still can.
        return std::nullopt;
    }
    // Too short to hold a nonce and a MAC means nothing to open; checking first keeps the plain
    // size below from going negative.
    if (key.isEmpty() ||
        sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherSize = sealed.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // Fails on a wrong key or altered data, which also give unreadable.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
