#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that run jobs in the order they come. When the pool ends it runs what
// is queued, calls the end hook on every thread, and joins the threads: unlike QThread::wait,
// a join returns only once a thread has fully ended, so nothing a library keeps per thread
// (libpq's OpenSSL state, for one) outlives the pool.
class TWorkerPool
{
public:
    // AThreadEnd runs on each worker just before it ends. ANice > 0 lowers the workers'
    // scheduling priority by that much, so other threads get the processor first.
    TWorkerPool(int AThreads, std::function<void()> AThreadEnd = {}, int ANice = 0);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool &) = delete;
    TWorkerPool &operator=(const TWorkerPool &) = delete;

    void Start(std::function<void()> AJob);

private:
    void Work(int ANice);

    std::function<void()> FThreadEnd;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};
