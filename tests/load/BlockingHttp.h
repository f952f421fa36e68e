#pragma once

#include <cstdint>
#include <string>

// A minimal HTTP/1.1 client on one kept-alive loopback connection, blocking and without an
// event loop, so a load generator's own cost stays small next to the service's.
class TBlockingHttp
{
public:
    struct TAnswer
    {
        int Status = 0; // 0 when no complete answer came
        std::string Body;
    };

    // An answer that has not begun within AReceiveTimeoutMs counts as none, so a service that
    // hangs fails a run instead of stalling it.
    explicit TBlockingHttp(std::uint16_t APort, int AReceiveTimeoutMs = 60000);
    ~TBlockingHttp();
    TBlockingHttp(const TBlockingHttp &) = delete;
    TBlockingHttp &operator=(const TBlockingHttp &) = delete;

    // GETs ATarget and reads the whole answer. A kept-alive connection that the service has
    // closed meanwhile is opened again once; a time-out is not retried.
    TAnswer Fetch(const std::string &ATarget);
    // Fetch's status alone.
    int Get(const std::string &ATarget) { return Fetch(ATarget).Status; }

private:
    bool Connect();
    void Close();
    bool SendRequest(const std::string &ATarget);
    // Reads one answer; status 0 when the connection broke or timed out.
    TAnswer ReadAnswer();

    std::uint16_t FPort;
    int FReceiveTimeoutMs;
    int FSocket = -1;
    bool FTimedOut = false;
    std::string FBuffer;
};
