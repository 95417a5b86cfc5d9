// Counts the calls to the global operator new made anywhere in the process, so that a benchmark
// can show that a step allocates nothing. Linking this file replaces operator new and delete.
#pragma once

#include <cstdint>

std::uint64_t AllocationsSoFar();
