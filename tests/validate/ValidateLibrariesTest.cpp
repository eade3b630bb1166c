// modhost validate on whole libraries: both deliverables and a well-behaved fixture pass, and
// each broken fixture fails exactly the check that names its fault.
#include <gtest/gtest.h>

#include <string>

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
    bool watchedOnly;         // the fault shows only where the real-time guard watches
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
    {"BlockOverrun", FIXTURE_BLOCK_OVERRUN_LIBRARY, "processing.guard-samples", "FAIL", false},
    {"BadPlugCrash", FIXTURE_BAD_PLUG_CRASH_LIBRARY, "events.bad-plug-index", "CRASH", false},
    {"AllocatingProcess", FIXTURE_ALLOCATING_PROCESS_LIBRARY, "realtime.process", "FAIL", true},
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
        if (library.failingCheck != nullptr && check.name == library.failingCheck) {
            EXPECT_EQ(check.verdict, faultShows ? library.verdict : "SKIP");
            EXPECT_FALSE(check.detail.empty());
        } else {
            EXPECT_TRUE(check.verdict == "PASS" || check.verdict == "SKIP");
        }
    }
    EXPECT_EQ(report->failed, faultShows ? 1 : 0);
    EXPECT_EQ(run.exitStatus, faultShows ? 1 : 0);
    EXPECT_EQ(report->library, library.library);
    EXPECT_EQ(report->seed, std::stod(kSeed));
}

INSTANTIATE_TEST_SUITE_P(Libraries, ValidateLibrary, testing::ValuesIn(kLibraries),
                         [](const testing::TestParamInfo<LibraryCase>& info) {
                             return std::string(info.param.label);
                         });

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
