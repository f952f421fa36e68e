/*
 * Implements TRawConnection over plain POSIX sockets. The constructor connects to the loopback
 * port, optionally from a chosen local address, and leaves FSocket at -1 on any failure. Send and
 * the reads block with time-outs through poll, append everything received to FReceived, and set
 * FClosed when the peer closes or a send fails. Answers are never stored separately: Statuses and
 * Body re-parse FReceived from the start each time with ParseAt, walking from the end of one
 * answer to the next.
 */
#include "tests/server/RawConnection.h"

#include <QList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct TParsed
{
    int Status = 0;
    QByteArray Body;
    qsizetype End = -1; // where the next answer begins; -1 when this one is incomplete
};

// Parses one answer starting at AFrom; an incomplete head or body leaves End at -1, which stops
// the callers' walks. The last Content-Length line wins, and with ANoBodies the length is ignored,
// for answers to HEAD.
TParsed ParseAt(const QByteArray &AData, qsizetype AFrom, bool ANoBodies)
{
    TParsed parsed;
    const qsizetype headEnd = AData.indexOf("\r\n\r\n", AFrom);
    if (headEnd < 0)
        return parsed;
    const QList<QByteArray> lines = AData.mid(AFrom, headEnd - AFrom).split('\n');
    qsizetype length = 0;
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (ANoBodies)
        length = 0;
    // For example, with AFrom 0, a head ending at 40 and a length of 5, End becomes 49 once 49
    // bytes are there.
    if (AData.size() < headEnd + 4 + length)
        return parsed;
    parsed.Status = lines.value(0).split(' ').value(1).toInt();
    parsed.Body = AData.mid(headEnd + 4, length);
    parsed.End = headEnd + 4 + length;
    return parsed;
}

} // namespace

TRawConnection::TRawConnection(std::uint16_t APort, const char *AFrom)
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        return;
    if (AFrom) {
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, AFrom, &local.sin_addr);
        // Binding with port 0 lets the system choose the local port; if the bind fails, the
        // connection stays unconnected.
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ::close(FSocket);
            FSocket = -1;
            return;
        }
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(FSocket);
        FSocket = -1;
    }
}

TRawConnection::~TRawConnection()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

bool TRawConnection::Send(const QByteArray &AData)
{
    qsizetype sent = 0;
    // Loops over partial sends. MSG_NOSIGNAL makes a closed peer return an error instead of
    // raising SIGPIPE.
    while (FSocket >= 0 && sent < AData.size()) {
        const ssize_t written =
            ::send(FSocket, AData.constData() + sent, size_t(AData.size() - sent), MSG_NOSIGNAL);
        // A send interrupted by a signal is simply retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            FClosed = true;
            return false;
        }
        sent += written;
    }
    // On an unconnected socket this returns false without sending anything.
    return FSocket >= 0;
}

bool TRawConnection::ReadSome(int AWaitMs)
{
    if (FSocket < 0 || FClosed)
        return false;
    pollfd waiting = {FSocket, POLLIN, 0};
    // A timeout or a poll error returns false without marking the connection closed.
    if (::poll(&waiting, 1, AWaitMs) <= 0)
        return false;
    char buffer[65536];
    const ssize_t count = ::recv(FSocket, buffer, sizeof buffer, 0);
    // Zero bytes means an orderly close and a negative count means a reset or another error; both
    // set FClosed, so no later read waits.
    if (count <= 0) {
        FClosed = true;
        return false;
    }
    FReceived.append(buffer, count);
    return true;
}

void TRawConnection::ReadUntilClosed(int AWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    // The total time is bounded by AWaitMs from the start, and each read gets only what is left of
    // it.
    while (!FClosed && timer.elapsed() < AWaitMs)
        ReadSome(int(AWaitMs - timer.elapsed()));
}

void TRawConnection::ReadAnswers(int ACount, int AWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (Statuses().size() < ACount && !FClosed && timer.elapsed() < AWaitMs)
        ReadSome(int(std::max<qint64>(1, AWaitMs - timer.elapsed())));
}

QList<int> TRawConnection::Statuses() const
{
    QList<int> statuses;
    for (qsizetype at = 0;;) {
        const TParsed parsed = ParseAt(FReceived, at, FNoBodies);
        if (parsed.End < 0)
            return statuses;
        statuses.append(parsed.Status);
        at = parsed.End;
    }
}

QByteArray TRawConnection::Body(int AIndex) const
{
    qsizetype at = 0;
    for (int i = 0;; ++i) {
        const TParsed parsed = ParseAt(FReceived, at, FNoBodies);
        if (parsed.End < 0)
            return {};
        // An index past the complete answers gives an empty array.
        if (i == AIndex)
            return parsed.Body;
        at = parsed.End;
    }
}

int TRawConnection::FirstStatus() const
{
    // Reads only the first line, so it works before the rest of the head or the body has arrived,
    // and for answers without a Content-Length.
    if (!FReceived.startsWith("HTTP/") || !FReceived.contains("\r\n"))
        return 0;
    return FReceived.left(FReceived.indexOf("\r\n")).split(' ').value(1).toInt();
}
