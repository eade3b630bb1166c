// The user-interface module base: its handle, the dispatch table, and the requests that the
// pin accessor and the other helpers send.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/GuiModuleBase.h"
#include "framework/Opcodes.h"

namespace {

// One logged host request. The float argument is stored as raw bits, so the defaulted equality
// tells -0.0f from 0.0f (the pin-write test expects -0.0f to reach the host unchanged) and
// compares NaN payloads exactly.
struct SentRequest {
    ModuleHandle* handle;
    int opcode;
    int index;
    int value;
    void* ptr;
    std::uint32_t optBits;
    std::string text; // request 6: the text as the host saw it during the call

    // Compares every field, the handle and copied text included, so comparing whole logs checks
    // each argument of each request.
    bool operator==(const SentRequest&) const = default;
};

// Found by googletest through argument-dependent lookup to print failing requests; opt is turned
// back into a float for reading.
void PrintTo(const SentRequest& r, std::ostream* os) {
    *os << "{op " << r.opcode << ", index " << r.index << ", value " << r.value << ", ptr "
        << r.ptr << ", opt " << std::bit_cast<float>(r.optBits) << ", text \"" << r.text << "\"}";
}

// Logs every request and answers from what a test puts in.
struct RecordingHost {
    std::vector<SentRequest> log;
    // Returned for every opcode the switch below does not handle itself.
    HostResult answer = 0;
    std::uint32_t cell = 0;             // written by request 14
    std::u16string listText;            // request 17
    // When false, the fill writes no terminator and may use all `value` units.
    bool terminateListText = true;
    std::optional<HostResult> listSize; // size query answer; none: the text's length + 1

    // Recovers this host from the handle's hostHandle word, so every handle passed in must be a
    // GuiModuleHandle whose hostHandle points at a RecordingHost.
    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int index, int value,
                                          void* ptr, float opt) {
        auto* host = static_cast<RecordingHost*>(
            reinterpret_cast<GuiModuleHandle*>(handle)->hostHandle);
        SentRequest r{handle, opcode, index, value, ptr, std::bit_cast<std::uint32_t>(opt), {}};
        if (opcode == static_cast<int>(GuiHostRequest::SetText) && ptr != nullptr)
            r.text = static_cast<const char*>(ptr);
        host->log.push_back(r);
        switch (static_cast<GuiHostRequest>(opcode)) {
        case GuiHostRequest::GetValue:
            // Copies the four-byte cell to wherever the module pointed, then answers 1.
            std::memcpy(ptr, &host->cell, sizeof host->cell);
            return 1;
        case GuiHostRequest::ListText: {
            // A null pointer is the size query: the preset answer if there is one, else the length
            // plus one, e.g. u"a=1,b" gives 6, which the module sends back as the capacity.
            if (ptr == nullptr)
                return host->listSize.value_or(
                    static_cast<HostResult>(host->listText.size() + 1));
            auto* buffer = static_cast<char16_t*>(ptr);
            // at most `value` units, the terminator included when there is one
            const int room = host->terminateListText ? value - 1 : value;
            int n = 0;
            for (; n < static_cast<int>(host->listText.size()) && n < room; ++n)
                buffer[n] = host->listText[static_cast<std::size_t>(n)];
            if (host->terminateListText && room >= 0) buffer[n] = 0;
            return 1;
        }
        default:
            return host->answer;
        }
    }
};

// An address the hooks can recognise when it comes through.
char marker = 0;
// Hooks print this address as "P", a null pointer as "0" and any other as "?", so a test sees
// whether the dispatched pointer arrived unchanged.
void* const kPtr = &marker;

// Names every hook call, with its arguments, in one log.
class RecordingModule : public GuiModuleBase {
public:
    // The call log belongs to the caller and must outlive the object, since the destructor still
    // writes to it.
    RecordingModule(HostCallback cb, void* host, std::vector<std::string>* calls)
        : GuiModuleBase(cb, host), calls(calls) {}
    // Lets tests see when the base deletes the object on Close.
    ~RecordingModule() override { calls->push_back("destroyed"); }

