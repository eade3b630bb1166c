// The audio module base against a scripted host: plug building, event delivery, process
// function switching and the dispatch table.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/AudioModuleBase.h"
#include "framework/Opcodes.h"
#include "framework/Plug.h"
#include "ScriptedAudioHost.h"

namespace {

// One row of the pin table a test hands to TableModule; when hasMember is false the module leaves
// valuePtr unset, and the base is expected to point the plug at its own inline cell instead.
struct PinRow {
    PinDataType dataType;
    std::int32_t flags;
    bool hasMember;
};

// A module whose pin table a test chooses; it records what the base asks of it.
class TableModule : public AudioModuleBase {
public:
    // The optional destroyed flag is set by the destructor, so a test can see that the Close
    // dispatch deleted the object; the fixture relies on it to decide whether TearDown still has
    // to close.
    TableModule(HostCallback cb, void* host, std::vector<PinRow> rows, bool* destroyed = nullptr)
        : AudioModuleBase(cb, host), rows(std::move(rows)), destroyed(destroyed) {}
    ~TableModule() override {
        if (destroyed) *destroyed = true;
    }

    // Records every index the base asks for, including ones past the table, so tests can check the
    // exact order of lookups. Returning false for an index outside the table is what tells the
    // base that no such pin exists.
    bool getPinProperties(int pinIndex, PinProperties* out) override {
        describedPins.push_back(pinIndex);
        if (pinIndex < 0 || pinIndex >= static_cast<int>(rows.size())) return false;
        const PinRow& row = rows[static_cast<std::size_t>(pinIndex)];
        out->dataType = row.dataType;
        out->flags = row.flags;
        // The member for pin i is always members[i], so a plug's valuePtr shows which pin it was
        // built from: a plug pointing at members[2] came from pin 2.
        if (row.hasMember) out->valuePtr = &members[pinIndex];
        return true;
    }
    // Stores the state as it is at delivery time, before the base resets a changed-once plug to
    // static, so the two can be checked apart.
    void onPlugStateChange(Plug& plug) override {
        deliveries.push_back({plug.index, plug.state});
    }
    // value2 is a short here, so the base must narrow the event's wider value2 on the way in; the
    // forwarded-event test checks that narrowing.
    void onEventType2(int time, int value, short value2) override {
        forwarded = {time, value, value2};
    }

    struct Delivery {
        int plug;
        int stateSeen;
    };
    std::vector<PinRow> rows;
    bool* destroyed;
    std::vector<int> describedPins;
    std::vector<Delivery> deliveries;
    struct {
        int time, value;
        short value2;
    } forwarded{};
    // Backing storage for pin members; index 15 is also written by noteDeferred as a marker, so
    // the pin tables in these tests stay well below that size.
    std::int32_t members[16] = {};
    using AudioModuleBase::plugs;
};

// Plain pins with no flags and a member, used wherever a test needs filler rows.
constexpr PinRow kAudioPin{PinDataType::Audio, 0, true};
constexpr PinRow kFloatPin{PinDataType::Float, 0, true};

// A pin-state event as the host would send it: the new state travels in value and the plug number
// in target, with a time of 0 and no next event.
Event stateChange(int plug, int state) {
    return Event{0, static_cast<int>(EventType::PinStateChange), state, 0, plug, nullptr};
}

class AudioModuleBaseTest : public ::testing::Test {
protected:
    // The plug count is set on the scripted host before construction, because the base asks the
    // host for it later, during Open. The module is created with new because Close deletes it.
    TableModule* make(std::vector<PinRow> rows, int plugCount) {
        host.plugCount = plugCount;
        module = new TableModule(&ScriptedHost::callback, &host, std::move(rows), &destroyed);
        return module;
    }
    // Calls through the handle's own dispatch entry and passes the handle as its first argument,
    // the way a host calls a module. Sample rate travels in opt and block size in value.
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f) {
        AudioModuleHandle* h = module->moduleHandle();
        return h->dispatch(reinterpret_cast<ModuleHandle*>(h), opcode, index, value, ptr, opt);
    }
    // Event delivery receives the handle's object word, not the handle itself, matching how the
    // host calls the event entry.
    void send(Event event) { module->moduleHandle()->event(module->moduleHandle()->object, &event); }
    // Closes only if the test has not already destroyed the module, so no module is deleted twice
    // and none is left alive.
    void TearDown() override {
        if (!destroyed) dispatch(static_cast<int>(AudioDispatch::Close));
    }

