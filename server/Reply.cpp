/*
 * Sends each reply's JSON answer at most once: Send marks the reply sent, writes the answer only
 * while the client's socket is still connected, and logs the request either way. SendError wraps a
 * message as {"error": ...} and goes through Send.
 */
#include "server/Reply.h"

#include "server/Log.h"

#include <QJsonDocument>

// The QPointer becomes null if the socket object is destroyed, which IsClientConnected checks
// before any write.
TReply::TReply(QHttpServerResponder &&AResponder, const QString &AMethod, const QString &ARoute)
    : FResponder(std::move(AResponder))
    , FSocket(FResponder.socket())
    , FMethod(AMethod)
    , FRoute(ARoute)
{
    // Started here, so the logged time includes any wait for work on other threads.
    FTimer.start();
}

bool TReply::IsClientConnected() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TReply::Write(int AStatus, const QByteArray &ABody, int ARetryAfter)
{
    FResponder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(AStatus));
    FResponder.writeHeader("Content-Type", "application/json");
    FResponder.writeHeader("Content-Length", QByteArray::number(ABody.size()));
    FResponder.writeHeader("Cache-Control", "no-store");
    if (ARetryAfter > 0)
        FResponder.writeHeader("Retry-After", QByteArray::number(ARetryAfter));
    FResponder.writeBody(ABody);
    // Hand the answer to the system now: the service may be about to stop.
    FSocket->flush();
}

void TReply::Send(int AStatus, const QJsonObject &ABody, int ARetryAfter)
{
    if (FSent)
        return;
    // Set before the connection check, so a second Send neither writes nor logs again, even after
    // a client has left.
    FSent = true;
    const bool connected = IsClientConnected();
    if (connected)
        Write(AStatus, QJsonDocument(ABody).toJson(QJsonDocument::Compact), ARetryAfter);
    // Nanoseconds over 1e6 give milliseconds, so 2,500,000 ns logs as 2.5.
    TLog::Request(FMethod, FRoute, AStatus, static_cast<double>(FTimer.nsecsElapsed()) / 1e6,
                  !connected);
}

void TReply::SendError(int AStatus, const QString &AMessage, int ARetryAfter)
{
    Send(AStatus, QJsonObject{{QStringLiteral("error"), AMessage}}, ARetryAfter);
}
