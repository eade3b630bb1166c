#include "AudioInstance.h"

#include "host/loader/HostError.h"
#include "PinMember.h"
#include "RealtimeSection.h"
#include "framework/Event.h"
#include "framework/Opcodes.h"

namespace host {

AudioInstance::AudioInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle,
                             int blockSize, bool honourSleepRequests)
    : code(library.keepLoaded()), samplesPerBlock(blockSize), honourSleep(honourSleepRequests) {
    if (blockSize <= 0) {
        throw HostError("a block size of " + std::to_string(blockSize) +
                        " samples cannot hold any sample; use a block size of 1 or more");
    }
    moduleHandle =
        reinterpret_cast<AudioModuleHandle*>(library.makeCheckedModule(ModuleKind::Audio, callback, hostHandle));
    try {
        pinTable = PinTable::read(moduleHandle, library.displayName());
        buffers.resize(static_cast<std::size_t>(pinTable.size()));
        for (const PinInfo& pin : pinTable) {
            if (pin.dataType != PinDataType::Audio) continue;
            buffers[static_cast<std::size_t>(pin.index)].assign(static_cast<std::size_t>(blockSize), 0.0f);
            writeMember(pin.index, PinValue{});
        }
    } catch (...) {
        close(); // the destructor does not run for an object that was never made
        throw;
    }
    processEntry = moduleHandle->process;
}

AudioInstance::~AudioInstance() { close(); }

void AudioInstance::open(float sampleRate) {
    auto* h = reinterpret_cast<ModuleHandle*>(moduleHandle);
    moduleHandle->dispatch(h, static_cast<int>(AudioDispatch::Open), 0, 0, nullptr, 0.0f);
    moduleHandle->dispatch(h, static_cast<int>(AudioDispatch::SetSampleRate), 0, 0, nullptr, sampleRate);
    moduleHandle->dispatch(h, static_cast<int>(AudioDispatch::SetBlockSize), 0, samplesPerBlock,
                           nullptr, 0.0f);
}

void AudioInstance::close() {
    if (moduleHandle == nullptr) return;
    AudioModuleHandle* closing = moduleHandle;
    // Cleared first: whatever the object asks while closing finds no handle to call back.
    moduleHandle = nullptr;
    processEntry = nullptr;
    closing->dispatch(reinterpret_cast<ModuleHandle*>(closing), static_cast<int>(AudioDispatch::Close),
                      0, 0, nullptr, 0.0f);
}

void AudioInstance::writeMember(int pin, const PinValue& value) {
    // Once closed, the members are freed memory.
    if (moduleHandle == nullptr || !pinTable.contains(pin)) return;
    const PinInfo& info = pinTable[pin];
    if (writeValueMember(info, value)) return;
    if (info.dataType == PinDataType::Audio && info.valuePtr != nullptr) {
        storeMember(info.valuePtr, buffers[static_cast<std::size_t>(pin)].data());
    }
}

PinValue AudioInstance::readMember(int pin) const {
    if (moduleHandle == nullptr || !pinTable.contains(pin)) return PinValue{};
    return host::readMember(pinTable[pin]);
}

void AudioInstance::deliver(int plug, std::int32_t plugState) {
    if (moduleHandle == nullptr || plug < 0 || plug >= pinTable.plugCount()) return;
    asleep = false;
    Event event{sampleClock, static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0,
                static_cast<std::intptr_t>(plug), nullptr};
    const RealtimeSection audioPath(true);
    moduleHandle->event(moduleHandle->object, &event);
}

bool AudioInstance::process(int sampleOffset, int sampleCount) {
    if (sampleOffset < 0 || sampleCount < 0 || sampleOffset > samplesPerBlock - sampleCount) {
        throw HostError("samples " + std::to_string(sampleOffset) + " to " +
                        std::to_string(std::int64_t{sampleOffset} + sampleCount) + " do not fit a block of " +
                        std::to_string(samplesPerBlock) + "; process within the block size");
    }
    bool called = false;
    if (!asleep && moduleHandle != nullptr && processEntry != nullptr) {
        const RealtimeSection audioPath(true);
        processEntry(moduleHandle->object, sampleOffset, sampleCount);
        ++calls;
        called = true;
    }
    // The clock is the host's time: it runs on while the object sleeps, and wraps like the
    // module's 32-bit count.
    sampleClock = static_cast<std::int32_t>(static_cast<std::uint32_t>(sampleClock) +
                                            static_cast<std::uint32_t>(sampleCount));
    return called;
}

std::span<float> AudioInstance::buffer(int pin) {
    if (!pinTable.contains(pin)) return {};
    return buffers[static_cast<std::size_t>(pin)];
}

HostResult AudioInstance::answer(int opcode, int index, int, void*, float) noexcept {
    switch (static_cast<AudioHostRequest>(opcode)) {
    case AudioHostRequest::SampleClock:
        return sampleClock;
    case AudioHostRequest::PlugBuffer: {
        const int pin = pinTable.pinOfPlug(index);
        if (pin < 0 || buffers[static_cast<std::size_t>(pin)].empty()) return 0;
        return reinterpret_cast<HostResult>(buffers[static_cast<std::size_t>(pin)].data());
    }
    case AudioHostRequest::Sleep:
        if (honourSleep) asleep = true;
        return 0;
    case AudioHostRequest::OpenNotice:
        return 0; // the buffer is the module's; nothing is written into it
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