    void open(bool keep) override {
        // Throws before noting, so a failed open leaves no entry in the log.
        if (throwOnOpen) throw std::runtime_error("open failed");
        note("open(" + std::to_string(keep) + ")");
    }
    void close() override {
        note("close");
        // Notes before throwing, so the log shows that close ran and that destruction still
        // followed.
        if (throwOnClose) throw std::runtime_error("close failed");
    }
    void onGuiOpcode2(int index, void* ptr) override {
        note("2(" + num(index) + "," + addr(ptr) + ")");
    }
    // Opcodes 3 to 5 hand index and value over packed in one pair; the case with index -4 shows
    // the sign survives.
    void onGuiOpcode3(void* ptr, float opt, IndexValuePair p) override {
        note("3" + args(ptr, opt, p));
    }
    void onGuiOpcode4(void* ptr, float opt, IndexValuePair p) override {
        note("4" + args(ptr, opt, p));
    }
    void onGuiOpcode5(void* ptr, float opt, IndexValuePair p) override {
        note("5" + args(ptr, opt, p));
    }
    // Value comes before index here: dispatching index 4, value 9 must log "6(9,4,P)".
    void onGuiOpcode6(int value, int index, void* ptr) override {
        note("6(" + num(value) + "," + num(index) + "," + addr(ptr) + ")");
    }
    void onGuiOpcode8(void* ptr) override { note("8(" + addr(ptr) + ")"); }
    void onGuiOpcode9(void* ptr) override { note("9(" + addr(ptr) + ")"); }
    // The dispatch entry answers 1 for opcode 10 because this returns true; the base alone answers
    // 0.
    bool onGuiOpcode10() override {
        note("10");
        return true;
    }
    void onGuiOpcode11(int pinIndex) override { note("11(" + num(pinIndex) + ")"); }
    void onGuiOpcode12(int pinIndex) override { note("12(" + num(pinIndex) + ")"); }
    // Asking for pin 0 first rewrites the shared record, so the logged index still matching the
    // dispatched one (5, not 0) shows the hook received a record of its own.
    void onPinValueChanged(PinAccessor& pin) override {
        GuiModuleBase::pin(0); // the shared record must not be the one handed to this hook
        note("pin(" + num(pin.pinIndex) + (pin.module == this ? ",self)" : ",other)"));
    }

    bool throwOnOpen = false;
    bool throwOnClose = false;

private:
    void note(const std::string& call) { calls->push_back(call); }
    static std::string num(int v) { return std::to_string(v); }
    static std::string addr(void* ptr) { return ptr == kPtr ? "P" : ptr == nullptr ? "0" : "?"; }
    static std::string args(void* ptr, float opt, IndexValuePair p) {
        // Keeps three characters of the fixed-point text: 1.5f prints as "1.500000" and becomes
        // "1.5".
        return "(" + addr(ptr) + "," + std::to_string(opt).substr(0, 3) + ",{" + num(p.index) +
               "," + num(p.value) + "})";
    }

    // Not owned.
    std::vector<std::string>* calls;
};

class GuiModuleBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Created on the heap because Close makes the base delete the object; the fixture never
        // deletes it itself.
        module = new RecordingModule(&RecordingHost::callback, &host, &calls);
    }
    void TearDown() override {
        // Skipped when a test already closed the module, since dispatch clears the pointer on
        // Close.
        if (module != nullptr) dispatch(static_cast<int>(GuiDispatch::Close));
    }
    ModuleHandle* handle() { return reinterpret_cast<ModuleHandle*>(module->moduleHandle()); }
    // Through the entry stored in the handle, as the host calls.
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f) {
        GuiModuleHandle* h = module->moduleHandle();
        // Cleared before the call so that neither TearDown nor the test touches the object Close
        // destroys; the handle pointer was read beforehand.
        if (opcode == static_cast<int>(GuiDispatch::Close)) module = nullptr;
        return h->dispatch(reinterpret_cast<ModuleHandle*>(h), opcode, index, value, ptr, opt);
    }
    SentRequest request(int opcode, int index, int value, void* ptr, float opt,
                        std::string text = {}) {
        // Builds an expected log entry carrying this module's handle and the bits of opt.
        return {handle(), opcode, index, value, ptr, std::bit_cast<std::uint32_t>(opt), text};
    }

    RecordingHost host;
    std::vector<std::string> calls;
    RecordingModule* module = nullptr;
};

