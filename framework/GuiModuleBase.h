// Base class of every user-interface-side module object (kind 2).
#pragma once

#include <cstdint>

#include "IndexValuePair.h"
#include "ModuleAbi.h"
#include "ModuleHandle.h"
#include "PinAccessor.h"

class GuiModuleBase {
public:
    // [ui thread] stores the callback and fills the handle; nothing is sent to the host.
    GuiModuleBase(HostCallback hostCallback, void* hostHandle);
    // Nothing is sent to the host.
    virtual ~GuiModuleBase();
    GuiModuleBase(const GuiModuleBase&) = delete;
    GuiModuleBase& operator=(const GuiModuleBase&) = delete;

    // ---- hooks, in the slot order of the boundary; every default does nothing ----
    virtual HostResult dispatch(int opcode, int index, int value, void* ptr, float opt);
    virtual void open(bool keepPinValues);
    virtual void close();
    virtual void onGuiOpcode2(int index, void* ptr);
    virtual void onGuiOpcode3(void* ptr, float opt, IndexValuePair pair);
    virtual void onGuiOpcode4(void* ptr, float opt, IndexValuePair pair);
    virtual void onGuiOpcode5(void* ptr, float opt, IndexValuePair pair);
    virtual void onGuiOpcode8(void* ptr);
    virtual void onGuiOpcode9(void* ptr);
    virtual bool onGuiOpcode10();
    virtual void onGuiOpcode11(int pinIndex);
    virtual void onGuiOpcode12(int pinIndex);
    virtual void onGuiOpcode6(int value, int index, void* ptr);
    // `pin` is private to this notification; it stays valid across further pin() calls.
    virtual void onPinValueChanged(PinAccessor& pin);

    // What makeModule returns.
    GuiModuleHandle* moduleHandle() { return &handle; }

    // ---- operations for derived modules ----
    // Without a HostCallback every request answers 0.
    HostResult callHost(int opcode, int index, int value, void* ptr, float opt);

    // The library's one shared record, rewritten by every call from any object: use the
    // result at once and never hold two.
    PinAccessor* pin(int pinIndex);

    std::int32_t getPinInt(int p);
    void setPinInt(int p, std::int32_t v);
    float getPinFloat(int p);
    void setPinFloat(int p, float v);
    bool getPinBool(int p);
    void setPinBool(int p, bool v);

    // Requests neither module sends; the answers are passed back unchanged.
    HostResult hostRequest8(int index, int value, void* ptr);
    HostResult hostRequest18(void* ptr);
    HostResult hostRequest19(void* ptr);
    bool hostQuery20(void* ptr);

protected:
    HostCallback hostCallback; // may be null: every host request then answers 0
    GuiModuleHandle handle;

private:
    // Catches everything: no exception crosses into the host, whose answer is then 0.
    static HostResult MODULE_ABI dispatchEntry(ModuleHandle* h, int opcode, int index, int value,
                                               void* ptr, float opt);
};
