// The audio side of both modules through the reference host: arbitrary dispatch requests,
// Events of every type for any plug and state, and process calls of any offset and count,
// mixed with the host's own pin changes. Besides what the sanitizers catch, a process call
// must leave every sample outside its range alone, and the host must refuse exactly the
// ranges that do not fit its buffers.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzLibraries.h"
#include "framework/Event.h"
#include "framework/Opcodes.h"
#include "framework/Plug.h"
#include "framework/ProcessFunctionRecord.h"
#include "host/loader/HostError.h"
#include "host/runtime/ModuleInstance.h"

namespace {

constexpr int kMaxSteps = 96;
constexpr int kMaxBlockSize = 96;
constexpr std::size_t kMaxListTextBytes = 1200;
constexpr int kPatternLength = 8;
constexpr int kListOutputPin = 4; // float-to-list "List"

enum class Step { Dispatch, SendEvent, Process, SetPin, FillAndAnnounce, WireList, kMaxValue = WireList };

enum class Subject { Rescaler, FloatToList, FloatToListWithGui, kMaxValue = FloatToListWithGui };

constexpr int kInterestingOpcodes[] = {0, 1, 2, 3, 6, 8, 12, 13, 4, 5, 7, 9, 10, 11, 14, -1};
constexpr int kInterestingStates[] = {kPlugStatic, kPlugChangedOnce, kPlugStreaming, 3, -1};
constexpr int kInterestingEventTypes[] = {0, 2, 21, 1, 3, 20, 22, -1};

float anyFloat(FuzzedDataProvider& in) {
    return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
}

int anyState(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.PickValueInArray(kInterestingStates) : in.ConsumeIntegral<int>();
}

bool isAudioPin(const host::PinInfo& pin) { return pin.dataType == PinDataType::Audio; }

class AudioSession {
public:
    explicit AudioSession(FuzzedDataProvider& input) : in(input) {
        const Subject subject = in.ConsumeEnum<Subject>();
        host::InstanceOptions options;
        options.blockSize = in.ConsumeIntegralInRange(1, kMaxBlockSize);
        options.sampleRate = anyFloat(in);
        options.honourSleep = in.ConsumeBool();
        options.logCapacity = in.ConsumeIntegralInRange<std::size_t>(0, 16);
        options.userInterface =
            subject == Subject::FloatToListWithGui ? host::UserInterface::Required : host::UserInterface::None;
        instance = std::make_unique<host::ModuleInstance>(
            subject == Subject::Rescaler ? fuzz::rescalerLibrary() : fuzz::floatToListLibrary(),
            options);
    }

    void run() {
        for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeEnum<Step>()) {
            case Step::Dispatch: dispatch(); break;
            case Step::SendEvent: sendEvent(); break;
            case Step::Process: process(); break;
            case Step::SetPin: setPin(); break;
            case Step::FillAndAnnounce: fillAndAnnounce(); break;
            case Step::WireList: wireList(); break;
            }
        }
    }

