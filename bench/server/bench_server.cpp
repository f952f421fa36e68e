// Load on the real high-score service over loopback: requests per second for "top" and for
// "add" on existing accounts (a password check each), and how long "top" takes while password
// checks keep the workers busy. Every loop is bounded in time by Google Benchmark and in count by
// RequestCap, and the service is stopped at the end.

#include "bench/server/ServiceUnderTest.h"
#include "tests/load/BlockingHttp.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::string TopTarget = "/tambrel/rest/top";

// No run sends more than this many requests in all, whatever the flags ask.
constexpr long RequestCap = 500000;
// Password checks kept going in the background while "top" is measured.
constexpr int BackgroundCheckers = 2;
constexpr auto BackgroundLimit = std::chrono::seconds(60);

TServiceUnderTest *Service = nullptr;
std::atomic<long> RequestsSent{0};

bool CountRequest(benchmark::State &AState)
{
    if (RequestsSent.fetch_add(1, std::memory_order_relaxed) < RequestCap)
        return true;
    AState.SkipWithError("request cap reached");
    return false;
}

double Percentile(std::vector<double> &ASamples, double AFraction)
{
    if (ASamples.empty())
        return 0;
    const auto index = static_cast<std::size_t>(AFraction * double(ASamples.size() - 1));
    std::nth_element(ASamples.begin(), ASamples.begin() + std::ptrdiff_t(index), ASamples.end());
    return ASamples[index];
}

// Sends "top" once per iteration and reports the median and 95th percentile in microseconds.
void MeasureTop(benchmark::State &AState)
{
    TBlockingHttp client(Service->Port());
    std::vector<double> latencies;
    for (auto _ : AState) {
        if (!CountRequest(AState))
            break;
        const auto start = std::chrono::steady_clock::now();
        const int status = client.Get(TopTarget);
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        if (status != 200) {
            AState.SkipWithError("top did not answer 200");
            break;
        }
    }
    AState.SetItemsProcessed(AState.iterations());
    AState.counters["p50_us"] = Percentile(latencies, 0.50);
    AState.counters["p95_us"] = Percentile(latencies, 0.95);
    AState.counters["p99_us"] = Percentile(latencies, 0.99);
    AState.counters["rss_kib"] = double(Service->ResidentKiB());
}

// What an attacker holds open against the service: connections that send nothing, and
// connections that send a header line a second and never finish (slowloris), each spread over
// loopback addresses twenty to an address, as from many machines, and opened again whenever the
// service closes them; and clients that submit as fast as they are answered, each a password
// check. Everything ends with the object, or after BackgroundLimit.
class TAbuse
{
public:
    TAbuse(std::uint16_t APort, int AIdle, int ASlow, int AFlooders)
        : FPort(APort)
    {
        for (int i = 0; i < AIdle + ASlow; ++i)
            FSockets.push_back({-1, i >= AIdle, i});
        FThreads.emplace_back([this] { Hold(); });
        for (int i = 0; i < AFlooders; ++i)
            FThreads.emplace_back([this, i] { Flood(i); });
    }
    ~TAbuse()
    {
        FStop = true;
        for (std::thread &thread : FThreads)
            thread.join();
        for (const TSocket &socket : FSockets) {
            if (socket.Fd >= 0)
                ::close(socket.Fd);
        }
    }
    TAbuse(const TAbuse &) = delete;
    TAbuse &operator=(const TAbuse &) = delete;

    long Opened() const { return FOpened; }
    long Held() const { return FHeld; }
    long Submissions() const { return FSubmissions; }

private:
    struct TSocket
    {
        int Fd;
        bool Slow;
        int Index;
    };

    int Open(const TSocket &ASocket) const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        // 127.1.x.y for idle ones, 127.2.x.y for slow ones.
        const std::uint32_t host = std::uint32_t(ASocket.Index / 20 + 1);
        local.sin_addr.s_addr =
            htonl((127u << 24) | ((ASocket.Slow ? 2u : 1u) << 16) | (host & 0xFFFF));
        sockaddr_in remote = {};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(FPort);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
            ::close(fd);
            return -1;
        }
        if (ASocket.Slow) {
            static const char start[] = "GET /tambrel/rest/top HTTP/1.1\r\n";
            ::send(fd, start, sizeof start - 1, MSG_NOSIGNAL);
        }
        return fd;
    }

    void Hold()
    {
        const auto deadline = std::chrono::steady_clock::now() + BackgroundLimit;
        auto nextDrip = std::chrono::steady_clock::now();
        std::vector<pollfd> waiting;
        while (!FStop && std::chrono::steady_clock::now() < deadline) {
            long held = 0;
            for (TSocket &socket : FSockets) {
                if (socket.Fd < 0) {
                    socket.Fd = Open(socket);
                    ++FOpened;
                }
                held += socket.Fd >= 0;
            }
            FHeld = held;
            if (std::chrono::steady_clock::now() >= nextDrip) {
                nextDrip += std::chrono::seconds(1);
                for (TSocket &socket : FSockets) {
                    if (socket.Slow && socket.Fd >= 0 &&
                        ::send(socket.Fd, "X-a: b\r\n", 8, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
                        ::close(socket.Fd);
                        socket.Fd = -1;
                    }
                }
            }
            waiting.clear();
            for (const TSocket &socket : FSockets)
                waiting.push_back({socket.Fd, POLLIN, 0});
            if (::poll(waiting.data(), waiting.size(), 100) <= 0)
                continue;
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                char buffer[4096];
                if (waiting[i].fd >= 0 && waiting[i].revents != 0 &&
                    ::recv(waiting[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                    ::close(FSockets[i].Fd);
                    FSockets[i].Fd = -1;
                }
            }
        }
    }

    void Flood(int AIndex)
    {
        const auto deadline = std::chrono::steady_clock::now() + BackgroundLimit;
        TBlockingHttp client(FPort);
        const int account = AIndex % TServiceUnderTest::Accounts;
        while (!FStop && std::chrono::steady_clock::now() < deadline) {
            if (RequestsSent.fetch_add(1) >= RequestCap)
                break;
            const int score = TServiceUnderTest::NextScore(account);
            if (client.Get(TServiceUnderTest::AddTarget(account, score)) == 200)
                TServiceUnderTest::Acknowledged(account, score);
            ++FSubmissions;
        }
    }

    std::uint16_t FPort;
    std::vector<TSocket> FSockets;
    std::atomic<bool> FStop{false};
    std::atomic<long> FOpened{0};
    std::atomic<long> FHeld{0};
    std::atomic<long> FSubmissions{0};
    std::vector<std::thread> FThreads;
};

} // namespace