    ScriptedHost host;
    TableModule* module = nullptr;
    bool destroyed = false;
};

// Construction alone must fill the handle and send nothing to the host. The handle is a separate
// object from the module, and the defaults of 44100 Hz and 1024 samples apply until the host sets
// its own.
TEST_F(AudioModuleBaseTest, HandleWordsAfterConstruction) {
    make({}, 0);
    const AudioModuleHandle& h = *module->moduleHandle();
    EXPECT_EQ(h.magic, kAudioHandleMagic);
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.hostHandle, &host);
    EXPECT_EQ(h.object, static_cast<AudioModuleBase*>(module));
    EXPECT_EQ(h.reserved4, 0u);
    EXPECT_NE(h.dispatch, nullptr);
    EXPECT_EQ(h.process, &AudioModuleBase::doNothing);
    EXPECT_NE(h.event, nullptr);
    for (std::uintptr_t w : h.reserved8) EXPECT_EQ(w, 0u);
    EXPECT_NE(static_cast<void*>(module->moduleHandle()), static_cast<void*>(module));
    EXPECT_TRUE(host.log.empty()) << "construction sends nothing";
    EXPECT_EQ(module->getSampleRate(), 44100.0f);
    EXPECT_EQ(module->getBlockSize(), 1024);
}

// Four pins but only three host plugs: pin 1 gets no plug, so plug 1 takes pin 2's member and plug
// 2 takes pin 3's, while each plug keeps its own index.
TEST_F(AudioModuleBaseTest, GuiSidePinGetsNoPlugAndShiftsTheRest) {
    make({kFloatPin, {PinDataType::Float, 0x30500, true}, {PinDataType::Integer, 0x28500, true},
          kFloatPin},
         3);
    dispatch(static_cast<int>(AudioDispatch::Open));
    ASSERT_EQ(module->plugCount(), 3);
    EXPECT_EQ(module->plug(0).valuePtr, &module->members[0]);
    EXPECT_EQ(module->plug(1).valuePtr, &module->members[2]) << "0x8000 overrides 0x400";
    EXPECT_EQ(module->plug(2).valuePtr, &module->members[3]);
    EXPECT_EQ(module->plug(2).index, 2);
}

// The number of plugs comes from the host, not from the pin table, so pins 2 and 3 end up with no
// plug at all.
TEST_F(AudioModuleBaseTest, FewerHostPlugsThanPinsFillsOnlyThose) {
    make({kFloatPin, kFloatPin, kFloatPin, kFloatPin}, 2);
    dispatch(static_cast<int>(AudioDispatch::Open));
    ASSERT_EQ(module->plugCount(), 2);
    EXPECT_EQ(module->plug(1).valuePtr, &module->members[1]);
    // Pin 2 is described (the plugs ran out there), then pin 1 is looked at for repeating.
    EXPECT_EQ(module->describedPins, (std::vector<int>{0, 1, 2, 1}));
}

// Four plugs over two pins, and the last pin has no repeat flag: plugs 2 and 3 stay empty, with a
// null owner and valuePtr. Index 2 is such an empty plug, 4 equals the plug count and -1 is
// negative.
TEST_F(AudioModuleBaseTest, ExtraPlugsWithoutRepeatFlagStayUninitialised) {
    make({kFloatPin, kFloatPin}, 4);
    dispatch(static_cast<int>(AudioDispatch::Open));
    ASSERT_EQ(module->plugCount(), 4);
    EXPECT_TRUE(module->hasPlug(1));
    EXPECT_FALSE(module->hasPlug(2));
    EXPECT_EQ(module->plug(2).owner, nullptr);
    EXPECT_EQ(module->plug(3).valuePtr, nullptr);
    // Events for them, and for plugs beyond the table, reach nobody.
    send(stateChange(2, kPlugChangedOnce));
    send(stateChange(4, kPlugChangedOnce));
    send(stateChange(-1, kPlugChangedOnce));
    EXPECT_TRUE(module->deliveries.empty());
}