TEST_F(GuiModuleBaseTest, HandleWords) {
    GuiModuleHandle* h = module->moduleHandle();
    EXPECT_EQ(h->magic, kGuiHandleMagic);
    EXPECT_EQ(h->version, 1);
    EXPECT_NE(h->dispatch, nullptr);
    EXPECT_EQ(h->hostHandle, &host);
    EXPECT_EQ(h->object, static_cast<GuiModuleBase*>(module));
    // Every reserved word must be zero.
    for (std::uintptr_t word : h->reserved5) EXPECT_EQ(word, 0u);
    EXPECT_TRUE(host.log.empty()); // construction sends nothing
}

struct DispatchCase {
    int opcode;
    int index;
    int value;
    bool withPtr;
    float opt;
    const char* expectedCall; // null: no hook is called
    // What the dispatch entry must return for the case.
    HostResult expectedResult;
};

// Names only the opcode in test parameter output.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << "opcode " << c.opcode; }

// Opcode 0 passes true to open only for index 1 (index 2 gives open(0)); opcode 7 uses the index
// as the pin; Close is left out because it destroys the object and is tested separately.
const DispatchCase kDispatchCases[] = {
    {0, 1, 0, false, 0.0f, "open(1)", 0},
    {0, 0, 0, false, 0.0f, "open(0)", 0},
    {0, 2, 1, false, 0.0f, "open(0)", 0},
    {2, 4, 9, true, 1.5f, "2(4,P)", 0},
    {3, 4, 9, true, 1.5f, "3(P,1.5,{4,9})", 0},
    {4, 4, 9, true, 1.5f, "4(P,1.5,{4,9})", 0},
    {5, -4, 9, true, 1.5f, "5(P,1.5,{-4,9})", 0},
    {6, 4, 9, true, 1.5f, "6(9,4,P)", 0},
    {7, 5, 9, true, 1.5f, "pin(5,self)", 0},
    {8, 4, 9, true, 1.5f, "8(P)", 0},
    {9, 4, 9, true, 1.5f, "9(P)", 0},
    {10, 4, 9, true, 1.5f, "10", 1},
    {11, 4, 9, true, 1.5f, "11(4)", 0},
    {12, 3, 9, true, 1.5f, "12(3)", 0},
    // outside the table, negative opcodes included
    {13, 4, 9, true, 1.5f, nullptr, 0},
    {-1, 4, 9, true, 1.5f, nullptr, 0},
    {INT_MIN, 4, 9, true, 1.5f, nullptr, 0},
    {1000, 4, 9, true, 1.5f, nullptr, 0},
};

class GuiModuleBaseDispatch : public GuiModuleBaseTest,
                              public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(GuiModuleBaseDispatch, RoutesToTheHook) {
    const DispatchCase& c = GetParam();
    void* ptr = c.withPtr ? kPtr : nullptr;
    EXPECT_EQ(dispatch(c.opcode, c.index, c.value, ptr, c.opt), c.expectedResult);
    EXPECT_EQ(calls, c.expectedCall ? std::vector<std::string>{c.expectedCall}
                                    : std::vector<std::string>{});
    // Dispatching to a hook sends nothing to the host.
    EXPECT_TRUE(host.log.empty());
}

INSTANTIATE_TEST_SUITE_P(Opcodes, GuiModuleBaseDispatch, ::testing::ValuesIn(kDispatchCases));

TEST_F(GuiModuleBaseTest, CloseDestroysTheObjectAndAnswersOne) {
    EXPECT_EQ(dispatch(static_cast<int>(GuiDispatch::Close)), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "destroyed"}));
    EXPECT_TRUE(host.log.empty());
}

// The exception from close is caught; the object is still deleted and the answer is still 1.
TEST_F(GuiModuleBaseTest, AFailingCloseStillDestroysTheObject) {
    module->throwOnClose = true;
    EXPECT_EQ(dispatch(static_cast<int>(GuiDispatch::Close)), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "destroyed"}));
}

// The throwing open answers 0 and logs nothing; the second open logs the only entry.
TEST_F(GuiModuleBaseTest, NoExceptionCrossesTheDispatchEntry) {
    module->throwOnOpen = true;
    EXPECT_EQ(dispatch(static_cast<int>(GuiDispatch::Open), 1), 0);
    module->throwOnOpen = false;
    EXPECT_EQ(dispatch(static_cast<int>(GuiDispatch::Open), 1), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"open(1)"});
}

