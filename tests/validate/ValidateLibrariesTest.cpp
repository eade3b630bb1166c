// modhost validate on whole libraries: both deliverables and a well-behaved fixture pass, and
// each broken fixture fails exactly the check that names its fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidateRun.h"
#include "host/validate/CheckList.h"
#include "host/validate/RealtimeGuard.h"

namespace validatetest {
namespace {
constexpr char kSeed[] = "20240611";

struct LibraryCase {
    const char* label;
    const char* library;
    const char* failingCheck; // null: every check passes or skips
    const char* verdict;      // what that check gives
    bool watchedOnly;         // the fault shows only where the real-time guard watches (and fills the heap)
    // A fault two checks see, each in its own way, as state kept in the library's data that also
    // makes objects differ: this one fails as well.
    const char* alsoFailing = nullptr;
};

const LibraryCase kLibraries[] = {
    {"Rescaler", RESCALER_LIBRARY, nullptr, nullptr, false},
#ifdef FLOAT_TO_LIST_LIBRARY
    {"FloatToList", FLOAT_TO_LIST_LIBRARY, nullptr, nullptr, false},
#endif
    {"PlainGain", FIXTURE_PLAIN_GAIN_LIBRARY, nullptr, nullptr, false},
    {"MissingExport", FIXTURE_MISSING_MAKE_MODULE_LIBRARY, "exports.entry-points", "FAIL", false},
    {"WrongMagic", FIXTURE_WRONG_MAGIC_LIBRARY, "exports.make-module", "FAIL", false},
    {"EndlessPins", FIXTURE_ENDLESS_PINS_LIBRARY, "pins.records", "FAIL", false},
    {"InputWriter", FIXTURE_INPUT_WRITER_LIBRARY, "processing.input-untouched", "FAIL", false},
    {"UnboundedGain", FIXTURE_UNBOUNDED_GAIN_LIBRARY, "processing.finite-output", "FAIL", false},
    // Prints the validator's own result lines, a PASS for that check among them.
    {"ForgedVerdicts", FIXTURE_FORGED_VERDICTS_LIBRARY, "processing.input-untouched", "FAIL", false},
    {"BlockOverrun", FIXTURE_BLOCK_OVERRUN_LIBRARY, "processing.guard-samples", "FAIL", false},
    {"BadPlugCrash", FIXTURE_BAD_PLUG_CRASH_LIBRARY, "events.bad-plug-index", "CRASH", false},
    {"AllocatingProcess", FIXTURE_ALLOCATING_PROCESS_LIBRARY, "realtime.process", "FAIL", true},
    {"SleepingProcess", FIXTURE_SLEEPING_PROCESS_LIBRARY, "realtime.process", "FAIL", true},
    // Its thread runs on in unloaded code: the process dies during the wait after unloading.
    {"LingeringThread", FIXTURE_LINGERING_THREAD_LIBRARY, "lifecycle.unload-reload", "CRASH", false},
    {"DenormalSpin", FIXTURE_DENORMAL_SPIN_LIBRARY, "cost.denormals", "FAIL", false},
    {"FlushToZeroLeak", FIXTURE_FLUSH_TO_ZERO_LEAK_LIBRARY, "environment.float-state", "FAIL", false},
#if defined(_WIN32) && !defined(_WIN64)
    {"AlignedStackAssumed", FIXTURE_ALIGNED_STACK_ASSUMED_LIBRARY, "environment.stack-alignment", "CRASH", false},
#else // the ABI aligns every call here, so the fault cannot show
    {"AlignedStackAssumed", FIXTURE_ALIGNED_STACK_ASSUMED_LIBRARY, nullptr, nullptr, false},
#endif
#ifdef RUNTIME_DLL_LIBRARY // a Windows build only: loads here because its runtime DLLs lie beside it
    {"RuntimeDll", RUNTIME_DLL_LIBRARY, "exports.imports", "FAIL", false},
#endif
    {"StaticSettings", FIXTURE_STATIC_SETTINGS_LIBRARY, "state.independence", "FAIL", false, "state.statics"},
    {"UnsteadyBits", FIXTURE_UNSTEADY_BITS_LIBRARY, "state.determinism", "FAIL", false},
    {"SharedScratch", FIXTURE_SHARED_SCRATCH_LIBRARY, "state.threads", "FAIL", false, "state.statics"},
    // Set once by the first object ever: hidden from a comparison with objects of the same load.
    {"LatchedSettings", FIXTURE_LATCHED_SETTINGS_LIBRARY, "state.independence", "FAIL", false},
    {"HeapScratch", FIXTURE_HEAP_SCRATCH_LIBRARY, "state.threads", "FAIL", false},
    {"StaticScratch", FIXTURE_STATIC_SCRATCH_LIBRARY, "state.statics", "FAIL", false},
    // Its data written once, by the first process call ever: set-up, not state objects share.
    {"FirstUseTable", FIXTURE_FIRST_USE_TABLE_LIBRARY, nullptr, nullptr, false},
    {"LookaheadPastBlock", FIXTURE_LOOKAHEAD_PAST_BLOCK_LIBRARY, "processing.reads-past-block", "FAIL", false},
    // Its read reaches no output: the page after the block crashes it.
    {"PeakPastBlock", FIXTURE_PEAK_PAST_BLOCK_LIBRARY, "processing.reads-past-block", "CRASH", false},
    {"MegabyteLeak", FIXTURE_MEGABYTE_LEAK_LIBRARY, "lifecycle.leaks", "FAIL", false},
    {"UnzeroedState", FIXTURE_UNZEROED_STATE_LIBRARY, "state.uninitialised", "FAIL", true},
    {"UnannouncedOutput", FIXTURE_UNANNOUNCED_OUTPUT_LIBRARY, "events.every-plug-state", "FAIL", false},
    {"EventWriter", FIXTURE_EVENT_WRITER_LIBRARY, "events.host-records", "FAIL", false},
    // Its requests through a copy of its handle are refused: nothing else shows the fault.
    {"ForeignHandle", FIXTURE_FOREIGN_HANDLE_LIBRARY, "requests.own-handle", "FAIL", false},
};

class ValidateLibrary : public testing::TestWithParam<LibraryCase> {};

TEST_P(ValidateLibrary, FailsExactlyTheCheckOfItsFault) {
    const LibraryCase& library = GetParam();
    const ValidateRun run = runValidate({library.library, "--json", "--seed", kSeed});
    const std::optional<Report> report = readReport(run.output);
    ASSERT_TRUE(report);

    const bool faultShows =
        library.failingCheck != nullptr && (!library.watchedOnly || host::realtime_guard::available());
    EXPECT_EQ(report->checks.size(), host::allChecks().size());
    for (const ReportedCheck& check : report->checks) {
        SCOPED_TRACE(check.name + ": " + check.detail);
        if (library.failingCheck != nullptr &&
            (check.name == library.failingCheck || (library.alsoFailing && check.name == library.alsoFailing))) {
            EXPECT_EQ(check.verdict, faultShows ? library.verdict : "SKIP");
            EXPECT_FALSE(check.detail.empty());
        } else {
            EXPECT_TRUE(check.verdict == "PASS" || check.verdict == "SKIP");
        }
    }
    EXPECT_EQ(report->failed, faultShows ? (library.alsoFailing ? 2 : 1) : 0);
    EXPECT_EQ(run.exitStatus, faultShows ? 1 : 0);
    EXPECT_EQ(report->library, library.library);
    EXPECT_EQ(report->seed, std::stod(kSeed));
}

INSTANTIATE_TEST_SUITE_P(Libraries, ValidateLibrary, testing::ValuesIn(kLibraries),
                         [](const testing::TestParamInfo<LibraryCase>& info) {
                             return std::string(info.param.label);
                         });

// A module that never installs its process function: processing.block-sizes says so, where
// processing starts (its silent outputs fail the checks that look at them too), and the
// environment checks' gated session, which follows the object's entries, calls nothing.
TEST(ValidateUnsetProcess, IsNamedWhereProcessingStartsAndCrashesNothing) {
    const ValidateRun run = runValidate({FIXTURE_UNSET_PROCESS_LIBRARY, "--json", "--seed", kSeed});
    const std::optional<Report> report = readReport(run.output);
    ASSERT_TRUE(report);
    for (const ReportedCheck& check : report->checks) {
        SCOPED_TRACE(check.name + ": " + check.detail);
        EXPECT_NE(check.verdict, "CRASH");
        if (check.name == "processing.block-sizes") {
            EXPECT_EQ(check.verdict, "FAIL");
            EXPECT_NE(check.detail.find("the process function was never installed"), std::string::npos);
        }
        if (check.name.rfind("environment.", 0) == 0) {
            EXPECT_NE(check.verdict, "FAIL");
        }
    }
    EXPECT_EQ(run.exitStatus, 1);
}

// A read past the block that changes no output meets the page after the inputs, which cannot be
// read; the crash's detail says where the module read.
TEST(ValidateReadsPastBlock, NamesThePinAndSampleOfAReadThatChangesNoOutput) {
    const ValidateRun run = runValidate(
        {FIXTURE_PEAK_PAST_BLOCK_LIBRARY, "--json", "--seed", kSeed, "--only", "^processing\\.reads-past-block$"});
    const std::optional<Report> report = readReport(run.output);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->checks.size(), 1u);
    const ReportedCheck& check = report->checks.front();
    EXPECT_EQ(check.verdict, "CRASH");
    EXPECT_NE(check.detail.find(" sample 4096 of input pin 0 \"In\", past the end of its 4096-sample block"),
              std::string::npos)
        << check.detail;
}

// What a module developer reads in a failure: the settings in force at the failing call, and
// for a module that leaves out a duty, that duty.
struct FailureTextCase {
    const char* library;
    const char* check;
    const char* saying; // null: no settings named (the module has none)
};

const FailureTextCase kFailureTexts[] = {
    {FIXTURE_UNBOUNDED_GAIN_LIBRARY, "processing.finite-output", ", with Gain dB="},
    {FIXTURE_STATIC_SETTINGS_LIBRARY, "state.independence", ", with Gain="},
    {FIXTURE_INPUT_WRITER_LIBRARY, "processing.input-untouched", nullptr},
    {FIXTURE_UNANNOUNCED_OUTPUT_LIBRARY, "events.every-plug-state",
     "in every state it had transmitted on none of plug 1 (pin 1 \"Out\")"},
};

TEST(ValidateFailureText, NamesWhatTheDeveloperNeedsToRepeatOrFixIt) {
    for (const FailureTextCase& one : kFailureTexts) {
        SCOPED_TRACE(one.check);
        const ValidateRun run = runValidate({one.library, "--json", "--seed", kSeed, "--only", one.check});
        const std::optional<Report> report = readReport(run.output);
        ASSERT_TRUE(report);
        ASSERT_EQ(report->checks.size(), 1u);
        const ReportedCheck& failed = report->checks.front();
        EXPECT_EQ(failed.verdict, "FAIL") << failed.detail;
        if (one.saying != nullptr) {
            EXPECT_NE(failed.detail.find(one.saying), std::string::npos) << failed.detail;
        } else {
            EXPECT_EQ(failed.detail.find("with "), std::string::npos) << failed.detail;
        }
    }
}

// cost.realtime-budget reports the load and passes; --strict, which must reach the child
// process that runs the check, makes a load of 100 % or more a FAIL.
TEST(ValidateStrict, MakesTheRealtimeBudgetAVerdict) {
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "--strict" : "without --strict");
        std::vector<std::string> arguments = {FIXTURE_PER_CALL_OVERHEAD_LIBRARY, "--json", "--seed", kSeed, "--only",
                                              "^cost\\.realtime-budget$"};
        if (strict) arguments.emplace_back("--strict");
        const ValidateRun run = runValidate(arguments);
        const std::optional<Report> report = readReport(run.output);
        ASSERT_TRUE(report);
        ASSERT_EQ(report->checks.size(), 1u);
        const ReportedCheck& budget = report->checks.front();
        EXPECT_EQ(budget.verdict, strict ? "FAIL" : "PASS") << budget.detail;
        EXPECT_NE(budget.detail.find("at 44.1 kHz: 32: "), std::string::npos) << budget.detail;
        EXPECT_NE(budget.detail.find("; at 48 kHz: 32: "), std::string::npos) << budget.detail;
        EXPECT_NE(budget.detail.find(", 4096: "), std::string::npos) << budget.detail;
        if (strict) {
            EXPECT_NE(budget.detail.find("% of real time with "), std::string::npos) << budget.detail;
        }
        EXPECT_EQ(run.exitStatus, strict ? 1 : 0);
    }
}

