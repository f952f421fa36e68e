#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// An HTTP server on 127.0.0.1 that answers each request with the next answer of its script
// and records every request exactly as its bytes arrived. It runs on the test's own thread, so
// it answers while the client under test waits in its local event loop.
class TScriptedHttpServer : public QObject
{
    Q_OBJECT

public:
    // An answer that is never sent: the connection stays open and silent.
    static const QByteArray Silence;

    explicit TScriptedHttpServer(QObject *AParent = nullptr);

    quint16 Port() const { return FServer.serverPort(); }
    QString BaseUrl() const;
    void Answer(const QByteArray &ARawResponse) { FScript.append(ARawResponse); }
    // A complete answer with a body; the status line's reason phrase comes from the code.
    static QByteArray Response(int AStatus, const QByteArray &AContentType, const QByteArray &ABody,
                               const QByteArray &AExtraHeaders = {});

    const QList<QByteArray> &Requests() const { return FRequests; }
    // The request line of each request, e.g. "GET /tambrel/rest/top HTTP/1.1".
    QList<QByteArray> RequestLines() const;
    // The value of a header of request AIndex, or an empty array.
    QByteArray Header(int AIndex, const QByteArray &AName) const;

private:
    void ReadFrom(QTcpSocket *ASocket);

    QTcpServer FServer;
    QList<QByteArray> FScript;
    QList<QByteArray> FRequests;
};