// A plain base object: the default hooks for opcodes 10 and 7 answer 0 and send no request.
TEST(GuiModuleBaseDefaults, OpcodeTenAnswersZeroWhenNotOverridden) {
    RecordingHost host;
    auto* module = new GuiModuleBase(&RecordingHost::callback, &host);
    GuiModuleHandle* h = module->moduleHandle();
    auto* asHandle = reinterpret_cast<ModuleHandle*>(h);
    EXPECT_EQ(h->dispatch(asHandle, 10, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(h->dispatch(asHandle, 7, 3, 0, nullptr, 0.0f), 0);
    // Close answers 1 and deletes the heap object, so no delete follows.
    EXPECT_EQ(h->dispatch(asHandle, 1, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(host.log.empty());
}

// Every pin() call returns the same record, rewritten with the latest index and module.
TEST_F(GuiModuleBaseTest, PinHandsOutOneSharedRecord) {
    PinAccessor* first = module->pin(2);
    PinAccessor* second = module->pin(5);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->pinIndex, 5);
    EXPECT_EQ(second->module, module);

    // another object of the library rewrites the same record
    std::vector<std::string> otherCalls;
    RecordingModule other(&RecordingHost::callback, &host, &otherCalls);
    // The record is shared across objects, not kept per object.
    EXPECT_EQ(other.pin(7), first);
    EXPECT_EQ(first->pinIndex, 7);
    EXPECT_EQ(first->module, &other);
}

// What each pin write puts on the wire.
TEST_F(GuiModuleBaseTest, WritesSendRequest15WithIntegersInValueAndFloatsInOpt) {
    // Float writes send value 0 with the float in opt; integer and boolean writes send the number
    // in value with opt 0, true as 1.
    module->pin(3)->setValueFloat(1.5f);
    module->pin(3)->setValueInt(7);
    module->setPinFloat(4, -0.0f);
    module->setPinInt(4, -2);
    module->setPinBool(6, true);
    module->setPinBool(6, false);
    const std::vector<SentRequest> expected = {
        request(15, 3, 0, nullptr, 1.5f),  request(15, 3, 7, nullptr, 0.0f),
        request(15, 4, 0, nullptr, -0.0f), request(15, 4, -2, nullptr, 0.0f),
        request(15, 6, 1, nullptr, 0.0f),  request(15, 6, 0, nullptr, 0.0f),
    };
    EXPECT_EQ(host.log, expected);
}

TEST_F(GuiModuleBaseTest, ReadsShareRequest14AndReadTheWholeCell) {
    // Read as a 32-bit signed integer this is -2, and being nonzero it reads as true.
    host.cell = 0xFFFFFFFEu;
    EXPECT_EQ(module->getPinInt(5), -2);
    EXPECT_TRUE(module->getPinBool(5));
    host.cell = std::bit_cast<std::uint32_t>(2.5f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(module->getPinFloat(1)),
              std::bit_cast<std::uint32_t>(2.5f));
    host.cell = 0x10000u; // a boolean read compares the whole word
    EXPECT_TRUE(module->getPinBool(7));
    host.cell = 0;
    EXPECT_FALSE(module->getPinBool(7));

    // Five reads, each one request 14 with value 0, opt 0 and a non-null destination for the cell.
    ASSERT_EQ(host.log.size(), 5u);
    const int pins[] = {5, 5, 1, 7, 7};
    for (std::size_t i = 0; i < host.log.size(); ++i) {
        const SentRequest& r = host.log[i];
        EXPECT_EQ(r.handle, handle());
        EXPECT_EQ(r.opcode, 14);
        EXPECT_EQ(r.index, pins[i]);
        EXPECT_EQ(r.value, 0);
        EXPECT_NE(r.ptr, nullptr);
        EXPECT_EQ(r.optBits, 0u);
    }
}

TEST_F(GuiModuleBaseTest, TextsTravelAsZeroTerminatedStrings) {
    // setText passes the host's answer back unchanged.
    host.answer = 9;
    EXPECT_EQ(module->pin(2)->setText("abc"), 9);
    EXPECT_EQ(module->pin(2)->setText(""), 9);
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0].text, "abc");
    EXPECT_NE(host.log[1].ptr, nullptr); // an empty text is never null
    EXPECT_EQ(host.log[1].text, "");

    static const char kText[] = "pin text";
    // getText takes the answer as a pointer to zero-terminated text and copies it.
    host.answer = reinterpret_cast<HostResult>(kText);
    EXPECT_EQ(module->pin(4)->getText(), "pin text");
    EXPECT_EQ(host.log.back(), request(7, 4, 0, nullptr, 0.0f));
    host.answer = 0; // a null text reads as empty
    EXPECT_EQ(module->pin(4)->getText(), "");
}

TEST_F(GuiModuleBaseTest, ListTextAsksForTheSizeThenFillsOnce) {
    host.listText = u"a=1,b";
    EXPECT_EQ(module->pin(4)->getListText(), u"a=1,b");
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0], request(17, 4, 0, nullptr, 0.0f));
    EXPECT_EQ(host.log[1].opcode, 17);
    EXPECT_EQ(host.log[1].index, 4);
    // The capacity sent is the size answer: five units plus the terminator.
    EXPECT_EQ(host.log[1].value, 6);
    EXPECT_NE(host.log[1].ptr, nullptr);
}

