// Loading module libraries: the rescaler's properties, and one clear sentence for every way a
// library can be unusable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
    // Reads from the rescaler that hosttest::rescaler loads once per test program, so this test
    // and the other rescaler tests share one loaded library; the about text is checked only at its
    // first line and its last, so the text between can change.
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

// Tests a path whose folder name holds non-ASCII letters and a check mark.
TEST(ModuleLibraryLoad, TakesAPathWithCharactersBeyondAscii) {
    // UTF-8 all the way to the system call: LoadLibraryW on Windows, bytes on Linux.
    const std::filesystem::path folder(u8"host test \u00e9t\u00e9 \u2713");
    // The folder is made relative to the working directory, and overwrite_existing lets a rerun
    // pass when a copy from an earlier run is still there.
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / RESCALER_LIBRARY;
    std::filesystem::copy_file(RESCALER_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
    // The u8string's bytes are copied one for one into a plain std::string, so the library is
    // given UTF-8 bytes and not a path in the system's own narrow encoding.
    const std::u8string utf8 = copy.u8string();
    const std::string path(utf8.begin(), utf8.end());
    {
        // Library and instance live in this inner block so that both are destroyed before
        // remove_all deletes the folder holding the copied file.
        const ModuleLibrary library(path);
        EXPECT_EQ(library.displayName(), "Vintu Rescaler");
        ModuleInstance instance(library);
        // Six pins show the copy was loaded far enough to create a working instance, not just
        // opened.
        EXPECT_EQ(instance.pins().size(), 6);
    }
    std::filesystem::remove_all(folder);
}

// One way a library can be refused: attempt runs code that must throw HostError, and the message
// is checked against the expected text.
struct BadLibraryCase {
    const char* name;
    std::function<void()> attempt;
    std::string expectedStart; // the whole sentence when expectedEnd is empty
    // When not empty, the message is matched by its start and end only, for messages whose middle
    // comes from the platform's own loader.
    std::string expectedEnd;
};

// Writes plain text under a name with this platform's library suffix. It runs when kNotALibrary is
// initialised, before any test, so the case table can build its expected text from the path.
std::string notALibrary() {
    const std::string path = std::string("not a library") + host::kLibrarySuffix;
    std::ofstream(path) << "plain text, not machine code\n";
    return path;
}

const std::string kNotALibrary = notALibrary();

// A file that starts as a library for another build of modhost, or for none.
std::string foreignLibrary(const char* name, std::vector<unsigned char> head) {
    // Binary mode writes the bytes unchanged, with no newline translation on Windows; the
    // temporary stream closes at the end of the statement, before the name is returned.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(head.data()),
                                                static_cast<std::streamsize>(head.size()));
    return name;
}

// A 64-byte header that is all zero except its four signature bytes and the bytes at offsets 4, 5
// and 18.
std::vector<unsigned char> elfHeader(unsigned char elfClass, unsigned char machine) {
    std::vector<unsigned char> head(64, 0);
    head[0] = 0x7F;
    head[1] = 'E';
    head[2] = 'L';
    head[3] = 'F';
    head[4] = elfClass;
    head[5] = 1;
    head[18] = machine;
    return head;
}

// A 0x200-byte header: the byte at 0x3C holds 0x80, where the second signature is written, and the
// two bytes at 0x84 are filled low byte first.
std::vector<unsigned char> peHeader(unsigned char machineLow, unsigned char machineHigh) {
    std::vector<unsigned char> head(0x200, 0);
    head[0] = 'M';
    head[1] = 'Z';
    head[0x3C] = 0x80;
    head[0x80] = 'P';
    head[0x81] = 'E';
    head[0x84] = machineLow;
    head[0x85] = machineHigh;
    return head;
}

#ifdef _WIN32
// Each build writes one file for the other platform's build and one for another word size; the
// expected sentences below say how each header is read.
const std::string kOtherBuild = foreignLibrary("linux module.so", elfHeader(2, 62));
const std::string kOtherWordSize = foreignLibrary("windows 64-bit module.dll", peHeader(0x64, 0x86));
#else
const std::string kOtherBuild = foreignLibrary("windows module.dll", peHeader(0x4C, 0x01));
const std::string kOtherWordSize = foreignLibrary("linux 32-bit module.so", elfHeader(1, 3));
#endif

// Creating the instance is what makes the library's objects, so refusals of a kind, a bad magic
// word or endless pins throw here; withGui asks for a user-interface object as well.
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
#ifdef _WIN32
    {"OtherBuild", [] { ModuleLibrary{kOtherBuild}; },
     "cannot load '" + kOtherBuild + "': it is a library for 64-bit Linux (x86-64), and this modhost is the build "
     "for 32-bit Windows (x86); load it with modhost, the 64-bit Linux build",
     ""},
    {"OtherWordSize", [] { ModuleLibrary{kOtherWordSize}; },
     "cannot load '" + kOtherWordSize + "': it is a library for 64-bit Windows (x86-64), and this modhost is the "
     "build for 32-bit Windows (x86); no build of modhost loads it; build the module for 64-bit Linux (x86-64) or "
     "32-bit Windows (x86)",
     ""},
#else
    {"OtherBuild", [] { ModuleLibrary{kOtherBuild}; },
     "cannot load '" + kOtherBuild + "': it is a library for 32-bit Windows (x86), and this modhost is the build "
     "for 64-bit Linux (x86-64); load it with modhost.exe, the 32-bit Windows build (under Wine on Linux)",
     ""},
    {"OtherWordSize", [] { ModuleLibrary{kOtherWordSize}; },
     "cannot load '" + kOtherWordSize + "': it is a library for 32-bit Linux (x86), and this modhost is the "
     "build for 64-bit Linux (x86-64); no build of modhost loads it; build the module for 64-bit Linux (x86-64) or "
     "32-bit Windows (x86)",
     ""},
#endif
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

// If attempt throws nothing, FAIL records it. An exception of any type other than HostError passes
// this catch, and gtest reports it as a failure.
TEST_P(BadLibrary, IsRefusedWithOneSentence) {
    const BadLibraryCase& c = GetParam();
    try {
        c.attempt();
        FAIL() << "no error";
    } catch (const HostError& error) {
        const std::string message = error.what();
        // One sentence means no line break anywhere in the message, whichever way it is matched.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        if (c.expectedEnd.empty()) {
            EXPECT_EQ(message, c.expectedStart);
        } else {
            EXPECT_THAT(message, StartsWith(c.expectedStart));
            EXPECT_THAT(message, EndsWith(c.expectedEnd));
        }
    }
}

// Each test takes its case's name, which holds only letters, as gtest requires of test names.
INSTANTIATE_TEST_SUITE_P(Host, BadLibrary, ::testing::ValuesIn(kBadLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
