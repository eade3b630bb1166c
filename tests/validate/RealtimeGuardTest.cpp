// The real-time guard: it counts heap, lock, wait, sleep, file and thread calls only while a
// watching section is open on the thread, and the host core opens one around every process
// call and event. The program's own calls are counted only where the guard interposes
// (natively); the module libraries' calls on every platform.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "framework/ModuleAbi.h"
#include "host/loader/SharedLibrary.h"
#include "host/runtime/ModuleInstance.h"
#include "host/runtime/RealtimeSection.h"
#include "host/validate/HeapPoison.h"
#include "host/validate/RealtimeGuard.h"

namespace validatetest {
namespace {
using host::GuardedCall;
using host::RealtimeSection;
namespace guard = host::realtime_guard;

// Called through pointers the compiler cannot see through, so that no call is optimised away.
void* (*volatile allocate)(std::size_t) = &std::malloc;
void (*volatile release)(void*) = &std::free;
void* (*volatile allocateObject)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new);
void (*volatile releaseObject)(void*) noexcept = static_cast<void (*)(void*) noexcept>(&::operator delete);

std::uint32_t counted(GuardedCall call) { return guard::tally().calls[static_cast<std::size_t>(call)]; }

class RealtimeGuard : public testing::Test {
protected:
    void SetUp() override {
        if (!guard::available()) GTEST_SKIP() << guard::unavailableReason();
        guard::reset();
    }
};

// Calls this program makes itself, which only interposition sees.
class RealtimeGuardOfProgram : public RealtimeGuard {
protected:
    void SetUp() override {
        RealtimeGuard::SetUp();
        if (!guard::watchesProgram()) GTEST_SKIP() << "only the module libraries' imports are watched here";
    }
};

TEST_F(RealtimeGuardOfProgram, CountsOnlyWhileASectionIsOpen) {
    release(allocate(16));
    EXPECT_EQ(guard::tally().total(), 0u);
    {
        const RealtimeSection outer;
        release(allocate(16));
        {
            const RealtimeSection nested; // an Event delivered from inside a process call
            release(allocate(16));
        }
        release(allocate(16)); // the outer section still watches
    }
    release(allocate(16));
    EXPECT_EQ(counted(GuardedCall::Malloc), 3u);
    EXPECT_EQ(counted(GuardedCall::Free), 3u);
    EXPECT_EQ(guard::tally().total(), 6u);
}

TEST_F(RealtimeGuardOfProgram, TellsHeapLockAndFileCallsApart) {
    std::mutex mutex;
    {
        const RealtimeSection watching;
        releaseObject(allocateObject(32));
        mutex.lock();
        mutex.unlock();
        if (std::FILE* file = std::fopen("RealtimeGuardTest.missing", "rb"))
            std::fclose(file); // may allocate too
    }
    EXPECT_EQ(counted(GuardedCall::OperatorNew), 1u);
    EXPECT_EQ(counted(GuardedCall::OperatorDelete), 1u);
    EXPECT_EQ(counted(GuardedCall::MutexLock), 1u);
    EXPECT_EQ(counted(GuardedCall::FileOpen), 1u);
}

// What a module waiting for another thread, or starting one, calls: each counted as its kind
// and as no other of the three (a wait that times out at once still waits).
struct BlockingCall {
    const char* label;
    GuardedCall kind;
    std::function<void()> call;
};

TEST_F(RealtimeGuardOfProgram, CountsWaitsSleepsAndThreadStarts) {
    std::mutex mutex;
    std::condition_variable condition;
    std::thread started;
    const BlockingCall calls[] = {
        {"sleep_for", GuardedCall::Sleep, [] { std::this_thread::sleep_for(std::chrono::nanoseconds(1)); }},
        {"condition_variable::wait_for", GuardedCall::Wait,
         [&] {
             std::unique_lock<std::mutex> lock(mutex);
             condition.wait_for(lock, std::chrono::nanoseconds(1));
         }},
        {"std::thread", GuardedCall::ThreadStart, [&] { started = std::thread([] {}); }},
    };
    for (const BlockingCall& blocking : calls) {
        SCOPED_TRACE(blocking.label);
        guard::reset();
        {
            const RealtimeSection watching;
            blocking.call();
        }
        if (started.joinable()) started.join();
        const std::uint32_t blockingCalls =
            counted(GuardedCall::Wait) + counted(GuardedCall::Sleep) + counted(GuardedCall::ThreadStart);
        EXPECT_GE(counted(blocking.kind), 1u) << guard::tally().describe();
        EXPECT_EQ(blockingCalls, counted(blocking.kind)) << guard::tally().describe();
    }
}

// Fresh blocks hold the pattern while a HeapPoison lives; memory the allocator promises to
// clear, or that a program already wrote, keeps what it holds.
struct Allocation {
    const char* label;
    bool filled;
    void* (*allocate)(std::size_t size);
    void (*release)(void* block);
};

std::size_t bytesHolding(const void* block, std::size_t size, unsigned char pattern) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    std::size_t holding = 0;
    for (std::size_t i = 0; i < size; ++i) holding += bytes[i] == pattern ? 1 : 0;
    return holding;
}

