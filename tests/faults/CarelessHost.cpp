/*
 * Drives a module library's audio and user-interface objects and answers their requests, each
 * answer either normal or replaced by the fault chosen in Faults. The constructor takes the pin
 * types from a throwaway object. makeAudio then makes the object under test, reads its pin table
 * again and gives every audio pin a block between guard zones, and those same blocks answer the
 * plug-buffer request. The static callback finds the host through the caller's handle, logs each
 * request with its side, and hands it to answerAudio or answerGui; count and writesTo read that
 * log. The answers share the clock advanced by process, the bits and texts stored by
 * user-interface requests, and the list text.
 */
#include "CarelessHost.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "framework/Opcodes.h"
#include "host/runtime/PinMember.h"

namespace faults {
namespace {

// How much more than it wrote an oversized list answer claims.
constexpr HostResult kOversizedClaim = 5000;
// Fills the capacity behind a list text that is shorter than it, when no terminator is written.
constexpr char16_t kListPadding = u'z';
constexpr unsigned char kNoticeScribble = 0xA5;

} // namespace

// The describing object gets neither callback nor host pointer, so it cannot add to the log, and
// it is closed before any test object exists.
CarelessHost::CarelessHost(const host::ModuleLibrary& moduleLibrary, const Faults& chosen)
    : library(moduleLibrary), faults(chosen) {
    // Describing pins needs no HostCallback; this first object only tells the pin types.
    host::ModuleObject describing = library.makeChecked(ModuleKind::Audio, nullptr, nullptr);
    pinTable = host::PinTable::read(describing, library.displayName());
    describing.close();
}

CarelessHost::~CarelessHost() {
    closeGui();
    closeAudio();
}

// With noCallback the objects have no way to reach the host, so no request is ever logged or
// answered.
HostCallback CarelessHost::callbackToGive() const {
    return faults.noCallback ? nullptr : &CarelessHost::callback;
}

// ---- audio side ----

void CarelessHost::makeAudio() {
    audio = library.makeChecked(ModuleKind::Audio, callbackToGive(), this);
    // The members of this object, not of the one that told the pin types.
    pinTable = host::PinTable::read(audio, library.displayName());
    // Indexed by pin number; non-audio pins keep empty vectors, which buffer and guardsIntact
    // skip. An audio pin gets 16 + 64 + 16 = 96 floats, with its block at indices 16 to 79.
    guarded.assign(static_cast<std::size_t>(pinTable.size()), {});
    for (const host::PinInfo& pin : pinTable) {
        if (pin.dataType != PinDataType::Audio) continue;
        auto& samples = guarded[static_cast<std::size_t>(pin.index)];
        samples.assign(kGuardSamples + kBlockSize + kGuardSamples, std::bit_cast<float>(kGuardBits));
        // Only the block is zeroed, so an output the module never writes reads 0.
        std::fill_n(samples.begin() + kGuardSamples, kBlockSize, 0.0f);
        if (pin.valuePtr != nullptr) {
            // Under noBuffers the member gets null, but the guarded storage still exists, so
            // guardsIntact keeps working.
            host::storeMember<float*>(pin.valuePtr, faults.noBuffers ? nullptr : samples.data() + kGuardSamples);
        }
    }
}

HostResult CarelessHost::dispatchAudio(int opcode, int index, int value, void* ptr, float opt) {
    if (opcode == static_cast<int>(AudioDispatch::Close)) return closeAudio();
    return audio.dispatchOpcode(opcode, index, value, ptr, opt);
}

void CarelessHost::openAudio() { dispatchAudio(static_cast<int>(AudioDispatch::Open)); }

void CarelessHost::sendEvent(Event* event) {
    audio.deliver(event);
}

void CarelessHost::deliver(int plug, std::int32_t plugState) {
    Event event{clock, static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0, plug,
                nullptr};
    sendEvent(&event);
}

void CarelessHost::process(int offset, int count) {
    // Word 6 read afresh every time, whether or not request 22 came.
    audio.process(audio.processFunction(), offset, count);
    // A zero or negative count leaves the clock alone; process(0, 64) twice makes the sample-clock
    // request answer 128.
    if (count > 0) clock += count;
}

HostResult CarelessHost::closeAudio() {
    return audio.close();
}

void CarelessHost::setMember(int pin, std::int32_t integer, float real) {
    if (audio.handle() == nullptr || !pinTable.contains(pin)) return;
    // Audio members keep their buffers.
    host::writeValueMember(pinTable[pin], host::PinValue{integer, real, 0});
}

std::int32_t CarelessHost::integerMember(int pin) const {
    if (audio.handle() == nullptr || !pinTable.contains(pin)) return 0;
    return host::readMember(pinTable[pin]).integer;
}

std::span<float> CarelessHost::buffer(int pin) {
    if (!pinTable.contains(pin)) return {};
    auto& samples = guarded[static_cast<std::size_t>(pin)];
    if (samples.empty()) return {};
    return std::span<float>(samples.data() + kGuardSamples, kBlockSize);
}

bool CarelessHost::guardsIntact() const {
    for (const auto& samples : guarded) {
        if (samples.empty()) continue;
        for (std::size_t i = 0; i < kGuardSamples; ++i) {
            // Guards are compared as bits, because the guard value is a NaN and any float
            // comparison with a NaN is false.
            if (std::bit_cast<std::uint32_t>(samples[i]) != kGuardBits) return false;
            if (std::bit_cast<std::uint32_t>(samples[samples.size() - 1 - i]) != kGuardBits) return false;
        }
    }
    return true;
}

// ---- user-interface side ----

void CarelessHost::makeGui() {
    // Unlike makeAudio this accepts a null handle; only an object of the wrong kind throws.
    gui = library.makeModule(ModuleKind::Gui, callbackToGive(), this);
    if (gui.handle() != nullptr && !gui.isGui()) {
        throw std::runtime_error("the library made something that is no user-interface object");
    }
}

HostResult CarelessHost::dispatchGui(int opcode, int index, int value, void* ptr, float opt) {
    if (opcode == static_cast<int>(GuiDispatch::Close)) return closeGui();
    return gui.dispatchOpcode(opcode, index, value, ptr, opt);
}

HostResult CarelessHost::closeGui() {
    return gui.close();
}

void CarelessHost::setPinFloat(int pin, float value) { pinBits[pin] = std::bit_cast<std::uint32_t>(value); }

// ---- what the objects asked ----

int CarelessHost::count(Side side, int opcode) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const Request& r) {
        return r.side == side && r.opcode == opcode;
    }));
}

