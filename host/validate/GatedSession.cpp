#include "GatedSession.h"

#include <bit>
#include <optional>
#include <string>

#include "AudioProbe.h"
#include "CheckContext.h"
#include "PlanRunner.h"
#include "SeededRandom.h"
#include "host/loader/CallMarker.h"
#include "host/loader/HandleRegistry.h"
#include "host/loader/ModuleObject.h"
#include "host/runtime/AudioInstance.h"
#include "host/runtime/GuiInstance.h"
#include "host/runtime/Host.h"
#include "framework/LibraryExports.h"
#include "framework/ModuleHandle.h"
#include "framework/ModuleProperties.h"
#include "framework/Plug.h"

namespace host {
namespace {
constexpr int kCapacity = 1024;
constexpr int kBlockSizes[] = {64, 1, 37, 256, 1024};
constexpr float kSampleRates[] = {44100.0f, 48000.0f};
constexpr int kModuleIndex = 0;

template <class Function>
void* functionAddress(Function function) {
    return reinterpret_cast<void*>(function);
}

std::uintptr_t word(int value) { return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(value)); }
std::uintptr_t word(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }

// The host's view of an audio-side object: a handle like the object's own whose entries call
// the object's through the gate. Its object word names this record, so every call finds its way
// back; the object's requests reach `host`, which keeps what it sends.
struct GatedAudio : RequestWatcher {
    AudioModuleHandle standIn{};
    AudioModuleHandle* real = nullptr;
    EntryGate* gate = nullptr;
    SessionOutcome* outcome = nullptr;
    Host host{{.delivery = ChangeDelivery::Kept, .watcher = this}};
    std::optional<AudioInstance> instance;

    static GatedAudio& of(void* address) { return *static_cast<GatedAudio*>(address); }
    static GatedAudio& of(ModuleHandle* handle) { return of(reinterpret_cast<AudioModuleHandle*>(handle)->object); }

    HostResult pass(EntryCall call) {
        ++outcome->calls;
        return gate->pass(call);
    }

    // The object may change its process function (request 22) or, in principle, its event entry.
    void followEntries() {
        standIn.process = real->process != nullptr ? &process : nullptr;
        standIn.event = real->event != nullptr ? &event : nullptr;
    }

    static HostResult MODULE_ABI dispatch(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                          float opt) {
        GatedAudio& self = of(handle);
        const HostResult answer =
            self.pass({EntryCall::Entry::AudioDispatch, functionAddress(self.real->dispatch),
                       {word(self.real), word(opcode), word(index), word(value), word(ptr),
                        std::bit_cast<std::uint32_t>(opt)},
                       6});
        // After close the object has freed itself, its handle with it: nothing more is read.
        if (opcode == ModuleObject::kCloseOpcode) {
            self.real = nullptr;
        } else {
            self.followEntries();
        }
        return answer;
    }
    static void MODULE_ABI process(void* object, int sampleOffset, int sampleCount) {
        GatedAudio& self = of(object);
        // The object took its process function away inside a request, before followEntries ran:
        // a host has nothing to call then.
        if (self.real->process == nullptr) return;
        self.pass({EntryCall::Entry::Process, functionAddress(self.real->process),
                   {word(self.real->object), word(sampleOffset), word(sampleCount)}, 3});
        self.followEntries();
    }
    static void MODULE_ABI event(void* object, Event* given) {
        GatedAudio& self = of(object);
        self.pass({EntryCall::Entry::Event, functionAddress(self.real->event), {word(self.real->object), word(given)},
                   2});
        self.followEntries();
    }
    void transmitted(const Transmission& sent) noexcept override {
        std::vector<std::int32_t>& kept = outcome->sent;
        if (kept.size() + 3 <= kept.capacity()) kept.insert(kept.end(), {sent.plug, sent.state, sent.clock});
    }
};

// The same for a user-interface-side object, whose requests get the quiet host's answers.
struct GatedGui {
    GuiModuleHandle standIn{};
    GuiModuleHandle* real = nullptr;
    EntryGate* gate = nullptr;
    SessionOutcome* outcome = nullptr;
    Host host;

