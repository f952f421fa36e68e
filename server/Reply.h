#pragma once

#include <QElapsedTimer>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

// The answer to one request, sent now or once work on other threads is done. It writes only
// while the client's connection is still open (a client may leave during a password check), and
// logs the request once, when answered.
class TReply
{
public:
    TReply(QHttpServerResponder &&AResponder, const QString &AMethod, const QString &ARoute);
    TReply(const TReply &) = delete;
    TReply &operator=(const TReply &) = delete;

    // Sends ABody as JSON with AStatus; ARetryAfter > 0 adds a Retry-After header (seconds).
    void Send(int AStatus, const QJsonObject &ABody, int ARetryAfter = 0);
    // Sends {"error": AMessage}.
    void SendError(int AStatus, const QString &AMessage, int ARetryAfter = 0);
    bool IsSent() const { return FSent; }

private:
    bool IsClientConnected() const;
    void Write(int AStatus, const QByteArray &ABody, int ARetryAfter);

    QHttpServerResponder FResponder;
    QPointer<QTcpSocket> FSocket;
    QString FMethod;
    QString FRoute;
    QElapsedTimer FTimer;
    bool FSent = false;
};
