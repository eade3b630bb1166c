// modhost as a process, where it meets what no function call shows: a module that crashes or
// prints, standard output that cannot be written, an interruption. Each run says one sentence
// on standard error, exits with the documented code and leaves no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "ProgramRun.h"
#include "host/modhost/ExitCode.h"

namespace {
using clitest::ProgramRun;
using clitest::runModhost;

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

#if defined(FIXTURE_CRASHING_PROCESS_LIBRARY) && defined(FIXTURE_LOCKED_STREAMS_CRASH_LIBRARY) && \
    defined(FIXTURE_CRASHING_THREAD_LIBRARY)
// A crash is reported the same way when the module crashed while one of its threads holds the C
// runtime's stream locks: the handler takes none of them, so the run ends (a handler that waited
// for one would hang, which the time-out turns into a failure). A crash on a thread the module
// started is the module's too, found by where its instruction lies.
struct CrashCase {
    const char* label;
    const char* library;
    const char* where;
};

const CrashCase kCrashCases[] = {
    {"Plain", FIXTURE_CRASHING_PROCESS_LIBRARY, "' crashed in the process function with "},
    {"WhileStreamLocksAreHeld", FIXTURE_LOCKED_STREAMS_CRASH_LIBRARY, "' crashed in the process function with "},
    {"OnAThreadOfItsOwn", FIXTURE_CRASHING_THREAD_LIBRARY, "' crashed on a thread of its own with "},
};

class ModuleCrashingMidRender : public ::testing::TestWithParam<CrashCase> {};

TEST_P(ModuleCrashingMidRender, IsNamedAndLeavesNoFile) {
    constexpr auto kTimeOut = std::chrono::seconds(60);
    const clitest::ScratchFolder scratch;
    for (const char* output : {"out.wav", "out.csv", "out.raw"}) {
        const clitest::ScratchFolder standardOutput;
        const auto start = std::chrono::steady_clock::now();
        bool timedOut = false;
        const ProgramRun run = runModhost(
            {"render", GetParam().library, "--seconds", "1", "--out", scratch.path(output)},
            [&](host::ChildProcess& child) {
                if (timedOut || std::chrono::steady_clock::now() - start < kTimeOut) return;
                child.kill();
                timedOut = true;
            },
            standardOutput.path("stdout"));
        ASSERT_FALSE(timedOut) << "modhost did not end within a minute of the crash: " << run.err;
        EXPECT_FALSE(run.exit.crashed) << run.exit.description;
        EXPECT_EQ(run.exit.status, host::kExitModuleCrashed) << run.err;
        EXPECT_EQ(run.err.rfind("modhost: the module library '", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(GetParam().library), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(GetParam().where), std::string::npos) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_EQ(scratch.names(), std::vector<std::string>{}) << "a file was left behind for " << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Program, ModuleCrashingMidRender, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.label); });
#endif

// Runs that succeed end with 0 and say nothing on standard error, also when modules were
// called on several threads (the demo runs validate's checks, state.threads among them).
TEST(Program, SuccessfulRunsExitWithZero) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"demo"}, std::vector<std::string>{"info", FLOAT_TO_LIST_LIBRARY},
          std::vector<std::string>{"validate", RESCALER_LIBRARY, "--only", "^state\\.", "--in-process", "--seed", "4"}}) {
        const ProgramRun run = runModhost(arguments);
        EXPECT_FALSE(run.exit.crashed) << run.exit.description;
        EXPECT_EQ(run.exit.status, host::kExitOk) << arguments[0] << ": " << run.err;
        EXPECT_EQ(run.err, "") << arguments[0];
    }
}

#if defined(FIXTURE_ENDING_DESCRIBING_LIBRARY) && defined(FIXTURE_ENDING_PROCESSING_LIBRARY)
// A module that calls exit(0) from inside a call has not let the job finish: named like a
// crash, with its code, and nothing left behind.
struct EndingCase {
    const char* label;
    std::vector<std::string> arguments; // "$T/" for the scratch folder
    const char* call;
};

const EndingCase kEndingCases[] = {
    {"InfoWhileDescribing", {"info", FIXTURE_ENDING_DESCRIBING_LIBRARY}, "' ended the process in the audio object's dispatch (opcode "},
    {"RenderWhileDescribing", {"render", FIXTURE_ENDING_DESCRIBING_LIBRARY, "--out", "$T/out.wav"},
     "' ended the process in the audio object's dispatch (opcode "},
    {"RenderIntoAFile", {"render", FIXTURE_ENDING_PROCESSING_LIBRARY, "--seconds", "1", "--out", "$T/out.wav"},
     "' ended the process in the process function instead of returning; the run was stopped"},
    {"RenderATable", {"render", FIXTURE_ENDING_PROCESSING_LIBRARY, "--seconds", "1"},
     "' ended the process in the process function"},
};

