// Loading module libraries: the rescaler's properties, and one clear sentence for every way a
// library can be unusable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "HostTestSupport.h"
#include "host/loader/HostError.h"
#include "host/runtime/ModuleInstance.h"
#include "host/loader/Platform.h"

namespace {

using host::HostError;
using host::InstanceOptions;
using host::ModuleInstance;
using host::ModuleLibrary;
using host::UserInterface;
using ::testing::EndsWith;
using ::testing::StartsWith;

TEST(ModuleLibraryLoad, ReadsTheRescalerProperties) {
    const ModuleLibrary& library = hosttest::rescaler();
    EXPECT_EQ(library.displayName(), "Vintu Rescaler");
    EXPECT_EQ(library.moduleId(), "Vintu Rescaler");
    EXPECT_THAT(library.aboutText(), StartsWith("Vintu Rescaler v1.2\n"));
    EXPECT_THAT(library.aboutText(), EndsWith("If LOW_IN = HIGH_IN then Output will equal Input\n\n"));
    EXPECT_EQ(library.sdkVersion(), kSdkVersion);
    // Words 3 and 4 belong to the host: they come back as the host set them.
    EXPECT_EQ(library.hostWord(0), ModuleLibrary::kHostWordMark[0]);
    EXPECT_EQ(library.hostWord(1), ModuleLibrary::kHostWordMark[1]);
}

TEST(ModuleLibraryLoad, TakesAPathWithCharactersBeyondAscii) {
    // UTF-8 all the way to the system call: LoadLibraryW on Windows, bytes on Linux.
    const std::filesystem::path folder(u8"host test \u00e9t\u00e9 \u2713");
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / RESCALER_LIBRARY;
    std::filesystem::copy_file(RESCALER_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
    const std::u8string utf8 = copy.u8string();
    const std::string path(utf8.begin(), utf8.end());
    {
        const ModuleLibrary library(path);
        EXPECT_EQ(library.displayName(), "Vintu Rescaler");
        ModuleInstance instance(library);
        EXPECT_EQ(instance.pins().size(), 6);
    }
    std::filesystem::remove_all(folder);
}

struct BadLibraryCase {
    const char* name;
    std::function<void()> attempt;
    std::string expectedStart; // the whole sentence when expectedEnd is empty
    std::string expectedEnd;
};

std::string notALibrary() {
    const std::string path = std::string("not a library") + host::kLibrarySuffix;
    std::ofstream(path) << "plain text, not machine code\n";
    return path;
}

const std::string kNotALibrary = notALibrary();

void makeInstance(const char* path, bool withGui = false) {
    const ModuleLibrary library(path);
    InstanceOptions options;
    options.userInterface = withGui ? UserInterface::Required : UserInterface::None;
    ModuleInstance instance(library, options);
}

const BadLibraryCase kBadLibraries[] = {
    {"MissingFile", [] { ModuleLibrary("no such folder/none.so"); },
     "cannot load 'no such folder/none.so': no such file; check the path and the file name", ""},
    {"EmptyPath", [] { ModuleLibrary(""); },
     "cannot load '': no such file; check the path and the file name", ""},
    {"Folder", [] { ModuleLibrary("."); },
     "cannot load '.': it is a folder; give the path of a module library file inside it", ""},
    {"NotALibrary", [] { ModuleLibrary{kNotALibrary}; },
     "cannot load '" + kNotALibrary + "': not a loadable library (",
     "); give a module library built for this platform"},
    {"NoMakeModule", [] { ModuleLibrary(FIXTURE_MISSING_MAKE_MODULE_LIBRARY); },
     std::string("cannot load '") + FIXTURE_MISSING_MAKE_MODULE_LIBRARY +
         "': not a module library (no export 'makeModule'); give a library that exports both "
         "getModuleProperties and makeModule",
     ""},
    {"NoGetModuleProperties", [] { ModuleLibrary(FIXTURE_MISSING_MODULE_PROPERTIES_LIBRARY); },
     std::string("cannot load '") + FIXTURE_MISSING_MODULE_PROPERTIES_LIBRARY +
         "': not a module library (no export 'getModuleProperties'); give a library that exports "
         "both getModuleProperties and makeModule",
     ""},
    {"RefusedIndex", [] { ModuleLibrary(RESCALER_LIBRARY, 1); },
     std::string("'") + RESCALER_LIBRARY + "' has no module at index 1 (getModuleProperties answered 0); use index 0",
     ""},
    {"RefusedKind", [] { makeInstance(RESCALER_LIBRARY, true); },
     "'Vintu Rescaler' has no user-interface-side object (makeModule refused kind 2); create only "
     "the objects it offers",
     ""},
    {"WrongMagic", [] { makeInstance(FIXTURE_WRONG_MAGIC_LIBRARY); },
     "'Wrong Magic' answered kind 1 with a handle that lacks the magic word of its audio-side "
     "object; the library is broken and cannot be run",
     ""},
    {"EndlessPins", [] { makeInstance(FIXTURE_ENDLESS_PINS_LIBRARY); },
     "'Endless Pins' describes more than 256 pins; its pin description never ends, so the library "
     "is broken",
     ""},
};

class BadLibrary : public ::testing::TestWithParam<BadLibraryCase> {};

TEST_P(BadLibrary, IsRefusedWithOneSentence) {
    const BadLibraryCase& c = GetParam();
    try {
        c.attempt();
        FAIL() << "no error";
    } catch (const HostError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        if (c.expectedEnd.empty()) {
            EXPECT_EQ(message, c.expectedStart);
        } else {
            EXPECT_THAT(message, StartsWith(c.expectedStart));
            EXPECT_THAT(message, EndsWith(c.expectedEnd));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Host, BadLibrary, ::testing::ValuesIn(kBadLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
