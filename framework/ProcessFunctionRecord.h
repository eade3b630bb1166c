// The current per-block function of an audio-side object, and the record opcode 13 reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModuleAbi.h"

// Called per block through handle word 6: process `sampleCount` samples from `sampleOffset`
// of every audio buffer. `object` is handle word 3.
using ProcessFunction = void(MODULE_ABI*)(void* object, int sampleOffset, int sampleCount);

struct ProcessFunctionRecord {
    ProcessFunction function;
    std::int32_t words[3]; // stored and reported unchanged; the modules here pass zeros
};

// Answer to audio dispatch opcode 13. One static per library, overwritten by every request.
struct ProcessFunctionReport {
    std::int32_t one;                 // 1
    std::int32_t recordSize;          // 16
    ProcessFunctionRecord* record;    // the asking object's processFunction
    std::int32_t zero;                // 0
};

constexpr std::int32_t kProcessFunctionRecordSize = 16;

#if MODULE_ABI_32BIT
static_assert(sizeof(ProcessFunctionRecord) == kProcessFunctionRecordSize);
static_assert(offsetof(ProcessFunctionRecord, function) == 0 * 4);
static_assert(offsetof(ProcessFunctionRecord, words) == 1 * 4);
static_assert(sizeof(ProcessFunctionReport) == 4 * 4);
static_assert(offsetof(ProcessFunctionReport, record) == 2 * 4);
static_assert(offsetof(ProcessFunctionReport, zero) == 3 * 4);
#endif
