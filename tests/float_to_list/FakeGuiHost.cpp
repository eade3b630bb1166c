/*
 * Fakes the user-interface-side host: dispatch forwards opcodes to the attached object, and
 * callback finds this host through the object's handle and lets answer log and serve each request.
 * Pin values live in 32-bit cells shared by setInt, setFloat, request 14 and request 15, so a test
 * can seed a value, let the object write, then read it back with intAt or count writes with
 * writesTo. With echoWrites, each write calls the object back inside its own request, as a host
 * can.
 */
#include "FakeGuiHost.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "framework/Opcodes.h"

namespace {
// Deep enough to show a notification that should have been dropped, shallow enough not to
// overflow the stack when it is not.
constexpr int kMaxEchoDepth = 3;
} // namespace

void PrintTo(const GuiRequest& r, std::ostream* os) {
    *os << "{op " << r.opcode << ", index " << r.index << ", value " << r.value << ", opt "
        << std::bit_cast<float>(r.optBits) << "}";
}

GuiRequest readRequest(int pin) { return {14, pin, 0, 0}; }
GuiRequest writeRequest(int pin, int value) { return {15, pin, value, 0}; }
GuiRequest writeFloatRequest(int pin, float value) {
    return {15, pin, 0, std::bit_cast<std::uint32_t>(value)};
}
GuiRequest listRequest(int pin, int capacity) { return {17, pin, capacity, 0}; }

std::u16string listTextOf(const std::vector<int>& values) {
    std::u16string text;
    for (int v : values) {
        if (!text.empty()) text += u',';
        const std::string item = "i=" + std::to_string(v);
        text.append(item.begin(), item.end());
    }
    return text;
}

void FakeGuiHost::attach(host::ModuleObject made) { object = std::move(made); }

void FakeGuiHost::attach(ModuleHandle* handle) {
    attach(host::ModuleObject(nullptr, handle, ModuleKind::Gui));
}

HostResult FakeGuiHost::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    if (opcode == host::ModuleObject::kCloseOpcode) return object.close();
    return object.dispatchOpcode(opcode, index, value, ptr, opt);
}

void FakeGuiHost::close() { object.close(); }

void FakeGuiHost::setFloat(int pin, float v) { cells[pin] = std::bit_cast<std::uint32_t>(v); }

std::int32_t FakeGuiHost::intAt(int pin) const {
    const auto it = cells.find(pin);
    // The stored bits are reinterpreted as signed, so a float pin's cell reads as its bit pattern,
    // not its value.
    return it == cells.end() ? 0 : static_cast<std::int32_t>(it->second);
}

int FakeGuiHost::writesTo(int pin) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [pin](const GuiRequest& r) {
        return r.opcode == static_cast<int>(GuiHostRequest::SetValue) && r.index == pin;
    }));
}

HostResult MODULE_ABI FakeGuiHost::callback(ModuleHandle* handle, int opcode, int index,
                                            int value, void* ptr, float opt) {
    auto* self = static_cast<FakeGuiHost*>(host::ModuleObject::hostHandleOf(handle));
    if (self == nullptr) return 0;
    return self->answer(opcode, index, value, ptr, opt);
}

HostResult FakeGuiHost::answer(int opcode, int index, int value, void* ptr, float opt) {
    log.push_back({opcode, index, value, std::bit_cast<std::uint32_t>(opt)});
    // The request is logged before the throw, so one that fails still shows in the log.
    if (opcode == throwOpcode && index == throwPin) throw std::runtime_error("host request failed");

    switch (static_cast<GuiHostRequest>(opcode)) {
    case GuiHostRequest::GetValue: {
        const std::uint32_t cell = static_cast<std::uint32_t>(intAt(index));
        std::memcpy(ptr, &cell, sizeof cell);
        return 1;
    }
    case GuiHostRequest::SetValue: {
        cells[index] = floatPins.count(index) != 0 ? std::bit_cast<std::uint32_t>(opt)
                                                   : static_cast<std::uint32_t>(value);
        // The depth guard lets a notification the object fails to drop recurse at most
        // kMaxEchoDepth times; it is raised around the call so nested writes see the depth.
        if (echoWrites && echoDepth < kMaxEchoDepth) {
            ++echoDepth;
            object.dispatch(GuiDispatch::PinValueChanged, index);
            --echoDepth;
        }
        return 1;
    }
    case GuiHostRequest::ListText: {
        // A null buffer is a size query, and the answer counts the terminator: 4 for a 3-unit text
        // such as "a,b".
        if (ptr == nullptr) return static_cast<HostResult>(listText.size() + 1);
        if (value <= 0) return 0;
        auto* buffer = static_cast<char16_t*>(ptr);
        const std::size_t capacity = static_cast<std::size_t>(value);
        // Unterminated mode fills the whole capacity; terminated mode keeps one unit for the 0, so
        // a capacity of 1000 copies at most 999 units.
        const std::size_t room = terminateListText ? capacity - 1 : capacity;
        const std::size_t n = std::min(room, listText.size());
        std::copy_n(listText.begin(), n, buffer);
        if (terminateListText) buffer[n] = 0;
        return 1;
    }
    default:
        return 0;
    }
}
