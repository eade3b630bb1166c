// The handles of the objects this process holds, each with the host handle it was made with and
// its kind, so that a host callback can tell from the word it is given alone whether it came
// from one of them and for which host, without reading anything through it: a word that is not
// a handle may point anywhere. Looking up takes no lock and allocates nothing (it runs inside
// audio-thread requests); registering and letting go take a lock and happen on the threads
// that make and close objects.
#pragma once

#include <optional>

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "framework/Opcodes.h"

namespace host {

struct RegisteredHandle {
    void* hostHandle; // as given to makeModule
    ModuleKind kind;
};

// More live objects than this at once are not registered, and their requests are refused.
constexpr int kMaxRegisteredHandles = 1024;

// Registers `handle` (replacing an earlier registration of the same address); false when full.
bool registerHandle(const ModuleHandle* handle, void* hostHandle, ModuleKind kind) noexcept;
void unregisterHandle(const ModuleHandle* handle) noexcept;
// The registration of `word`, compared by address only.
std::optional<RegisteredHandle> registeredHandle(const void* word) noexcept;

// A registration for as long as it lives: for a handle the caller holds outside a ModuleObject.
class HandleRegistration {
public:
    HandleRegistration(const ModuleHandle* handle, void* hostHandle, ModuleKind kind) noexcept;
    ~HandleRegistration();
    HandleRegistration(const HandleRegistration&) = delete;
    HandleRegistration& operator=(const HandleRegistration&) = delete;

private:
    const ModuleHandle* registered;
};

} // namespace host
