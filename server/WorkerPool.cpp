/*
 * Runs queued jobs on a fixed set of threads, at least one even when AThreads is zero or negative.
 * Start appends to FJobs under FMutex and wakes one worker. Each worker takes jobs in arrival
 * order and runs them outside the lock. The destructor sets FStopping and joins every thread;
 * workers leave only once the queue is empty, so jobs already queued still run first.
 */
#include "server/WorkerPool.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

TWorkerPool::TWorkerPool(int AThreads, std::function<void()> AThreadEnd, int ANice)
    : FThreadEnd(std::move(AThreadEnd))
{
    const int count = std::max(1, AThreads);
    FThreads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        FThreads.emplace_back([this, ANice] { Work(ANice); });
}

TWorkerPool::~TWorkerPool()
{
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread &thread : FThreads)
        thread.join();
}

void TWorkerPool::Start(std::function<void()> AJob)
{
    {
        const std::lock_guard lock(FMutex);
        FJobs.push_back(std::move(AJob));
    }
    FWake.notify_one();
}

void TWorkerPool::Work(int ANice)
{
    // On Linux a thread has a nice value of its own; lowering one's priority needs no rights.
    if (ANice > 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ANice);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
            // Reached empty only when stopping, since the wait returns otherwise only with a job.
            // A stopping pool with jobs left keeps draining.
            if (FJobs.empty())
                break;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        // Run without the mutex, so Start and the other workers are not held up by a slow job.
        job();
    }
    if (FThreadEnd)
        FThreadEnd();
}