private:
    int anyPin() { return in.ConsumeIntegralInRange(-1, instance->pins().size()); }

    void dispatch() {
        host::AudioInstance& audio = instance->audio();
        if (audio.isClosed()) return;
        const int opcode =
            in.ConsumeBool() ? in.PickValueInArray(kInterestingOpcodes) : in.ConsumeIntegral<int>();
        if (opcode == static_cast<int>(AudioDispatch::Close)) {
            audio.close(); // through the host, which lets go of the handle
            return;
        }
        const int index = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 12) : in.ConsumeIntegral<int>();
        const int value = in.ConsumeIntegral<int>();
        // Pointer-free arguments: no pointer, or a zeroed record the size of any the modules fill.
        scratch = {};
        void* ptr = in.ConsumeBool() ? scratch.bytes : nullptr;
        const float opt = anyFloat(in);
        const HostResult result = audio.dispatchOpcode(opcode, index, value, ptr, opt);

        if (opcode == static_cast<int>(AudioDispatch::GetPinProperties)) {
            const bool exists = ptr != nullptr && index >= 0 && index < instance->pins().size();
            FUZZ_CHECK((result != 0) == exists);
        }
        if (opcode == static_cast<int>(AudioDispatch::GetProcessFunction)) {
            const auto* report = reinterpret_cast<const ProcessFunctionReport*>(result);
            FUZZ_CHECK(report != nullptr);
            FUZZ_CHECK(report->one == 1 && report->recordSize == kProcessFunctionRecordSize &&
                       report->zero == 0);
            FUZZ_CHECK(report->record->function == audio.processFunction());
        }
    }

    void sendEvent() {
        host::AudioInstance& audio = instance->audio();
        if (audio.isClosed()) return;
        Event event{};
        event.time = in.ConsumeIntegral<std::int32_t>();
        event.type = in.ConsumeBool() ? in.PickValueInArray(kInterestingEventTypes)
                                      : in.ConsumeIntegral<std::int32_t>();
        event.value = anyState(in);
        event.value2 = in.ConsumeIntegral<std::int32_t>();
        if (event.type == static_cast<int>(EventType::DeferredCall)) {
            // A deferred call's target is code the module queued itself; neither module queues
            // any, so the only target a host can send is none.
            event.target = 0;
        } else {
            event.target = in.ConsumeBool()
                               ? in.ConsumeIntegralInRange(-2, instance->pins().plugCount() + 2)
                               : in.ConsumeIntegral<std::intptr_t>();
        }
        // Must never be followed; the host delivers a copy, so this points at another Event.
        event.next = in.ConsumeBool() ? &event : nullptr;
        audio.deliverEvent(event);
    }

    void process() {
        const int block = instance->audio().blockSize();
        int offset = 0;
        int count = 0;
        if (in.ConsumeIntegralInRange(0, 7) != 0) {
            offset = in.ConsumeIntegralInRange(0, block);
            count = in.ConsumeIntegralInRange(0, block - offset);
        } else {
            offset = in.ConsumeIntegral<int>();
            count = in.ConsumeIntegral<int>();
        }
        const bool fits = offset >= 0 && count >= 0 && offset <= block - count;

        std::vector<std::vector<std::uint32_t>> before;
        for (const host::PinInfo& pin : instance->pins()) before.push_back(bitsOf(pin.index));
        try {
            instance->process(offset, count);
            FUZZ_CHECK(fits);
        } catch (const host::HostError&) {
            FUZZ_CHECK(!fits);
            return;
        }
        for (const host::PinInfo& pin : instance->pins()) {
            const std::vector<std::uint32_t> after = bitsOf(pin.index);
            const auto& was = before[static_cast<std::size_t>(pin.index)];
            FUZZ_CHECK(after.size() == was.size());
            for (std::size_t i = 0; i < after.size(); ++i) {
                const bool inside = static_cast<int>(i) >= offset && static_cast<int>(i) < offset + count;
                if (!inside) FUZZ_CHECK(after[i] == was[i]);
            }
        }
    }

    void setPin() {
        const int pin = anyPin();
        const int state = anyState(in);
        try {
            switch (in.ConsumeIntegralInRange(0, 2)) {
            case 0: instance->setFloat(pin, anyFloat(in), state); break;
            case 1: instance->setInteger(pin, in.ConsumeIntegral<std::int32_t>(), state); break;
            default: instance->setAudioConstant(pin, anyFloat(in), state); break;
            }
        } catch (const host::HostError&) {
            // a pin that does not exist or holds another type: the host refuses, nothing else
        }
    }

    void fillAndAnnounce() {
        const int pin = anyPin();
        if (!instance->pins().contains(pin) || !isAudioPin(instance->pins()[pin])) return;
        float pattern[kPatternLength];
        const int length = in.ConsumeIntegralInRange(1, kPatternLength);
        for (int i = 0; i < length; ++i) pattern[i] = anyFloat(in);
        std::span<float> samples = instance->audioBuffer(pin);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = pattern[i % static_cast<std::size_t>(length)];
        }
        instance->announce(pin, anyState(in));
    }

    void wireList() {
        try {
            instance->wireList(kListOutputPin, in.ConsumeRandomLengthString(kMaxListTextBytes));
        } catch (const host::HostError&) {
            // the rescaler has no list output
        }
    }

    std::vector<std::uint32_t> bitsOf(int pin) {
        std::vector<std::uint32_t> bits;
        if (!isAudioPin(instance->pins()[pin])) return bits;
        for (const float s : instance->audioBuffer(pin)) bits.push_back(std::bit_cast<std::uint32_t>(s));
        return bits;
    }

    FuzzedDataProvider& in;
    std::unique_ptr<host::ModuleInstance> instance;
    // Room for any record a dispatch request may fill (a PinProperties is eight words).
    struct Scratch {
        alignas(std::max_align_t) unsigned char bytes[256];
    } scratch = {};
};

} // namespace

// Loaded before fuzzing starts, so that libFuzzer counts the libraries' coverage from the first
// input on.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::rescalerLibrary();
    fuzz::floatToListLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    AudioSession session(in);
    session.run();
    return 0;
}
