#pragma once

#include <cstdint>
#include <string>

// A minimal HTTP/1.1 client on one kept-alive loopback connection, blocking and without an
// event loop, so the load generator's own cost stays small next to the service's.
class TBlockingHttp
{
public:
    explicit TBlockingHttp(std::uint16_t APort);
    ~TBlockingHttp();
    TBlockingHttp(const TBlockingHttp &) = delete;
    TBlockingHttp &operator=(const TBlockingHttp &) = delete;

    // GETs ATarget and reads the whole answer: its status, or 0 when there was none. A broken
    // connection is opened again once.
    int Get(const std::string &ATarget);

private:
    bool Connect();
    void Close();
    bool SendRequest(const std::string &ATarget);
    // Reads one answer; its status, or 0 when the connection broke.
    int ReadAnswer();

    std::uint16_t FPort;
    int FSocket = -1;
    std::string FBuffer;
};
