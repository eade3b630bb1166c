// What this process holds of the system's resources, for finding what objects leave behind.
// ProcessUsagePosix.cpp and ProcessUsageWindows.cpp hold the two platforms; the thread count is
// LibraryResidence.h's.
#pragma once

#include <cstdint>

namespace host {

struct ProcessUsage {
    std::int64_t memoryBytes = -1; // -1 where the system does not say
    int handles = -1;
    int threads = -1;
};

ProcessUsage processUsage();

// What the numbers are on this platform, for the failure's text.
extern const char* const kMemoryMeasured;
extern const char* const kHandlesMeasured;

} // namespace host
