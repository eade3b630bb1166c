// The rescaler's kernels against the plain reference in ReferenceRescale.h, bit for bit, for
// every instruction set this machine runs (forced one at a time): random blocks through the
// process function as the host calls it, documented values, bounds changing between blocks,
// blocks at page edges, outputs on top of the input, a host's misaligned stack, and no
// allocation or host request per block.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "GuardedPages.h"
#include "ReferenceRescale.h"
#include "SampleSource.h"
#include "SkewedStackCall.h"
#include "rescaler/KernelSelection.h"
#include "rescaler/RescaleKernel.h"
#include "rescaler/RescalerPins.h"
#include "tests/support/HostedRescaler.h"

namespace {

// Samples checked per kernel unless RESCALER_DIFF_SAMPLES gives another number; RESCALER_DIFF_SEED
// likewise replaces the seed below.
constexpr long long kDefaultSamplesPerKernel = 10'000'000;
constexpr std::uint64_t kDefaultSeed = 0x5DEECE66Du;
// Buffers hold the longest block at the largest offset plus kTrailingFloats more: 63 + 4100 + 64 =
// 4227 floats. An overrun past any block therefore lands in watched memory.
constexpr int kLongestBlock = 4100;
constexpr int kLargestOffset = 63;
constexpr int kTrailingFloats = 64;
constexpr int kBufferLength = kLargestOffset + kLongestBlock + kTrailingFloats;
// A signalling NaN: no kernel produces one, so any write outside the block shows.
constexpr std::uint32_t kUntouched = 0x7FBADBADu;
// Reporting stops after five failures, so a broken kernel does not flood the output.
constexpr int kReportedMismatches = 5;

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Two NaNs count as equal where the arithmetic makes them (payloads may differ between
// instruction sets); copies must keep every bit.
bool sameResult(float expected, float actual, bool copied) {
    if (!copied && std::isnan(expected) && std::isnan(actual)) return true;
    return bits(expected) == bits(actual);
}

// strtoll with base 0 reads decimal, 0x-prefixed hex or 0-prefixed octal. Unset or empty gives the
// fallback, and text with no leading digits gives 0.
long long environmentNumber(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoll(text, nullptr, 0);
}

// Each bound is printed as a hex float and as raw bits, so a failing case can be rebuilt exactly.
std::string describe(const BlockBounds& b) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "lowIn %a (0x%08x) highIn %a (0x%08x) lowOut %a (0x%08x) highOut %a (0x%08x)",
                  b.lowIn, bits(b.lowIn), b.highIn, bits(b.highIn), b.lowOut, bits(b.lowOut),
                  b.highOut, bits(b.highOut));
    return text;
}

// The six pin buffers of one module object, in pin order, owned here so that every write
// outside a block shows.
struct PinBuffers {
    // Every buffer is zeroed and then never resized, so the pointers handed to the module stay
    // valid for the object's life.
    explicit PinBuffers(int length) {
        for (std::vector<float>& buffer : storage)
            buffer.assign(static_cast<std::size_t>(length), 0.0f);
        for (int pin = 0; pin < kRescalerPinCount; ++pin) pointers[pin] = storage[pin].data();
    }
    std::vector<float>& operator[](int pin) { return storage[pin]; }
    // Bounds go into one position only: the block's first, the one the module reads them from.
    void setBounds(int position, const BlockBounds& b) {
        storage[kRescalerLowIn][position] = b.lowIn;
        storage[kRescalerHighIn][position] = b.highIn;
        storage[kRescalerLowOut][position] = b.lowOut;
        storage[kRescalerHighOut][position] = b.highOut;
    }
    void fillOutput(std::uint32_t pattern) {
        std::fill(storage[kRescalerOutput].begin(), storage[kRescalerOutput].end(),
                  std::bit_cast<float>(pattern));
    }

    // Every buffer has the same length, so the first one's size stands for all.
    int length() const { return static_cast<int>(storage[0].size()); }

    std::vector<float> storage[kRescalerPinCount];
    float* pointers[kRescalerPinCount] = {};
};

class KernelDifferential : public ::testing::TestWithParam<KernelIsa> {
protected:
    // Forcing must succeed, as only kernels this machine lists are instantiated; TearDown restores
    // the best one.
    void SetUp() override { ASSERT_TRUE(setRescaleKernel(GetParam())); }
    void TearDown() override { setRescaleKernel(bestRescaleKernel()); }
};

