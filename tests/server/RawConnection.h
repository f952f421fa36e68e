#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdint>

// One TCP connection to the service on 127.0.0.1, blocking with time-outs, for sending it
// exactly the bytes a test chooses, however malformed, and seeing whether and when it closes.
class TRawConnection
{
public:
    // AFrom, when given, is the local address to connect from (any of 127.0.0.0/8), so a test
    // can act as several clients.
    explicit TRawConnection(std::uint16_t APort, const char *AFrom = nullptr);
    ~TRawConnection();
    TRawConnection(const TRawConnection &) = delete;
    TRawConnection &operator=(const TRawConnection &) = delete;

    bool IsConnected() const { return FSocket >= 0; }
    // Answers to HEAD carry the length of a body they do not send: read them as head alone.
    void ExpectNoBodies() { FNoBodies = true; }
    // False once the service has closed or reset the connection.
    bool Send(const QByteArray &AData);
    // Reads until the service closes the connection or AWaitMs pass without a byte.
    void ReadUntilClosed(int AWaitMs);
    // Reads until AData holds ACount complete answers (each with a Content-Length), the
    // connection closes, or AWaitMs pass.
    void ReadAnswers(int ACount, int AWaitMs);
    // Whether the service closed the connection, as seen by the reads so far.
    bool IsClosed() const { return FClosed; }
    const QByteArray &Received() const { return FReceived; }
    // The status of each complete answer received, in order.
    QList<int> Statuses() const;
    // The status on the first status line received, whether or not a body follows; 0 if none.
    int FirstStatus() const;
    // The body of the Nth answer.
    QByteArray Body(int AIndex) const;

private:
    // Waits up to AWaitMs for bytes; false when none came or the connection closed.
    bool ReadSome(int AWaitMs);

    int FSocket = -1;
    bool FClosed = false;
    bool FNoBodies = false;
    QByteArray FReceived;
};
