/*
 * Connects the host's C-style handle to a C++ object. The constructor fills the handle with the
 * dispatch, event and process entry points. The static entries recover the object, forward to the
 * virtual dispatch or handleEvent, and stop every exception at that boundary. Open builds a plug
 * table from the host's plug count and the pins that getPinProperties describes; state-change
 * events then update one plug and call onPlugStateChange. Every host request shown here goes
 * through callHost, which answers 0 when no callback was given.
 */
#include "AudioModuleBase.h"

#include <new>

#include "Opcodes.h"

namespace {
// Shared by every object of the library; overwritten by each opcode-13 request.
ProcessFunctionReport processFunctionReport;

void* clockAsPointer(int clock) {
    // The clock is widened through intptr_t so that it can travel in the pointer argument of the
    // host call.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(clock));
}
} // namespace

AudioModuleBase::AudioModuleBase(HostCallback callback, void* hostHandle)
    : hostCallback(callback), handle{}, processFunction{} {
    handle.magic = kAudioHandleMagic;
    handle.version = kHandleVersion;
    handle.hostHandle = hostHandle;
    handle.object = this;
    handle.dispatch = &AudioModuleBase::dispatchEntry;
    handle.event = &AudioModuleBase::eventEntry;
    // The handle starts with a no-op process function, so a block call that arrives before any
    // per-block function is installed does nothing.
    processFunction.function = &AudioModuleBase::doNothing;
    handle.process = processFunction.function;
}

AudioModuleBase::~AudioModuleBase() { delete[] plugs; }

void AudioModuleBase::onPlugStateChange(Plug&) {}

void AudioModuleBase::handleEvent(Event* event) {
    if (event == nullptr) return;
    switch (static_cast<EventType>(event->type)) {
    case EventType::PinStateChange:
        deliverStateChange(static_cast<int>(event->target), event->value);
        break;
    case EventType::Forwarded:
        // Only the low 16 bits of value2 reach the hook, as a short.
        onEventType2(event->time, event->value, static_cast<short>(event->value2 & 0xFFFF));
        break;
    case EventType::DeferredCall:
        // The target is a function this module queued itself through queueDeferredCall.
        if (event->target != 0) reinterpret_cast<DeferredCall>(event->target)(this);
        break;
    default:
        break;
    }
}

HostResult AudioModuleBase::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    switch (static_cast<AudioDispatch>(opcode)) {
    case AudioDispatch::Open:
        open();
        return 0;
    case AudioDispatch::Close:
        // The host lets go of the handle whatever happens, so the object goes in any case.
        try {
            close();
        } catch (...) {
        }
        delete this;
        // Nothing after delete this touches a member; the 1 is a literal.
        return 1;
    case AudioDispatch::SetSampleRate:
        setSampleRate(opt);
        return 0;
    case AudioDispatch::SetBlockSize:
        setBlockSize(value);
        return 0;
    case AudioDispatch::GetPinProperties:
        // Without a buffer there is nothing to fill, so the pin counts as not described.
        if (ptr == nullptr) return 0;
        return getPinProperties(index, static_cast<PinProperties*>(ptr)) ? 1 : 0;
    case AudioDispatch::Opcode8:
        onOpcode8();
        if (index > 0) onOpcode8Count(index);
        return 0;
    case AudioDispatch::Opcode12:
        onOpcode12(value, index, ptr);
        return 0;
    case AudioDispatch::GetProcessFunction:
        processFunctionReport = {1, kProcessFunctionRecordSize, &processFunction, 0};
        // The host gets the address of the file-level report, whose record field points at this
        // object's processFunction.
        return reinterpret_cast<HostResult>(&processFunctionReport);
    }
    return 0;
}

void AudioModuleBase::open() { buildPlugTable(); }
void AudioModuleBase::close() {}
void AudioModuleBase::reservedHook(int, int) {}
void AudioModuleBase::setSampleRate(float rate) { sampleRate = rate; }
void AudioModuleBase::setBlockSize(int size) { blockSize = size; }
float AudioModuleBase::getSampleRate() { return sampleRate; }
int AudioModuleBase::getBlockSize() { return blockSize; }
bool AudioModuleBase::getPinProperties(int, PinProperties*) { return false; }
bool AudioModuleBase::reservedQueryA(int) { return false; }
bool AudioModuleBase::reservedQueryB(int) { return false; }
void AudioModuleBase::onOpcode8() {}
void AudioModuleBase::onOpcode8Count(int) {}
void AudioModuleBase::onEventType2(int, int, short) {}
void AudioModuleBase::onOpcode12(int, int, void*) {}

void AudioModuleBase::buildPlugTable() {
    // A second open rebuilds the table; a failed allocation leaves none.
    delete[] plugs;
    plugs = nullptr;
    plugTableSize = 0;

    const int requested =
        static_cast<int>(callHost(static_cast<int>(AudioHostRequest::PlugCount), 0, 0, nullptr, 0.0f));
    // A count of zero or less, including the 0 that callHost gives without a callback, leaves no
    // table.
    if (requested > 0) {
        plugs = new (std::nothrow) Plug[requested];
        if (plugs != nullptr) plugTableSize = requested;
    }

    // Pin 0 is always described, even with no plugs to fill.
    PinProperties pin{};
    int pinIndex = 0;
    bool described = getPinProperties(pinIndex, &pin);
    int filled = 0;
    // Pins without an audio-side plug are skipped, so plug and pin numbers part there: if pin 1
    // has no plug, pin 2 fills plug 1.
    while (described && filled < plugTableSize) {
        if (hasAudioSidePlug(pin.flags)) {
            plugs[filled].initialise(this, filled, static_cast<std::int32_t>(pin.dataType),
                                     pin.valuePtr);
            ++filled;
        }
        ++pinIndex;
        pin = PinProperties{};
        described = getPinProperties(pinIndex, &pin);
    }

    // The last pin described before may repeat for any plugs the host created beyond it.
    pin = PinProperties{};
    // pinIndex is now the first pin not described, so pinIndex - 1 is the last pin described.
    getPinProperties(pinIndex - 1, &pin);
    if (!hasAudioSidePlug(pin.flags) || (pin.flags & PinFlags::kRepeatLast) == 0 ||
        filled >= plugTableSize) {
        return;
    }
    for (int j = filled; j < plugTableSize; ++j) {
        // The repeated plugs take that pin's data type but get a null value pointer.
        plugs[j].initialise(this, j, static_cast<std::int32_t>(pin.dataType), nullptr);
    }
}