// ---- random blocks through the process function ----

TEST_P(KernelDifferential, RandomBlocksThroughTheProcessFunctionMatchTheReference) {
    const long long wanted = environmentNumber("RESCALER_DIFF_SAMPLES", kDefaultSamplesPerKernel);
    const auto seed =
        static_cast<std::uint64_t>(environmentNumber("RESCALER_DIFF_SEED", kDefaultSeed));
    SampleSource source(seed);

    PinBuffers pins(kBufferLength);
    // Everything outside the block's first position is noise the module must not read as a
    // bound, and input it must not touch.
    for (int pin = kRescalerInput; pin < kRescalerOutput; ++pin) {
        for (float& x : pins[pin]) x = source.anyBits();
    }
    pins.fillOutput(kUntouched);
    HostedRescaler host(pins.pointers, pins.length());
    ASSERT_TRUE(host.valid()) << host.failure();

    std::vector<float> expected(kLongestBlock);
    std::vector<float> before[kRescalerOutput];
    long long checked = 0;
    long long blocks = 0;
    int mismatches = 0;
    // The loop ends when enough samples are checked or five failures have been reported.
    while (checked < wanted && mismatches < kReportedMismatches) {
        // offset ranges over 0 to kLargestOffset.
        const int offset = source.below(kLargestOffset + 1);
        const int count = source.count(kLongestBlock);
        const BlockBounds b = source.bounds();
        // The noise at the bound position is kept so it can be put back after the block.
        const BlockBounds noise = {pins[kRescalerLowIn][offset], pins[kRescalerHighIn][offset],
                                   pins[kRescalerLowOut][offset], pins[kRescalerHighOut][offset]};
        pins.setBounds(offset, b);
        for (int i = 0; i < count; ++i) pins[kRescalerInput][offset + i] = source.sample(b);
        // Snapshots of every pin but Output, to prove afterwards that the call wrote none of them.
        for (int pin = kRescalerInput; pin < kRescalerOutput; ++pin) before[pin] = pins[pin];
        // The reference reads the input before the module runs and writes into its own buffer.
        referenceRescale(pins[kRescalerInput].data() + offset, expected.data(), count, b);

        host.process(offset, count);

        const bool copied = boundsPassThrough(b);
        const std::vector<float>& output = pins[kRescalerOutput];
        for (int i = 0; i < count && mismatches < kReportedMismatches; ++i) {
            const float actual = output[offset + i];
            if (sameResult(expected[i], actual, copied)) continue;
            ++mismatches;
            ADD_FAILURE() << "block " << blocks << " (seed " << seed << ", offset " << offset
                          << ", count " << count << ", " << describe(b) << "): sample " << i
                          << " input 0x" << std::hex << bits(pins[kRescalerInput][offset + i])
                          << " expected 0x" << bits(expected[i]) << " got 0x" << bits(actual);
        }
        for (int i = 0; i < kBufferLength; ++i) {
            // The scan jumps over the block itself: at offset it continues from offset + count.
            // With count 0 it checks offset too.
            if (i == offset) i += count;
            if (i >= kBufferLength) break;
            if (bits(output[i]) != kUntouched) {
                ++mismatches;
                ADD_FAILURE() << "block " << blocks << " (offset " << offset << ", count " << count
                              << ") wrote outside itself, at position " << i;
                // One report per block is enough for writes outside it.
                break;
            }
        }
        for (int pin = kRescalerInput; pin < kRescalerOutput; ++pin) {
            if (std::memcmp(pins[pin].data(), before[pin].data(),
                            pins[pin].size() * sizeof(float)) != 0) {
                ++mismatches;
                ADD_FAILURE() << "block " << blocks << " changed the buffer of pin " << pin;
            }
        }

        // The block's output goes back to the pattern and its bound position back to noise, so the
        // next block starts from the same clean state.
        std::fill_n(pins[kRescalerOutput].begin() + offset, count,
                    std::bit_cast<float>(kUntouched));
        pins.setBounds(offset, noise);
        checked += count;
        ++blocks;
    }
    EXPECT_GE(checked, wanted);
    // Across all blocks the process function made no request to the host.
    EXPECT_EQ(host.hostRequests(), 0);
    // The seed is printed even on success, so a run can be repeated.
    std::printf("[ %-8s ] %lld samples in %lld blocks, seed %llu\n", kernelIsaName(GetParam()),
                checked, blocks, static_cast<unsigned long long>(seed));
}

