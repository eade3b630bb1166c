#include "AudioProbe.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/loader/HostError.h"
#include "host/runtime/PinMember.h"
#include "host/runtime/RealtimeSection.h"
#include "framework/Opcodes.h"

namespace host {
namespace {

// Recognisable and not a number anything computes: a module that reads a guard sample shows.
constexpr std::uint32_t kGuardPattern = 0x7FA0A000u;
} // namespace

AudioProbe::AudioProbe(const ModuleLibrary& library, const ProbeOptions& options)
    : code(library.keepLoaded()), samplesPerBlock(options.blockSize), honourSleep(options.honourSleep) {
    if (options.blockSize <= 0 || options.blockSize > kMaxBlock) {
        throw HostError("a block size of " + std::to_string(options.blockSize) +
                        " samples does not fit the probe; use 1 to " + std::to_string(kMaxBlock));
    }
    sent.reserve(kTransmissionCapacity);
    moduleHandle = reinterpret_cast<AudioModuleHandle*>(
        library.makeCheckedModule(ModuleKind::Audio, &AudioProbe::callback, this));
    try {
        pinTable = PinTable::read(moduleHandle, library.displayName());
        giveBuffers(options);
    } catch (...) {
        // Made but not opened: opened and closed at once, as the contract orders.
        dispatch(static_cast<int>(AudioDispatch::Open));
        close();
        throw;
    }
    processEntry = moduleHandle->process;
    dispatch(static_cast<int>(AudioDispatch::Open));
    setSampleRate(options.sampleRate);
    setBlockSize(options.blockSize);
}

AudioProbe::~AudioProbe() { close(); }

void AudioProbe::giveBuffers(const ProbeOptions& options) {
    bufferOfPin.assign(static_cast<std::size_t>(pinTable.size()), -1);
    for (const PinInfo& pin : pinTable) {
        if (pin.dataType != PinDataType::Audio || pin.index == options.sharedOutput) continue;
        std::vector<float> samples(kStorage);
        for (int i = 0; i < kStorage; ++i) {
            samples[static_cast<std::size_t>(i)] =
                std::bit_cast<float>(kGuardPattern + static_cast<std::uint32_t>(i));
        }
        std::fill(samples.begin() + kGuard, samples.begin() + kGuard + kMaxBlock, 0.0f);
        bufferOfPin[static_cast<std::size_t>(pin.index)] = static_cast<int>(buffers.size());
        buffers.push_back(std::move(samples));
    }
    if (pinTable.contains(options.sharedOutput) && pinTable.contains(options.sharedInput)) {
        bufferOfPin[static_cast<std::size_t>(options.sharedOutput)] =
            bufferOfPin[static_cast<std::size_t>(options.sharedInput)];
    }
    for (const PinInfo& pin : pinTable) {
        if (pin.dataType != PinDataType::Audio || pin.valuePtr == nullptr) continue;
        std::span<float> samples = block(pin.index);
        storeMember(pin.valuePtr, samples.empty() ? static_cast<float*>(nullptr) : samples.data());
    }
}

HostResult AudioProbe::close() {
    if (moduleHandle == nullptr) return 0;
    AudioModuleHandle* closing = moduleHandle;
    moduleHandle = nullptr;
    processEntry = nullptr;
    return closing->dispatch(reinterpret_cast<ModuleHandle*>(closing), static_cast<int>(AudioDispatch::Close),
                             0, 0, nullptr, 0.0f);
}

std::span<float> AudioProbe::storage(int pin) {
    if (!pinTable.contains(pin)) return {};
    const int at = bufferOfPin[static_cast<std::size_t>(pin)];
    if (at < 0) return {};
    return buffers[static_cast<std::size_t>(at)];
}

std::span<float> AudioProbe::block(int pin) {
    std::span<float> all = storage(pin);
    if (all.empty()) return {};
    return all.subspan(kGuard, kMaxBlock);
}

bool AudioProbe::sameBuffer(int pin, int other) const {
    if (!pinTable.contains(pin) || !pinTable.contains(other)) return false;
    const int a = bufferOfPin[static_cast<std::size_t>(pin)];
    return a >= 0 && a == bufferOfPin[static_cast<std::size_t>(other)];
}

void AudioProbe::writeValue(int pin, const PinValue& value) {
    // Audio members hold the buffer address, set once; unknown widths are left alone.
    if (pinTable.contains(pin)) writeValueMember(pinTable[pin], value);
}

void AudioProbe::setBlockSize(int samples) {
    samplesPerBlock = samples;
    dispatch(static_cast<int>(AudioDispatch::SetBlockSize), 0, samples);
}

void AudioProbe::setSampleRate(float rate) {
    dispatch(static_cast<int>(AudioDispatch::SetSampleRate), 0, 0, nullptr, rate);
}

void AudioProbe::deliver(int plug, std::int32_t plugState) {
    deliverEvent(Event{sampleClock, static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0,
                       static_cast<std::intptr_t>(plug), nullptr});
}

void AudioProbe::deliverEvent(Event event) {
    if (moduleHandle == nullptr) return;
    asleep = false;
    const RealtimeSection audioPath(true);
    moduleHandle->event(moduleHandle->object, &event);
}

bool AudioProbe::process(int sampleOffset, int sampleCount) {
    bool called = false;
    if (!asleep && moduleHandle != nullptr && processEntry != nullptr) {
        const RealtimeSection audioPath(true);
        processEntry(moduleHandle->object, sampleOffset, sampleCount);
        called = true;
    }
    sampleClock = static_cast<std::int32_t>(static_cast<std::uint32_t>(sampleClock) +
                                            static_cast<std::uint32_t>(sampleCount));
    return called;
}

HostResult AudioProbe::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    if (moduleHandle == nullptr) return 0;
    return moduleHandle->dispatch(reinterpret_cast<ModuleHandle*>(moduleHandle), opcode, index, value, ptr,
                                  opt);
}