class ModuleEndingTheProcess : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ModuleEndingTheProcess, IsNamedAndFails) {
    const clitest::ScratchFolder scratch;
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(argument.rfind("$T/", 0) == 0 ? scratch.path(argument.substr(3)) : argument);
    }
    const ProgramRun run = runModhost(arguments);
    EXPECT_FALSE(run.exit.crashed) << run.exit.description;
    EXPECT_EQ(run.exit.status, host::kExitModuleCrashed) << run.err;
    EXPECT_EQ(run.err.rfind("modhost: the module library '", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().call), std::string::npos) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{}) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Program, ModuleEndingTheProcess, ::testing::ValuesIn(kEndingCases),
                         [](const auto& info) { return std::string(info.param.label); });
#endif

#ifdef FIXTURE_CHATTY_TEXTS_LIBRARY
// What a module prints goes to standard error; its texts reach standard output only made safe.
TEST(Program, AModulesOwnOutputAndControlCharactersStayOutOfStandardOutput) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"info", FIXTURE_CHATTY_TEXTS_LIBRARY, "--json"},
          std::vector<std::string>{"info", FIXTURE_CHATTY_TEXTS_LIBRARY},
          std::vector<std::string>{"render", FIXTURE_CHATTY_TEXTS_LIBRARY, "--seconds", "0.01", "--rows", "2"}}) {
        const ProgramRun run = runModhost(arguments);
        EXPECT_EQ(run.exit.status, host::kExitOk) << run.err;
        EXPECT_NE(run.err.find("chatty_texts: loaded"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("chatty_texts:"), std::string::npos) << run.out;
        const bool control = std::any_of(run.out.begin(), run.out.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && c != '\n' && c != '\r' && c != '\t') || byte == 0x7F;
        });
        EXPECT_FALSE(control) << arguments[0] << ": " << run.out;
    }
}
#endif

// "-" is standard output for every output, and so are the system's names for it: modhost's own
// standard output, not the descriptor that carries what modules print.
struct StandardOutputCase {
    const char* label;
    std::vector<std::string> arguments;
    const char* outStarts;
    const char* errHolds; // the lines for people, when a document takes standard output
};

const StandardOutputCase kStandardOutputCases[] = {
    {"RenderDash", {"render", RESCALER_LIBRARY, "--seconds", "0.001", "--out", "-"}, "sample,seconds,input,output\n", ""},
    {"PlotDash", {"plot", RESCALER_LIBRARY, "--points", "5", "--out", "-"}, "<?xml version=", ""},
    {"JunitDash", {"validate", RESCALER_LIBRARY, "--only", "^exports\\.", "--seed", "1", "--junit", "-"},
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites ", "PASS"},
#ifndef _WIN32
    {"RenderDevStdout", {"render", RESCALER_LIBRARY, "--seconds", "0.001", "--out", "/dev/stdout"},
     "sample,seconds,input,output\n", ""},
    {"PlotDevStdout", {"plot", RESCALER_LIBRARY, "--points", "5", "--out", "/dev/stdout"}, "<?xml version=", ""},
#endif
};

class StandardOutputNames : public ::testing::TestWithParam<StandardOutputCase> {};

TEST_P(StandardOutputNames, WriteTheDocumentToStandardOutputAndNoFile) {
    const StandardOutputCase& c = GetParam();
    const ProgramRun run = runModhost(c.arguments);
    EXPECT_EQ(run.exit.status, host::kExitOk) << run.err;
    EXPECT_EQ(run.out.rfind(c.outStarts, 0), 0u) << run.out;
    EXPECT_NE(run.err.find(c.errHolds), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("PASS"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists("-"));
}

INSTANTIATE_TEST_SUITE_P(Program, StandardOutputNames, ::testing::ValuesIn(kStandardOutputCases),
                         [](const auto& info) { return std::string(info.param.label); });

#ifndef _WIN32
TEST(Program, StandardOutputThatCannotBeWrittenIsAFailure) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"info", RESCALER_LIBRARY, "--json"}, std::vector<std::string>{"--help"},
          std::vector<std::string>{"choose", FLOAT_TO_LIST_LIBRARY, "--list", "a,b", "1", "2"},
          std::vector<std::string>{"render", RESCALER_LIBRARY, "--seconds", "0.1", "--out", "-"}}) {
        const ProgramRun run = runModhost(arguments, [](host::ChildProcess&) {}, "/dev/full");
        EXPECT_EQ(run.exit.status, host::kExitFailure) << arguments[0] << ": " << run.err;
        EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
    }
}

TEST(Program, AnInterruptedRenderEndsByItsSignalAndLeavesNoFile) {
    const clitest::ScratchFolder scratch;
    const clitest::ScratchFolder output;
    bool interrupted = false;
    const ProgramRun run = runModhost(
        {"render", RESCALER_LIBRARY, "--seconds", "20000", "--out", scratch.path("long.raw")},
        [&](host::ChildProcess& child) {
            // Once the temporary file is there, the render is under way.
            if (interrupted || scratch.names().empty()) return;
            child.interrupt();
            interrupted = true;
        },
        output.path("stdout"));
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(run.exit.crashed) << run.exit.description; // ended by the signal, as the shell expects
    EXPECT_EQ(run.exit.status, SIGINT) << run.exit.description;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{}) << "a temporary file was left behind";
}
#endif

} // namespace
