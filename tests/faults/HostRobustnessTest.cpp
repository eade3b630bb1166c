// The reference host on inputs the fuzzers found it mishandling: each test is named after what
// it protects and would, before the fix, have touched freed memory or hit undefined behaviour
// (which the sanitizer build reports as a failure).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/loader/HostError.h"
#include "host/runtime/ModuleInstance.h"
#include "host/modhost/PinAssignment.h"
#include "host/modhost/SampleFileReader.h"

namespace {

const host::ModuleLibrary& rescaler() {
    static const host::ModuleLibrary library(RESCALER_LIBRARY);
    return library;
}

constexpr int kInput = 0;
constexpr int kLowIn = 1;

TEST(HostRobustness, ClosingTheAudioObjectLeavesItsFreedMembersAlone) {
    host::ModuleInstance instance(rescaler());
    instance.audio().close();
    ASSERT_TRUE(instance.audio().isClosed());
    // Each of these used to write the value into the closed object's member.
    instance.setAudioConstant(kLowIn, 2.0f);
    instance.announce(kInput, kPlugStreaming);
    EXPECT_EQ(instance.audio().readMember(kInput).address, 0u);
    EXPECT_FALSE(instance.process(0, instance.audio().blockSize()));
}

TEST(HostRobustness, AProcessRangeFarOutsideTheBlockIsRefusedWithoutOverflow) {
    host::ModuleInstance instance(rescaler());
    // The message used to add the two ends in 32 bits.
    EXPECT_THROW(instance.process(INT_MIN, INT_MIN), host::HostError);
    EXPECT_THROW(instance.process(INT_MAX, INT_MAX), host::HostError);
}

TEST(HostRobustness, AnEmptyRawSampleFileIsRefusedWithoutCopyingFromNowhere) {
    const std::string path = "host-robustness-empty.raw";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Its zero bytes used to be copied from the null data of an empty buffer first.
    EXPECT_THROW(host::readSampleFile(path, host::SampleFileFormat::Raw, 1), host::HostError);
    std::remove(path.c_str());
}

struct ChangeTimeCase {
    const char* text;
    double sampleRate;
    std::int64_t sample;
};

void PrintTo(const ChangeTimeCase& c, std::ostream* os) { *os << c.text << " at " << c.sampleRate; }

class HostChangeTime : public ::testing::TestWithParam<ChangeTimeCase> {};

// Times past the last 64-bit sample index used to overflow the conversion to a sample.
TEST_P(HostChangeTime, ATimePastTheLastSampleSaturates) {
    const ChangeTimeCase& c = GetParam();
    EXPECT_EQ(host::parseChangeTime(c.text, "--set").sampleAt(c.sampleRate), c.sample);
}

const ChangeTimeCase kChangeTimeCases[] = {
    {"9223372036854775807", 44100.0, INT64_MAX},
    {"9223372036854774784", 44100.0, 9223372036854774784},
    {"1e300s", 44100.0, INT64_MAX},
    {"1e300ms", 192000.0, INT64_MAX},
    {"1.5s", 44100.0, 66150},
    {"66150", 44100.0, 66150},
};

INSTANTIATE_TEST_SUITE_P(HostRobustness, HostChangeTime, ::testing::ValuesIn(kChangeTimeCases));

} // namespace