TEST_F(RealtimeGuardOfProgram, FillsFreshBlocksOnlyWhilePoisoning) {
    constexpr std::size_t kSize = 200;
    constexpr unsigned char kPattern = 0xA5;
    constexpr std::align_val_t kAlignment{64};
    const Allocation allocations[] = {
        {"malloc", true, [](std::size_t size) { return allocate(size); }, [](void* block) { release(block); }},
        {"operator new", true, [](std::size_t size) { return allocateObject(size); },
         [](void* block) { releaseObject(block); }},
        {"aligned operator new", true, [](std::size_t size) { return ::operator new(size, kAlignment); },
         [](void* block) { ::operator delete(block, kAlignment); }},
        {"realloc of nothing", true, [](std::size_t size) { return std::realloc(nullptr, size); },
         [](void* block) { std::free(block); }},
        {"calloc", false, [](std::size_t size) { return std::calloc(1, size); }, [](void* block) { std::free(block); }},
    };
    for (const Allocation& allocation : allocations) {
        SCOPED_TRACE(allocation.label);
        void* block = nullptr;
        {
            const host::HeapPoison poisoned(kPattern);
            block = allocation.allocate(kSize);
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(bytesHolding(block, kSize, kPattern), allocation.filled ? kSize : 0u);
        allocation.release(block);
    }
    void* after = allocate(kSize); // not filled any more
    EXPECT_LT(bytesHolding(after, kSize, kPattern), kSize);
    release(after);
}

TEST(RealtimeTally, SaysWhatWasCalledHowOften) {
    host::RealtimeTally tally;
    EXPECT_EQ(tally.describe(), "");
    tally.calls[static_cast<std::size_t>(GuardedCall::Malloc)] = 2;
    tally.calls[static_cast<std::size_t>(GuardedCall::MutexLock)] = 1;
    EXPECT_EQ(tally.describe(), "2 calls of malloc, 1 of mutex lock");
    EXPECT_EQ(tally.total(), 3u);
}

TEST_F(RealtimeGuard, WatchesTheHostCoresProcessCallsAndEvents) {
    const host::ModuleLibrary allocating(FIXTURE_ALLOCATING_PROCESS_LIBRARY);
    host::ModuleInstance instance(allocating);
    guard::reset();
    instance.setAudioConstant(0, 1.0f, kPlugStreaming); // an event: the fixture allocates nothing there
    EXPECT_EQ(guard::tally().total(), 0u) << guard::tally().describe();
    instance.processBlock();
    // operator new natively; on Windows the static C++ runtime's operator new reaches malloc.
    EXPECT_GT(counted(GuardedCall::OperatorNew) + counted(GuardedCall::Malloc), 0u) << guard::tally().describe();
}

// Each kind of call a module library makes inside a section is counted as that kind, and
// reaches the real function (a stand-in that forwarded wrongly would crash or hang here).
struct LibraryCall {
    const char* kind; // what guarded_calls is asked for
    GuardedCall counted;
};

TEST_F(RealtimeGuard, SeesEachKindOfCallAModuleLibraryMakes) {
    const LibraryCall calls[] = {
        {"malloc", GuardedCall::Malloc},
        {"calloc", GuardedCall::Calloc},
        {"realloc", GuardedCall::Realloc},
        {"aligned", GuardedCall::AlignedAlloc},
        {"system heap", GuardedCall::SystemHeap},
        {"lock", GuardedCall::MutexLock},
        {"wait", GuardedCall::Wait},
        {"sleep", GuardedCall::Sleep},
        {"file", GuardedCall::FileOpen},
        {"thread", GuardedCall::ThreadStart},
    };
    const host::SharedLibrary library(FIXTURE_GUARDED_CALLS_LIBRARY);
    const auto make = reinterpret_cast<int(MODULE_ABI*)(const char*)>(library.symbol("makeGuardedCall"));
    ASSERT_NE(make, nullptr);
    for (const LibraryCall& call : calls) {
        SCOPED_TRACE(call.kind);
        guard::reset();
        int made = 0;
        {
            const RealtimeSection watching;
            made = make(call.kind);
        }
        if (made == 0) continue; // not a call of this platform
        EXPECT_GE(counted(call.counted), 1u) << guard::tally().describe();
    }
    make("join");
}

// Unloaded and loaded again, a library is mapped afresh with the system's imports: watched again.
TEST_F(RealtimeGuard, WatchesALibraryLoadedAgain) {
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "loaded again");
        const host::ModuleLibrary sleeping(FIXTURE_SLEEPING_PROCESS_LIBRARY);
        host::ModuleInstance instance(sleeping);
        guard::reset();
        instance.processBlock();
        EXPECT_GT(counted(GuardedCall::Sleep), 0u) << guard::tally().describe();
    }
}

TEST_F(RealtimeGuard, FindsNothingOnTheRescalersAudioPathThroughTheHostCore) {
    const host::ModuleLibrary rescaler(RESCALER_LIBRARY);
    host::ModuleInstance instance(rescaler);
    guard::reset();
    for (int pin = 0; pin < 5; ++pin) instance.setAudioConstant(pin, static_cast<float>(pin), kPlugStreaming);
    for (int block = 0; block < 8; ++block) instance.processBlock();
    instance.setAudioConstant(0, 3.0f, kPlugStatic);
    for (int block = 0; block < 8; ++block) instance.processBlock();
    EXPECT_EQ(guard::tally().total(), 0u) << guard::tally().describe();
}

} // namespace
} // namespace validatetest
