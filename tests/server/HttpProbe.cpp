/*
 * Implements THttpProbe. Each Send opens its own QTcpSocket to the local service, writes one
 * HTTP/1.1 request with Connection: close, and keeps a TExchange that holds the bytes received so
 * far. Replies arrive through the event loop: readyRead appends the new bytes and tries Parse, and
 * once a full head and a body of Content-Length bytes are there, the answer gets its arrival order
 * and the socket is aborted. A disconnect or a socket error also ends an exchange, recording an
 * error if no answer came. Wait and WaitAll spin the event loop through QTest::qWaitFor, and Get
 * and GetAll combine these steps.
 */
#include "tests/server/HttpProbe.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

namespace {

constexpr int AnswerTimeoutMs = 60000;

// Header names are compared in lower case, so AName must be given in lower case. The first
// matching line wins, and an absent header gives an empty array.
QByteArray HeaderValue(const QList<QByteArray> &ALines, const QByteArray &AName)
{
    for (const QByteArray &line : ALines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == AName)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

QJsonObject THttpAnswer::Json() const
{
    return QJsonDocument::fromJson(Body).object();
}

THttpProbe::THttpProbe(quint16 APort, QObject *AParent)
    : QObject(AParent)
    , FPort(APort)
{}

THttpProbe::~THttpProbe()
{
    // The sockets have no parent, so they are deleted here; destroying them also cuts their
    // connections to the lambdas.
    for (const auto &exchange : FExchanges)
        delete exchange->Socket;
}

bool THttpProbe::Parse(const QByteArray &AData, THttpAnswer &AAnswer)
{
    // Without the blank line the head is incomplete, so Parse returns false and Read waits for
    // more bytes.
    const qsizetype headerEnd = AData.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = AData.left(headerEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    // A missing or unreadable Content-Length counts as 0, so an answer without one is read as
    // having an empty body.
    const qsizetype length = HeaderValue(lines, "content-length").toLongLong();
    // For example, a head ending at offset 60 with Content-Length 10 needs at least 74 bytes.
    if (AData.size() < headerEnd + 4 + length)
        return false;
    AAnswer.Status = statusLine.value(1).toInt();
    AAnswer.ContentType = HeaderValue(lines, "content-type");
    AAnswer.RetryAfter = HeaderValue(lines, "retry-after");
    AAnswer.Body = AData.mid(headerEnd + 4, length);
    return true;
}

void THttpProbe::Read(TExchange &AExchange)
{
    AExchange.Received += AExchange.Socket->readAll();
    // Bytes that arrive after an exchange is done are still drained but ignored.
    if (AExchange.Done || !Parse(AExchange.Received, AExchange.Answer))
        return;
    // FAnswered counts completions across all exchanges of this probe, which gives Order.
    AExchange.Answer.Order = FAnswered++;
    AExchange.Done = true;
    // Done is set before the abort, so the disconnected handler leaves the answer without an
    // error.
    AExchange.Socket->abort();
}

int THttpProbe::Send(const QByteArray &ATarget, const QByteArray &AMethod, bool ALeave)
{
    auto exchange = std::make_unique<TExchange>();
    exchange->Socket = new QTcpSocket;
    TExchange *raw = exchange.get();
    connect(raw->Socket, &QTcpSocket::readyRead, this, [this, raw] { Read(*raw); });
    connect(raw->Socket, &QTcpSocket::disconnected, this, [raw] {
        if (!raw->Done)
            raw->Answer.Error = QStringLiteral("closed without an answer");
        raw->Done = true;
    });
    connect(raw->Socket, &QTcpSocket::errorOccurred, this, [raw] {
        if (!raw->Done)
            raw->Answer.Error = raw->Socket->errorString();
        raw->Done = true;
    });
    raw->Socket->connectToHost(QHostAddress::LocalHost, FPort);
    raw->Socket->write(AMethod + ' ' + ATarget + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                       QByteArray::number(FPort) + "\r\nConnection: close\r\n\r\n");
    // With ALeave the request is flushed and the connection closed without reading; the exchange
    // counts as done at once, with neither an answer nor an error.
    if (ALeave) {
        raw->Socket->waitForBytesWritten(AnswerTimeoutMs);
        raw->Socket->disconnectFromHost();
        raw->Done = true;
    }
    FExchanges.push_back(std::move(exchange));
    // The id is the exchange's index in FExchanges, which Wait and Answer use.
    return static_cast<int>(FExchanges.size()) - 1;
}

bool THttpProbe::Wait(int AId)
{
    const TExchange &exchange = *FExchanges.at(static_cast<size_t>(AId));
    // Returns false on timeout, and the exchange stays unfinished.
    return QTest::qWaitFor([&] { return exchange.Done; }, AnswerTimeoutMs);
}

bool THttpProbe::WaitAll()
{
    return QTest::qWaitFor(
        [&] {
            return std::all_of(FExchanges.cbegin(), FExchanges.cend(),
                               [](const auto &AExchange) { return AExchange->Done; });
        },
        AnswerTimeoutMs);
}

const THttpAnswer &THttpProbe::Answer(int AId) const
{
    return FExchanges.at(static_cast<size_t>(AId))->Answer;
}

THttpAnswer THttpProbe::Get(const QByteArray &ATarget, const QByteArray &AMethod)
{
    const int id = Send(ATarget, AMethod);
    // Wait's result is not checked; on timeout the answer keeps Status 0.
    Wait(id);
    return Answer(id);
}

QList<THttpAnswer> THttpProbe::GetAll(const QList<QByteArray> &ATargets)
{
    QList<int> ids;
    for (const QByteArray &target : ATargets)
        ids.append(Send(target));
    // Answers are then collected by id, so they follow the order of ATargets, while each one's
    // Order tells when it arrived.
    WaitAll();
    QList<THttpAnswer> answers;
    for (const int id : ids)
        answers.append(Answer(id));
    return answers;
}
