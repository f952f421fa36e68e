#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

struct sockaddr;

// How a client is named in the log and counted by the limits. An IPv4 address reached over an
// IPv6 socket is the same client as the bare IPv4 address. An IPv6 client is counted by its
// /64 network: one subscriber is usually given a whole /64, and could otherwise take a new key
// for every request.
class TClientAddress
{
public:
    // Nothing (a null address) for anything but IPv4 and IPv6.
    static QHostAddress FromSocket(const sockaddr *AAddress);
    // The address as written in the log: a.b.c.d or the full IPv6 form.
    static QString Text(const QHostAddress &AAddress);
    // The key the limits count: a.b.c.d, or the /64 network as "xxxx:xxxx:xxxx:xxxx::/64".
    static QString Key(const QHostAddress &AAddress);
    // The client a chain of proxies names in X-Forwarded-For (AForwarded, comma-separated,
    // nearest last): the nearest address that is not one of AProxies. Null when there is none.
    static QHostAddress Forwarded(const QByteArray &AForwarded,
                                  const QList<QHostAddress> &AProxies);
    static bool IsOneOf(const QHostAddress &AAddress, const QList<QHostAddress> &AList);
};
