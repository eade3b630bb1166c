/*
 * Builds the user-interface-side handle the host calls through, turns each host dispatch opcode
 * into a call on a virtual hook, and sends requests back to the host through the stored callback.
 * The host calls the static dispatchEntry with the handle; it finds the object through the
 * handle's object word and hands the request to dispatch, whose switch picks the hook. Close runs
 * the hook and then destroys the object. Pin reads and writes all go through one namespace-level
 * PinAccessor, which pin() points at the calling object and pin index just before each request.
 */
#include "GuiModuleBase.h"

#include "Opcodes.h"

namespace {
// Shared by every user-interface object of the library; see GuiModuleBase::pin.
PinAccessor sharedPinAccessor{0, nullptr};

constexpr int op(GuiHostRequest request) { return static_cast<int>(request); }
} // namespace

// handle{} zeroes every word first, so the reserved words the layout expects to be 0 stay 0.
GuiModuleBase::GuiModuleBase(HostCallback callback, void* hostHandle)
    : hostCallback(callback), handle{} {
    handle.magic = kGuiHandleMagic;
    handle.version = kHandleVersion;
    handle.dispatch = &GuiModuleBase::dispatchEntry;
    handle.hostHandle = hostHandle;
    // dispatchEntry casts this word back to GuiModuleBase*, so it must hold the GuiModuleBase
    // address, which is what `this` is inside this constructor.
    handle.object = this;
}

GuiModuleBase::~GuiModuleBase() = default;

HostResult GuiModuleBase::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    // Compared unsigned, so negative opcodes fall outside the table too.
    if (static_cast<unsigned>(opcode) > kGuiDispatchLast) return 0;
    // Built once here for the three opcodes that take it.
    const IndexValuePair pair{index, value};
    switch (static_cast<GuiDispatch>(opcode)) {
    case GuiDispatch::Open:
        // Only an index of exactly 1 keeps the pin values; 0, 2 or -1 all open with the module
        // writing its starting values.
        open(index == 1);
        return 0;
    case GuiDispatch::Close:
        // The host lets go of the handle whatever happens, so the object goes in any case.
        try {
            close();
        } catch (...) {
        }
        // From here on no member may be read: the object is gone, and so is the handle embedded in
        // it.
        delete this;
        return 1;
    case GuiDispatch::Opcode2:
        onGuiOpcode2(index, ptr);
        return 0;
    case GuiDispatch::Opcode3:
        onGuiOpcode3(ptr, opt, pair);
        return 0;
    case GuiDispatch::Opcode4:
        onGuiOpcode4(ptr, opt, pair);
        return 0;
    case GuiDispatch::Opcode5:
        onGuiOpcode5(ptr, opt, pair);
        return 0;
    case GuiDispatch::Opcode6:
        onGuiOpcode6(value, index, ptr);
        return 0;
    case GuiDispatch::PinValueChanged: {
        // A local record built from the index and this object, not sharedPinAccessor, so calls to
        // pin() inside the hook cannot repoint it.
        PinAccessor changed{index, this};
        onPinValueChanged(changed);
        return 0;
    }
    case GuiDispatch::Opcode8:
        onGuiOpcode8(ptr);
        return 0;
    case GuiDispatch::Opcode9:
        onGuiOpcode9(ptr);
        return 0;
    case GuiDispatch::Opcode10:
        // The only opcode whose answer comes from a hook: 1 when the hook returns true, otherwise
        // 0.
        return onGuiOpcode10() ? 1 : 0;
    case GuiDispatch::Opcode11:
        onGuiOpcode11(index);
        return 0;
    case GuiDispatch::Opcode12:
        onGuiOpcode12(index);
        return 0;
    }
    // Every opcode from 0 to 12 returns inside the switch, so none of them reaches this line.
    return 0;
}

void GuiModuleBase::open(bool) {}
void GuiModuleBase::close() {}
void GuiModuleBase::onGuiOpcode2(int, void*) {}
void GuiModuleBase::onGuiOpcode3(void*, float, IndexValuePair) {}
void GuiModuleBase::onGuiOpcode4(void*, float, IndexValuePair) {}
void GuiModuleBase::onGuiOpcode5(void*, float, IndexValuePair) {}
void GuiModuleBase::onGuiOpcode8(void*) {}
void GuiModuleBase::onGuiOpcode9(void*) {}
bool GuiModuleBase::onGuiOpcode10() { return false; }
void GuiModuleBase::onGuiOpcode11(int) {}
void GuiModuleBase::onGuiOpcode12(int) {}
void GuiModuleBase::onGuiOpcode6(int, int, void*) {}
void GuiModuleBase::onPinValueChanged(PinAccessor&) {}

HostResult GuiModuleBase::callHost(int opcode, int index, int value, void* ptr, float opt) {
    // With no callback, pin reads see the cell PinAccessor preset to 0, and text requests see
    // address 0.
    if (hostCallback == nullptr) return 0;
    // Both handle layouts begin with magic and version, so the host can read this address as
    // either kind.
    return hostCallback(reinterpret_cast<ModuleHandle*>(&handle), opcode, index, value, ptr, opt);
}

PinAccessor* GuiModuleBase::pin(int pinIndex) {
    sharedPinAccessor.pinIndex = pinIndex;
    sharedPinAccessor.module = this;
    return &sharedPinAccessor;
}

std::int32_t GuiModuleBase::getPinInt(int p) { return pin(p)->getValueInt(); }
void GuiModuleBase::setPinInt(int p, std::int32_t v) { pin(p)->setValueInt(v); }
float GuiModuleBase::getPinFloat(int p) { return pin(p)->getValueFloat(); }
void GuiModuleBase::setPinFloat(int p, float v) { pin(p)->setValueFloat(v); }
// Any non-zero cell reads as true; setPinBool writes only 1 or 0.
bool GuiModuleBase::getPinBool(int p) { return pin(p)->getValueInt() != 0; }
void GuiModuleBase::setPinBool(int p, bool v) { pin(p)->setValueInt(v ? 1 : 0); }

HostResult GuiModuleBase::hostRequest8(int index, int value, void* ptr) {
    return callHost(op(GuiHostRequest::Request8), index, value, ptr, 0.0f);
}

HostResult GuiModuleBase::hostRequest18(void* ptr) {
    return callHost(op(GuiHostRequest::Request18), 0, 0, ptr, 0.0f);
}

HostResult GuiModuleBase::hostRequest19(void* ptr) {
    return callHost(op(GuiHostRequest::Request19), 0, 0, ptr, 0.0f);
}

bool GuiModuleBase::hostQuery20(void* ptr) {
    return callHost(op(GuiHostRequest::Query20), 0, 0, ptr, 0.0f) != 0;
}

HostResult MODULE_ABI GuiModuleBase::dispatchEntry(ModuleHandle* h, int opcode, int index,
                                                   int value, void* ptr, float opt) {
    if (h == nullptr) return 0;
    auto* self = static_cast<GuiModuleBase*>(reinterpret_cast<GuiModuleHandle*>(h)->object);
    // The object word is 0 only if the handle was never filled by the constructor.
    if (self == nullptr) return 0;
    try {
        return self->dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}
