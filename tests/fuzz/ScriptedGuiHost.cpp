#include "ScriptedGuiHost.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "framework/Opcodes.h"

namespace fuzz {
namespace {

constexpr int kInterestingOpcodes[] = {7, 7, 7, 11, 12, 0, 2, 3, 4, 5, 6, 8, 9, 10, 13, -1};
constexpr std::size_t kMaxTextBytes = 64;
constexpr std::size_t kMaxListBytes = 256;
constexpr int kMaxRepeats = 64;

// One byte of input as one UTF-16 unit: ASCII as it is (the separators and digits steer the
// parse), other bytes as units beyond 8 bits, lone surrogates included.
char16_t unitFor(unsigned char byte) {
    if (byte < 0x80) return byte;
    if (byte < 0xC0) return static_cast<char16_t>(0x00A0 + (byte - 0x80)); // Latin-1
    if (byte < 0xE0) return static_cast<char16_t>(0x4E00 + byte);          // beyond 8 bits
    return static_cast<char16_t>(0xD800 + (byte - 0xE0) * 0x40);          // surrogates
}

} // namespace

ScriptedGuiHost::ScriptedGuiHost(FuzzedDataProvider& input, const host::ModuleLibrary& library)
    : in(input), object(library.makeModule(ModuleKind::Gui, &ScriptedGuiHost::callback, this)),
      made(object.handle()) {
    FUZZ_CHECK(object.isGui());
}

ScriptedGuiHost::~ScriptedGuiHost() { close(); }

HostResult ScriptedGuiHost::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    if (!isOpen() || opcode == host::ModuleObject::kCloseOpcode) return 0;
    if (opcode == host::ModuleObject::kOpenOpcode) opened = true;
    return object.dispatchOpcode(opcode, index, value, ptr, opt);
}

void ScriptedGuiHost::close() {
    if (!isOpen()) return;
    // Opened here rather than inside close, so that what it asks is scripted like any request.
    if (!opened) dispatch(host::ModuleObject::kOpenOpcode, 0, 0, nullptr, 0.0f);
    FUZZ_CHECK(object.close() == 1);
}

void ScriptedGuiHost::sendAnyRequest() {
    const int opcode =
        in.ConsumeBool() ? in.PickValueInArray(kInterestingOpcodes) : in.ConsumeIntegral<int>();
    const int index = in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 10) : in.ConsumeIntegral<int>();
    const int value = in.ConsumeIntegral<int>();
    scratch = {};
    void* ptr = in.ConsumeBool() ? scratch.bytes : nullptr;
    const float opt = std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    const HostResult result = dispatch(opcode, index, value, ptr, opt);
    // Outside the table the object does nothing and answers 0.
    if (static_cast<unsigned>(opcode) > kGuiDispatchLast) FUZZ_CHECK(result == 0);
}

HostResult MODULE_ABI ScriptedGuiHost::callback(ModuleHandle* caller, int opcode, int index,
                                                int value, void* ptr, float) {
    FUZZ_CHECK(caller != nullptr && caller->magic == kGuiHandleMagic);
    auto* self = static_cast<ScriptedGuiHost*>(host::ModuleObject::hostHandleOf(caller));
    FUZZ_CHECK(self != nullptr && caller == self->made);
    if (self->nesting < kMaxNesting && self->in.ConsumeBool()) {
        ++self->nesting;
        self->sendAnyRequest();
        --self->nesting;
    }
    return self->answer(opcode, index, value, ptr);
}

HostResult ScriptedGuiHost::answer(int opcode, int, int value, void* ptr) {
    switch (static_cast<GuiHostRequest>(opcode)) {
    case GuiHostRequest::SetText:
        FUZZ_CHECK(ptr != nullptr); // an empty text still comes as a pointer
        return 1;
    case GuiHostRequest::GetText:
        text = in.ConsumeRandomLengthString(kMaxTextBytes);
        return reinterpret_cast<HostResult>(text.c_str());
    case GuiHostRequest::GetValue:
        return writeCell(ptr);
    case GuiHostRequest::SetValue:
        return 1;
    case GuiHostRequest::ListText:
        return writeListText(value, ptr);
    default:
        return in.ConsumeIntegral<int>();
    }
}

HostResult ScriptedGuiHost::writeCell(void* cell) {
    FUZZ_CHECK(cell != nullptr);
    // The whole cell, as each data type widens into it.
    std::uint32_t word = 0;
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: word = in.ConsumeIntegral<std::uint32_t>(); break; // any float, NaN included
    case 1: word = static_cast<std::uint32_t>(std::int32_t{in.ConsumeIntegral<std::int8_t>()}); break;
    case 2: word = static_cast<std::uint32_t>(std::int32_t{in.ConsumeIntegral<std::int16_t>()}); break;
    case 3: word = in.ConsumeBool() ? 1u : 0u; break; // a boolean
    default: word = static_cast<std::uint32_t>(in.ConsumeIntegralInRange(-3, 3)); break;
    }
    std::memcpy(cell, &word, sizeof word);
    return 1;
}

HostResult ScriptedGuiHost::writeListText(int capacity, void* buffer) {
    const std::string bytes = in.ConsumeRandomLengthString(kMaxListBytes);
    const int repeats = in.ConsumeIntegralInRange(1, kMaxRepeats);
    if (buffer == nullptr) return static_cast<HostResult>(bytes.size() * repeats + 1);
    if (capacity <= 0) return 0;
    // Within the capacity, terminator included; a text that runs to the end is cut there.
    auto* out = static_cast<char16_t*>(buffer);
    const std::size_t room = static_cast<std::size_t>(capacity) - 1;
    std::size_t n = 0;
    for (int r = 0; r < repeats && !bytes.empty(); ++r) {
        for (const char c : bytes) {
            if (n == room) break;
            out[n++] = unitFor(static_cast<unsigned char>(c));
        }
    }
    out[n] = 0;
    return static_cast<HostResult>(n + 1);
}

} // namespace fuzz
