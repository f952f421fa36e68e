#pragma once

#include <cstddef>

// Counts heap allocations and live heap bytes made through operator new, so benchmarks can show
// that a hot path allocates nothing and how much memory a structure holds. Linking
// AllocationCounter.cpp replaces the global operator new and delete.
namespace AllocationCounter {
std::size_t Count();
std::size_t LiveBytes();
std::size_t PeakBytes();
// Starts a new peak from the bytes live now.
void ResetPeak();
} // namespace AllocationCounter