// ---- documented values ----

struct DocumentedCase {
    const char* name;
    BlockBounds bounds;
    float input;
    float expected;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr BlockBounds kDefaults = {0.0f, 10.0f, -5.0f, 5.0f};
constexpr BlockBounds kExample1 = {0.0f, 10.0f, -3.6f, 15.0f};
constexpr BlockBounds kExample2 = {-7.5f, 12.0f, 4.3f, 8.5f};
// Low in is above High in here. 3 fails x >= 10, takes Low in and maps to Low out. 12 and 10 are
// above High in 0, take High in and map to just above High out.
constexpr BlockBounds kInvertedIn = {10.0f, 0.0f, -5.0f, 5.0f};
constexpr BlockBounds kInvertedOut = {0.0f, 10.0f, 5.0f, -5.0f};
// Low out is 0, so the reference skips the addition and a -0 product survives. Input 0 gives (0 -
// 0) times the negative output gain, which is -0. Input -0 passes the clamp, as -0 >= 0, and -0 -
// 0 = -0 times the negative gain gives +0.
constexpr BlockBounds kNoOffsetFalling = {0.0f, 10.0f, 0.0f, -10.0f};
// High out minus Low out is 6e38, which overflows float to infinity. 5 gives a positive value
// times infinity, still infinity after adding Low out. At or below Low in the mapped value is 0,
// and 0 times infinity is NaN.
constexpr BlockBounds kOutSpanOverflows = {0.0f, 10.0f, -3e38f, 3e38f};

// Values as referenceRescale computes them. For the defaults and 2.5: (2.5 - 0) * (100 / 10) = 25;
// times 0.1f this is about 2.50000004, and times the output gain 10 * 0.1f about 2.50000007.
// Adding -5 rounds to -2.5 in float. The same excess from 0.1f is what leaves 5 at 1.49e-7 rather
// than 0.
const DocumentedCase kDocumentedCases[] = {
    {"defaults, 2.5", kDefaults, 2.5f, -2.5f},
    {"defaults, 5 is 5 * 2^-25, not 0", kDefaults, 5.0f, 1.49011612e-07f},
    {"defaults, 10 is just above 5", kDefaults, 10.0f, 5.00000048f},
    {"defaults, 12 clamps to 10", kDefaults, 12.0f, 5.00000048f},
    {"defaults, -3 clamps to 0", kDefaults, -3.0f, -5.0f},
    {"defaults, NaN takes the lower bound", kDefaults, kNaN, -5.0f},
    {"defaults, -inf", kDefaults, -kInf, -5.0f},
    {"defaults, +inf", kDefaults, kInf, 5.00000048f},
    {"example 1, 5", kExample1, 5.0f, 5.70000076f},
    {"example 1, 0", kExample1, 0.0f, -3.59999990f},
    {"example 1, 10", kExample1, 10.0f, 15.0000010f},
    {"example 2, 12", kExample2, 12.0f, 8.5f},
    {"inverted input range, 3 takes lo", kInvertedIn, 3.0f, -5.0f},
    {"inverted input range, 12 takes hi", kInvertedIn, 12.0f, 5.00000048f},
    {"inverted input range, 10 takes hi", kInvertedIn, 10.0f, 5.00000048f},
    {"inverted output range, 0", kInvertedOut, 0.0f, 5.0f},
    {"inverted output range, 10", kInvertedOut, 10.0f, -5.00000048f},
    {"no offset, falling: 0 gives -0", kNoOffsetFalling, 0.0f, -0.0f},
    {"no offset, falling: below gives -0", kNoOffsetFalling, -1.0f, -0.0f},
    {"no offset, falling: -0 is not below 0, so it is not replaced and gives +0", kNoOffsetFalling,
     -0.0f, 0.0f},
    {"NaN low out", {0.0f, 10.0f, kNaN, 5.0f}, 3.0f, kNaN},
    {"NaN high out", {0.0f, 10.0f, -5.0f, kNaN}, 3.0f, kNaN},
    {"output span overflows, above lo", kOutSpanOverflows, 5.0f, kInf},
    {"output span overflows, at lo", kOutSpanOverflows, 0.0f, kNaN},
    {"output span overflows, below lo", kOutSpanOverflows, -1.0f, kNaN},
    {"equal bounds copy a NaN payload",
     {3.0f, 3.0f, -5.0f, 5.0f},
     std::bit_cast<float>(0x7FA00001u),
     std::bit_cast<float>(0x7FA00001u)},
    {"+0 and -0 bounds are equal", {0.0f, -0.0f, -5.0f, 5.0f}, -0.0f, -0.0f},
    {"NaN low in copies", {kNaN, 10.0f, -5.0f, 5.0f}, -kInf, -kInf},
    {"NaN high in copies", {0.0f, kNaN, -5.0f, 5.0f}, 1e-45f, 1e-45f},
};

// Through vector steps, groups and the tail alike.
constexpr int kDocumentedRun = 67;
// The run starts at 5 so that the float before it can be checked as untouched.
constexpr int kDocumentedOffset = 5;

TEST(ReferenceRescale, GivesTheDocumentedValues) {
    for (const DocumentedCase& c : kDocumentedCases) {
        SCOPED_TRACE(c.name);
        float actual = 0.0f;
        // One sample through the reference, checking the table itself before the kernels are held
        // to it.
        referenceRescale(&c.input, &actual, 1, c.bounds);
        EXPECT_TRUE(sameResult(c.expected, actual, boundsPassThrough(c.bounds)))
            << std::hex << "expected 0x" << bits(c.expected) << " got 0x" << bits(actual);
    }
}

TEST_P(KernelDifferential, DocumentedValuesComeOutExactly) {
    PinBuffers pins(kDocumentedOffset + kDocumentedRun);
    HostedRescaler host(pins.pointers, pins.length());
    ASSERT_TRUE(host.valid()) << host.failure();
    for (const DocumentedCase& c : kDocumentedCases) {
        SCOPED_TRACE(c.name);
        pins.setBounds(kDocumentedOffset, c.bounds);
        // The whole input buffer holds the case's value, so every sample of the run expects the
        // same result.
        std::fill(pins[kRescalerInput].begin(), pins[kRescalerInput].end(), c.input);
        pins.fillOutput(kUntouched);
        host.process(kDocumentedOffset, kDocumentedRun);
        for (int i = 0; i < kDocumentedRun; ++i) {
            const float actual = pins[kRescalerOutput][kDocumentedOffset + i];
            ASSERT_TRUE(sameResult(c.expected, actual, boundsPassThrough(c.bounds)))
                << "sample " << i << std::hex << ": expected 0x" << bits(c.expected) << " got 0x"
                << bits(actual);
        }
        // The position just before the run stays untouched; the buffer ends where the run ends.
        EXPECT_EQ(bits(pins[kRescalerOutput][kDocumentedOffset - 1]), kUntouched);
    }
}

// ---- bounds that change between blocks ----

struct BoundChange {
    const char* name;
    int pin;
    float value;
};

// From kSignedZeroBase, one bound at a time; the signed zeros compare equal but map -0 apart.
constexpr BlockBounds kSignedZeroBase = {0.0f, 10.0f, 0.0f, -10.0f};
const BoundChange kBoundChanges[] = {
    {"Low in", kRescalerLowIn, 1.0f},
    {"Low in from +0 to -0", kRescalerLowIn, -0.0f},
    {"High in", kRescalerHighIn, 4.0f},
    {"Low out", kRescalerLowOut, 2.0f},
    {"High out", kRescalerHighOut, 7.0f},
    {"High out to NaN", kRescalerHighOut, kNaN},
    {"Low in equal to High in: a copy", kRescalerLowIn, 10.0f},
};

TEST_P(KernelDifferential, AChangeOfAnyOneBoundIsFollowedFromTheNextBlock) {
    constexpr int kOffset = 3;
    constexpr int kCount = 45;
    PinBuffers pins(kOffset + kCount);
    // Inputs run from -3 + 0.37 = -2.63 up to -3 + 0.37 * 44 = 13.28.
    for (int i = 0; i < kCount; ++i) {
        // -0, values across the range and beyond it on both sides
        pins[kRescalerInput][kOffset + i] = i == 0 ? -0.0f : -3.0f + 0.37f * static_cast<float>(i);
    }
    HostedRescaler host(pins.pointers, pins.length());
    ASSERT_TRUE(host.valid()) << host.failure();
    std::vector<float> expected(kCount);
    for (const BoundChange& change : kBoundChanges) {
        SCOPED_TRACE(change.name);
        pins.setBounds(kOffset, kSignedZeroBase);
        // A block with the base bounds runs first, so the changed bound follows a block the object
        // has already processed.
        host.process(kOffset, kCount);
        pins[change.pin][kOffset] = change.value;
        // The expected bounds are read back from the buffers, so they are exactly what the module
        // will see.
        const BlockBounds b = {pins[kRescalerLowIn][kOffset], pins[kRescalerHighIn][kOffset],
                               pins[kRescalerLowOut][kOffset], pins[kRescalerHighOut][kOffset]};
        referenceRescale(pins[kRescalerInput].data() + kOffset, expected.data(), kCount, b);
        host.process(kOffset, kCount);
        for (int i = 0; i < kCount; ++i) {
            ASSERT_TRUE(sameResult(expected[i], pins[kRescalerOutput][kOffset + i],
                                   boundsPassThrough(b)))
                << "sample " << i << " of " << describe(b) << std::hex << ": expected 0x"
                << bits(expected[i]) << " got 0x" << bits(pins[kRescalerOutput][kOffset + i]);
        }
    }
}

// ---- the edges of the block ----

// Bounds that map rather than copy, so that the kernel itself runs.
BlockBounds mappingBounds(SampleSource& source) {
    BlockBounds b = source.bounds();
    while (boundsPassThrough(b)) b = source.bounds();
    return b;
}

// Calls the kernel directly, with factors made from the bounds, on blocks placed flush against a
// guard page at either end. A read or write one float outside the block hits the inaccessible
// page.
TEST_P(KernelDifferential, BlocksAtPageEdgesReadAndWriteNothingOutside) {
    constexpr int kPageFloats = 4096;
    GuardedPages input(kPageFloats);
    GuardedPages output(kPageFloats);
    ASSERT_TRUE(input.valid() && output.valid());
    SampleSource source(kDefaultSeed + 1);
    std::vector<int> counts;
    // Every count from 0 to 80, then counts around 128, 256 and 1024, and a full 4096.
    for (int n = 0; n <= 80; ++n) counts.push_back(n);
    for (int n : {127, 128, 129, 255, 256, 257, 1000, 1023, 1024, 1025, kPageFloats})
        counts.push_back(n);

    std::vector<float> expected(kPageFloats);
    for (int count : counts) {
        for (bool atEnd : {true, false}) {
            SCOPED_TRACE(std::to_string(count) + (atEnd ? " samples ending at a guard page"
                                                        : " samples starting after a guard page"));
            float* in = atEnd ? input.atEnd(count) : input.atStart();
            float* out = atEnd ? output.atEnd(count) : output.atStart();
            const BlockBounds b = mappingBounds(source);
            for (int i = 0; i < count; ++i) in[i] = source.sample(b);
            referenceRescale(in, expected.data(), count, b);
            rescaleSamples(in, out, count,
                           makeRescaleFactors(b.lowIn, b.highIn, b.lowOut, b.highOut));
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(sameResult(expected[i], out[i], false))
                    << "sample " << i << " of " << describe(b);
            }
        }
    }
}

