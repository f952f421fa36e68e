#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

// The real tambrel-scores program for a benchmark run: a fresh SQLite file, a free loopback
// port, no rate limits, and a few accounts registered beforehand.
class TServiceUnderTest
{
public:
    static constexpr int Accounts = 8;

    ~TServiceUnderTest();

    // False, with AError set, when the program did not start or the accounts could not be made.
    bool Start(std::string &AError);
    // SIGTERM and wait: true when the program ended cleanly.
    bool Stop();
    std::uint16_t Port() const { return FPort; }
    // The program's resident memory in KiB, or -1.
    long ResidentKiB() const;

    // The add target for account AAccount (0 .. Accounts - 1) with AScore.
    static std::string AddTarget(int AAccount, int AScore);

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    std::uint16_t FPort = 0;
};
