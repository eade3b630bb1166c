// The module-writing layer against a scripted host: the pin table made from declared members,
// plugs found for their pins, ranged reads, and the stream policies' requests.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ScriptedAudioHost.h"
#include "framework/Module.h"

namespace {

// Every kind of declaration the layer offers, with a user-interface pin first so that plug
// numbers and pin numbers differ.
class Declared final : public AudioModule<Declared> {
public:
    using AudioModule::AudioModule;

    // Copies In to Out sample by sample and keeps each block it was given, so tests can see both
    // when process runs and where it reads.
    void process(const Block& block) override {
        blocks.push_back(block);
        const float* in = input.samples(block);
        float* out = output.samples(block);
        for (int i = 0; i < block.count; ++i) out[i] = in[i];
    }
    // Records the pin index, not the plug number, which is what the plug-mapping test compares
    // against.
    void onPinChanged(PinDeclaration& pin) override { changed.push_back(pin.index()); }

    // Declared first and on the user-interface side, so it gets no plug; this makes plug j match
    // pin j + 1 for every other pin.
    FloatProperty uiSetting{*this, "Setting", {.defaultText = "1", .side = PinSide::UserInterface}};
    AudioInput input{*this, "In", {.defaultText = "0"}};
    AudioProperty level{*this, "Level", {.defaultText = "0.5"}};
    FloatProperty gainDb{*this, "Gain dB", {.defaultText = "0", .range = {-60, 24}}};
    IntegerInput steps{*this, "Steps", {.range = {0, 10}}};
    FloatInput raw{*this, "Raw"};
    // A pin on both sides, so it is expected to get a plug and to carry both side flags.
    ListProperty mode{*this, "Mode", {.defaultText = "0", .listText = "A,B=5", .side = PinSide::Both}};
    AudioOutput output{*this, "Out"};
    // Host flags given here are passed through unchanged as the pin's flags.
    ListOutput choice{*this, "Choice", {.hostFlags = 0x20000}};
    // Ranges a pin is not declared with: read through the pins above by the tests.
    FloatInput capped{*this, "Capped", {.range = {.high = 10}}};
    // Both bounds lie beyond what a float can hold, so reads clamp at the float range's own ends.
    FloatInput wide{*this, "Wide", {.range = {-1e40, 1e40}}};

    std::vector<Block> blocks;
    std::vector<int> changed;
};
// The number of pins Declared declares, one per member above.
constexpr int kDeclaredPins = 11;
// The plug count the host is told to report, one fewer than the pin count because Setting has no
// plug.
constexpr int kDeclaredPlugs = 10; // all but "Setting"

// Reacts to changes only.
class EventDriven final : public AudioModule<EventDriven> {
public:
    // This policy makes the module reply to changes only; at Open it installs its sleeping block
    // function before the plugs are built.
    static constexpr StreamPolicy kStreamPolicy = StreamPolicy::EventsOnly;
    using AudioModule::AudioModule;
    // Only a change of In produces output; it sends twice the input value.
    void onPinChanged(PinDeclaration& pin) override {
        if (&pin == &in) out.send(in.value() * 2.0f);
    }
    FloatInput in{*this, "In"};
    FloatOutput out{*this, "Out"};
};

Event stateChange(int plug, int state) {
    return Event{0, static_cast<int>(EventType::PinStateChange), state, 0, plug, nullptr};
}

template <class Module>
class LayerTest : public ::testing::Test {
protected:
    // The plug count is set on the host before construction, because Open later asks the host for
    // it.
    Module& make(int plugCount) {
        host.plugCount = plugCount;
        module = new Module(&ScriptedHost::callback, &host);
        return *module;
    }
    // Argument order here is (opcode, index, ptr, value), unlike the handle's (index, value, ptr),
    // so a block size goes last.
    HostResult dispatch(AudioDispatch opcode, int index = 0, void* ptr = nullptr, int value = 0) {
        AudioModuleHandle* h = module->moduleHandle();
        return h->dispatch(reinterpret_cast<ModuleHandle*>(h), static_cast<int>(opcode), index, value,
                           ptr, 0.0f);
    }
    void open() { dispatch(AudioDispatch::Open); }
    // The record starts zeroed, and answered is true only when the dispatch answers 1.
    PinProperties describe(int pin, bool* answered = nullptr) {
        PinProperties record{};
        const HostResult answer = dispatch(AudioDispatch::GetPinProperties, pin, &record);
        if (answered) *answered = answer == 1;
        return record;
    }
    // What the host keeps in a pin's member.
    template <class T>
    T& member(int pin) {
        // Goes through the pin description to reach the member address, so a test writes where a
        // host would write.
        return *static_cast<T*>(describe(pin).valuePtr);
    }
    void deliver(int plug, int state) {
        Event event = stateChange(plug, state);
        module->moduleHandle()->event(module->moduleHandle()->object, &event);
    }
    // The process entry takes the handle's object together with a block's offset and sample count.
    void runBlock(int offset, int count) {
        module->moduleHandle()->process(module->moduleHandle()->object, offset, count);
    }
    // The opcodes of all logged requests, in the order the host received them.
    std::vector<int> opcodes() const {
        std::vector<int> out;
        for (const Request& r : host.log) out.push_back(r.opcode);
        return out;
    }
    void TearDown() override {
        if (module) dispatch(AudioDispatch::Close);
    }

