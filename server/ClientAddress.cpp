#include "server/ClientAddress.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

QHostAddress Plain(const QHostAddress &AAddress)
{
    bool isIPv4 = false;
    const quint32 ipv4 = AAddress.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : AAddress;
}

} // namespace

QHostAddress TClientAddress::FromSocket(const sockaddr *AAddress)
{
    if (!AAddress || (AAddress->sa_family != AF_INET && AAddress->sa_family != AF_INET6))
        return {};
    return QHostAddress(AAddress);
}

QString TClientAddress::Text(const QHostAddress &AAddress)
{
    return Plain(AAddress).toString();
}

QString TClientAddress::Key(const QHostAddress &AAddress)
{
    const QHostAddress plain = Plain(AAddress);
    if (plain.protocol() != QAbstractSocket::IPv6Protocol)
        return plain.toString();
    Q_IPV6ADDR bytes = plain.toIPv6Address();
    // Bytes 8 to 15 are the interface half, so zeroing them leaves the network. For example,
    // 2001:db8:1:2:aa:bb:cc:dd and 2001:db8:1:2::1 both key as 2001:db8:1:2::/64.
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

bool TClientAddress::IsOneOf(const QHostAddress &AAddress, const QList<QHostAddress> &AList)
{
    const QHostAddress plain = Plain(AAddress);
    for (const QHostAddress &entry : AList) {
        if (Plain(entry) == plain)
            return true;
    }
    return false;
}

QHostAddress TClientAddress::Forwarded(const QByteArray &AForwarded,
                                       const QList<QHostAddress> &AProxies)
{
    // Entries left of the nearest untrusted one were written by the client itself.
    const QList<QByteArray> entries = AForwarded.split(',');
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        QHostAddress address;
        if (!address.setAddress(QString::fromLatin1(entry->trimmed())))
            return {};
        if (!IsOneOf(address, AProxies))
            return Plain(address);
    }
    // Reached only when every entry is a trusted proxy.
    return {};
}