// ---- every short count at every position within a vector ----

// Counts up to four of the widest vectors (AVX-512: 16 floats), starting at every float position
// within one: every size of partial step, after every number of whole steps, on every
// alignment the widest loads can meet.
constexpr int kWidestVectorFloats = 16;
constexpr int kLongestShortCount = 4 * kWidestVectorFloats;

// The first float of `storage` on a 64-byte boundary; `storage` has kWidestVectorFloats to spare.
float* firstOn64Bytes(std::vector<float>& storage) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    // address % 64 is how far past a 64-byte boundary the data starts, and (64 - that) % 64 is the
    // distance to the next boundary, 0 if already on one. That distance is in bytes and is then
    // turned into floats: an address 56 bytes past gives 8 bytes, 2 floats.
    return storage.data() + (64 - address % 64) % 64 / sizeof(float);
}

// The six pin buffers side by side, each starting on a 64-byte boundary, so that an offset is
// also the block's position within the widest vector.
struct AlignedPins {
    // Each pin gets 16 + 64 + 16 = 96 floats, which is 384 bytes, a multiple of 64, so every pin
    // starts on a boundary. storage has kWidestVectorFloats to spare for the shift firstOn64Bytes
    // makes.
    static constexpr int kStride = kWidestVectorFloats + kLongestShortCount + kWidestVectorFloats;
    AlignedPins() : storage(kRescalerPinCount * kStride + kWidestVectorFloats) {
        float* const first = firstOn64Bytes(storage);
        for (int pin = 0; pin < kRescalerPinCount; ++pin) pointers[pin] = first + pin * kStride;
    }
    std::vector<float> storage;
    float* pointers[kRescalerPinCount] = {};
};

