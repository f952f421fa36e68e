#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The real tambrel-scores program for a benchmark run: a fresh SQLite file, a free loopback
// port, no rate limits, and a few accounts registered beforehand. With TAMBREL_BENCH_POSTGRES (a
// libpq connection string) it runs on that PostgreSQL database instead, as
// TAMBREL_BENCH_INSTANCES instances (default 1) sharing it.
class TServiceUnderTest
{
public:
    static constexpr int Accounts = 8;

    ~TServiceUnderTest();

    // False, with AError set, when a program did not start or the accounts could not be made.
    bool Start(std::string &AError);
    // SIGTERM and wait: true when every program ended cleanly.
    bool Stop();
    // The port of the first instance, or of instance AClient modulo their number: each client
    // stays with one instance, as behind a load balancer that keeps a client on its server.
    std::uint16_t Port(int AClient = 0) const;
    int Instances() const { return int(FPorts.size()); }
    // The first program's resident memory in KiB, or -1.
    long ResidentKiB() const;

    // The add target for account AAccount (0 .. Accounts - 1) with AScore.
    static std::string AddTarget(int AAccount, int AScore);
    // A score for the account above every one asked for before in this run, so that the stored
    // best tells whether the highest acknowledged submission arrived.
    static int NextScore(int AAccount);
    // Notes that the service answered 200 to AScore for the account.
    static void Acknowledged(int AAccount, int AScore);
    // Whether every account's best in the database is at least every score the service
    // acknowledged for it, read from the database itself; what differs is in AError otherwise.
    bool EveryAcknowledgedStored(std::string &AError) const;

private:
    bool StartOne(const QStringList &AArguments, std::string &AError);

    QString FPostgres;
    QTemporaryDir FFolder;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
    std::vector<std::uint16_t> FPorts;
};
