// Load on the real high-score service over loopback: requests per second for "top" and for
// "add" on existing accounts (a password check each), and how long "top" takes while password
// checks keep the workers busy. Every loop is bounded in time by Google Benchmark and in count by
// RequestCap, and the service is stopped at the end.

#include "bench/server/ServiceUnderTest.h"
#include "tests/load/BlockingHttp.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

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
}

} // namespace

// "top" from one or more kept-alive connections.
static void BM_Top(benchmark::State &AState)
{
    TBlockingHttp client(Service->Port());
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
    TBlockingHttp client(Service->Port());
    const int account = AState.thread_index() % TServiceUnderTest::Accounts;
    int score = 0;
    for (auto _ : AState) {
        if (!CountRequest(AState))
            break;
        if (client.Get(TServiceUnderTest::AddTarget(account, ++score)) != 200) {
            AState.SkipWithError("add did not answer 200");
            break;
        }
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
            for (int score = 1; !stop && std::chrono::steady_clock::now() < deadline; ++score) {
                if (RequestsSent.fetch_add(1) >= RequestCap ||
                    client.Get(TServiceUnderTest::AddTarget(4 + i, score)) != 200)
                    break;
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

int main(int argc, char *argv[])
{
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
    if (!service.Stop()) {
        std::fprintf(stderr, "bench_server: tambrel-scores did not stop cleanly\n");
        return 1;
    }
    return 0;
}