// With kRepeatLast on the last pin, each extra plug copies that pin's data type. Each one also
// asks the host once for its buffer, so two extra plugs mean exactly two PlugBuffer requests.
TEST_F(AudioModuleBaseTest, ExtraPlugsRepeatTheLastPinWithInlineStorage) {
    make({kFloatPin, {PinDataType::Audio, PinFlags::kRepeatLast, true}}, 4);
    dispatch(static_cast<int>(AudioDispatch::Open));
    for (int j = 2; j < 4; ++j) {
        ASSERT_TRUE(module->hasPlug(j));
        const Plug& p = module->plug(j);
        EXPECT_EQ(p.dataType, static_cast<int>(PinDataType::Audio));
        EXPECT_EQ(p.valuePtr, &p.cell) << "no member: the buffer address lives in the plug";
        EXPECT_EQ(p.cell.buffer, host.buffers[j]) << "asked with request 7 for plug " << j;
    }
    EXPECT_EQ(host.count(AudioHostRequest::PlugBuffer), 2);
}

// Each data type gets its own fresh module, closed at the end of its round; destroyed is cleared
// after each close so the next round's deletion can be seen.
TEST_F(AudioModuleBaseTest, InlineStorageIsClearedPerDataType) {
    const PinDataType types[] = {PinDataType::List, PinDataType::Boolean, PinDataType::Float,
                                 PinDataType::Integer};
    for (PinDataType type : types) {
        make({{type, PinFlags::kRepeatLast, false}}, 2);
        dispatch(static_cast<int>(AudioDispatch::Open));
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(module->plug(j).valuePtr, &module->plug(j).cell);
            // Whatever the data type, a repeated plug's inline cell starts out as integer zero.
            EXPECT_EQ(module->plug(j).cell.integer, 0);
        }
        dispatch(static_cast<int>(AudioDispatch::Close));
        EXPECT_TRUE(destroyed);
        destroyed = false;
    }
    destroyed = true; // nothing left for TearDown
}

// With no plugs the base still asks for pin 0 and then for pin -1, leaves the plug table null, and
// drops events for plug 0.
TEST_F(AudioModuleBaseTest, ZeroPlugCountStillDescribesPinZeroThenMinusOne) {
    make({kFloatPin}, 0);
    dispatch(static_cast<int>(AudioDispatch::Open));
    EXPECT_EQ(module->plugCount(), 0);
    EXPECT_EQ(module->plugs, nullptr);
    EXPECT_EQ(module->describedPins, (std::vector<int>{0, -1}));
    send(stateChange(0, kPlugChangedOnce));
    EXPECT_TRUE(module->deliveries.empty());
}

// Built without make and without a callback, so host.plugCount plays no part; Open then builds no
// plugs, and callHost answers 0 instead of reaching a host.
TEST_F(AudioModuleBaseTest, NoHostCallbackBuildsNoPlugs) {
    module = new TableModule(nullptr, nullptr, {kFloatPin}, &destroyed);
    dispatch(static_cast<int>(AudioDispatch::Open));
    EXPECT_EQ(module->plugCount(), 0);
    EXPECT_EQ(module->callHost(static_cast<int>(AudioHostRequest::SampleClock), 0, 0, nullptr, 0), 0);
}

// The host answers 1 on the second Open, and the plug count follows it, so Open builds the plug
// table again rather than keeping the first one.
TEST_F(AudioModuleBaseTest, SecondOpenRebuildsThePlugTable) {
    make({kFloatPin, kFloatPin}, 2);
    dispatch(static_cast<int>(AudioDispatch::Open));
    host.plugCount = 1;
    dispatch(static_cast<int>(AudioDispatch::Open));
    EXPECT_EQ(module->plugCount(), 1); // the first table is freed (the sanitizer build checks)
}

