#include "ModuleObject.h"

#include <cstdint>
#include <utility>

#include "CallMarker.h"
#include "HandleRegistry.h"

namespace host {

namespace {
std::uint32_t magicOf(ModuleKind kind) { return kind == ModuleKind::Audio ? kAudioHandleMagic : kGuiHandleMagic; }

// For crash reports; an object made without a library (a test's own) has no path.
const char* libraryName(const std::shared_ptr<const SharedLibrary>& code) {
    return code != nullptr ? code->path().c_str() : "(an object made outside any library)";
}

const char* dispatchName(ModuleKind kind) {
    return kind == ModuleKind::Audio ? "the audio object's dispatch" : "the user-interface object's dispatch";
}
} // namespace

ModuleObject::ModuleObject(std::shared_ptr<const SharedLibrary> library, ModuleHandle* handle,
                           ModuleKind askedFor) noexcept
    : code(std::move(library)), made(handle), callable(handle != nullptr && handle->magic == magicOf(askedFor)),
      asked(askedFor) {
    // Read once, from the record makeModule answered: from now on the host knows the object by
    // its address alone.
    if (callable) registerHandle(made, hostHandleOf(made), asked);
}

ModuleObject::~ModuleObject() { close(); }

ModuleObject::ModuleObject(ModuleObject&& other) noexcept
    : code(std::move(other.code)), made(std::exchange(other.made, nullptr)),
      callable(std::exchange(other.callable, false)), opened(other.opened), asked(other.asked) {}

ModuleObject& ModuleObject::operator=(ModuleObject&& other) noexcept {
    if (this != &other) {
        close();
        code = std::move(other.code);
        made = std::exchange(other.made, nullptr);
        callable = std::exchange(other.callable, false);
        opened = other.opened;
        asked = other.asked;
    }
    return *this;
}

std::optional<ModuleKind> ModuleObject::kind() const {
    if (made == nullptr || !callable) return std::nullopt;
    return asked;
}

// The two layouts share only their first two words; every other word is read through the
// layout the magic word names.
AudioModuleHandle* ModuleObject::audio() const {
    return isAudio() ? reinterpret_cast<AudioModuleHandle*>(made) : nullptr;
}

GuiModuleHandle* ModuleObject::gui() const {
    return isGui() ? reinterpret_cast<GuiModuleHandle*>(made) : nullptr;
}

HostResult ModuleObject::dispatch(AudioDispatch opcode, int index, int value, void* ptr, float opt) const {
    return isAudio() ? dispatchOpcode(static_cast<int>(opcode), index, value, ptr, opt) : 0;
}

HostResult ModuleObject::dispatch(GuiDispatch opcode, int index, int value, void* ptr, float opt) const {
    return isGui() ? dispatchOpcode(static_cast<int>(opcode), index, value, ptr, opt) : 0;
}

DispatchEntry ModuleObject::dispatchEntry() const {
    if (AudioModuleHandle* h = audio()) return h->dispatch;
    if (GuiModuleHandle* h = gui()) return h->dispatch;
    return nullptr;
}

HostResult ModuleObject::dispatchOpcode(int opcode, int index, int value, void* ptr, float opt) const {
    const DispatchEntry entry = dispatchEntry();
    if (entry == nullptr) return 0;
    if (opcode == kOpenOpcode) opened = true;
    const CallMarker call(MarkedCall{libraryName(code), dispatchName(asked), opcode, made});
    return entry(made, opcode, index, value, ptr, opt);
}

ProcessFunction ModuleObject::processFunction() const {
    AudioModuleHandle* h = audio();
    return h != nullptr ? h->process : nullptr;
}

void ModuleObject::process(ProcessFunction function, int sampleOffset, int sampleCount) const {
    AudioModuleHandle* h = audio();
    if (h == nullptr || function == nullptr) return;
    const CallMarker call(MarkedCall{libraryName(code), "the process function", -1, made});
    function(h->object, sampleOffset, sampleCount);
}

void ModuleObject::deliver(Event* event) const {
    AudioModuleHandle* h = audio();
    if (h == nullptr || h->event == nullptr) return;
    const CallMarker call(MarkedCall{libraryName(code), "the event entry", -1, made});
    h->event(h->object, event);
}

void* ModuleObject::objectAddress() const {
    AudioModuleHandle* h = audio();
    return h != nullptr ? h->object : nullptr;
}

HostResult ModuleObject::close() {
    const DispatchEntry entry = dispatchEntry(); // none for a record of another kind: not even its close is trusted
    // Cleared first: whatever the object asks while closing finds this object closed.
    ModuleHandle* closing = std::exchange(made, nullptr);
    // Known to the host until the close has returned: what it asks meanwhile is answered as a
    // closing object's.
    struct LetGo {
        const ModuleHandle* handle;
        ~LetGo() { unregisterHandle(handle); }
    } const letGo{std::exchange(callable, false) ? closing : nullptr};
    const std::shared_ptr<const SharedLibrary> keepLoaded = std::move(code); // until the close has returned
    if (entry == nullptr) return 0;
    const char* library = libraryName(keepLoaded);
    if (!opened) {
        const CallMarker call(MarkedCall{library, dispatchName(asked), kOpenOpcode, closing});
        entry(closing, kOpenOpcode, 0, 0, nullptr, 0.0f);
    }
    const CallMarker call(MarkedCall{library, dispatchName(asked), kCloseOpcode, closing});
    return entry(closing, kCloseOpcode, 0, 0, nullptr, 0.0f);
}

void* ModuleObject::hostHandleOf(const ModuleHandle* caller) {
    if (caller == nullptr) return nullptr;
    if (caller->magic == kAudioHandleMagic) return reinterpret_cast<const AudioModuleHandle*>(caller)->hostHandle;
    if (caller->magic == kGuiHandleMagic) return reinterpret_cast<const GuiModuleHandle*>(caller)->hostHandle;
    return nullptr;
}

} // namespace host
