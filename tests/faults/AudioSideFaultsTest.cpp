// The audio side of both libraries under a careless host: one row per fault, with what the
// module does about it. Every row runs the same script (make, open, the host's pin changes, one
// block, close) with the fault switched on and, where the fault is an extra act of the host,
// that act before the open or after the pin changes. Whatever the fault, the guard zones around
// every buffer stay intact and close answers 1; natively the sanitizer build also checks that
// no object reads or writes outside its own memory.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "CarelessHost.h"
#include "framework/Opcodes.h"
#include "framework/Plug.h"

namespace {

using faults::CarelessHost;
using faults::Faults;
using faults::Side;

enum class Library { Rescaler, FloatToList };

const host::ModuleLibrary& libraryFor(Library library) {
    static const host::ModuleLibrary rescaler(RESCALER_LIBRARY);
    static const host::ModuleLibrary floatToList(FLOAT_TO_LIST_LIBRARY);
    return library == Library::Rescaler ? rescaler : floatToList;
}

// The rescaler's pins and plugs (all six are audio, plug = pin).
constexpr int kInput = 0;
constexpr int kLowIn = 1;
constexpr int kHighIn = 2;
constexpr int kLowOut = 3;
constexpr int kHighOut = 4;
constexpr int kOutput = 5;
// The float-to-list module's pins and plugs.
constexpr int kPinGuiToDspIn = 2;
constexpr int kPinFloat = 3;
constexpr int kPinList = 4;
constexpr int kPlugGuiToDspIn = 1;
constexpr int kPlugFloat = 2;
// What the host sends the float-to-list module: 70000 keeps its low 16 bits, 4464.
constexpr std::int32_t kChoice = 70000;
constexpr std::int32_t kChoiceLow16 = 4464;

struct AudioOutcome {
    int transmissions;    // requests 0 the object made
    bool outputRescaled;  // rescaler: Output holds Input mapped; else Output is left at 0
    std::int32_t listOut; // float-to-list: the "List" member at the end
};

using HostAct = void (*)(CarelessHost&);

struct AudioFaultCase {
    const char* fault;
    Library library;
    Faults faults;
    HostAct beforeOpen;  // null: nothing extra
    HostAct afterEvents; // null: nothing extra
    AudioOutcome expected;
};

void PrintTo(const AudioFaultCase& c, std::ostream* os) {
    *os << (c.library == Library::Rescaler ? "rescaler: " : "float-to-list: ") << c.fault;
}

// ---- extra acts of the host ----

void eventsBeforeOpen(CarelessHost& host) {
    for (int plug = -1; plug <= 6; ++plug) host.deliver(plug, kPlugStreaming);
    EXPECT_TRUE(host.requests().empty()); // no plug table yet: nothing to react with
}

void processBeforeOpen(CarelessHost& host) {
    host.process(0, CarelessHost::kBlockSize);
    for (const float s : host.buffer(kOutput)) EXPECT_EQ(s, 0.0f);
}

void openTwice(CarelessHost& host) { host.openAudio(); }

void eventsForMissingPlugs(CarelessHost& host) {
    const int plugs[] = {-1, host.pins().plugCount(), 99999, 100000, INT_MAX, INT_MIN};
    for (const int plug : plugs) host.deliver(plug, kPlugStreaming);
}

void unhandledEvents(CarelessHost& host) {
    const std::int32_t types[] = {1, 2, 3, 20, 22, -1, INT_MIN, INT_MAX};
    for (const std::int32_t type : types) {
        Event event{0, type, kPlugStreaming, -1, 0, nullptr};
        host.sendEvent(&event);
    }
    Event deferredWithoutTarget{0, static_cast<std::int32_t>(EventType::DeferredCall), 0, 0, 0, nullptr};
    host.sendEvent(&deferredWithoutTarget);
    host.sendEvent(nullptr);
}

void negativeRanges(CarelessHost& host) {
    host.process(-1, 8);
    host.process(0, -8);
    host.process(INT_MIN, INT_MIN);
    host.process(0, 0);
}

void nullHandleAndRecord(CarelessHost& host) {
    AudioModuleHandle* h = host.audioHandle();
    EXPECT_EQ(h->dispatch(nullptr, static_cast<int>(AudioDispatch::Open), 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(h->dispatch(nullptr, static_cast<int>(AudioDispatch::Close), 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(host.dispatchAudio(static_cast<int>(AudioDispatch::GetPinProperties), 0), 0);
    h->event(nullptr, nullptr);
}

void badBlockSizeThenStaticInput(CarelessHost& host) {
    host.dispatchAudio(static_cast<int>(AudioDispatch::SetBlockSize), 0, -1);
    host.dispatchAudio(static_cast<int>(AudioDispatch::SetSampleRate), 0, 0, nullptr, NAN);
    host.deliver(kInput, kPlugStatic); // the rescaler counts down the (negative) block size
}

// ---- the script every row runs ----

void changePins(CarelessHost& host, Library library) {
    if (library == Library::Rescaler) {
        const auto fill = [&](int pin, float v) {
            for (float& s : host.buffer(pin)) s = v;
        };
        fill(kLowIn, 0.0f);
        fill(kHighIn, 10.0f);
        fill(kLowOut, -5.0f);
        fill(kHighOut, 5.0f);
        auto input = host.buffer(kInput);
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = -2.0f + 0.25f * static_cast<float>(i);
        host.deliver(kInput, kPlugStreaming);
        return;
    }
    host.setMember(kPinFloat, 0, 2.5f);
    host.deliver(kPlugFloat, kPlugChangedOnce);
    host.setMember(kPinGuiToDspIn, kChoice);
    host.deliver(kPlugGuiToDspIn, kPlugChangedOnce);
}

void expectOutput(CarelessHost& host, bool rescaled) {
    const auto output = host.buffer(kOutput);
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (!rescaled) {
            EXPECT_EQ(output[i], 0.0f) << "sample " << i;
            continue;
        }
        // [0, 10] onto [-5, 5]
        const float x = -2.0f + 0.25f * static_cast<float>(i);
        const float clamped = std::fmin(std::fmax(x, 0.0f), 10.0f);
        EXPECT_NEAR(output[i], clamped - 5.0f, 1e-5f) << "sample " << i;
    }
}

class AudioSideFault : public ::testing::TestWithParam<AudioFaultCase> {};

TEST_P(AudioSideFault, TheModuleSurvivesWithTheStatedOutcome) {
    const AudioFaultCase& c = GetParam();
    CarelessHost host(libraryFor(c.library), c.faults);
    host.makeAudio();
    if (c.beforeOpen != nullptr) c.beforeOpen(host);
    host.openAudio();
    host.dispatchAudio(static_cast<int>(AudioDispatch::SetSampleRate), 0, 0, nullptr, 48000.0f);
    host.dispatchAudio(static_cast<int>(AudioDispatch::SetBlockSize), 0, CarelessHost::kBlockSize);
    changePins(host, c.library);
    if (c.afterEvents != nullptr) c.afterEvents(host);
    host.process(0, CarelessHost::kBlockSize);

    EXPECT_EQ(host.count(Side::Audio, static_cast<int>(AudioHostRequest::Transmit)),
              c.expected.transmissions);
    if (c.library == Library::Rescaler) {
        expectOutput(host, c.expected.outputRescaled);
    } else {
        EXPECT_EQ(host.integerMember(kPinList), c.expected.listOut);
    }
    EXPECT_TRUE(host.guardsIntact());
    EXPECT_EQ(host.closeAudio(), 1);
}

constexpr Library R = Library::Rescaler;
constexpr Library F = Library::FloatToList;
constexpr int kNoList = 0; // rescaler rows: no list member

const AudioFaultCase kAudioFaultCases[] = {
    // fault, library, faults, before open, after the pin changes, {transmissions, rescaled, List}
    {"a careful host", R, {}, nullptr, nullptr, {1, true, kNoList}},
    {"a careful host", F, {}, nullptr, nullptr, {2, false, kChoiceLow16}},
    // No plug table without a HostCallback: no Event reaches the module, but the rescaler's
    // process function is installed at open and maps the buffers the host gave.
    {"no HostCallback", R, {.noCallback = true}, nullptr, nullptr, {0, true, kNoList}},
    {"no HostCallback", F, {.noCallback = true}, nullptr, nullptr, {0, false, 0}},
    {"request 14 answers 0 plugs", R, {.plugCount = 0}, nullptr, nullptr, {0, true, kNoList}},
    {"request 14 answers 0 plugs", F, {.plugCount = 0}, nullptr, nullptr, {0, false, 0}},
    {"request 14 answers -5 plugs", R, {.plugCount = -5}, nullptr, nullptr, {0, true, kNoList}},
    {"request 14 answers -5 plugs", F, {.plugCount = -5}, nullptr, nullptr, {0, false, 0}},
    // The extra plugs stay unused: Events for them are dropped (see the row of missing plugs).
    {"request 14 answers 100000 plugs", R, {.plugCount = 100000}, nullptr, eventsForMissingPlugs,
     {1, true, kNoList}},
    {"request 14 answers 100000 plugs", F, {.plugCount = 100000}, nullptr, eventsForMissingPlugs,
     {2, false, kChoiceLow16}},
    // No plug for the last output: its change is kept in the member but not announced.
    {"request 14 answers one plug fewer than the pins need", R, {.plugCount = 5}, nullptr, nullptr,
     {0, true, kNoList}},
    {"request 14 answers one plug fewer than the pins need", F, {.plugCount = 3}, nullptr, nullptr,
     {1, false, kChoiceLow16}},
    // Neither module asks for a buffer; a process call on members without buffers writes nothing.
    {"request 7 answers null and no buffer reaches the members", R, {.noBuffers = true}, nullptr,
     nullptr, {1, false, kNoList}},
    {"request 7 answers null and no buffer reaches the members", F, {.noBuffers = true}, nullptr,
     nullptr, {2, false, kChoiceLow16}},
    {"request 11 scribbles over the whole notice buffer", R, {.scribbleOnNotice = true}, nullptr,
     nullptr, {1, true, kNoList}},
    {"Events for every plug before open", R, {}, eventsBeforeOpen, nullptr, {1, true, kNoList}},
    {"Events for every plug before open", F, {}, eventsBeforeOpen, nullptr, {2, false, kChoiceLow16}},
    {"a process call before open", R, {}, processBeforeOpen, nullptr, {1, true, kNoList}},
    {"a process call before open", F, {}, processBeforeOpen, nullptr, {2, false, kChoiceLow16}},
    {"a second open", R, {}, openTwice, nullptr, {1, true, kNoList}},
    {"a second open", F, {}, openTwice, nullptr, {2, false, kChoiceLow16}},
    {"Events for plugs that do not exist", R, {}, nullptr, eventsForMissingPlugs, {1, true, kNoList}},
    {"Events for plugs that do not exist", F, {}, nullptr, eventsForMissingPlugs,
     {2, false, kChoiceLow16}},
    {"Events of unhandled types, a deferred call without target, a null Event", R, {}, nullptr,
     unhandledEvents, {1, true, kNoList}},
    {"Events of unhandled types, a deferred call without target, a null Event", F, {}, nullptr,
     unhandledEvents, {2, false, kChoiceLow16}},
    {"process calls with a negative offset or count", R, {}, nullptr, negativeRanges,
     {1, true, kNoList}},
    {"process calls with a negative offset or count", F, {}, nullptr, negativeRanges,
     {2, false, kChoiceLow16}},
    {"dispatch with a null handle, pin request with a null record", R, {}, nullptr,
     nullHandleAndRecord, {1, true, kNoList}},
    {"dispatch with a null handle, pin request with a null record", F, {}, nullptr,
     nullHandleAndRecord, {2, false, kChoiceLow16}},
    // The count-down starts from -1: the block still runs, and the module asks to sleep.
    {"a block size of -1, then a static Input", R, {}, nullptr, badBlockSizeThenStaticInput,
     {1, true, kNoList}},
};

INSTANTIATE_TEST_SUITE_P(CarelessHosts, AudioSideFault, ::testing::ValuesIn(kAudioFaultCases));

} // namespace