// What the deliverables must offer for the checks to mean anything: the processing checks
// run on the rescaler, the user-interface checks on the float-to-list library.
TEST(ValidateDeliverables, RunTheChecksThatConcernThem) {
    const std::optional<Report> rescaler =
        readReport(runValidate({RESCALER_LIBRARY, "--json", "--seed", kSeed}).output);
    ASSERT_TRUE(rescaler);
    for (const ReportedCheck& check : rescaler->checks) {
        if (check.name.rfind("processing.", 0) == 0 || check.name.rfind("events.", 0) == 0 ||
            check.name.rfind("pins.", 0) == 0) {
            if (check.name.rfind("events.gui", 0) == 0) continue;
            EXPECT_EQ(check.verdict, "PASS") << check.name << ": " << check.detail;
        }
    }
#ifdef FLOAT_TO_LIST_LIBRARY
    const std::optional<Report> floatToList =
        readReport(runValidate({FLOAT_TO_LIST_LIBRARY, "--json", "--seed", kSeed}).output);
    ASSERT_TRUE(floatToList);
    for (const ReportedCheck& check : floatToList->checks) {
        if (check.name.rfind("events.gui", 0) == 0) {
            EXPECT_EQ(check.verdict, "PASS") << check.name << ": " << check.detail;
        }
    }
#endif
}

} // namespace
} // namespace validatetest
