/*
 * Serves scripted HTTP answers on a free local port: each socket's readyRead feeds ReadFrom, which
 * cuts complete requests at their blank line, records them in FRequests and answers from FRoutes
 * by path or else from the next FScript entry. Marker answers choose silence, an endless body, or
 * a write followed by closing. RequestLines, Header and IndexOf read the recorded requests back in
 * arrival order, so a test can check afterwards what the client sent.
 */
#include "tests/common/ScriptedHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

const QByteArray TScriptedHttpServer::Silence("(silence)");
const QByteArray TScriptedHttpServer::Endless("(endless)");
const QByteArray TScriptedHttpServer::CloseMarker("(close)");

TScriptedHttpServer::TScriptedHttpServer(QObject *AParent)
    : QObject(AParent)
{
    // Sockets are parented to the server so they live as long as it does, and each socket's
    // readyRead reads only its own data.
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        }
    });
    // Port 0 lets the system pick a free port, which Port and BaseUrl report.
    if (!FServer.listen(QHostAddress::LocalHost, 0))
        qFatal("the scripted server cannot listen");
}

QString TScriptedHttpServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/tambrel/rest").arg(Port());
}

QByteArray TScriptedHttpServer::Response(int AStatus, const QByteArray &AContentType,
                                         const QByteArray &ABody, const QByteArray &AExtraHeaders)
{
    static const QHash<int, QByteArray> reasons{{200, "OK"},
                                                {302, "Found"},
                                                {400, "Bad Request"},
                                                {401, "Unauthorized"},
                                                {403, "Forbidden"},
                                                {404, "Not Found"},
                                                {407, "Proxy Authentication Required"},
                                                {418, "I'm a teapot"},
                                                {422, "Unprocessable Content"},
                                                {429, "Too Many Requests"},
                                                {500, "Internal Server Error"},
                                                {503, "Service Unavailable"}};
    // An unknown code gets the reason Status. For example Response(200, "application/json", "{}")
    // gives the status line with OK, the Content-Type line, Content-Length: 2, a blank line and
    // {}.
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(AStatus) + ' ' + reasons.value(AStatus, "Status") + "\r\n";
    if (!AContentType.isEmpty())
        response += "Content-Type: " + AContentType + "\r\n";
    // Extra headers are appended as given, so each must end with its own CRLF.
    response += AExtraHeaders;
    // Content-Length is always the real body size; a broken-off answer needs a hand-written
    // response.
    response += "Content-Length: " + QByteArray::number(ABody.size()) + "\r\n\r\n" + ABody;
    return response;
}

QList<QByteArray> TScriptedHttpServer::RequestLines() const
{
    QList<QByteArray> lines;
    for (const QByteArray &request : FRequests)
        lines << request.left(request.indexOf("\r\n"));
    return lines;
}

QByteArray TScriptedHttpServer::Header(int AIndex, const QByteArray &AName) const
{
    // Lines are split on LF alone, trimmed drops the trailing CR, and names compare
    // case-insensitively; an index past the end gives an empty request and so an empty result.
    const QList<QByteArray> lines = FRequests.value(AIndex).split('\n');
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == AName.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

void TScriptedHttpServer::ReadFrom(QTcpSocket *ASocket)
{
    // Requests are GETs without bodies: each ends at its blank line.
    QByteArray buffer = ASocket->property("buffer").toByteArray() + ASocket->readAll();
    qsizetype end;
    while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
        FRequests.append(buffer.left(end + 4));
        buffer.remove(0, end + 4);
        // The path is the second word of the request line, query included, so a route must match
        // it exactly.
        const QByteArray path = FRequests.last().split(' ').value(1);
        const QByteArray answer = FRoutes.contains(path) ? FRoutes.value(path)
                                  : FScript.isEmpty()
                                      ? Response(404, "text/plain", "no answer scripted")
                                      : FScript.takeFirst();
        // Markers compare by content: Endless exactly, the close marker as a prefix whose
        // remainder is sent before disconnecting, and Silence sends nothing while the request
        // stays recorded.
        if (answer == Endless) {
            SendEndlessly(ASocket);
        } else if (answer.startsWith(CloseMarker)) {
            ASocket->write(answer.mid(CloseMarker.size()));
            ASocket->disconnectFromHost();
        } else if (answer != Silence) {
            ASocket->write(answer);
        }
    }
    ASocket->setProperty("buffer", buffer);
}

void TScriptedHttpServer::SendEndlessly(QTcpSocket *ASocket)
{
    // The headers carry no Content-Length and the JSON body opens a string it never closes, so the
    // client cannot finish reading it.
    ASocket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: "
                   "close\r\n\r\n{\"name\":\"");
    auto *timer = new QTimer(ASocket);
    const QByteArray chunk(64 * 1024, 'x');
    // Each 1 ms tick writes another 64 KiB only while under 256 KiB is still waiting, so pending
    // data stays bounded while the body keeps coming; the timer is the socket's child and goes
    // with it.
    connect(timer, &QTimer::timeout, ASocket, [ASocket, chunk] {
        if (ASocket->state() == QAbstractSocket::ConnectedState &&
            ASocket->bytesToWrite() < 4 * chunk.size())
            ASocket->write(chunk);
    });
    timer->start(1);
}

int TScriptedHttpServer::IndexOf(const QByteArray &APathAndQuery) const
{
    const QList<QByteArray> lines = RequestLines();
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].split(' ').value(1) == APathAndQuery)
            return i;
    return -1;
}