TEST_P(KernelDifferential, EveryShortCountAtEveryOffsetWithinAVectorMatchesTheReference) {
    SampleSource source(kDefaultSeed + 6);
    AlignedPins pins;
    // Every float of every pin starts as random bits, so any position a block does not set is
    // noise.
    for (float& x : pins.storage) x = source.anyBits();
    float* const output = pins.pointers[kRescalerOutput];
    // Output's 96 floats get the untouched pattern, so any write outside a block shows.
    std::fill_n(output, AlignedPins::kStride, std::bit_cast<float>(kUntouched));
    HostedRescaler host(pins.pointers, AlignedPins::kStride);
    ASSERT_TRUE(host.valid()) << host.failure();

    std::vector<float> expected(kLongestShortCount);
    std::vector<float> inputBefore(AlignedPins::kStride);
    for (int count = 1; count <= kLongestShortCount; ++count) {
        for (int offset = 0; offset < kWidestVectorFloats; ++offset) {
            SCOPED_TRACE(std::to_string(count) + " samples at offset " + std::to_string(offset));
            const BlockBounds b = mappingBounds(source);
            // Bounds are set at the block's first position only; bounds left at other positions by
            // earlier cases stay as they were.
            pins.pointers[kRescalerLowIn][offset] = b.lowIn;
            pins.pointers[kRescalerHighIn][offset] = b.highIn;
            pins.pointers[kRescalerLowOut][offset] = b.lowOut;
            pins.pointers[kRescalerHighOut][offset] = b.highOut;
            float* const input = pins.pointers[kRescalerInput];
            for (int i = 0; i < count; ++i) input[offset + i] = source.sample(b);
            // The whole Input stride is kept to show that the call changed none of it.
            std::copy_n(input, AlignedPins::kStride, inputBefore.begin());
            referenceRescale(input + offset, expected.data(), count, b);

            host.process(offset, count);

            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(sameResult(expected[i], output[offset + i], false))
                    << "sample " << i << " of " << describe(b) << std::hex << ": input 0x"
                    << bits(input[offset + i]) << " expected 0x" << bits(expected[i]) << " got 0x"
                    << bits(output[offset + i]);
            }
            for (int i = 0; i < AlignedPins::kStride; ++i) {
                if (i == offset) i += count;
                if (i >= AlignedPins::kStride) break;
                ASSERT_EQ(bits(output[i]), kUntouched) << "written outside, at position " << i;
            }
            ASSERT_TRUE(std::equal(inputBefore.begin(), inputBefore.end(), input,
                                   [](float a, float c) { return bits(a) == bits(c); }));
            // Back to the pattern for the next case.
            std::fill_n(output + offset, count, std::bit_cast<float>(kUntouched));
        }
    }
}