    ScriptedHost host;
    Module* module = nullptr;
};

using DeclaredTest = LayerTest<Declared>;
using EventDrivenTest = LayerTest<EventDriven>;

struct PinRowExpected {
    const char* name;
    PinDirection direction;
    PinDataType dataType;
    std::int32_t flags;
    const char* defaultText;
    const char* listText;
};

// A null text means the layer must leave that field of the record untouched; a flags value of 0
// means the same for flags.
const PinRowExpected kDeclaredTable[kDeclaredPins] = {
    {"Setting", PinDirection::Property, PinDataType::Float, PinFlags::kGuiSide, "1", nullptr},
    {"In", PinDirection::Input, PinDataType::Audio, 0, "0", nullptr},
    {"Level", PinDirection::Property, PinDataType::Audio, 0, "0.5", nullptr},
    {"Gain dB", PinDirection::Property, PinDataType::Float, 0, "0", nullptr},
    {"Steps", PinDirection::Input, PinDataType::Integer, 0, nullptr, nullptr},
    {"Raw", PinDirection::Input, PinDataType::Float, 0, nullptr, nullptr},
    {"Mode", PinDirection::Property, PinDataType::List, PinFlags::kGuiSide | PinFlags::kAlsoAudioSide,
     "0", "A,B=5"},
    {"Out", PinDirection::Output, PinDataType::Audio, 0, nullptr, nullptr},
    {"Choice", PinDirection::Output, PinDataType::List, 0x20000, nullptr, nullptr},
    {"Capped", PinDirection::Input, PinDataType::Float, 0, nullptr, nullptr},
    {"Wide", PinDirection::Input, PinDataType::Float, 0, nullptr, nullptr},
};

// The record is filled with 0xA5 first, so any field the layer skips still holds the pattern.
// Flags are written only when non-zero, and reserved is never written.
TEST_F(DeclaredTest, DescribesThePinsInDeclarationOrderAndWritesOnlyWhatEachHas) {
    make(0);
    for (int i = 0; i < kDeclaredPins; ++i) {
        SCOPED_TRACE(i);
        const PinRowExpected& expected = kDeclaredTable[i];
        // A record full of a pattern shows which words the layer writes.
        PinProperties record;
        std::memset(&record, 0xA5, sizeof record);
        PinProperties pattern = record;
        ASSERT_EQ(dispatch(AudioDispatch::GetPinProperties, i, &record), 1);
        EXPECT_STREQ(record.name, expected.name);
        EXPECT_EQ(record.direction, expected.direction);
        EXPECT_EQ(record.dataType, expected.dataType);
        EXPECT_NE(record.valuePtr, nullptr);
        if (expected.defaultText) EXPECT_STREQ(record.defaultText, expected.defaultText);
        else EXPECT_EQ(record.defaultText, pattern.defaultText);
        if (expected.listText) EXPECT_STREQ(record.listText, expected.listText);
        else EXPECT_EQ(record.listText, pattern.listText);
        EXPECT_EQ(record.flags, expected.flags != 0 ? expected.flags : pattern.flags);
        EXPECT_EQ(record.reserved, pattern.reserved);
    }
    EXPECT_EQ(module->pinCount(), kDeclaredPins);
}

// Pin numbers -1, the pin count and 1000 must all answer 0 and leave every byte of the record as
// it was.
TEST_F(DeclaredTest, RefusesPinsThatWereNotDeclaredAndLeavesTheRecordAlone) {
    make(0);
    for (int pin : {-1, kDeclaredPins, 1000}) {
        PinProperties record;
        std::memset(&record, 0x5A, sizeof record);
        const PinProperties before = record;
        EXPECT_EQ(dispatch(AudioDispatch::GetPinProperties, pin, &record), 0) << pin;
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << pin;
    }
}

// Every pin has its own member address. Mode's list member is 16 bits wide and Steps' integer
// member is 32 bits wide, which the typed writes check.
TEST_F(DeclaredTest, EachPinHasItsOwnMemberOfTheRightWidth) {
    make(0);
    std::vector<const void*> members;
    for (int i = 0; i < kDeclaredPins; ++i) members.push_back(describe(i).valuePtr);
    for (int i = 0; i + 1 < kDeclaredPins; ++i) {
        for (int j = i + 1; j < kDeclaredPins; ++j) EXPECT_NE(members[i], members[j]) << i << " " << j;
    }
    member<std::int16_t>(6) = 5;
    EXPECT_EQ(module->mode.value(), 5);
    member<std::int32_t>(4) = 7;
    EXPECT_EQ(module->steps.value(), 7);
}

// Plugs 0, 2, 5 and 6 are pins 1, 3, 6 and 7, so the hook sees pin numbers even though the host
// speaks in plug numbers.
TEST_F(DeclaredTest, ChangesReachTheHookAsTheirPinThoughPlugNumbersDiffer) {
    make(kDeclaredPlugs);
    open();
    ASSERT_EQ(module->plugCount(), kDeclaredPlugs);
    // Plug j is pin j + 1: "Setting" has no plug.
    for (int plug : {0, 2, 5, 6}) deliver(plug, kPlugChangedOnce);
    EXPECT_EQ(module->changed, (std::vector<int>{1, 3, 6, 7}));
    EXPECT_FALSE(module->uiSetting.hasPlug());
    EXPECT_TRUE(module->mode.hasPlug()) << "a pin of both sides has a plug";
}

struct RangedRead {
    float stored;
    float read;
};
// Gain dB has the range -60 to 24: values outside clamp to the nearer end, infinities clamp
// likewise, and NaN reads as -60.
const RangedRead kGainReads[] = {
    {0.0f, 0.0f}, {-60.0f, -60.0f}, {24.0f, 24.0f}, {1000.0f, 24.0f}, {-1000.0f, -60.0f},
    {INFINITY, 24.0f}, {-INFINITY, -60.0f}, {NAN, -60.0f}, {-3.5f, -3.5f},
};

// value() applies the range, while stored() must return the stored bits unchanged, NaN included.
TEST_F(DeclaredTest, RangedPinsReadWithinTheirRangeAndNanAsTheLowEnd) {
    make(0);
    for (const RangedRead& r : kGainReads) {
        member<float>(3) = r.stored;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(module->gainDb.value()), std::bit_cast<std::uint32_t>(r.read))
            << r.stored;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(module->gainDb.stored()), std::bit_cast<std::uint32_t>(r.stored));
    }
    // One bound: the other side is open, and NaN reads as the bound there is.
    const RangedRead capped[] = {{NAN, 10.0f}, {-INFINITY, -INFINITY}, {INFINITY, 10.0f}, {-1e30f, -1e30f}};
    for (const RangedRead& r : capped) {
        member<float>(9) = r.stored;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(module->capped.value()), std::bit_cast<std::uint32_t>(r.read))
            << r.stored;
    }
    // Bounds beyond the float range hold at its ends.
    member<float>(10) = INFINITY;
    EXPECT_EQ(module->wide.value(), std::numeric_limits<float>::max());
    member<float>(10) = NAN;
    EXPECT_EQ(module->wide.value(), std::numeric_limits<float>::lowest());
    // Steps has the range 0 to 10, and even INT32_MIN and INT32_MAX clamp to those ends.
    const std::int32_t steps[][2] = {{-5, 0}, {0, 0}, {10, 10}, {11, 10}, {INT32_MIN, 0}, {INT32_MAX, 10}};
    for (const auto& [stored, read] : steps) {
        member<std::int32_t>(4) = stored;
        EXPECT_EQ(module->steps.value(), read) << stored;
    }
}