std::vector<std::int32_t> CarelessHost::writesTo(int pin) const {
    std::vector<std::int32_t> values;
    for (const Request& r : log) {
        if (r.side == Side::Gui && r.opcode == static_cast<int>(GuiHostRequest::SetValue) &&
            r.index == pin) {
            values.push_back(r.value);
        }
    }
    return values;
}

HostResult MODULE_ABI CarelessHost::callback(ModuleHandle* caller, int opcode, int index, int value,
                                            void* ptr, float opt) {
    // The host pointer comes from the caller's handle; without one, the request is neither logged
    // nor answered.
    auto* self = static_cast<CarelessHost*>(host::ModuleObject::hostHandleOf(caller));
    if (self == nullptr) return 0;
    // Any handle without the audio magic is treated as the user-interface side.
    if (caller->magic == kAudioHandleMagic) {
        // The request is logged before it is answered, so requests made during an echo land in the
        // log after the write that caused them.
        self->log.push_back({Side::Audio, opcode, index, value});
        return self->answerAudio(opcode, index, value, ptr);
    }
    self->log.push_back({Side::Gui, opcode, index, value});
    return self->answerGui(opcode, index, value, ptr, opt);
}

HostResult CarelessHost::answerAudio(int opcode, int index, int, void* ptr) {
    switch (static_cast<AudioHostRequest>(opcode)) {
    case AudioHostRequest::Transmit: return 1;
    case AudioHostRequest::SampleClock: return clock;
    case AudioHostRequest::PlugBuffer: {
        const int pin = pinTable.pinOfPlug(index);
        // A plug with no pin, or the noBuffers fault, answers null; for a non-audio pin the empty
        // span's data is null as well.
        if (faults.noBuffers || pin < 0) return 0;
        return reinterpret_cast<HostResult>(buffer(pin).data());
    }
    case AudioHostRequest::OpenNotice:
        if (faults.scribbleOnNotice && ptr != nullptr) {
            std::memset(ptr, kNoticeScribble, kOpenNoticeBufferSize);
        }
        return 0;
    case AudioHostRequest::PlugCount: return faults.plugCount.value_or(pinTable.plugCount());
    default: return 0;
    }
}

