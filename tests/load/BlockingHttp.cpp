#include "tests/load/BlockingHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

TBlockingHttp::TBlockingHttp(std::uint16_t APort, int AReceiveTimeoutMs)
    : FPort(APort)
    , FReceiveTimeoutMs(AReceiveTimeoutMs)
{}

TBlockingHttp::~TBlockingHttp()
{
    Close();
}

bool TBlockingHttp::Connect()
{
    // With SOCK_CLOEXEC, the descriptor is closed in any program the process starts with exec.
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        return false;
    const int one = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval timeout{};
    // The milliseconds are split into seconds and microseconds. 60000 gives 60 s and 0 µs, and
    // 1500 gives 1 s and 500000 µs.
    timeout.tv_sec = FReceiveTimeoutMs / 1000;
    timeout.tv_usec = (FReceiveTimeoutMs % 1000) * 1000;
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(FPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        Close();
        return false;
    }
    return true;
}

void TBlockingHttp::Close()
{
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = -1;
    FBuffer.clear();
}

bool TBlockingHttp::SendRequest(const std::string &ATarget)
{
    const std::string request =
        "GET " + ATarget + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(FPort) + "\r\n\r\n";
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t count =
            ::send(FSocket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

TBlockingHttp::TAnswer TBlockingHttp::ReadAnswer()
{
    char chunk[4096];
    for (;;) {
        const std::size_t headerEnd = FBuffer.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            const std::size_t lengthAt = FBuffer.find("Content-Length: ");
            // A Content-Length counts only when it lies before the end of the header, and 16 is
            // the length of "Content-Length: ". The match is case-sensitive, and without it the
            // body length is 0. If the header ends at 40 with a length of 12, the loop waits for
            // 56 bytes.
            const std::size_t length =
                lengthAt < headerEnd ? std::strtoul(FBuffer.c_str() + lengthAt + 16, nullptr, 10)
                                     : 0;
            if (FBuffer.size() >= headerEnd + 4 + length) {
                TAnswer answer;
                answer.Status = std::atoi(FBuffer.c_str() + 9); // after "HTTP/1.1 "
                answer.Body = FBuffer.substr(headerEnd + 4, length);
                // Only this answer's bytes are erased. Anything after them stays in FBuffer for
                // the next answer.
                FBuffer.erase(0, headerEnd + 4 + length);
                return answer;
            }
        }
        const ssize_t count = ::recv(FSocket, chunk, sizeof chunk, 0);
        if (count <= 0) {
            // Only a failure with EAGAIN or EWOULDBLOCK, which the SO_RCVTIMEO limit causes,
            // counts as a time-out. A return of 0, meaning the peer closed the connection, does
            // not.
            FTimedOut = count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return {};
        }
        FBuffer.append(chunk, static_cast<std::size_t>(count));
    }
}

TBlockingHttp::TAnswer TBlockingHttp::Fetch(const std::string &ATarget)
{
    for (;;) {
        const bool reused = FSocket >= 0;
        FTimedOut = false;
        if (!reused && !Connect())
            return {};
        if (SendRequest(ATarget)) {
            TAnswer answer = ReadAnswer();
            if (answer.Status != 0)
                return answer;
        }
        // The loop runs at most twice, because after Close the next round has reused false and
        // returns whatever happens.
        Close();
        // Only a kept-alive connection may have been closed by the service between requests;
        // a new one that fails, or a request the service let time out, is the answer.
        if (!reused || FTimedOut)
            return {};
    }
}
