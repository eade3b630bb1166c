// The float-to-list module's user-interface side, two ways:
// - through the reference host, with the audio side beside it: arbitrary dispatch requests
//   (opcodes 0 to 12 and beyond), pin changes of every type and width on any pin, wired list
//   texts, blocks; the host routes what the object changes once each of its calls returns;
// - through a scripted host whose answers are the fuzz input and which sends further requests
//   from inside every request the object makes (ScriptedGuiHost).
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzCheck.h"
#include "FuzzLibraries.h"
#include "ScriptedGuiHost.h"
#include "framework/Opcodes.h"
#include "host/loader/HostError.h"
#include "host/runtime/ModuleInstance.h"

namespace {

constexpr int kMaxSteps = 64;
constexpr int kMaxBlockSize = 32;
constexpr std::size_t kMaxListTextBytes = 1200;
constexpr int kListOutputPin = 4; // "List"

constexpr int kInterestingOpcodes[] = {7, 7, 7, 0, 1, 11, 12, 2, 3, 4, 5, 6, 8, 9, 10, 13, -1};

float anyFloat(FuzzedDataProvider& in) {
    return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
}

// A pin value as each data type would carry it, plus anything at all.
std::int32_t anyPinInteger(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: return in.ConsumeIntegralInRange(-2, 3); // the settings' own range and just beyond
    case 1: return in.ConsumeIntegral<std::int8_t>();
    case 2: return in.ConsumeIntegral<std::int16_t>();
    case 3: return in.ConsumeBool() ? 1 : 0;
    default: return in.ConsumeIntegral<std::int32_t>();
    }
}

class ReferenceHostSession {
public:
    explicit ReferenceHostSession(FuzzedDataProvider& input) : in(input) {
        host::InstanceOptions options;
        options.userInterface = host::UserInterface::Required;
        options.blockSize = in.ConsumeIntegralInRange(1, kMaxBlockSize);
        options.logCapacity = 0;
        if (in.ConsumeBool()) {
            options.wiredLists.emplace_back(kListOutputPin,
                                            in.ConsumeRandomLengthString(kMaxListTextBytes));
        }
        instance = std::make_unique<host::ModuleInstance>(fuzz::floatToListLibrary(), options);
    }

    void run() {
        for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: dispatch(); break;
            case 1: setPin(); break;
            case 2: wireList(); break;
            case 3: instance->processBlock(); break;
            default: instance->setFloat(kPinFloat, anyFloat(in)); break; // the module's main road
            }
        }
    }

private:
    static constexpr int kPinFloat = 3;

    void dispatch() {
        host::GuiInstance* gui = instance->gui();
        const int opcode =
            in.ConsumeBool() ? in.PickValueInArray(kInterestingOpcodes) : in.ConsumeIntegral<int>();
        if (opcode == static_cast<int>(GuiDispatch::Close)) {
            gui->close(); // through the host, which lets go of the handle
            return;
        }
        const int index = in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 10) : in.ConsumeIntegral<int>();
        const int value = anyPinInteger(in);
        scratch = {};
        void* ptr = in.ConsumeBool() ? scratch.bytes : nullptr;
        const HostResult result =
            instance->dispatchToGui(static_cast<GuiDispatch>(opcode), index, value, ptr, anyFloat(in));
        if (static_cast<unsigned>(opcode) > kGuiDispatchLast) FUZZ_CHECK(result == 0);
    }

    void setPin() {
        const int pin = in.ConsumeIntegralInRange(-1, instance->pins().size());
        const int state = in.ConsumeIntegralInRange(-1, 3);
        try {
            if (in.ConsumeBool()) {
                instance->setFloat(pin, anyFloat(in), state);
            } else {
                instance->setInteger(pin, anyPinInteger(in), state);
            }
        } catch (const host::HostError&) {
            // no such pin, or a pin of another type: the host refuses
        }
    }

    void wireList() { instance->wireList(kListOutputPin, in.ConsumeRandomLengthString(kMaxListTextBytes)); }

    FuzzedDataProvider& in;
    std::unique_ptr<host::ModuleInstance> instance;
    struct Scratch {
        alignas(std::max_align_t) unsigned char bytes[256];
    } scratch = {};
};

void runScriptedHost(FuzzedDataProvider& in) {
    fuzz::ScriptedGuiHost scripted(in, fuzz::floatToListLibrary());
    // Requests before open are part of what a host may send.
    for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) scripted.sendAnyRequest();
    scripted.close();
}

} // namespace

// Loaded before fuzzing starts, so that libFuzzer counts the library's coverage from the first
// input on.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::floatToListLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        runScriptedHost(in);
    } else {
        ReferenceHostSession session(in);
        session.run();
    }
    return 0;
}
