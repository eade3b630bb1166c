// The host's answer to each request, called the way a module calls it: through Host::entry, with
// a handle whose host word names the host. One table for a host that holds pins and for the
// quiet host, which holds none.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/loader/CallMarker.h"
#include "host/loader/HandleRegistry.h"
#include "host/runtime/Host.h"
#include "framework/ModuleHandle.h"
#include "framework/Opcodes.h"

namespace {

using host::Host;
using host::PinInfo;
using host::PinTable;
using host::RequestSide;

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

enum Pin : int { kGain = 0, kMode = 1, kFlag = 2, kCount = 3, kSignal = 4, kPins = 5 };

PinTable modulePins() {
    auto pin = [](int index, PinDataType type, const char* name, const char* defaultText, const char* list) {
        PinInfo info;
        info.index = index;
        info.dataType = type;
        info.name = name;
        if (defaultText != nullptr) info.defaultText = defaultText;
        if (list != nullptr) info.listText = list;
        info.flags = 0x400; // the user-interface side's own
        return info;
    };
    return PinTable({pin(kGain, PinDataType::Float, "Gain", "1.5", nullptr),
                     pin(kMode, PinDataType::List, "Mode", "-2", "Off=-2,On"),
                     pin(kFlag, PinDataType::Boolean, "Flag", "1", nullptr),
                     pin(kCount, PinDataType::Integer, "Count", "-7", nullptr),
                     pin(kSignal, PinDataType::Audio, "Signal", "0.5", nullptr)});
}

// A module's handle as the host is given it, known to the host as makeModule's answer is.
struct Caller {
    explicit Caller(Host& host)
        : guiKnown(reinterpret_cast<ModuleHandle*>(&gui), &host, ModuleKind::Gui),
          audioKnown(reinterpret_cast<ModuleHandle*>(&audio), &host, ModuleKind::Audio) {
        gui.magic = kGuiHandleMagic;
        gui.version = kHandleVersion;
        gui.hostHandle = &host;
        audio.magic = kAudioHandleMagic;
        audio.version = kHandleVersion;
        audio.hostHandle = &host;
    }
    HostResult ask(RequestSide side, int opcode, int index, int value = 0, void* ptr = nullptr, float opt = 0.0f) {
        auto* handle = side == RequestSide::Gui ? reinterpret_cast<ModuleHandle*>(&gui)
                                                : reinterpret_cast<ModuleHandle*>(&audio);
        return Host::entry(handle, opcode, index, value, ptr, opt);
    }
    GuiModuleHandle gui{};
    AudioModuleHandle audio{};
    host::HandleRegistration guiKnown;
    host::HandleRegistration audioKnown;
};

// What a request gives: its answer, and what it left in a 32-bit cell it was handed.
struct Given {
    HostResult answer;
    std::uint32_t cell;
};

constexpr int kSetText = static_cast<int>(GuiHostRequest::SetText);
constexpr int kGetValue = static_cast<int>(GuiHostRequest::GetValue);
constexpr int kSetValue = static_cast<int>(GuiHostRequest::SetValue);
constexpr int kListText = static_cast<int>(GuiHostRequest::ListText);

struct CellCase {
    const char* name;
    bool withPins;
    RequestSide side;
    int opcode;
    int index;
    bool handsCell;
    Given expected;
};

const CellCase kCellCases[] = {
    // request 14 writes the whole cell: floats as floats, the rest widened to 32 bits
    {"float pin as a float", true, RequestSide::Gui, kGetValue, kGain, true, {1, std::bit_cast<std::uint32_t>(1.5f)}},
    {"list pin widened", true, RequestSide::Gui, kGetValue, kMode, true, {1, 0xFFFFFFFEu}},
    {"boolean pin widened", true, RequestSide::Gui, kGetValue, kFlag, true, {1, 1}},
    {"integer pin", true, RequestSide::Gui, kGetValue, kCount, true, {1, 0xFFFFFFF9u}},
    {"audio pin as its constant", true, RequestSide::Gui, kGetValue, kSignal, true, {1, std::bit_cast<std::uint32_t>(0.5f)}},
    {"a pin past the last gets a zero cell", true, RequestSide::Gui, kGetValue, kPins, true, {0, 0}},
    {"a negative pin gets a zero cell", true, RequestSide::Gui, kGetValue, -1, true, {0, 0}},
    {"no cell", true, RequestSide::Gui, kGetValue, kGain, false, {0, kUntouched}},
    {"quiet host: a zero cell", false, RequestSide::Gui, kGetValue, 0, true, {0, 0}},
    // request 15 and the rest answer through the cell's absence
    {"quiet host: no value to set", false, RequestSide::Gui, kSetValue, 0, false, {0, kUntouched}},
    {"an audio pin is not set by the object", true, RequestSide::Gui, kSetValue, kSignal, false, {0, kUntouched}},
    {"a pin past the last is not set", true, RequestSide::Gui, kSetValue, kPins, false, {0, kUntouched}},
    {"request 8 offers nothing", true, RequestSide::Gui, 8, 0, true, {0, kUntouched}},
    {"requests 18 to 20 offer nothing", true, RequestSide::Gui, 19, 0, true, {0, kUntouched}},
    {"an unknown request", true, RequestSide::Gui, 99, kGain, true, {0, kUntouched}},
    // an audio-side request without an audio-side object: the quiet host's zeros
    {"quiet host: sample clock 0", false, RequestSide::Audio, 3, 0, false, {0, kUntouched}},
    {"quiet host: no plugs", false, RequestSide::Audio, 14, 0, false, {0, kUntouched}},
    {"quiet host: no buffer", false, RequestSide::Audio, 7, 0, false, {0, kUntouched}},
    {"quiet host: no plug to transmit on", false, RequestSide::Audio, 0, 0, false, {0, kUntouched}},
    {"no audio object: no plug to transmit on", true, RequestSide::Audio, 4, 0, false, {0, kUntouched}},
};

class HostAnswer : public ::testing::TestWithParam<CellCase> {};

TEST_P(HostAnswer, AnswersAndFillsTheCell) {
    const CellCase& c = GetParam();
    Host host;
    if (c.withPins) host.setPins(modulePins());
    Caller caller(host);
    std::uint32_t cell = kUntouched;
    const HostResult answer = caller.ask(c.side, c.opcode, c.index, 0, c.handsCell ? &cell : nullptr);
    EXPECT_EQ(answer, c.expected.answer);
    EXPECT_EQ(cell, c.expected.cell);
}

INSTANTIATE_TEST_SUITE_P(Requests, HostAnswer, ::testing::ValuesIn(kCellCases),
                         [](const ::testing::TestParamInfo<CellCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(HostAnswers, TextsAreNeverNullAndANullTextChangesNothing) {
    for (bool withPins : {false, true}) {
        Host host;
        if (withPins) host.setPins(modulePins());
        Caller caller(host);
        const auto text = [&](int pin) {
            const HostResult address = caller.ask(RequestSide::Gui, static_cast<int>(GuiHostRequest::GetText), pin);
            return address != 0 ? std::string(reinterpret_cast<const char*>(address)) : std::string("(null)");
        };
        char given[] = "first";
        EXPECT_EQ(caller.ask(RequestSide::Gui, kSetText, kGain, 0, given), withPins ? 1 : 0);
        std::strcpy(given, "other"); // taken during the call, not kept
        EXPECT_EQ(text(kGain), withPins ? "first" : "");
        EXPECT_EQ(caller.ask(RequestSide::Gui, kSetText, kGain, 0, nullptr), 0);
        EXPECT_EQ(text(kGain), withPins ? "first" : "");
        EXPECT_EQ(text(kPins), "");
        EXPECT_EQ(text(-1), "");
    }
}

TEST(HostAnswers, AnswersListsInUtf16WithinTheCapacity) {
    Host host;
    host.setPins(modulePins());
    Caller caller(host);
    EXPECT_EQ(caller.ask(RequestSide::Gui, kListText, kMode), 10); // "Off=-2,On" and the terminator
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(caller.ask(RequestSide::Gui, kListText, kMode, 4, buffer), 4);
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"Off\0#", 5));
    // A pin without a list, or none at all, answers the empty text.
    EXPECT_EQ(caller.ask(RequestSide::Gui, kListText, kGain), 1);
    EXPECT_EQ(caller.ask(RequestSide::Gui, kListText, kPins), 1);
    EXPECT_EQ(caller.ask(RequestSide::Gui, kListText, kPins, 8, buffer), 1);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(caller.ask(RequestSide::Gui, kListText, kMode, 0, buffer), 0);
}

TEST(HostAnswers, StoresWhatTheObjectSetsNormalisedToItsPin) {
    Host host;
    host.setPins(modulePins());
    Caller caller(host);
    EXPECT_EQ(caller.ask(RequestSide::Gui, kSetValue, kGain, 99, nullptr, -0.25f), 1); // floats in opt
    EXPECT_EQ(caller.ask(RequestSide::Gui, kSetValue, kMode, 70000, nullptr, 3.0f), 1);
    EXPECT_EQ(caller.ask(RequestSide::Gui, kSetValue, kFlag, 5), 1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(host.slot(kGain).value.real), std::bit_cast<std::uint32_t>(-0.25f));
    EXPECT_EQ(host.slot(kMode).value.integer, 4464); // a list value keeps its low 16 bits
    EXPECT_EQ(host.slot(kFlag).value.integer, 1);
}

TEST(HostAnswers, AHandleWithoutAHostGetsZero) {
    GuiModuleHandle handle{};
    handle.magic = kGuiHandleMagic;
    EXPECT_EQ(Host::entry(reinterpret_cast<ModuleHandle*>(&handle), static_cast<int>(GuiHostRequest::GetText), 0, 0,
                          nullptr, 0.0f),
              0);
    EXPECT_EQ(Host::entry(nullptr, 3, 0, 0, nullptr, 0.0f), 0);
}

// Every request reaches the watcher before it is answered, and every transmission with the
// plug it names, also one the host cannot take.
class Recorder : public host::RequestWatcher {
public:
    void requested(const host::HostRequest& request) override { seen.push_back(request.opcode); }
    void transmitted(const host::Transmission& sent) noexcept override { plugs.push_back(sent.plug); }
    void refused(const host::HostRequest& request, const void* word) noexcept override {
        refusals.push_back({request.opcode, word});
    }
    std::vector<int> seen;
    std::vector<int> plugs;
    std::vector<std::pair<int, const void*>> refusals;
};

TEST(HostAnswers, TellsTheWatcherOfEveryRequestAndTransmission) {
    Recorder recorder;
    host::HostOptions options;
    options.watcher = &recorder;
    options.logCapacity = 8;
    Host host(options);
    Caller caller(host);
    caller.ask(RequestSide::Audio, static_cast<int>(AudioHostRequest::Transmit), 3, kPlugChangedOnce,
               reinterpret_cast<void*>(std::intptr_t{64}));
    caller.ask(RequestSide::Audio, static_cast<int>(AudioHostRequest::TransmitAlt), 5, kPlugStatic);
    caller.ask(RequestSide::Gui, kGetValue, 0);
    EXPECT_EQ(recorder.seen, (std::vector<int>{0, 4, kGetValue}));
    EXPECT_EQ(recorder.plugs, (std::vector<int>{3, 5}));
    ASSERT_EQ(host.log().entries().size(), 3u);
    EXPECT_EQ(host.log().entries()[0].ptr, 64);
    EXPECT_EQ(host.log().entries()[0].answer, 0); // no such plug
    EXPECT_EQ(host.log().entries()[2].side, RequestSide::Gui);
    // Past the capacity requests are counted only.
    for (int i = 0; i < 6; ++i) caller.ask(RequestSide::Gui, kListText, 0);
    EXPECT_EQ(host.log().entries().size(), 8u);
    EXPECT_EQ(host.log().entries()[7].answer, 1); // the empty list's size
    EXPECT_EQ(host.log().dropped(), 1u);
}

// A word that is not the handle of an object made for the host is refused with 0 without being
// read (the unknown word points at nothing readable); the host of the object being called, if
// any, hears of it. So is the handle of another host's object, inside a call into this host's.
// From inside makeModule the object has no handle yet, and is answered as made.
TEST(HostAnswers, RefusesAWordThatIsNotTheCallersHandle) {
    enum class Under { NoCall, CallIntoObject, MakeModule };
    enum class Word { Unknown, AnotherHostsObject };
    struct Case {
        const char* label;
        Under under;
        Word word;
        bool answered;
        bool watcherTold;
    };
    const Case cases[] = {
        {"an unknown word outside any call", Under::NoCall, Word::Unknown, false, false},
        {"an unknown word inside a call into the object", Under::CallIntoObject, Word::Unknown, false, true},
        {"an unknown word inside makeModule", Under::MakeModule, Word::Unknown, true, false},
        {"another host's object outside any call", Under::NoCall, Word::AnotherHostsObject, true, false},
        {"another host's object inside a call into the object", Under::CallIntoObject, Word::AnotherHostsObject,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Recorder recorder;
        host::HostOptions options;
        options.watcher = &recorder;
        Host host(options, modulePins());
        Caller caller(host);
        Host otherHost(host::HostOptions{}, modulePins());
        Caller otherCaller(otherHost);
        ModuleHandle* word = c.word == Word::Unknown ? reinterpret_cast<ModuleHandle*>(std::uintptr_t{16})
                                                     : reinterpret_cast<ModuleHandle*>(&otherCaller.gui);
        host::MarkedCall mark{"library", "the process function"};
        if (c.under == Under::CallIntoObject) mark.object = reinterpret_cast<ModuleHandle*>(&caller.audio);
        if (c.under == Under::MakeModule) {
            mark = {"library", "makeModule", -1, nullptr, &host, static_cast<int>(ModuleKind::Gui)};
        }
        std::optional<host::CallMarker> call;
        if (c.under != Under::NoCall) call.emplace(mark);
        const HostResult answer = Host::entry(word, static_cast<int>(GuiHostRequest::GetText), kGain, 0, nullptr, 0.0f);
        EXPECT_EQ(answer != 0, c.answered);
        EXPECT_EQ(host.refusedRequests(), c.watcherTold ? 1 : 0);
        if (c.watcherTold) {
            ASSERT_EQ(recorder.refusals.size(), 1u);
            EXPECT_EQ(recorder.refusals[0].first, static_cast<int>(GuiHostRequest::GetText));
            EXPECT_EQ(recorder.refusals[0].second, word);
        }
    }
}

} // namespace
