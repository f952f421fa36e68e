/*
 * Counts heap blocks by replacing the program's malloc family, as benchmarks read them through the
 * AllocationCounter functions. Each allocating entry point forwards to glibc's own __libc_ routine
 * and passes the result through Track. Track adds the block's usable size to the live total and
 * raises the peak. free and realloc call Untrack first, subtracting the size while the block still
 * exists. All counters are relaxed atomics: each update is indivisible, but reads taken together
 * are no snapshot.
 */
#include "bench/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// Qt containers allocate with malloc, not operator new, so the counter sits under malloc itself:
// the program's malloc family forwards to glibc's own entry points and keeps the books.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);
}

namespace {
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void *Track(void *APointer)
{
    if (!APointer)
        return APointer;
    allocations.fetch_add(1, std::memory_order_relaxed);
    // The usable size can exceed the requested size, so LiveBytes measures what the allocator
    // hands out, not what callers asked for.
    const std::size_t size = malloc_usable_size(APointer);
    const std::size_t live = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop ends once this thread stores live
    // or another thread has already raised peak to at least live. Example: live 100 and peak 80
    // stores 100.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed))
        ;
    return APointer;
}

void Untrack(void *APointer)
{
    if (APointer)
        liveBytes.fetch_sub(malloc_usable_size(APointer), std::memory_order_relaxed);
}
} // namespace

extern "C" {
void *malloc(std::size_t ASize)
{
    return Track(__libc_malloc(ASize));
}

void *calloc(std::size_t ACount, std::size_t ASize)
{
    return Track(__libc_calloc(ACount, ASize));
}

void *realloc(void *APointer, std::size_t ASize)
{
    // Untracked before the call, because afterwards the old block may be freed or moved and its
    // size can no longer be read.
    Untrack(APointer);
    void *moved = __libc_realloc(APointer, ASize);
    if (!moved && ASize != 0 && APointer) {
        // The old block is still there and still counted.
        liveBytes.fetch_add(malloc_usable_size(APointer), std::memory_order_relaxed);
        return moved;
    }
    // When ASize is zero the old block stays uncounted and Track passes a null result through
    // unchanged.
    return Track(moved);
}

void *memalign(std::size_t AAlignment, std::size_t ASize)
{
    return Track(__libc_memalign(AAlignment, ASize));
}

void *aligned_alloc(std::size_t AAlignment, std::size_t ASize)
{
    return Track(__libc_memalign(AAlignment, ASize));
}

int posix_memalign(void **AResult, std::size_t AAlignment, std::size_t ASize)
{
    void *p = Track(__libc_memalign(AAlignment, ASize));
    if (!p)
        return ENOMEM;
    *AResult = p;
    return 0;
}

void free(void *APointer)
{
    Untrack(APointer);
    __libc_free(APointer);
}
}

std::size_t AllocationCounter::Count()
{
    return allocations.load(std::memory_order_relaxed);
}

std::size_t AllocationCounter::LiveBytes()
{
    return liveBytes.load(std::memory_order_relaxed);
}

std::size_t AllocationCounter::PeakBytes()
{
    return peakBytes.load(std::memory_order_relaxed);
}

void AllocationCounter::ResetPeak()
{
    // Later peaks are measured from the current live bytes, so a caller subtracting a LiveBytes
    // reading taken just before gets the growth of its own work.
    peakBytes.store(liveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
