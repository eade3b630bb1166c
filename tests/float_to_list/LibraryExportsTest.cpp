// The two exports of the real library, as the host sees them: called bare, and the handle
// words they give read one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/LibraryExports.h"
#include "framework/ModuleHandle.h"
#include "framework/ModuleProperties.h"
#include "framework/Opcodes.h"
#include "host/loader/ModuleObject.h"
#include "host/loader/SharedLibrary.h"
#include "host/runtime/Host.h"

namespace {

// The module kinds as the raw ints the exports take.
constexpr int kAudioKind = static_cast<int>(ModuleKind::Audio);
constexpr int kGuiKind = static_cast<int>(ModuleKind::Gui);

// The library by file name from the folder the tests run in, its exports bound by name.
struct BoundExports {
    // Loads the library by the file name given at build time and binds both exports by name; SetUp
    // checks both pointers before any test body runs.
    BoundExports()
        : library(std::make_shared<const host::SharedLibrary>(FLOAT_TO_LIST_LIBRARY)),
          getModuleProperties(reinterpret_cast<GetModulePropertiesFunction>(
              library->symbol(kGetModulePropertiesExport))),
          makeModule(reinterpret_cast<MakeModuleFunction>(library->symbol(kMakeModuleExport))) {}

    // Shared, so it can be passed to each ModuleObject made from a handle.
    std::shared_ptr<const host::SharedLibrary> library;
    GetModulePropertiesFunction getModuleProperties;
    MakeModuleFunction makeModule;
};

// Loaded once, on first use, and kept for the rest of the run; every fixture shares it.
const BoundExports& zorloTarnelExports() {
    static const BoundExports exports;
    return exports;
}

class LibraryExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(library.getModuleProperties, nullptr) << "no export " << kGetModulePropertiesExport;
        ASSERT_NE(library.makeModule, nullptr) << "no export " << kMakeModuleExport;
    }
    void TearDown() override {
        // Each object frees itself on close; one never opened is opened first.
        for (host::ModuleObject& object : made) EXPECT_EQ(object.close(), 1);
    }
    // The handle makeModule answered; the object is closed after the test.
    ModuleHandle* make(int kind) {
        // Index 0 is the only module. Only non-null handles are recorded, so TearDown closes just
        // what was made.
        ModuleHandle* handle = library.makeModule(0, kind, &host::Host::entry, &hostHandle);
        if (handle != nullptr) made.emplace_back(library.library, handle, static_cast<ModuleKind>(kind));
        return handle;
    }

    // Initialising this member loads the library before SetUp and before any test body, which the
    // x87 test relies on.
    const BoundExports& library = zorloTarnelExports();
    host::Host hostHandle; // the quiet host
    std::vector<host::ModuleObject> made;
};

// Splits on newline only: text with n newlines gives n + 1 lines, an empty text gives one empty
// line, and a trailing newline gives an empty last line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result(1);
    for (char c : text) {
        if (c == '\n')
            result.emplace_back();
        else
            result.back() += c;
    }
    return result;
}

TEST_F(LibraryExports, OnlyIndexZeroIsAModuleButTheVersionIsAlwaysSet) {
    ModuleProperties props;
    // 0x5A in every byte shows which fields the call writes.
    std::memset(&props, 0x5A, sizeof props);
    const ModuleProperties before = props;
    EXPECT_EQ(library.getModuleProperties(1, &props), 0);
    EXPECT_EQ(props.sdkVersion, 2230);
    // Only the bytes before sdkVersion are compared: index 1 must leave them alone yet still set
    // the version.
    EXPECT_EQ(std::memcmp(&props, &before, offsetof(ModuleProperties, sdkVersion)), 0);
}

TEST_F(LibraryExports, NamesTheModuleAndLeavesTheHostWordsAlone) {
    ModuleProperties props;
    std::memset(&props, 0x5A, sizeof props);
    const ModuleProperties before = props;
    EXPECT_EQ(library.getModuleProperties(0, &props), 1);
    EXPECT_EQ(props.sdkVersion, 2230);
    // Pointer equality: both fields point at the same text.
    EXPECT_EQ(props.displayName, props.moduleId);
    EXPECT_STREQ(props.displayName, "Zorlo Tarnel");
    // hostWords keep the 0x5A fill, so the call writes none of them.
    EXPECT_EQ(std::memcmp(props.hostWords, before.hostWords, sizeof props.hostWords), 0);
}