// The same counts and offsets in place and with the output shifted back by less than, exactly
// and more than a vector: a partial step must read all of its samples before it writes any.
TEST_P(KernelDifferential, EveryShortCountWithTheOutputOnOrBeforeTheInputGivesTheInOrderResult) {
    SampleSource source(kDefaultSeed + 7);
    // Margins of 32 floats keep the output inside the buffer for every shift down to -17.
    constexpr int kMargin = 2 * kWidestVectorFloats;
    constexpr int kLength = kMargin + kWidestVectorFloats + kLongestShortCount + kMargin;
    std::vector<float> storage(kLength + kWidestVectorFloats);
    float* const base = firstOn64Bytes(storage);
    std::vector<float> expected(static_cast<std::size_t>(kLength));
    for (int shift : {0, -1, -3, -4, -7, -8, -15, -16, -17}) {
        for (int count = 1; count <= kLongestShortCount; ++count) {
            for (int offset = 0; offset < kWidestVectorFloats; ++offset) {
                SCOPED_TRACE(std::to_string(count) + " samples at offset " +
                             std::to_string(offset) + ", output at input " +
                             std::to_string(shift));
                const BlockBounds b = mappingBounds(source);
                // The whole buffer is refilled for every case, so each case starts fresh.
                for (int i = 0; i < kLength; ++i) base[i] = source.sample(b);
                std::copy_n(base, kLength, expected.begin());
                float* const in = base + kMargin + offset;
                // The reference runs on a copy with the same overlap, writing sample by sample in
                // increasing order. The whole buffer, margins included, is then compared.
                referenceRescale(expected.data() + kMargin + offset,
                                 expected.data() + kMargin + offset + shift, count, b);
                rescaleSamples(in, in + shift, count,
                               makeRescaleFactors(b.lowIn, b.highIn, b.lowOut, b.highOut));
                for (int i = 0; i < kLength; ++i) {
                    ASSERT_TRUE(sameResult(expected[static_cast<std::size_t>(i)], base[i], false))
                        << "position " << i << " of " << describe(b);
                }
            }
        }
    }
}

