#pragma once

#include "tests/load/LoadResult.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a load run sends: how many clients at once, how many requests in all, which share of
// them are submissions, spread over how many accounts.
struct TLoadPlan
{
    std::uint16_t Port = 0;
    int Clients = 16;
    long Requests = 400; // in all, shared by the clients; 0: until Stop
    double AddShare = 0.25;
    int Accounts = 24;
    std::uint32_t Seed = 1;
};

// Many clients on threads of their own, each on one kept-alive connection, sending "add" and
// "top" to the service as fast as it answers. Request N is always the same request for a given
// seed, whichever client sends it.
class TLoadDriver
{
public:
    using TKind = TLoadRecord::TKind;

    static constexpr const char *Password = "load password";
    static constexpr const char *TopTarget = "/tambrel/rest/top";
    static constexpr const char *HealthTarget = "/tambrel/rest/health";

    explicit TLoadDriver(const TLoadPlan &APlan);
    // Stops and waits for the clients.
    ~TLoadDriver();
    TLoadDriver(const TLoadDriver &) = delete;
    TLoadDriver &operator=(const TLoadDriver &) = delete;

    static std::string AccountName(int AAccount);
    static std::string AddTarget(int AAccount, int AScore);

    void Start();
    // The clients send nothing more; requests under way are still answered.
    void Stop();
    // Waits for every client to end: once all requests are sent, or after Stop.
    TLoadResult Wait();

    // Whether every client has ended.
    bool IsFinished() const { return FEnded == FPlan.Clients; }
    // Microseconds since Start, on the clock the records use.
    std::int64_t NowUs() const;
    // Requests of AKind answered with AStatus (0: no answer) so far.
    long Seen(TKind AKind, int AStatus) const;

private:
    static constexpr int StatusSlots = 600;

    void RunClient();
    TLoadRecord Send(class TBlockingHttp &AClient, long AIndex);
    void Count(const TLoadRecord &ARecord);

    TLoadPlan FPlan;
    std::chrono::steady_clock::time_point FStart;
    std::atomic<long> FNext{0};
    std::atomic<bool> FStopping{false};
    std::atomic<int> FEnded{0};
    std::array<std::array<std::atomic<long>, StatusSlots>, 2> FSeen{};
    std::mutex FRecordsMutex;
    std::vector<TLoadRecord> FRecords;
    std::vector<std::thread> FClients;
};