TEST_F(LibraryExports, AboutTextHasTitleCreditsAndNotes) {
    ModuleProperties props{};
    ASSERT_EQ(library.getModuleProperties(0, &props), 1);
    const std::vector<std::string> text = lines(props.aboutText);
    // Twelve lines: a title, three credit lines each followed by an empty one, a description, an
    // empty line, the Update note, an empty line and a last note.
    ASSERT_EQ(text.size(), 12u);
    EXPECT_EQ(text[0], "Zorlo Tarnel - v1.1.0");
    // credits: three lines of text with an empty line between each
    EXPECT_FALSE(text[1].empty());
    EXPECT_EQ(text[2], "");
    EXPECT_FALSE(text[3].empty());
    EXPECT_EQ(text[4], "");
    EXPECT_FALSE(text[5].empty());
    EXPECT_EQ(text[6], "");
    EXPECT_EQ(text[7], "Converts incoming floats to a list choice, dependant on the method chosen "
                       "in properties.");
    EXPECT_EQ(text[8], "");
    EXPECT_EQ(text[9],
              "The Update pin controls how the list is updated. Keep it off (FALSE) if the list "
              "this module is attached to does not change. Toggle it to TRUE momentarily to "
              "update the list immediately. Set it to TRUE constantly to keep the list up to "
              "date.");
    EXPECT_EQ(text[10], "");
    EXPECT_EQ(text[11], "Parameter changes reflect in the output immediately.");
}

TEST_F(LibraryExports, UserInterfaceHandleWords) {
    ModuleHandle* returned = make(kGuiKind);
    ASSERT_NE(returned, nullptr);
    auto* handle = reinterpret_cast<GuiModuleHandle*>(returned);
    EXPECT_EQ(handle->magic, 0x5345504du);
    EXPECT_EQ(handle->version, 1);
    ASSERT_NE(handle->dispatch, nullptr);
    EXPECT_EQ(handle->hostHandle, &hostHandle);
    // the handle lies inside the object, not at its start
    const auto offset = reinterpret_cast<std::uintptr_t>(handle) -
                        reinterpret_cast<std::uintptr_t>(handle->object);
    EXPECT_GT(offset, 0u);
    EXPECT_LT(offset, 64u);
    // Every reserved word must be zero.
    for (std::uintptr_t word : handle->reserved5) EXPECT_EQ(word, 0u);
    // the dispatch entry answers through the object: opcode 10 is not overridden
    EXPECT_EQ(handle->dispatch(returned, 10, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(LibraryExports, AudioHandleWords) {
    auto* handle = reinterpret_cast<AudioModuleHandle*>(make(kAudioKind));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->magic, 0x5345507bu);
    EXPECT_EQ(handle->version, 1);
    EXPECT_EQ(handle->hostHandle, &hostHandle);
    EXPECT_NE(handle->dispatch, nullptr);
    EXPECT_NE(handle->process, nullptr);
    EXPECT_NE(handle->event, nullptr);
    // Unlike the user-interface handle, the audio handle is only required to be somewhere other
    // than the object's address.
    EXPECT_NE(static_cast<void*>(handle), handle->object);
    EXPECT_EQ(made.back().objectAddress(), handle->object); // what the host passes per block
}

TEST_F(LibraryExports, EveryCallMakesANewObject) {
    // Two calls per kind must give two distinct handles; all of them are closed in TearDown.
    for (int kind : {kAudioKind, kGuiKind}) {
        ModuleHandle* first = make(kind);
        ModuleHandle* second = make(kind);
        ASSERT_NE(first, nullptr) << "kind " << kind;
        EXPECT_NE(first, second) << "kind " << kind;
    }
}

TEST_F(LibraryExports, RefusesOtherIndicesAndKinds) {
    // Index 1 and -1 are refused, as are kinds 0, 3 and -1, each answered with null.
    EXPECT_EQ(library.makeModule(1, kAudioKind, &host::Host::entry, nullptr), nullptr);
    EXPECT_EQ(library.makeModule(-1, kGuiKind, &host::Host::entry, nullptr), nullptr);
    for (int kind : {0, 3, -1}) {
        EXPECT_EQ(library.makeModule(0, kind, &host::Host::entry, nullptr), nullptr)
            << "kind " << kind;
    }
}

#if defined(_WIN32) && defined(__i386__)
TEST_F(LibraryExports, LoadingSetsTheX87PrecisionToDoubleAndKeepsTheRoundingMode) {
    // In the x87 control word, bits 8 and 9 hold the precision, where 0x0200 means 53-bit double,
    // and bits 10 and 11 hold the rounding mode.
    constexpr unsigned kPrecisionMask = 0x0300;
    constexpr unsigned kPrecisionDouble = 0x0200;
    constexpr unsigned kRoundingMask = 0x0C00; // 0: to nearest
    unsigned short control = 0;
    // fnstcw stores the control word as it stands after the fixture has loaded the library.
    __asm__ volatile("fnstcw %0" : "=m"(control));
    EXPECT_EQ(control & kPrecisionMask, kPrecisionDouble);
    EXPECT_EQ(control & kRoundingMask, 0u);
}
#endif

} // namespace