// "top" from one or more kept-alive connections.
static void BM_Top(benchmark::State &AState)
{
    TBlockingHttp client(Service->Port(AState.thread_index()));
    for (auto _ : AState) {
        if (!CountRequest(AState))
            break;
        if (client.Get(TopTarget) != 200) {
            AState.SkipWithError("top did not answer 200");
            break;
        }
    }
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_Top)->Threads(1)->Threads(4)->UseRealTime();

// "add" with the right password for an existing account: one password check per request.
static void BM_AddExisting(benchmark::State &AState)
{
    TBlockingHttp client(Service->Port(AState.thread_index()));
    const int account = AState.thread_index() % TServiceUnderTest::Accounts;
    for (auto _ : AState) {
        if (!CountRequest(AState))
            break;
        const int score = TServiceUnderTest::NextScore(account);
        if (client.Get(TServiceUnderTest::AddTarget(account, score)) != 200) {
            AState.SkipWithError("add did not answer 200");
            break;
        }
        TServiceUnderTest::Acknowledged(account, score);
    }
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_AddExisting)->Threads(1)->Threads(4)->UseRealTime();

// "top" on an idle service, as the base line for the next one.
static void BM_TopLatencyIdle(benchmark::State &AState)
{
    MeasureTop(AState);
}
BENCHMARK(BM_TopLatencyIdle)->UseRealTime();

// "top" while other clients keep the password checks busy.
static void BM_TopLatencyWhileChecking(benchmark::State &AState)
{
    std::atomic<bool> stop{false};
    std::atomic<long> checks{0};
    std::vector<std::thread> checkers;
    const auto deadline = std::chrono::steady_clock::now() + BackgroundLimit;
    for (int i = 0; i < BackgroundCheckers; ++i) {
        checkers.emplace_back([&, i] {
            TBlockingHttp client(Service->Port());
            while (!stop && std::chrono::steady_clock::now() < deadline) {
                const int score = TServiceUnderTest::NextScore(4 + i);
                if (RequestsSent.fetch_add(1) >= RequestCap ||
                    client.Get(TServiceUnderTest::AddTarget(4 + i, score)) != 200)
                    break;
                TServiceUnderTest::Acknowledged(4 + i, score);
                ++checks;
            }
        });
    }
    // Measure once the checks are under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MeasureTop(AState);
    stop = true;
    for (std::thread &checker : checkers)
        checker.join();
    AState.counters["checks"] = double(checks);
}
BENCHMARK(BM_TopLatencyWhileChecking)->UseRealTime();

// "top" while 2,000 idle and 500 slowloris connections are held and four clients flood "add".
static void BM_TopLatencyUnderAbuse(benchmark::State &AState)
{
    TAbuse abuse(Service->Port(), 2000, 500, 4);
    // Measure once the connections are open.
    for (int i = 0; i < 100 && abuse.Held() < 2500; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    MeasureTop(AState);
    AState.counters["held"] = double(abuse.Held());
    AState.counters["opened"] = double(abuse.Opened());
    AState.counters["adds"] = double(abuse.Submissions());
}
BENCHMARK(BM_TopLatencyUnderAbuse)->UseRealTime()->MinTime(15);

int main(int argc, char *argv[])
{
    // The abuse benchmark holds thousands of connections.
    rlimit files = {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    TServiceUnderTest service;
    std::string error;
    if (!service.Start(error)) {
        std::fprintf(stderr, "bench_server: %s\n", error.c_str());
        return 1;
    }
    Service = &service;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Service = nullptr;
    const int instances = service.Instances();
    if (!service.Stop()) {
        std::fprintf(stderr, "bench_server: tambrel-scores did not stop cleanly\n");
        return 1;
    }
    // What the service acknowledged must be in the database, with any number of instances.
    if (!service.EveryAcknowledgedStored(error)) {
        std::fprintf(stderr, "bench_server: an acknowledged submission is not stored: %s\n",
                     error.c_str());
        return 1;
    }
    std::printf("Every acknowledged submission is stored (%d instance%s).\n", instances,
                instances == 1 ? "" : "s");
    return 0;
}
