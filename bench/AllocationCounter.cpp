#include "bench/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};
}

std::size_t AllocationCounter::Count()
{
    return allocations.load(std::memory_order_relaxed);
}

void *operator new(std::size_t ASize)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(ASize ? ASize : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *APointer) noexcept
{
    std::free(APointer);
}

void operator delete(void *APointer, std::size_t) noexcept
{
    std::free(APointer);
}