HostResult CarelessHost::answerGui(int opcode, int index, int value, void* ptr, float opt) {
    switch (static_cast<GuiHostRequest>(opcode)) {
    case GuiHostRequest::SetText:
        // The text is copied, so the module may reuse its buffer; a null pointer is kept as an
        // empty text.
        pinTexts[index] = ptr != nullptr ? static_cast<const char*>(ptr) : "";
        return 1;
    case GuiHostRequest::GetText:
        if (faults.nullText) return 0;
        // An unknown pin gets an empty entry created here, so it reads as an empty text; the
        // pointer stays valid until that pin's text is set again.
        return reinterpret_cast<HostResult>(pinTexts[index].c_str());
    case GuiHostRequest::GetValue: {
        if (ptr == nullptr) return 0;
        const auto found = pinBits.find(index);
        const std::uint32_t bits = found != pinBits.end() ? found->second : 0u;
        // Untouched writes nothing and still answers 1, just as LowHalfOnly does after writing two
        // bytes.
        if (faults.cell == CellFault::None) std::memcpy(ptr, &bits, sizeof bits);
        if (faults.cell == CellFault::LowHalfOnly) {
            const auto low = static_cast<std::uint16_t>(bits);
            std::memcpy(ptr, &low, sizeof low); // the first two bytes: the low half on x86
        }
        return 1;
    }
    case GuiHostRequest::SetValue: {
        const bool isFloat = pinTable.contains(index) && pinTable[index].dataType == PinDataType::Float;
        // Float pins keep the bits of opt and other pins the bits of value, matching what
        // setPinFloat and setPinBits store.
        pinBits[index] = isFloat ? std::bit_cast<std::uint32_t>(opt) : static_cast<std::uint32_t>(value);
        // echoDepth lets only the outermost write echo, so a write the object makes while handling
        // the echo cannot start another one.
        if (faults.echoEveryWrite && echoDepth == 0) {
            ++echoDepth;
            dispatchGui(static_cast<int>(GuiDispatch::PinValueChanged), index);
            --echoDepth;
        }
        return 1;
    }
    case GuiHostRequest::ListText: return writeListText(value, ptr);
    default: return 0;
    }
}

// With listText "abc": a null buffer answers the size, 4 with the terminator or 5004 when
// oversized. Capacity 2 under None copies "a" and a 0 and answers 2. Capacity 5 when unterminated
// copies abc, pads two units and answers 5, or 5003 when oversized.
HostResult CarelessHost::writeListText(int capacity, void* buffer) const {
    const auto size = static_cast<HostResult>(listText.size());
    const bool oversized = faults.listText == ListTextFault::Oversized;
    if (faults.listText == ListTextFault::Untouched) return 0;
    if (buffer == nullptr) return size + 1 + (oversized ? kOversizedClaim : 0);
    // A non-positive capacity answers 0 before anything is written, which keeps room - 1 from
    // wrapping.
    if (capacity <= 0) return 0;
    auto* out = static_cast<char16_t*>(buffer);
    const auto room = static_cast<std::size_t>(capacity);
    if (faults.listText == ListTextFault::None) {
        const std::size_t n = std::min(listText.size(), room - 1);
        std::copy_n(listText.begin(), n, out);
        out[n] = 0;
        return static_cast<HostResult>(n + 1);
    }
    // Unterminated and oversized: every unit of the capacity written, none of them 0.
    const std::size_t n = std::min(listText.size(), room);
    std::copy_n(listText.begin(), n, out);
    std::fill(out + n, out + room, kListPadding);
    return oversized ? size + kOversizedClaim : static_cast<HostResult>(room);
}

} // namespace faults