TEST_P(KernelDifferential, ZeroAndNegativeCountsWriteNothing) {
    PinBuffers pins(kBufferLength);
    pins.setBounds(7, kDefaults);
    pins.fillOutput(kUntouched);
    HostedRescaler host(pins.pointers, pins.length());
    ASSERT_TRUE(host.valid()) << host.failure();
    host.process(7, 0);
    for (float x : pins[kRescalerOutput]) ASSERT_EQ(bits(x), kUntouched) << "count 0";
    // The host refuses negative counts; a careless one may still pass them.
    for (int count : {-1, -64}) {
        // The process function is called directly, around the host, with offset 7 and a negative
        // count.
        host.processFunction()(host.object(), 7, count);
        for (float x : pins[kRescalerOutput]) ASSERT_EQ(bits(x), kUntouched) << "count " << count;
    }
}

// In place, and shifted either way: every result as if the samples were taken one at a time.
TEST_P(KernelDifferential, OutputOnOrBesideTheInputGivesTheInOrderResult) {
    constexpr int kMargin = 40;
    // 1013 is odd, so a tail remains after whole steps of any vector width.
    constexpr int kCount = 1000 + 13;
    SampleSource source(kDefaultSeed + 2);
    // Shifts both ways, up to 33 floats, within the 40-float margins.
    for (int shift : {-33, -17, -8, -5, -1, 0, 1, 3, 8, 17, 33}) {
        SCOPED_TRACE("output at input + " + std::to_string(shift));
        const BlockBounds b = mappingBounds(source);
        std::vector<float> actual(kCount + 2 * kMargin);
        for (float& x : actual) x = source.sample(b);
        std::vector<float> expected = actual;
        // The reference on its own copy with the same overlap gives the one-at-a-time result the
        // kernel must match everywhere, margins included.
        referenceRescale(expected.data() + kMargin, expected.data() + kMargin + shift, kCount, b);
        rescaleSamples(actual.data() + kMargin, actual.data() + kMargin + shift, kCount,
                       makeRescaleFactors(b.lowIn, b.highIn, b.lowOut, b.highOut));
        for (std::size_t i = 0; i < actual.size(); ++i) {
            ASSERT_TRUE(sameResult(expected[i], actual[i], false))
                << "position " << i << " of " << describe(b);
        }
    }
}

