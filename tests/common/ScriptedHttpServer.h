#pragma once

#include <QByteArray>
#include <QHash>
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
    // An answer whose headers come and then a body that never ends.
    static const QByteArray Endless;
    // Sent, then the connection is closed: with a Content-Length larger than the body, the
    // answer breaks off in the middle.
    static QByteArray ThenClose(const QByteArray &ARawResponse)
    {
        return CloseMarker + ARawResponse;
    }

    explicit TScriptedHttpServer(QObject *AParent = nullptr);

    quint16 Port() const { return FServer.serverPort(); }
    QString BaseUrl() const;
    void Answer(const QByteArray &ARawResponse) { FScript.append(ARawResponse); }
    // Answers every request for APathAndQuery with ARawResponse, before the script: a client
    // may send a GET again, and the answer must not depend on how often it does.
    void AnswerPath(const QByteArray &APathAndQuery, const QByteArray &ARawResponse)
    {
        FRoutes.insert(APathAndQuery, ARawResponse);
    }
    // The index of the first request for APathAndQuery, or -1.
    int IndexOf(const QByteArray &APathAndQuery) const;
    // A complete answer with a body; the status line's reason phrase comes from the code.
    static QByteArray Response(int AStatus, const QByteArray &AContentType, const QByteArray &ABody,
                               const QByteArray &AExtraHeaders = {});

    const QList<QByteArray> &Requests() const { return FRequests; }
    // The request line of each request, e.g. "GET /tambrel/rest/top HTTP/1.1".
    QList<QByteArray> RequestLines() const;
    // The value of a header of request AIndex, or an empty array.
    QByteArray Header(int AIndex, const QByteArray &AName) const;

private:
    static const QByteArray CloseMarker;
    void ReadFrom(QTcpSocket *ASocket);
    void SendEndlessly(QTcpSocket *ASocket);

    QTcpServer FServer;
    QList<QByteArray> FScript;
    QHash<QByteArray, QByteArray> FRoutes;
    QList<QByteArray> FRequests;
};
