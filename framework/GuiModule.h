// The base a module's user-interface-side object derives from: named hooks instead of
// opcodes, and pins read and written through typed GuiPin members.
//
//     class MirrorGui final : public GuiModule {
//     public:
//         using GuiModule::GuiModule;
//         void onPinChanged(int pinIndex) override;
//     private:
//         GuiPin<std::int32_t> choice{*this, kChoicePin};
//     };
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "GuiModuleBase.h"

class GuiModule : public GuiModuleBase {
public:
    GuiModule(HostCallback hostCallback, void* hostHandle) : GuiModuleBase(hostCallback, hostHandle) {}

    // ---- hooks; every default does nothing ----
    // [ui thread] opened; with keepPinValues the host restored the pins' values, otherwise the
    // module writes its starting values.
    virtual void onOpen(bool keepPinValues) { (void)keepPinValues; }
    // [ui thread] the host changed the value of pin `pinIndex`.
    virtual void onPinChanged(int pinIndex) { (void)pinIndex; }
    // [ui thread] a list was wired to list pin `pinIndex` (or its text changed), or unwired.
    virtual void onListWired(int pinIndex) { (void)pinIndex; }
    virtual void onListUnwired(int pinIndex) { (void)pinIndex; }
    // [ui thread] closed; the object is destroyed straight after.
    virtual void onClose() {}

private:
    void open(bool keepPinValues) final { onOpen(keepPinValues); }
    void close() final { onClose(); }
    void onPinValueChanged(PinAccessor& pin) final { onPinChanged(pin.pinIndex); }
    void onGuiOpcode11(int pinIndex) final { onListWired(pinIndex); }
    void onGuiOpcode12(int pinIndex) final { onListUnwired(pinIndex); }
};

// One pin of the module as the user-interface side reads and writes it through the host, by
// the index the audio side declared it under. T is float for float pins, bool for boolean
// pins and std::int32_t for every other pin (the host widens list values to 32 bits).
template <class T>
class GuiPin {
public:
    GuiPin(GuiModule& module, int pinIndex) : module(module), pinIndex(pinIndex) {}

    int index() const { return pinIndex; }

    // [ui thread] request 14.
    T read() const {
        if constexpr (std::is_same_v<T, float>) return module.getPinFloat(pinIndex);
        else if constexpr (std::is_same_v<T, bool>) return module.getPinBool(pinIndex);
        else return module.getPinInt(pinIndex);
    }
    // [ui thread] request 15; the host may answer with a notification for this pin.
    void write(T v) const {
        if constexpr (std::is_same_v<T, float>) module.setPinFloat(pinIndex, v);
        else if constexpr (std::is_same_v<T, bool>) module.setPinBool(pinIndex, v);
        else module.setPinInt(pinIndex, v);
    }
    // [ui thread] requests 7 and 6: the pin's text as the host shows it.
    std::string text() const { return module.pin(pinIndex)->getText(); }
    void setText(const std::string& text) const { module.pin(pinIndex)->setText(text); }

private:
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::int32_t>);
    GuiModule& module; // not owned: the module this pin is a member of
    int pinIndex;
};