// Raw has no range, so every bit pattern must come back identical, including a NaN with a payload
// and the sign bit alone.
TEST_F(DeclaredTest, PinsWithoutARangeReadTheirBitsUnchanged) {
    make(0);
    for (std::uint32_t bits : {0x7FC01234u, 0x80000000u, 0xFF800000u, 0x00000001u, 0x4E6E6B28u}) {
        member<float>(5) = std::bit_cast<float>(bits);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(module->raw.value()), bits);
    }
}

// Plug building (14) comes before the block function is installed (22), and no block runs during
// Open.
TEST_F(DeclaredTest, OpenBuildsThePlugsThenInstallsTheBlockFunction) {
    make(kDeclaredPlugs);
    open();
    EXPECT_EQ(opcodes(), (std::vector<int>{14, 22}));
    EXPECT_TRUE(module->blocks.empty());
}

// While In streams, a delivery sends request 3 and then announces Out, plug 6, at the current
// clock. A later change of Gain dB repeats those two requests and installs no new block function.
TEST_F(DeclaredTest, OutputStreamsWhileTheInputStreamsAndEveryChangeSaysSo) {
    make(kDeclaredPlugs);
    open();
    host.clock = 4321;
    host.log.clear();
    deliver(0, kPlugStreaming); // In
    // Out is plug 6: announced with the clock, once per delivery while In streams.
    EXPECT_EQ(opcodes(), (std::vector<int>{3, 0}));
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[1].index, 6);
    EXPECT_EQ(host.log[1].value, kPlugStreaming);
    EXPECT_EQ(host.log[1].ptr, 4321);
    host.log.clear();
    deliver(2, kPlugChangedOnce); // Gain dB
    EXPECT_EQ(opcodes(), (std::vector<int>{3, 0})) << "still streaming: no new block function";
}

