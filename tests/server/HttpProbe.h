#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class QTcpSocket;

// One answer as it came over the wire.
struct THttpAnswer
{
    int Status = 0; // 0 when no complete answer came
    QByteArray ContentType;
    QByteArray RetryAfter;
    QByteArray Body;
    int Order = -1; // the answer's place among those of its probe, in order of arrival
    QString Error;  // what went wrong when no answer came

    QJsonObject Json() const;
};

// A bare HTTP/1.1 client on raw sockets, so a test sees exactly what the service sends and can
// have many requests under way at once, each on a connection of its own.
class THttpProbe : public QObject
{
    Q_OBJECT

public:
    explicit THttpProbe(quint16 APort, QObject *AParent = nullptr);
    ~THttpProbe() override;

    // Sends ATarget (path and query, already percent-encoded) on a new connection; the id of
    // the exchange. ALeave closes the connection right after the request.
    int Send(const QByteArray &ATarget, const QByteArray &AMethod = "GET", bool ALeave = false);
    bool Wait(int AId);
    bool WaitAll();
    const THttpAnswer &Answer(int AId) const;

    // Send and wait for the answer.
    THttpAnswer Get(const QByteArray &ATarget, const QByteArray &AMethod = "GET");
    // All at once; the answers in the order of ATargets.
    QList<THttpAnswer> GetAll(const QList<QByteArray> &ATargets);

private:
    struct TExchange
    {
        QTcpSocket *Socket = nullptr;
        QByteArray Received;
        THttpAnswer Answer;
        bool Done = false;
    };

    void Read(TExchange &AExchange);
    static bool Parse(const QByteArray &AData, THttpAnswer &AAnswer);

    quint16 FPort;
    int FAnswered = 0;
    std::vector<std::unique_ptr<TExchange>> FExchanges;
};
