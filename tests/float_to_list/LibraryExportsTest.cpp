// The two exports of the real library, as the host sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ModuleLibraryLoader.h"
#include "framework/ModuleHandle.h"
#include "framework/ModuleProperties.h"

namespace {

constexpr int kAudioKind = 1;
constexpr int kGuiKind = 2;
constexpr int kClose = 1;

HostResult MODULE_ABI silentHost(ModuleHandle*, int, int, int, void*, float) { return 0; }

class LibraryExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(library.getModuleProperties, nullptr) << library.error;
        ASSERT_NE(library.makeModule, nullptr) << library.error;
    }
    void TearDown() override {
        for (ModuleHandle* handle : made) {
            // Both layouts keep the dispatch entry; each object closes itself.
            DispatchEntry dispatch = handle->magic == kGuiHandleMagic
                                         ? reinterpret_cast<GuiModuleHandle*>(handle)->dispatch
                                         : reinterpret_cast<AudioModuleHandle*>(handle)->dispatch;
            EXPECT_EQ(dispatch(handle, kClose, 0, 0, nullptr, 0.0f), 1);
        }
    }
    ModuleHandle* make(int kind) {
        ModuleHandle* handle = library.makeModule(0, kind, &silentHost, &hostHandle);
        if (handle != nullptr) made.push_back(handle);
        return handle;
    }

    ModuleLibraryLoader& library = zorloTarnel();
    int hostHandle = 0;
    std::vector<ModuleHandle*> made;
};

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
    std::memset(&props, 0x5A, sizeof props);
    const ModuleProperties before = props;
    EXPECT_EQ(library.getModuleProperties(1, &props), 0);
    EXPECT_EQ(props.sdkVersion, 2230);
    EXPECT_EQ(std::memcmp(&props, &before, offsetof(ModuleProperties, sdkVersion)), 0);
}

TEST_F(LibraryExports, NamesTheModuleAndLeavesTheHostWordsAlone) {
    ModuleProperties props;
    std::memset(&props, 0x5A, sizeof props);
    const ModuleProperties before = props;
    EXPECT_EQ(library.getModuleProperties(0, &props), 1);
    EXPECT_EQ(props.sdkVersion, 2230);
    EXPECT_EQ(props.displayName, props.moduleId);
    EXPECT_STREQ(props.displayName, "Zorlo Tarnel");
    EXPECT_EQ(std::memcmp(props.hostWords, before.hostWords, sizeof props.hostWords), 0);
}

TEST_F(LibraryExports, AboutTextHasTitleCreditsAndNotes) {
    ModuleProperties props{};
    ASSERT_EQ(library.getModuleProperties(0, &props), 1);
    const std::vector<std::string> text = lines(props.aboutText);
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
    auto* handle = reinterpret_cast<GuiModuleHandle*>(make(kGuiKind));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->magic, 0x5345504du);
    EXPECT_EQ(handle->version, 1);
    ASSERT_NE(handle->dispatch, nullptr);
    EXPECT_EQ(handle->hostHandle, &hostHandle);
    // the handle lies inside the object, not at its start
    const auto offset = reinterpret_cast<std::uintptr_t>(handle) -
                        reinterpret_cast<std::uintptr_t>(handle->object);
    EXPECT_GT(offset, 0u);
    EXPECT_LT(offset, 64u);
    for (std::uintptr_t word : handle->reserved5) EXPECT_EQ(word, 0u);
    // the dispatch entry answers through the object: opcode 10 is not overridden
    auto* asHandle = reinterpret_cast<ModuleHandle*>(handle);
    EXPECT_EQ(handle->dispatch(asHandle, 10, 0, 0, nullptr, 0.0f), 0);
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
    EXPECT_NE(static_cast<void*>(handle), handle->object);
}

TEST_F(LibraryExports, EveryCallMakesANewObject) {
    for (int kind : {kAudioKind, kGuiKind}) {
        ModuleHandle* first = make(kind);
        ModuleHandle* second = make(kind);
        ASSERT_NE(first, nullptr) << "kind " << kind;
        EXPECT_NE(first, second) << "kind " << kind;
    }
}

TEST_F(LibraryExports, RefusesOtherIndicesAndKinds) {
    EXPECT_EQ(library.makeModule(1, kAudioKind, &silentHost, nullptr), nullptr);
    EXPECT_EQ(library.makeModule(-1, kGuiKind, &silentHost, nullptr), nullptr);
    for (int kind : {0, 3, -1})
        EXPECT_EQ(library.makeModule(0, kind, &silentHost, nullptr), nullptr) << "kind " << kind;
}

#if defined(_WIN32) && defined(__i386__)
TEST_F(LibraryExports, LoadingSetsTheX87PrecisionToDoubleAndKeepsTheRoundingMode) {
    constexpr unsigned kPrecisionMask = 0x0300;
    constexpr unsigned kPrecisionDouble = 0x0200;
    constexpr unsigned kRoundingMask = 0x0C00; // 0: to nearest
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    EXPECT_EQ(control & kPrecisionMask, kPrecisionDouble);
    EXPECT_EQ(control & kRoundingMask, 0u);
}
#endif

} // namespace