// Plug 1's changed-once state reaches the hook as it was sent and is then reset to static, while
// plug 0's streaming state is left as it is.
TEST_F(AudioModuleBaseTest, ChangedOnceIsResetAfterDeliveryStreamingStays) {
    make({kFloatPin, kFloatPin}, 2);
    dispatch(static_cast<int>(AudioDispatch::Open));
    send(stateChange(1, kPlugChangedOnce));
    send(stateChange(0, kPlugStreaming));
    ASSERT_EQ(module->deliveries.size(), 2u);
    EXPECT_EQ(module->deliveries[0].plug, 1);
    EXPECT_EQ(module->deliveries[0].stateSeen, kPlugChangedOnce);
    EXPECT_EQ(module->plug(1).state, kPlugStatic);
    EXPECT_EQ(module->plug(0).state, kPlugStreaming);
}

// A value2 of 0x1FFFF keeps its low 16 bits, 0xFFFF, which reads as -1 in a signed short. The
// event of type 99 must pass without effect and without reaching any hook.
TEST_F(AudioModuleBaseTest, ForwardedEventPassesLow16BitsSigned) {
    make({}, 0);
    Event e{77, static_cast<int>(EventType::Forwarded), 5, 0x1FFFF, 0, nullptr};
    send(e);
    EXPECT_EQ(module->forwarded.time, 77);
    EXPECT_EQ(module->forwarded.value, 5);
    EXPECT_EQ(module->forwarded.value2, -1);
    Event unknown{0, 99, 0, 0, 0, nullptr};
    send(unknown); // ignored
}

// Marks members[15] so the test can see that the queued function actually ran.
void MODULE_ABI noteDeferred(AudioModuleBase* m) { static_cast<TableModule*>(m)->members[15] = 1; }

// Queuing sends one QueueEvent request. The test then plays the host and delivers the event back,
// with the function address carried in the target field, and the base calls it with the module.
TEST_F(AudioModuleBaseTest, DeferredCallRunsTheQueuedFunction) {
    make({}, 0);
    module->queueDeferredCall(9, &noteDeferred);
    ASSERT_EQ(host.count(AudioHostRequest::QueueEvent), 1);
    Event e{9, static_cast<int>(EventType::DeferredCall), 0, 0,
            reinterpret_cast<std::intptr_t>(&noteDeferred), nullptr};
    send(e);
    EXPECT_EQ(module->members[15], 1);
}

// A process function that differs from doNothing, so installing it counts as a change.
void MODULE_ABI otherProcess(void*, int, int) {}

// The host hears of a change only when the function or one of its words differs: the same call
// twice sends one notice, and changing the third argument sends a second. That argument ends up in
// words[1].
TEST_F(AudioModuleBaseTest, SetProcessFunctionNotifiesOnlyOnChange) {
    make({}, 0);
    module->setProcessFunction(&otherProcess, 0, 0, 0);
    EXPECT_EQ(host.count(AudioHostRequest::ProcessFunctionChanged), 1);
    EXPECT_EQ(module->moduleHandle()->process, &otherProcess);
    module->setProcessFunction(&otherProcess, 0, 0, 0);
    EXPECT_EQ(host.count(AudioHostRequest::ProcessFunctionChanged), 1);
    module->setProcessFunction(&otherProcess, 0, 1, 0);
    EXPECT_EQ(host.count(AudioHostRequest::ProcessFunctionChanged), 2);
    EXPECT_EQ(module->getProcessFunction().words[1], 1);
}