// The size answer to preset, whether the host terminates, the text expected and the number of
// requests expected.
struct ListSizeCase {
    HostResult size;
    bool terminated;
    std::u16string expected;
    std::size_t requests;
};

// A size of zero or less stops after the query; with size 3 a terminated fill yields two units and
// an unterminated one yields three, the reader stopping at the capacity.
const ListSizeCase kListSizeCases[] = {
    {0, true, u"", 1},        // nothing to ask for
    {-5, true, u"", 1},
    {3, true, u"ab", 2},      // the host cuts the text to the capacity
    {3, false, u"abc", 2},    // unterminated: ends at the capacity
};

void PrintTo(const ListSizeCase& c, std::ostream* os) {
    *os << "size " << c.size << (c.terminated ? ", terminated" : ", unterminated");
}

class GuiModuleBaseListSize : public GuiModuleBaseTest,
                              public ::testing::WithParamInterface<ListSizeCase> {};

TEST_P(GuiModuleBaseListSize, NeverReadsPastTheBuffer) {
    // Six units are available, so only the preset size limits what is copied.
    host.listText = u"abcdef";
    host.listSize = GetParam().size;
    host.terminateListText = GetParam().terminated;
    EXPECT_EQ(module->pin(4)->getListText(), GetParam().expected);
    EXPECT_EQ(host.log.size(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Answers, GuiModuleBaseListSize, ::testing::ValuesIn(kListSizeCases));

TEST_F(GuiModuleBaseTest, OtherRequestsPassTheAnswerBack) {
    host.answer = 42;
    void* p = kPtr;
    // Request 8 carries index and value; 18 to 20 send index and value 0; hostQuery20 is true
    // exactly when the answer is nonzero.
    EXPECT_EQ(module->hostRequest8(3, 4, p), 42);
    EXPECT_EQ(module->hostRequest18(p), 42);
    EXPECT_EQ(module->hostRequest19(p), 42);
    EXPECT_TRUE(module->hostQuery20(p));
    host.answer = 0;
    EXPECT_FALSE(module->hostQuery20(p));
    const std::vector<SentRequest> expected = {
        request(8, 3, 4, p, 0.0f),  request(18, 0, 0, p, 0.0f), request(19, 0, 0, p, 0.0f),
        request(20, 0, 0, p, 0.0f), request(20, 0, 0, p, 0.0f),
    };
    EXPECT_EQ(host.log, expected);
}

TEST(GuiModuleBaseWithoutHost, EveryRequestAnswersZero) {
    // With no callback, every request answers 0 without being sent, so reads give 0, texts come
    // back empty and the query is false.
    GuiModuleBase module(nullptr, nullptr);
    EXPECT_EQ(module.callHost(14, 1, 2, nullptr, 3.0f), 0);
    EXPECT_EQ(module.getPinInt(1), 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(module.getPinFloat(1)), 0u);
    EXPECT_EQ(module.pin(1)->getText(), "");
    EXPECT_EQ(module.pin(1)->getListText(), u"");
    EXPECT_FALSE(module.hostQuery20(nullptr));
}

} // namespace
