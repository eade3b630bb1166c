// The two handle layouts a module object embeds; makeModule returns the handle's address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Event.h"
#include "ModuleAbi.h"
#include "ProcessFunctionRecord.h"

constexpr std::uint32_t kAudioHandleMagic = 0x5345507b;
constexpr std::uint32_t kGuiHandleMagic = 0x5345504d;
constexpr std::int32_t kHandleVersion = 1;

// Event entry: receives the object address of handle word 3, not the handle.
using EventEntry = void(MODULE_ABI*)(void* object, Event* event);

// The first two words are common to both layouts, so a host can tell them apart by magic.
struct ModuleHandle {
    std::uint32_t magic;
    std::int32_t version;
};

struct AudioModuleHandle {
    std::uint32_t magic;         // kAudioHandleMagic
    std::int32_t version;        // kHandleVersion
    void* hostHandle;            // makeModule's last argument, stored unchanged
    void* object;                // the module object itself
    std::uintptr_t reserved4;    // 0
    DispatchEntry dispatch;      // [main thread] host requests, see AudioDispatch
    ProcessFunction process;     // [audio thread] once per block; re-read after request 22
    EventEntry event;            // [audio thread] one Event per call
    std::uintptr_t reserved8[4]; // 0
};

struct GuiModuleHandle {
    std::uint32_t magic;         // kGuiHandleMagic
    std::int32_t version;        // kHandleVersion
    DispatchEntry dispatch;      // [ui thread] host requests and notifications, see GuiDispatch
    void* hostHandle;            // makeModule's last argument, stored unchanged
    void* object;                // the module object itself
    std::uintptr_t reserved5[5]; // 0
};

#if MODULE_ABI_32BIT
static_assert(sizeof(AudioModuleHandle) == 12 * 4);
static_assert(offsetof(AudioModuleHandle, magic) == 0 * 4);
static_assert(offsetof(AudioModuleHandle, version) == 1 * 4);
static_assert(offsetof(AudioModuleHandle, hostHandle) == 2 * 4);
static_assert(offsetof(AudioModuleHandle, object) == 3 * 4);
static_assert(offsetof(AudioModuleHandle, reserved4) == 4 * 4);
static_assert(offsetof(AudioModuleHandle, dispatch) == 5 * 4);
static_assert(offsetof(AudioModuleHandle, process) == 6 * 4);
static_assert(offsetof(AudioModuleHandle, event) == 7 * 4);
static_assert(offsetof(AudioModuleHandle, reserved8) == 8 * 4);

static_assert(sizeof(GuiModuleHandle) == 10 * 4);
static_assert(offsetof(GuiModuleHandle, magic) == 0 * 4);
static_assert(offsetof(GuiModuleHandle, version) == 1 * 4);
static_assert(offsetof(GuiModuleHandle, dispatch) == 2 * 4);
static_assert(offsetof(GuiModuleHandle, hostHandle) == 3 * 4);
static_assert(offsetof(GuiModuleHandle, object) == 4 * 4);
static_assert(offsetof(GuiModuleHandle, reserved5) == 5 * 4);
#endif
