// The record the host passes to the event entry (and a module sends with request 19).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModuleAbi.h"

enum class EventType : std::int32_t {
    PinStateChange = 0, // plug `target` takes `value` as its new PlugState
    Forwarded = 2,      // onEventType2(time, value, (short)value2)
    DeferredCall = 21,  // the module's own function at code address `target` is called
};

struct Event {
    std::int32_t time;    // sample clock
    std::int32_t type;    // EventType
    std::int32_t value;
    std::int32_t value2;
    std::intptr_t target; // plug index or code address, by type
    Event* next;          // not read by the event entry; 0 when a module builds one
};

#if MODULE_ABI_32BIT
static_assert(sizeof(Event) == 6 * 4);
static_assert(offsetof(Event, time) == 0 * 4);
static_assert(offsetof(Event, type) == 1 * 4);
static_assert(offsetof(Event, value) == 2 * 4);
static_assert(offsetof(Event, value2) == 3 * 4);
static_assert(offsetof(Event, target) == 4 * 4);
static_assert(offsetof(Event, next) == 5 * 4);
#endif