// Block size is 8. After In goes static only 22 is sent, which installs the count-down. The first
// 5 samples stay silent. The call that brings the total to 8 asks for sleep (10), and so does each
// call after it, while all three blocks are still processed.
TEST_F(DeclaredTest, StaticInputsRunOneBlockSizeMoreThenAskForSleepOnEveryCall) {
    make(kDeclaredPlugs);
    dispatch(AudioDispatch::SetBlockSize, 0, nullptr, 8);
    open();
    float buffers[8][16] = {};
    for (int pin : {1, 2, 7}) member<float*>(pin) = buffers[pin];
    deliver(0, kPlugStreaming);
    deliver(1, kPlugStreaming); // the property "Level" streaming does not keep the module going
    host.log.clear();
    deliver(0, kPlugStatic);
    EXPECT_EQ(opcodes(), (std::vector<int>{22})) << "the count-down function, nothing announced";
    host.log.clear();
    runBlock(0, 5);
    EXPECT_TRUE(host.log.empty());
    runBlock(5, 3);
    runBlock(8, 4);
    EXPECT_EQ(opcodes(), (std::vector<int>{10, 10}));
    EXPECT_EQ(module->blocks.size(), 3u) << "the blocks are still processed";
}

// Process needs buffers for In, Level and Out (pins 1, 2 and 7), a positive count and a
// non-negative offset. With offset 6, in[6] = 3 is copied to out[6].
TEST_F(DeclaredTest, ProcessRunsOnlyWithEveryBufferAndSamplesToDo) {
    make(kDeclaredPlugs);
    open();
    float buffers[8][16] = {};
    member<float*>(1) = buffers[1];
    member<float*>(7) = buffers[7];
    runBlock(0, 4);
    EXPECT_TRUE(module->blocks.empty()) << "Level has no buffer yet";
    member<float*>(2) = buffers[2];
    runBlock(0, 0);
    runBlock(-1, 4);
    EXPECT_TRUE(module->blocks.empty());
    buffers[1][6] = 3.0f;
    runBlock(6, 2);
    ASSERT_EQ(module->blocks.size(), 1u);
    EXPECT_EQ(module->blocks[0].offset, 6);
    EXPECT_EQ(module->blocks[0].count, 2);
    EXPECT_EQ(buffers[7][6], 3.0f) << "samples() starts at the block's offset";
}

// The order here is 22 before 14, the reverse of Declared, and every block, even one of 0 samples,
// asks for sleep.
TEST_F(EventDrivenTest, InstallsItsSleepingFunctionFirstAndSleepsOnEveryBlock) {
    make(2);
    open();
    EXPECT_EQ(opcodes(), (std::vector<int>{22, 14}));
    host.log.clear();
    runBlock(0, 64);
    runBlock(64, 0);
    EXPECT_EQ(opcodes(), (std::vector<int>{10, 10}));
}

// An input of 1.25 gives 2.5, followed by request 3 and then an announcement of Out, plug 1, at
// clock 77.
TEST_F(EventDrivenTest, SendSetsTheOutputAndAnnouncesItOnceAtTheClock) {
    make(2);
    open();
    host.clock = 77;
    host.log.clear();
    member<float>(0) = 1.25f;
    deliver(0, kPlugChangedOnce);
    EXPECT_EQ(module->out.stored(), 2.5f);
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0].opcode, 3);
    EXPECT_EQ(host.log[1].opcode, 0);
    EXPECT_EQ(host.log[1].index, 1);
    EXPECT_EQ(host.log[1].value, kPlugChangedOnce);
    EXPECT_EQ(host.log[1].ptr, 77);
}

// With a single plug, Out has no plug, so sending reaches no host at all.
TEST_F(EventDrivenTest, AnOutputWithoutAPlugSendsNothingToTheHost) {
    make(1); // the host made a plug for "In" only
    open();
    host.log.clear();
    member<float>(0) = 1.25f;
    deliver(0, kPlugChangedOnce);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(module->out.stored(), 2.5f) << "the value is still kept";
}

// A library made from only an audio module offers no GUI factory.
TEST(LibraryDefinition, NamesTheKindsTheLibraryMakes) {
    constexpr ModuleLibraryDefinition audioOnly = moduleLibrary<EventDriven>("A", "a");
    EXPECT_NE(audioOnly.makeAudio, nullptr);
    EXPECT_EQ(audioOnly.makeGui, nullptr);
    EXPECT_STREQ(audioOnly.name, "A");
}

} // namespace
