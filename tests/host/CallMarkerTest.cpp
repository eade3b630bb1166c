// The mark of the call under way, which crash and exit() handlers name: each thread's own, so
// that two threads calling modules at once neither take each other's call nor leave one behind.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "host/loader/CallMarker.h"

namespace {

std::string libraryMarked() {
    const char* library = host::markedCall().library;
    return library != nullptr ? library : "(none)";
}

// A marks, B marks, A ends, B ends: the order in which a mark shared by the process would have
// been restored to A's call after both had returned.
TEST(CallMarker, IsEachThreadsOwnAndNestsOnIt) {
    std::promise<void> aMarked, bMarked, aDone;
    std::string aSaw, bSaw, aSawNested;
    std::thread a([&] {
        {
            const host::CallMarker call("a.so", "dispatch", 6);
            aMarked.set_value();
            bMarked.get_future().wait();
            aSaw = libraryMarked();
            {
                const host::CallMarker nested("a2.so", "the process function");
                aSawNested = libraryMarked();
            }
            EXPECT_EQ(libraryMarked(), "a.so");
            EXPECT_EQ(host::markedCall().opcode, 6);
        }
        aDone.set_value();
    });
    std::thread b([&] {
        aMarked.get_future().wait();
        {
            const host::CallMarker call("b.so", "the event entry");
            bMarked.set_value();
            aDone.get_future().wait();
            bSaw = libraryMarked();
        }
        EXPECT_EQ(libraryMarked(), "(none)");
    });
    a.join();
    b.join();
    EXPECT_EQ(aSaw, "a.so");
    EXPECT_EQ(aSawNested, "a2.so");
    EXPECT_EQ(bSaw, "b.so");
    EXPECT_EQ(libraryMarked(), "(none)"); // nothing left behind
}

} // namespace
