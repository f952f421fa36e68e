#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations made through operator new, so benchmarks can show that a hot path
// allocates nothing. Linking AllocationCounter.cpp replaces the global operator new.
namespace AllocationCounter {
std::size_t Count();
}
