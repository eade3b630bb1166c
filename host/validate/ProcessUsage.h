// What this process holds of the system's resources, for finding what objects leave behind.
// ProcessUsagePosix.cpp and ProcessUsageWindows.cpp hold the two platforms.
#pragma once

#include <cstdint>

namespace host {

struct ProcessUsage {
    std::int64_t memoryBytes = -1; // -1 where the system does not say
    int handles = -1;
    int threads = -1;
};

ProcessUsage processUsage();

// The threads this process has now, the calling one included; -1 when the system does not say.
int threadsInProcess();

// What the numbers are on this platform, for the failure's text.
extern const char* const kMemoryMeasured;
extern const char* const kHandlesMeasured;

} // namespace host
