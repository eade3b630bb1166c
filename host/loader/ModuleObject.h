// One object a library's makeModule made, as the host holds it: typed by the magic word of its
// handle, called only through the entries of that handle, and closed exactly once. Holding it
// keeps the library's code loaded until the object is closed, and its handle registered with the
// host handle it was made with (HandleRegistry.h), by which the host knows its requests.
#pragma once

#include <memory>
#include <optional>

#include "SharedLibrary.h"
#include "framework/Event.h"
#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "framework/Opcodes.h"

namespace host {

class ModuleObject {
public:
    // Open and close have the same numbers on both kinds.
    static constexpr int kOpenOpcode = static_cast<int>(AudioDispatch::Open);
    static constexpr int kCloseOpcode = static_cast<int>(AudioDispatch::Close);
    static_assert(kOpenOpcode == static_cast<int>(GuiDispatch::Open));
    static_assert(kCloseOpcode == static_cast<int>(GuiDispatch::Close));

    ModuleObject() = default; // no object
    // Whatever makeModule answered when asked for `asked`. A record without that kind's magic
    // word is kept for what it says about the library, but nothing in it is called, not even
    // close.
    ModuleObject(std::shared_ptr<const SharedLibrary> code, ModuleHandle* made, ModuleKind asked) noexcept;
    ~ModuleObject(); // closes the object if still open
    ModuleObject(ModuleObject&& other) noexcept;
    ModuleObject& operator=(ModuleObject&& other) noexcept;
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;

    // The address makeModule answered; null for no object and once closed.
    ModuleHandle* handle() const { return made; }
    // The kind asked for when its magic word matches; none for no object, a closed one or a
    // record of another magic word.
    std::optional<ModuleKind> kind() const;
    bool isAudio() const { return kind() == ModuleKind::Audio; }
    bool isGui() const { return kind() == ModuleKind::Gui; }
    // Whether a request came from this object: host callbacks are told the caller's handle.
    bool madeRequest(const ModuleHandle* caller) const { return caller != nullptr && caller == made; }

    // ---- host to object; each answers 0 and does nothing once closed ----
    // [main thread] a request through the audio-side dispatch entry.
    HostResult dispatch(AudioDispatch opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f) const;
    // [ui thread] a request through the user-interface-side dispatch entry.
    HostResult dispatch(GuiDispatch opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f) const;
    // Any opcode through either kind's dispatch entry, known or not: for probes of the contract.
    HostResult dispatchOpcode(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                              float opt = 0.0f) const;
    // Audio side: the process function handle word 6 holds now (null for other kinds).
    ProcessFunction processFunction() const;
    // [audio thread] one call of `function`, a value processFunction() gave, for this object.
    void process(ProcessFunction function, int sampleOffset, int sampleCount) const;
    // [audio thread] one Event through the audio side's event entry, as given.
    void deliver(Event* event) const;
    // Audio side: handle word 3, what every process call and event delivery passes as the
    // object (null for other kinds); for callers that make such a call themselves.
    void* objectAddress() const;

    // Dispatch 1, once, and its answer; the handle is not touched afterwards. An object that was
    // never opened is opened first: the contract orders open before close.
    HostResult close();

    // The host handle given to makeModule, read from the caller's handle of either kind; null
    // for a handle of neither.
    static void* hostHandleOf(const ModuleHandle* caller);

private:
    AudioModuleHandle* audio() const;
    GuiModuleHandle* gui() const;
    DispatchEntry dispatchEntry() const; // null unless callable

    std::shared_ptr<const SharedLibrary> code; // keeps the object's code loaded until close
    ModuleHandle* made = nullptr;              // not owned: the object frees itself on close
    bool callable = false;                     // its magic word is the one of the kind asked for
    mutable bool opened = false;               // dispatch 0 was sent
    ModuleKind asked = ModuleKind::Audio;
};

} // namespace host