// Blocks around and below the vector widths with the output starting inside the input, at
// every distance: only these tell a guard that measures the distance in bytes from one that
// measures it in samples, as a long block needs the one-at-a-time order either way.
TEST_P(KernelDifferential, ShortBlocksWithTheOutputInsideTheInputGiveTheInOrderResult) {
    constexpr int kLongestShortBlock = 40;
    constexpr int kMargin = 8;
    SampleSource source(kDefaultSeed + 5);
    for (int count = 1; count <= kLongestShortBlock; ++count) {
        // A shift from 1 to count puts the output's first sample at every position inside the
        // input block.
        for (int shift = 1; shift <= count; ++shift) {
            SCOPED_TRACE(std::to_string(count) + " samples, output at input + " +
                         std::to_string(shift));
            const BlockBounds b = mappingBounds(source);
            // Room for the margins on both sides, the input block and the output's extra shift.
            std::vector<float> actual(kMargin + count + shift + kMargin);
            for (float& x : actual) x = source.sample(b);
            std::vector<float> expected = actual;
            referenceRescale(expected.data() + kMargin, expected.data() + kMargin + shift, count,
                             b);
            rescaleSamples(actual.data() + kMargin, actual.data() + kMargin + shift, count,
                           makeRescaleFactors(b.lowIn, b.highIn, b.lowOut, b.highOut));
            for (std::size_t i = 0; i < actual.size(); ++i) {
                ASSERT_TRUE(sameResult(expected[i], actual[i], false))
                    << "position " << i << " of " << describe(b);
            }
        }
    }
}

// ---- what the host may do to the call ----

TEST_P(KernelDifferential, HostCallingWithAMisalignedStack) {
    if (!canSkewStack()) GTEST_SKIP() << "only the 32-bit build can be called this way";
    constexpr int kOffset = 3;
    constexpr int kCount = 517;
    SampleSource source(kDefaultSeed + 3);
    PinBuffers pins(kOffset + kCount);
    HostedRescaler host(pins.pointers, pins.length());
    ASSERT_TRUE(host.valid()) << host.failure();
    std::vector<float> expected(kCount);
    // Skews of 4, 8 and 12 bytes, then 0 as the aligned case.
    for (int skew : {4, 8, 12, 0}) {
        SCOPED_TRACE("stack " + std::to_string(skew) + " bytes below a 16-byte boundary");
        const BlockBounds b = mappingBounds(source);
        pins.setBounds(kOffset, b);
        for (int i = 0; i < kCount; ++i) pins[kRescalerInput][kOffset + i] = source.sample(b);
        referenceRescale(pins[kRescalerInput].data() + kOffset, expected.data(), kCount, b);
        callWithSkewedStack(host.processFunction(), host.object(), kOffset, kCount, skew);
        for (int i = 0; i < kCount; ++i) {
            ASSERT_TRUE(sameResult(expected[i], pins[kRescalerOutput][kOffset + i], false))
                << "sample " << i;
        }
    }
}

TEST_P(KernelDifferential, ProcessFunctionNeitherAllocatesNorCallsTheHost) {
    constexpr int kCount = 1024;
    SampleSource source(kDefaultSeed + 4);
    PinBuffers pins(kCount);
    HostedRescaler host(pins.pointers, pins.length());
    ASSERT_TRUE(host.valid()) << host.failure();
    // The default mapping, an inverted input range, equal bounds that copy, and one random mapping
    // set.
    const BlockBounds cases[] = {
        kDefaults, kInvertedIn, {3.0f, 3.0f, -5.0f, 5.0f}, mappingBounds(source)};
    for (const BlockBounds& b : cases) {
        for (int i = 0; i < kCount; ++i) {
            // Bounds at every position, so each 256-sample block and the full block alike read the
            // same ones.
            pins.setBounds(i, b);
            pins[kRescalerInput][i] = source.sample(b);
        }
        const std::size_t allocationsBefore = rescalertest::allocationCount();
        // Four 256-sample blocks, then the whole 1024 in one call.
        for (int offset = 0; offset < kCount; offset += 256) host.process(offset, 256);
        host.process(0, kCount);
        EXPECT_EQ(rescalertest::allocationCount(), allocationsBefore) << describe(b);
    }
    EXPECT_EQ(host.hostRequests(), 0);
}

// Test names carry the instruction set's name.
std::string kernelName(const ::testing::TestParamInfo<KernelIsa>& info) {
    return kernelIsaName(info.param);
}

// Only kernels this machine runs are instantiated, so the forcing in SetUp holds for each one.
INSTANTIATE_TEST_SUITE_P(EveryKernelHere, KernelDifferential,
                         ::testing::ValuesIn(availableKernels()), kernelName);

} // namespace
