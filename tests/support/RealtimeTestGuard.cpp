// Linked into every test program that runs audio through the host: any heap, lock or file
// call a module (or the host) makes inside a process call or an event delivery fails the
// program, naming the test. Native builds without sanitizers only; elsewhere it stays quiet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/validate/RealtimeGuard.h"

namespace {

class RealtimeTestGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { host::realtime_guard::reset(); }

    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (!host::realtime_guard::available()) return;
        const host::RealtimeTally tally = host::realtime_guard::tally();
        if (tally.total() == 0) return;
        ++offendingTests;
        std::fprintf(stderr, "[ REALTIME ] %s.%s made %s inside a process call or event delivery\n",
                     test.test_suite_name(), test.name(), tally.describe().c_str());
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (offendingTests == 0) return;
        std::fprintf(stderr, "[ REALTIME ] %d test(s) called the heap, a lock or a file on the audio path\n",
                     offendingTests);
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }

    int offendingTests = 0;
};

// Registered before main, so that gtest_main's programs need no change. Whether the guard
// counts is asked only once tests run: the guard installs itself during static start-up too.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RealtimeTestGuard);
    return true;
}();

} // namespace