long AudioProbe::requests(int opcode) const {
    if (opcode < 0 || opcode >= kCountedOpcodes) return asked[kCountedOpcodes];
    return asked[static_cast<std::size_t>(opcode)];
}

HostResult MODULE_ABI AudioProbe::callback(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                           float opt) noexcept {
    if (handle == nullptr || handle->magic != kAudioHandleMagic) return 0;
    auto* self = static_cast<AudioProbe*>(reinterpret_cast<AudioModuleHandle*>(handle)->hostHandle);
    return self != nullptr ? self->answer(opcode, index, value, ptr, opt) : 0;
}

HostResult AudioProbe::answer(int opcode, int index, int value, void* ptr, float) noexcept {
    ++asked[static_cast<std::size_t>(opcode >= 0 && opcode < kCountedOpcodes ? opcode : kCountedOpcodes)];
    switch (static_cast<AudioHostRequest>(opcode)) {
    case AudioHostRequest::Transmit:
    case AudioHostRequest::TransmitAlt:
        if (sent.size() < sent.capacity()) {
            // The clock the object gave travels in the pointer argument.
            sent.push_back({index, value, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(ptr))});
        }
        return 1;
    case AudioHostRequest::SampleClock:
        return sampleClock;
    case AudioHostRequest::PlugBuffer: {
        const std::span<float> samples = block(pinTable.pinOfPlug(index));
        return samples.empty() ? 0 : reinterpret_cast<HostResult>(samples.data());
    }
    case AudioHostRequest::Sleep:
        if (honourSleep) asleep = true;
        return 0;
    case AudioHostRequest::PlugCount:
        return pinTable.plugCount();
    case AudioHostRequest::ProcessFunctionChanged:
        if (moduleHandle != nullptr) processEntry = moduleHandle->process;
        return 0;
    default:
        return 0;
    }
}

} // namespace host