// A known pin answers 1, while pin 1, which lies past the table, and a null record both answer 0.
// Every opcode that is not handled, negative ones included, answers 0.
TEST_F(AudioModuleBaseTest, DispatchTable) {
    make({kAudioPin}, 1);
    EXPECT_EQ(dispatch(static_cast<int>(AudioDispatch::SetSampleRate), 0, 0, nullptr, 48000.0f), 0);
    EXPECT_EQ(module->getSampleRate(), 48000.0f);
    EXPECT_EQ(dispatch(static_cast<int>(AudioDispatch::SetBlockSize), 0, 256), 0);
    EXPECT_EQ(module->getBlockSize(), 256);

    PinProperties pin{};
    EXPECT_EQ(dispatch(static_cast<int>(AudioDispatch::GetPinProperties), 0, 0, &pin), 1);
    EXPECT_EQ(pin.dataType, PinDataType::Audio);
    EXPECT_EQ(dispatch(static_cast<int>(AudioDispatch::GetPinProperties), 1, 0, &pin), 0);
    EXPECT_EQ(dispatch(static_cast<int>(AudioDispatch::GetPinProperties), 0, 0, nullptr), 0);

    for (int opcode : {4, 5, 7, 9, 14, 99, -1}) EXPECT_EQ(dispatch(opcode), 0) << opcode;
}

// Both modules get the same report object back, but its record is pointed at the module that asked
// last. A caller must therefore read the report before any other module is asked.
TEST_F(AudioModuleBaseTest, ProcessFunctionReportIsSharedAndOverwritten) {
    make({}, 0);
    ScriptedHost otherHost;
    TableModule other(&ScriptedHost::callback, &otherHost, {});
    auto* first = reinterpret_cast<ProcessFunctionReport*>(
        dispatch(static_cast<int>(AudioDispatch::GetProcessFunction)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->one, 1);
    EXPECT_EQ(first->recordSize, 16);
    EXPECT_EQ(first->zero, 0);
    EXPECT_EQ(first->record->function, &AudioModuleBase::doNothing);
    const ProcessFunctionRecord* mine = first->record;

    AudioModuleHandle* h = other.moduleHandle();
    auto* second = reinterpret_cast<ProcessFunctionReport*>(h->dispatch(
        reinterpret_cast<ModuleHandle*>(h), static_cast<int>(AudioDispatch::GetProcessFunction), 0,
        0, nullptr, 0.0f));
    EXPECT_EQ(second, first);
    EXPECT_NE(second->record, mine);
}

// Close answers 1 and deletes the module, so TearDown has nothing left to do.
TEST_F(AudioModuleBaseTest, CloseReturnsOneAndDestroysTheObject) {
    make({kFloatPin}, 1);
    dispatch(static_cast<int>(AudioDispatch::Open));
    EXPECT_EQ(dispatch(static_cast<int>(AudioDispatch::Close)), 1);
    EXPECT_TRUE(destroyed);
}

// A transmit sends a single request: the plug number as index, the state as value and the clock,
// 1234, in the pointer argument.
TEST_F(AudioModuleBaseTest, TransmitSendsPlugStateAndClock) {
    make({kFloatPin, kFloatPin}, 2);
    dispatch(static_cast<int>(AudioDispatch::Open));
    host.log.clear();
    module->plug(1).transmit(1234, kPlugStreaming);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].opcode, static_cast<int>(AudioHostRequest::Transmit));
    EXPECT_EQ(host.log[0].index, 1);
    EXPECT_EQ(host.log[0].value, kPlugStreaming);
    EXPECT_EQ(host.log[0].ptr, 1234);
}

// A module whose close fails; the host lets go of the handle anyway.
class ThrowingClose : public TableModule {
public:
    using TableModule::TableModule;
    // Close fails with an exception, to check that the base still completes the Close dispatch.
    void close() override { throw 42; }
};

// Even though close throws, the dispatch still answers 1 and the object is still deleted.
TEST_F(AudioModuleBaseTest, CloseThatThrowsStillAnswersOneAndDestroysTheObject) {
    module = new ThrowingClose(&ScriptedHost::callback, &host, {kFloatPin}, &destroyed);
    host.plugCount = 1;
    dispatch(static_cast<int>(AudioDispatch::Open));
    EXPECT_EQ(dispatch(static_cast<int>(AudioDispatch::Close)), 1);
    EXPECT_TRUE(destroyed);
}

