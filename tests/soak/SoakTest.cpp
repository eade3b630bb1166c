// Soak: thousands of objects of both libraries opened, driven with random settings, rendered
// through and closed again, and the process holds no more memory afterwards than before.
//
// Bounded by time and by count, whichever comes first: SOAK_SECONDS (default 30) and
// SOAK_OBJECTS (default 3000000 natively, 200000 under Wine). SOAK_SEED picks another series
// of settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "ProcessMemory.h"
#include "host/runtime/ModuleInstance.h"

namespace {

constexpr double kDefaultSeconds = 30.0;
#if defined(_WIN32)
constexpr long kDefaultObjects = 200000;
#else
constexpr long kDefaultObjects = 3000000;
#endif
constexpr unsigned kDefaultSeed = 20240611;
// Rounds before the first measurement, so that pools and caches that fill once are full.
constexpr int kWarmUpRounds = 200;
// The smallest block a heap hands out: a leak of one per object grows the heap by at least this.
constexpr std::size_t kSmallestHeapBlock = 16;
// What the resident set may move between two measurements without anything having leaked.
constexpr std::size_t kResidentSlack = 4 * 1024 * 1024;
constexpr int kMaxBlockSize = 1024;
constexpr int kMaxListItems = 40;

// Rescaler pins; float-to-list pins.
constexpr int kRescalerInput = 0;
constexpr int kRescalerFirstBound = 1;
constexpr int kRescalerLastBound = 4;
constexpr int kFloat = 3;
constexpr int kList = 4;
constexpr int kRoundingMode = 5;
constexpr int kChooseBy = 6;
constexpr int kCheckValid = 7;
constexpr int kUpdate = 8;

double environmentNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && value > 0 ? value : fallback;
}

const host::ModuleLibrary& rescaler() {
    static const host::ModuleLibrary library(RESCALER_LIBRARY);
    return library;
}

const host::ModuleLibrary& floatToList() {
    static const host::ModuleLibrary library(FLOAT_TO_LIST_LIBRARY);
    return library;
}

class RandomSettings {
public:
    explicit RandomSettings(unsigned seed) : engine(seed) {}

    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    bool chance(int percent) { return between(1, 100) <= percent; }

    // Ordinary values mostly, now and then the ones that break arithmetic.
    float sample() {
        static const float kSpecial[] = {0.0f, -0.0f, 1e30f, -1e30f, 1e-40f, INFINITY, -INFINITY,
                                         NAN};
        if (chance(5)) return kSpecial[between(0, std::size(kSpecial) - 1)];
        return std::uniform_real_distribution<float>(-100.0f, 100.0f)(engine);
    }

    std::int32_t plugState() { return between(0, 2); }

    std::string listText() {
        std::string text;
        const int items = between(0, kMaxListItems);
        for (int i = 0; i < items; ++i) {
            if (i > 0) text += ',';
            if (chance(5)) continue; // an empty item
            text += "item" + std::to_string(between(0, 999));
            if (chance(60)) {
                static const char* const kValues[] = {"7", "-3", "0x1F", "010", "70000", "99999999999",
                                                      " 12", "x"};
                text += '=';
                text += kValues[between(0, std::size(kValues) - 1)];
            }
        }
        return text;
    }

private:
    std::mt19937 engine;
};

struct SoakTotals {
    long objects = 0;
    long long samples = 0;
};

// One rescaler object: random bounds, a random input, the block rendered in random pieces.
void soakRescaler(RandomSettings& random, SoakTotals& totals) {
    host::InstanceOptions options;
    options.blockSize = random.between(1, kMaxBlockSize);
    options.honourSleep = random.chance(50);
    options.logCapacity = static_cast<std::size_t>(random.between(0, 64));
    host::ModuleInstance instance(rescaler(), options);
    ++totals.objects;

    for (int pin = kRescalerFirstBound; pin <= kRescalerLastBound; ++pin) {
        instance.setAudioConstant(pin, random.sample(), random.plugState());
    }
    const int blocks = random.between(1, 4);
    for (int block = 0; block < blocks; ++block) {
        for (float& s : instance.audioBuffer(kRescalerInput)) s = random.sample();
        instance.announce(kRescalerInput, random.plugState());
        int offset = 0;
        while (offset < options.blockSize) {
            const int count = random.between(1, options.blockSize - offset);
            instance.process(offset, count);
            offset += count;
        }
        totals.samples += options.blockSize;
    }
}

// One float-to-list module: both objects, random settings and lists, a run of floats.
void soakFloatToList(RandomSettings& random, SoakTotals& totals) {
    host::InstanceOptions options;
    options.userInterface = host::UserInterface::Required;
    options.blockSize = random.between(1, kMaxBlockSize);
    options.logCapacity = static_cast<std::size_t>(random.between(0, 64));
    if (random.chance(80)) options.wiredLists.emplace_back(kList, random.listText());
    host::ModuleInstance instance(floatToList(), options);
    totals.objects += 2;

    instance.setInteger(kRoundingMode, random.between(0, 3));
    instance.setInteger(kChooseBy, random.between(0, 2));
    instance.setInteger(kCheckValid, random.between(0, 1));
    instance.setInteger(kUpdate, random.between(0, 1));
    const int floats = random.between(1, 8);
    for (int i = 0; i < floats; ++i) {
        instance.setFloat(kFloat, random.sample());
        if (random.chance(20)) instance.wireList(kList, random.listText());
        instance.processBlock();
        totals.samples += options.blockSize;
    }
}

void soakRound(RandomSettings& random, SoakTotals& totals) {
    soakRescaler(random, totals);
    soakFloatToList(random, totals);
}

std::string kib(std::size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

TEST(Soak, ThousandsOfObjectsOpenedRenderedAndClosedLeaveNoMemoryBehind) {
    const double seconds = environmentNumber("SOAK_SECONDS", kDefaultSeconds);
    const long maxObjects = static_cast<long>(environmentNumber("SOAK_OBJECTS", kDefaultObjects));
    const auto seed = static_cast<unsigned>(environmentNumber("SOAK_SEED", kDefaultSeed));
    RandomSettings random(seed);

    SoakTotals warmUp;
    for (int round = 0; round < kWarmUpRounds; ++round) soakRound(random, warmUp);

    const soak::ProcessMemory before = soak::measureProcessMemory();
    SoakTotals totals;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    while (totals.objects < maxObjects && std::chrono::steady_clock::now() < deadline) {
        soakRound(random, totals);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const soak::ProcessMemory after = soak::measureProcessMemory();

    std::cout << "soak: " << totals.objects << " objects, " << totals.samples << " samples in "
              << elapsed << " s (seed " << seed << "); heap in use " << kib(before.heapInUse)
              << " -> " << kib(after.heapInUse);
    if (before.resident && after.resident) {
        std::cout << ", resident " << kib(*before.resident) << " -> " << kib(*after.resident);
    }
    std::cout << "\n";
    RecordProperty("objects", std::to_string(totals.objects));
    RecordProperty("samples", std::to_string(totals.samples));

    // Enough objects that one leaked block each would stand three times out of the noise.
    const std::size_t noise = soak::heapCounterNoise();
    EXPECT_GE(static_cast<std::size_t>(totals.objects), 3 * noise / kSmallestHeapBlock);
    EXPECT_LE(after.heapInUse, before.heapInUse + noise);
    if (before.resident && after.resident) {
        EXPECT_LE(*after.resident, *before.resident + kResidentSlack);
    }
}

} // namespace