void AudioModuleBase::deliverStateChange(int plugIndex, int plugState) {
    // Unknown plugs and extra plugs no pin described have nothing to deliver to.
    if (!hasPlug(plugIndex)) return;
    Plug& target = plugs[plugIndex];
    // onPlugStateChange sees the new state; afterwards a kPlugChangedOnce state is set back to
    // static, so that change is reported only once.
    target.state = plugState;
    onPlugStateChange(target);
    if (plugState == kPlugChangedOnce) target.state = kPlugStatic;
}

void AudioModuleBase::setProcessFunction(ProcessFunction fn, int w1, int w2, int w3) {
    const bool sameWords = processFunction.words[0] == w1 && processFunction.words[1] == w2 &&
                           processFunction.words[2] == w3;
    // The host is not notified when nothing changed; for a null function the three words are not
    // compared.
    if (fn == processFunction.function && (fn == nullptr || sameWords)) return;
    processFunction.function = fn;
    processFunction.words[0] = w1;
    processFunction.words[1] = w2;
    processFunction.words[2] = w3;
    // The handle is updated before the host is told, so the host's next read of handle.process
    // finds the new function.
    handle.process = fn;
    callHost(static_cast<int>(AudioHostRequest::ProcessFunctionChanged), 0, 0, nullptr, 0.0f);
}

int AudioModuleBase::sampleClock() {
    return static_cast<int>(
        callHost(static_cast<int>(AudioHostRequest::SampleClock), 0, 0, nullptr, 0.0f));
}

HostResult AudioModuleBase::callHost(int opcode, int index, int value, void* ptr, float opt) {
    if (hostCallback == nullptr) return 0;
    return hostCallback(reinterpret_cast<ModuleHandle*>(&handle), opcode, index, value, ptr, opt);
}

HostResult AudioModuleBase::transmitAlt(int plugIndex, int clock, int plugState) {
    return callHost(static_cast<int>(AudioHostRequest::TransmitAlt), plugIndex, plugState,
                    clockAsPointer(clock), 0.0f);
}

bool AudioModuleBase::queryPlug(int plugIndex) {
    return callHost(static_cast<int>(AudioHostRequest::QueryPlug), plugIndex, 0, nullptr, 0.0f) != 0;
}

float AudioModuleBase::currentSample(int plugIndex) {
    if (!hasPlug(plugIndex) || plugs[plugIndex].dataType != static_cast<int>(PinDataType::Audio))
        return 0.0f;
    // valuePtr holds the address of the plug's buffer pointer, and that pointer is read again on
    // each call.
    const float* buffer = *static_cast<float* const*>(plugs[plugIndex].valuePtr);
    if (buffer == nullptr) return 0.0f;
    const auto now = callHost(static_cast<int>(AudioHostRequest::SampleClock), 0, 0, nullptr, 0.0f);
    const auto blockStart =
        callHost(static_cast<int>(AudioHostRequest::PlugPosition), plugIndex, 0, nullptr, 0.0f);
    // Whatever the host answers, only a sample inside the block is read.
    const auto offset = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(blockStart);
    // With a block size of 64 and a block start of 990, a clock of 1000 gives offset 10 and reads
    // buffer[10]; a clock of 1064 gives offset 74, and 0 is returned.
    if (offset < 0 || offset >= blockSize) return 0.0f;
    return buffer[offset];
}

HostResult AudioModuleBase::queueEvent(int time, int type, int value, int value2,
                                       std::intptr_t target) {
    // The event is a local and stays valid only for the duration of the host call.
    Event event{time, type, value, value2, target, nullptr};
    return callHost(static_cast<int>(AudioHostRequest::QueueEvent), 0, 0, &event, 0.0f);
}

HostResult AudioModuleBase::queueDeferredCall(int time, DeferredCall call) {
    // The function travels in the event's target field; handleEvent casts it back and calls it
    // with this object.
    return queueEvent(time, static_cast<int>(EventType::DeferredCall), 0, 0,
                      reinterpret_cast<std::intptr_t>(call));
}

void MODULE_ABI AudioModuleBase::doNothing(void*, int, int) {}

HostResult MODULE_ABI AudioModuleBase::dispatchEntry(ModuleHandle* h, int opcode, int index,
                                                     int value, void* ptr, float opt) {
    if (h == nullptr) return 0;
    // The object is the one the constructor stored in handle.object.
    auto* self = static_cast<AudioModuleBase*>(reinterpret_cast<AudioModuleHandle*>(h)->object);
    try {
        return self->dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0; // nothing may unwind into the host
    }
}

void MODULE_ABI AudioModuleBase::eventEntry(void* object, Event* event) {
    if (object == nullptr) return;
    try {
        static_cast<AudioModuleBase*>(object)->handleEvent(event);
    } catch (...) {
        // nothing may unwind into the host
    }
}
