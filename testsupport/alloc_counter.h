// Counts the program's heap allocations: linking this library replaces the global operator new.
// For tests and benchmarks that show a path allocates nothing; never link it into a product.
#pragma once

#include <cstdint>

// Allocations through operator new since the program started.
std::int64_t CountedAllocations();