    static HostResult MODULE_ABI dispatch(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                          float opt) {
        auto& self = *static_cast<GatedGui*>(reinterpret_cast<GuiModuleHandle*>(handle)->object);
        ++self.outcome->calls;
        return self.gate->pass({EntryCall::Entry::GuiDispatch, functionAddress(self.real->dispatch),
                                {word(self.real), word(opcode), word(index), word(value), word(ptr),
                                 std::bit_cast<std::uint32_t>(opt)},
                                6});
    }
};

// getModuleProperties and makeModule are called here rather than through a ModuleObject, so they
// are marked here: a crash in them is the library's (CallMarker.h).
ModuleHandle* make(const SharedLibrary& code, ModuleKind kind, HostCallback callback, void* hostHandle,
                   EntryGate& gate, SessionOutcome& outcome) {
    ++outcome.calls;
    const CallMarker call(MarkedCall{code.path().c_str(), "makeModule", -1, nullptr, hostHandle, static_cast<int>(kind)});
    return reinterpret_cast<ModuleHandle*>(
        gate.pass({EntryCall::Entry::MakeModule, functionAddress(code.symbol(kMakeModuleExport)),
                   {word(kModuleIndex), word(static_cast<int>(kind)), word(functionAddress(callback)), word(hostHandle)},
                   4}));
}

void describe(const SharedLibrary& code, EntryGate& gate, SessionOutcome& outcome) {
    const SymbolAddress properties = code.symbol(kGetModulePropertiesExport);
    for (int index : {kModuleIndex, kModuleIndex + 1}) {
        ModuleProperties record{};
        ++outcome.calls;
        const CallMarker call(code.path().c_str(), "getModuleProperties");
        outcome.answers.push_back(gate.pass(
            {EntryCall::Entry::ModuleProperties, functionAddress(properties), {word(index), word(&record)}, 2}));
        outcome.answers.push_back(record.sdkVersion);
    }
}

// Every input told it streams at each rate, new values in every block, each block in two calls;
// then the inputs told they are static, and one more call.
BlockPlan sessionPlan(const PinTable& pins, SeededRandom& random) {
    BlockPlan plan;
    const auto tellInputs = [&](int state) {
        for (const PinInfo& pin : pins) {
            if (pin.hasPlug() && !pin.isOutput()) plan.event(pin.plug, state);
        }
    };
    for (float rate : kSampleRates) {
        plan.setRate(rate);
        tellInputs(kPlugStreaming);
        for (int size : kBlockSizes) {
            plan.setBlockSize(size);
            for (const PinInfo& pin : pins) {
                if (pin.isOutput()) continue;
                if (pin.dataType == PinDataType::Audio) {
                    plan.signal(pin.index, PinSignal::noise(SeededRandom(random.next()), 1.0f));
                } else if (pin.dataType == PinDataType::Float) {
                    plan.signal(pin.index, PinSignal::of(PinValue::ofFloat(random.uniform(-10.0f, 10.0f))));
                }
            }
            plan.process(0, size / 2, false);
            plan.process(size / 2, size - size / 2);
        }
        tellInputs(kPlugStatic);
        plan.process(0, kBlockSizes[0]);
    }
    return plan;
}

void runAudioObject(const std::shared_ptr<const SharedLibrary>& code, EntryGate& gate, SeededRandom& random,
                    SessionOutcome& outcome) {
    GatedAudio gated;
    gated.gate = &gate;
    gated.outcome = &outcome;
    ModuleHandle* made = make(*code, ModuleKind::Audio, &Host::entry, &gated.host, gate, outcome);
    if (made == nullptr || made->magic != kAudioHandleMagic) {
        blocked("exports.make-module", "needs an audio-side object from makeModule(0, 1)");
    }
    gated.real = reinterpret_cast<AudioModuleHandle*>(made);
    // The object calls the host with its own handle, not the stand-in's.
    const HandleRegistration own(made, &gated.host, ModuleKind::Audio);
    gated.standIn = *gated.real;
    gated.standIn.dispatch = &GatedAudio::dispatch;
    gated.standIn.object = &gated;
    gated.followEntries();

    AudioOptions options;
    options.blockSize = kBlockSizes[0];
    options.honourSleep = false; // every call of the session is made
    options.buffers.capacity = kCapacity;
    // A module that writes past its block is processing.guard-samples' finding; here it must
    // not spoil the heap for what comes after.
    options.buffers.guardSamples = AudioProbe::kGuard;
    gated.instance.emplace(ModuleObject(code, reinterpret_cast<ModuleHandle*>(&gated.standIn), ModuleKind::Audio),
                           "the module", options);
    AudioInstance& instance = *gated.instance;
    gated.host.attach(instance);
    instance.open();
    const BlockPlan plan = sessionPlan(instance.pins(), random);
    PlanRunner runner(instance, plan);
    runner.run([&](const PlanStep& call) {
        runner.make(call);
        if (call.endsBlock) appendOutputs(instance, call.offset + call.samples, outcome.outputBits);
    });
    outcome.answers.push_back(instance.close());
}

void runGuiObject(const std::shared_ptr<const SharedLibrary>& code, const PinTable& pins, EntryGate& gate,
                  SessionOutcome& outcome) {
    GatedGui gated;
    gated.gate = &gate;
    gated.outcome = &outcome;
    ModuleHandle* made = make(*code, ModuleKind::Gui, &Host::entry, &gated.host, gate, outcome);
    if (made == nullptr) return; // no user-interface side
    if (made->magic != kGuiHandleMagic) blocked("exports.make-module", "makeModule(0, 2) gives no user-interface object");
    outcome.hadGui = true;
    gated.real = reinterpret_cast<GuiModuleHandle*>(made);
    const HandleRegistration own(made, &gated.host, ModuleKind::Gui);
    gated.standIn = *gated.real;
    gated.standIn.dispatch = &GatedGui::dispatch;
    gated.standIn.object = &gated;
    GuiInstance instance(ModuleObject(code, reinterpret_cast<ModuleHandle*>(&gated.standIn), ModuleKind::Gui));
    outcome.answers.push_back(instance.open(false));
    for (const PinInfo& pin : pins) {
        if (isGuiSidePin(pin)) instance.notifyPinChanged(pin.index);
    }
    outcome.answers.push_back(instance.close());
}
} // namespace

SessionOutcome runGatedSession(const std::shared_ptr<const SharedLibrary>& code, const PinTable& pins,
                               EntryGate& gate, std::uint64_t seed) {
    SessionOutcome outcome;
    outcome.sent.reserve(1 << 12);
    SeededRandom random(seed);
    describe(*code, gate, outcome);
    runAudioObject(code, gate, random, outcome);
    runGuiObject(code, pins, gate, outcome);
    return outcome;
}

} // namespace host
