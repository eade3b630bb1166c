// What a process call costs: on denormal numbers against normal ones, and against real time.
// Timings are taken in this process, interleaved and repeated, and compared as ratios or
// medians, so that a busy machine moves both sides of a comparison alike.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "PlanRunner.h"
#include "framework/Plug.h"
#include "host/runtime/PinDefault.h"

namespace host::checks {
namespace {
using Clock = std::chrono::steady_clock;

// How much slower than on normal numbers a process call may be on denormal ones, on top of what
// this processor itself charges for denormal arithmetic (nothing on some, a great deal on
// others): a module is judged by what it adds, which is the same on every machine.
constexpr double kDenormalSlowdownLimit = 10.0;
constexpr int kReferenceTimings = 9;
constexpr int kDenormalBlock = 256;
// Each timing covers at least this long, far above the clock's resolution (Wine's included).
constexpr auto kShortestTiming = std::chrono::microseconds(30);
constexpr int kMostCallsPerTiming = 1 << 14;
constexpr int kDenormalTimings = 15;
constexpr int kFewestSlowTimings = 3;
// Rounds of timings a case over the limit gets before it fails.
constexpr int kDenormalAttempts = 4;
// A slow case stops repeating after this much time: its fault is plain by then.
constexpr auto kSlowCaseBudget = std::chrono::milliseconds(25);

constexpr float kBudgetRates[] = {44100.0f, 48000.0f};
constexpr int kBudgetSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};
constexpr int kBudgetTimings = 5;
constexpr auto kShortestBudgetTiming = std::chrono::microseconds(100);
constexpr double kFullLoadPercent = 100.0;

// A value just below the smallest normal float: arithmetic on it, or giving it, is denormal.
constexpr float kTiny = 1e-38f;

double secondsOf(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// The processor's own price for denormals: a loop shaped like a simple module's (offset, scale,
// offset) timed on normal numbers, on denormal inputs and on outputs that become denormal; the
// worst ratio, at least 1.
double processorDenormalPenalty(int samples, int calls) {
    std::vector<float> in(static_cast<std::size_t>(samples));
    std::vector<float> out(in.size());
    volatile float scaleSource = 0.5f; // read at run time, so nothing is folded away
    const auto timeLoop = [&](float fill, float scale) {
        std::fill(in.begin(), in.end(), fill);
        Clock::duration fastest = Clock::duration::max();
        for (int timing = 0; timing < kReferenceTimings; ++timing) {
            const Clock::time_point start = Clock::now();
            for (int call = 0; call < calls; ++call) {
                for (std::size_t i = 0; i < in.size(); ++i) out[i] = (in[i] - 0.0f) * scale + 0.0f;
                scaleSource = out[static_cast<std::size_t>(call) % out.size()];
            }
            fastest = std::min(fastest, Clock::now() - start);
        }
        return std::max(secondsOf(fastest), 1e-9);
    };
    const float half = scaleSource;
    const double normal = timeLoop(0.75f, half);
    const double denormalIn = timeLoop(kTiny * 0.5f, half);
    const double denormalOut = timeLoop(0.75f, kTiny * half);
    return std::max(1.0, std::max(denormalIn, denormalOut) / normal);
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

PinSignal noise(SeededRandom& random) { return PinSignal::noise(SeededRandom(random.next()), 1.0f); }
PinSignal denormals(SeededRandom& random) { return PinSignal::denormals(SeededRandom(random.next())); }
PinSignal constant(float value) { return PinSignal::of(PinValue::ofFloat(value)); }

// The pins a case sets: the first audio input carries the signal; the other audio inputs and
// the float inputs are settings.
struct InputRoles {
    int signal = -1;
    std::vector<int> settings;
    std::vector<int> outputs;
};

InputRoles rolesOf(const PinTable& pins) {
    InputRoles roles;
    for (const PinInfo& pin : pins) {
        if (isAudioOutput(pin)) {
            roles.outputs.push_back(pin.index);
        } else if (isAudioInput(pin)) {
            if (roles.signal < 0) {
                roles.signal = pin.index;
            } else {
                roles.settings.push_back(pin.index);
            }
        } else if (pin.dataType == PinDataType::Float && pin.direction != PinDirection::Output) {
            roles.settings.push_back(pin.index);
        }
    }
    return roles;
}

// Values on a pin, told to the object: audio pins stream, everything else changed once.
void hold(BlockPlan& plan, const PinInfo& pin, const PinSignal& signal) {
    plan.signal(pin.index, signal);
    if (pin.hasPlug()) plan.event(pin.plug, pin.dataType == PinDataType::Audio ? kPlugStreaming : kPlugChangedOnce);
}

// `count` calls of `samples` each.
BlockPlan repeatedCalls(int count, int samples) {
    BlockPlan plan;
    for (int call = 0; call < count; ++call) plan.process(0, samples);
    return plan;
}

// One case of the denormal comparison: an object whose inputs hold what the case says.
struct CostCase {
    std::string label;
    std::unique_ptr<AudioProbe> probe;
    Clock::duration fastest = Clock::duration::max();
    Clock::duration spent{};
    int timings = 0;
};

Clock::duration timeCalls(AudioProbe& probe, int calls, int samples) {
    const BlockPlan plan = repeatedCalls(calls, samples);
    PlanRunner runner(probe.audio(), plan);
    const Clock::time_point start = Clock::now();
    runner.run();
    return Clock::now() - start;
}

// Calls of `samples` until at least `shortest` has passed; the time of one call.
double secondsPerCall(AudioProbe& probe, int samples, Clock::duration shortest) {
    const BlockPlan plan = repeatedCalls(kMostCallsPerTiming, samples);
    PlanRunner runner(probe.audio(), plan);
    int calls = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    for (const PlanStep* call = runner.next(); call != nullptr && spent < shortest; call = runner.next()) {
        runner.make(*call);
        ++calls;
        spent = Clock::now() - start;
    }
    return secondsOf(spent) / calls;
}

std::string rateLabel(float rate) { return fixed(rate / 1000.0, rate == 44100.0f ? 1 : 0) + " kHz"; }
} // namespace

void denormalCost(CheckContext& context) {
    context.requireAudioPins();
    const InputRoles roles = rolesOf(context.pins());
    if (roles.signal < 0) skip("the module has no audio inputs");
    SeededRandom& random = context.random();
    ProbeOptions options;
    options.blockSize = kDenormalBlock;
    options.honourSleep = false; // a sleeping object would cost nothing on either side

    const PinTable& pins = context.pins();
    const auto makeCase = [&](std::string label, const PinSignal& signal, auto setting) {
        CostCase made{std::move(label), std::make_unique<AudioProbe>(context.library(), options)};
        BlockPlan plan;
        for (std::size_t k = 0; k < roles.settings.size(); ++k) hold(plan, pins[roles.settings[k]], setting(k));
        hold(plan, pins[roles.signal], signal);
        PlanRunner(made.probe->audio(), plan).run();
        return made;
    };
    const auto settingDefault = [&](std::size_t k) { return constant(pinDefaultFloat(pins[roles.settings[k]], 0.0f)); };
    std::vector<CostCase> cases;
    cases.push_back(makeCase("normal input", noise(random), settingDefault));
    cases.push_back(makeCase("denormal input", denormals(random), settingDefault));
    if (!roles.settings.empty()) {
        cases.push_back(makeCase("denormal input and settings", denormals(random),
                                 [&](std::size_t) { return denormals(random); }));
        // The first settings span -1 to 1 and the last ones a denormal width: for a gain or a
        // range of output bounds, that drives the output toward denormals.
        const std::size_t half = roles.settings.size() / 2;
        cases.push_back(makeCase("settings that drive the output toward denormals", noise(random), [&](std::size_t k) {
            if (k < half) return constant(k % 2 == 0 ? -1.0f : 1.0f);
            return constant((k - half) % 2 == 0 ? kTiny : 0.0f);
        }));
        cases.push_back(makeCase("tiny settings", noise(random),
                                 [&](std::size_t k) { return constant(k % 2 == 0 ? kTiny : -kTiny); }));
    }

    // Enough calls per timing for the clock to resolve them on normal input.
    int calls = 1;
    timeCalls(*cases[0].probe, calls, kDenormalBlock);
    while (calls < kMostCallsPerTiming && timeCalls(*cases[0].probe, calls, kDenormalBlock) < kShortestTiming)
        calls *= 2;
    for (CostCase& one : cases) timeCalls(*one.probe, 1, kDenormalBlock); // each warmed once
    const auto timeEveryCase = [&] {
        for (int round = 0; round < kDenormalTimings; ++round) {
            for (CostCase& one : cases) {
                if (one.timings >= kFewestSlowTimings && one.spent > kSlowCaseBudget) continue;
                const Clock::duration took = timeCalls(*one.probe, calls, kDenormalBlock);
                one.fastest = std::min(one.fastest, took);
                one.spent += took;
                ++one.timings;
            }
        }
    };
    timeEveryCase();

    const double penalty = processorDenormalPenalty(kDenormalBlock, calls);
    const double limit = kDenormalSlowdownLimit * penalty;
    std::string figures;
    double worst = 0.0;
    const CostCase* worstCase = nullptr;
    const auto compare = [&] {
        const double normal = std::max(secondsOf(cases[0].fastest), 1e-9);
        figures.clear();
        worst = 0.0;
        worstCase = nullptr;
        for (std::size_t i = 1; i < cases.size(); ++i) {
            const double factor = secondsOf(cases[i].fastest) / normal;
            if (!figures.empty()) figures += ", ";
            figures += cases[i].label + " " + fixed(factor, 2) + "x";
            if (factor > worst) {
                worst = factor;
                worstCase = &cases[i];
            }
        }
    };
    compare();
    // On a busy machine every timing of a case can be cut into by other work: a case over the
    // limit is timed again, in turns with the others, before it counts. A module that is really
    // slow stays slow on every try; its own time is capped by kSlowCaseBudget.
    for (int attempt = 1; attempt < kDenormalAttempts && worst > limit; ++attempt) {
        timeEveryCase();
        compare();
    }
    const std::string measured = "time against normal input (" + std::to_string(calls) + " calls of " +
                                 std::to_string(kDenormalBlock) + " samples, fastest of up to " +
                                 std::to_string(kDenormalTimings) + "): " + figures + "; the limit is " +
                                 fixed(kDenormalSlowdownLimit, 0) + "x this processor's own penalty for denormal "
                                 "arithmetic (" + fixed(penalty, 2) + "x on a plain loop), " + fixed(limit, 1) + "x";
    if (worstCase != nullptr && worst > limit) {
        fail("the process function is " + fixed(worst, 1) + " times slower on " + worstCase->label +
             " than on normal input; flush denormals (or set flush-to-zero while processing and restore it); " +
             measured);
    }
    context.note(measured);
}

void realtimeBudget(CheckContext& context) {
    context.requireAudioPins();
    const InputRoles roles = rolesOf(context.pins());
    SeededRandom& random = context.random();

    std::string figures;
    double highest = 0.0;
    std::string highestAt;
    for (const float rate : kBudgetRates) {
        figures += (figures.empty() ? "at " : "; at ") + rateLabel(rate) + ":";
        for (const int size : kBudgetSizes) {
            ProbeOptions options;
            options.blockSize = size;
            options.sampleRate = rate;
            options.honourSleep = false;
            AudioProbe probe(context.library(), options);
            BlockPlan plan;
            for (const int pin : roles.settings) hold(plan, probe.pins()[pin], constant(pinDefaultFloat(probe.pins()[pin], 0.0f)));
            if (roles.signal >= 0) hold(plan, probe.pins()[roles.signal], noise(random));
            plan.process(0, size); // warmed once
            PlanRunner(probe.audio(), plan).run();

            std::vector<double> perCall;
            for (int timing = 0; timing < kBudgetTimings; ++timing)
                perCall.push_back(secondsPerCall(probe, size, kShortestBudgetTiming));
            std::nth_element(perCall.begin(), perCall.begin() + kBudgetTimings / 2, perCall.end());
            const double realTime = size / static_cast<double>(rate);
            const double load = 100.0 * perCall[kBudgetTimings / 2] / realTime;
            figures += std::string(size == kBudgetSizes[0] ? " " : ", ") + std::to_string(size) + ": " +
                       fixed(load, load < 10.0 ? 3 : 1) + " %";
            if (load > highest) {
                highest = load;
                highestAt = std::to_string(size) + "-sample blocks at " + rateLabel(rate) + " (" +
                            fixed(perCall[kBudgetTimings / 2] * 1e6, 3) + " us per " + fixed(realTime * 1e6, 1) +
                            " us block)";
            }
        }
    }
    const std::string report = "CPU load of one object, median of " + std::to_string(kBudgetTimings) +
                               " timings per block size, " + figures;
    if (context.strict() && highest >= kFullLoadPercent) {
        fail("one object takes " + fixed(highest, 1) + " % of real time with " + highestAt +
             ", so a host cannot run it live at that size (--strict); " + report);
    }
    context.note(report + "; highest " + fixed(highest, 3) + " % with " + highestAt);
}

} // namespace host::checks