// queryPlug treats 0 as false and -3 as true, so a negative answer from the host counts as a yes.
// Each call logs its own request, giving three in all.
TEST_F(AudioModuleBaseTest, TransmitAltAndQueryPlugSendTheirRequests) {
    make({kFloatPin, kFloatPin}, 2);
    dispatch(static_cast<int>(AudioDispatch::Open));
    host.log.clear();
    module->transmitAlt(1, 777, kPlugChangedOnce);
    host.queryAnswer = 0;
    EXPECT_FALSE(module->queryPlug(0));
    host.queryAnswer = -3;
    EXPECT_TRUE(module->queryPlug(1));
    ASSERT_EQ(host.log.size(), 3u);
    EXPECT_EQ(host.log[0].opcode, static_cast<int>(AudioHostRequest::TransmitAlt));
    EXPECT_EQ(host.log[0].index, 1);
    EXPECT_EQ(host.log[0].value, kPlugChangedOnce);
    EXPECT_EQ(host.log[0].ptr, 777); // the clock travels in the pointer argument
    EXPECT_EQ(host.log[1].opcode, static_cast<int>(AudioHostRequest::QueryPlug));
    EXPECT_EQ(host.log[1].index, 0);
    EXPECT_EQ(host.log[2].index, 1);
}

// A value2 of 70000 needs more than 16 bits, yet it arrives whole in the queued event, and next is
// null.
TEST_F(AudioModuleBaseTest, QueueEventSendsASixWordEventWithoutNext) {
    make({}, 0);
    module->queueEvent(12, static_cast<int>(EventType::Forwarded), -4, 70000, 3);
    ASSERT_EQ(host.queued.size(), 1u);
    const Event& e = host.queued[0];
    EXPECT_EQ(e.time, 12);
    EXPECT_EQ(e.type, static_cast<int>(EventType::Forwarded));
    EXPECT_EQ(e.value, -4);
    EXPECT_EQ(e.value2, 70000);
    EXPECT_EQ(e.target, 3);
    EXPECT_EQ(e.next, nullptr);
}

// clock is the sample clock the scripted host reports, and position is the position it reports for
// the plug.
struct CurrentSampleCase {
    const char* label;
    int plug;
    int clock;
    int position;
    float expected;
};

// Pin 0 a float, pin 1 audio with the buffer {1, 2, 3, 4}; blocks of 4 samples.
const CurrentSampleCase kCurrentSampleCases[] = {
    {"first sample of the block", 1, 100, 100, 1.0f},
    {"last sample of the block", 1, 103, 100, 4.0f},
    {"position after the clock", 1, 99, 100, 0.0f},
    {"clock past the block", 1, 104, 100, 0.0f},
    {"clock far past the block", 1, 2147483647, -2147483647 - 1, 0.0f},
    {"a plug that is not audio", 0, 100, 100, 0.0f},
    {"a plug that does not exist", 2, 100, 100, 0.0f},
    {"a negative plug", -1, 100, 100, 0.0f},
};

class CurrentSample : public AudioModuleBaseTest, public ::testing::WithParamInterface<CurrentSampleCase> {};

// The sample read is the one at clock minus position within the current block. For example, clock
// 103 and position 100 give sample 3, which holds 4.0. Clock 104 lands on sample 4, equal to the
// block size of 4, and reads 0. In the far case the difference is beyond 32 bits, and that too
// must read 0.
TEST_P(CurrentSample, ReadsOnlyInsideTheBlock) {
    const CurrentSampleCase& c = GetParam();
    make({kFloatPin, kAudioPin}, 2);
    dispatch(static_cast<int>(AudioDispatch::Open));
    dispatch(static_cast<int>(AudioDispatch::SetBlockSize), 0, 4);
    float samples[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    float* buffer = samples;
    std::memcpy(&module->members[1], &buffer, sizeof buffer); // the audio member holds the address
    host.clock = c.clock;
    host.plugPosition = c.position;
    EXPECT_EQ(module->currentSample(c.plug), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Plugs, CurrentSample, ::testing::ValuesIn(kCurrentSampleCases),
                         [](const auto& info) {
                             // Google Test accepts only letters, digits and underscores in
                             // parameter names, so every other character in the label becomes '_'.
                             std::string name = info.param.label;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

} // namespace
