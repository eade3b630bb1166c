// What a process call costs: on denormal numbers against normal ones, and against real time.
// Timings are taken in this process, in turns with what they are compared against, and repeated;
// the fastest counts (QuietTiming.h), and a verdict stands only on timings that agree.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "PlanRunner.h"
#include "QuietTiming.h"
#include "framework/Plug.h"
#include "host/runtime/PinDefault.h"

namespace host::checks {
namespace {
using Clock = std::chrono::steady_clock;

// How much slower than on normal numbers a process call may be on denormal ones, on top of what
// this processor itself charges for denormal arithmetic (nothing on some, a great deal on
// others): a module is judged by what it adds, which is the same on every machine.
constexpr double kDenormalSlowdownLimit = 10.0;
constexpr int kDenormalBlock = 256;
// Each timing covers at least this long, far above the clock's resolution (Wine's included).
constexpr auto kShortestTiming = std::chrono::microseconds(30);
constexpr int kMostCallsPerTiming = 1 << 14;
// Rounds of timings, every case and the plain loop once each, before a verdict; then more
// rounds, up to the last number or the time, while the timings that decide it are not quiet.
constexpr int kFewestDenormalRounds = 9;
constexpr int kMostDenormalRounds = 60;
constexpr auto kDenormalTimeBudget = std::chrono::milliseconds(400);
// A slow case that is quiet stops being timed once it has taken this long: its fault is plain.
constexpr auto kSlowCaseBudget = std::chrono::milliseconds(25);

constexpr float kBudgetRates[] = {44100.0f, 48000.0f};
constexpr int kBudgetSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};
constexpr int kFewestBudgetRounds = 5;
constexpr int kMostBudgetRounds = 20;
constexpr auto kShortestBudgetTiming = std::chrono::microseconds(100);
constexpr double kFullLoadPercent = 100.0;

// A value just below the smallest normal float: arithmetic on it, or giving it, is denormal.
constexpr float kTiny = 1e-38f;

double secondsOf(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// Timings of one thing in calls of one size: enough calls each for the clock to resolve them.
class CallTimer {
public:
    explicit CallTimer(std::function<void()> call, Clock::duration shortest = kShortestTiming)
        : one(std::move(call)), shortestTiming(shortest) {}

    // The first call warms up; then as many calls per timing as the shortest timing needs.
    void calibrate() {
        one();
        while (calls < kMostCallsPerTiming && timeCalls() < shortestTiming) calls *= 2;
    }
    void timeOnce() { timing.add(secondsOf(timeCalls()) / calls); }
    const QuietTiming& perCall() const { return timing; }

private:
    Clock::duration timeCalls() const {
        const Clock::time_point start = Clock::now();
        for (int call = 0; call < calls; ++call) one();
        return Clock::now() - start;
    }

    std::function<void()> one;
    Clock::duration shortestTiming;
    int calls = 1;
    QuietTiming timing;
};

// The processor's own price for denormals: a loop shaped like a simple module's (offset, scale,
// offset) over a block, on normal numbers, on denormal inputs, and on outputs that become denormal.
class PlainLoop {
public:
    PlainLoop(float fill, float scale) : in(kDenormalBlock, fill), out(kDenormalBlock), factor(scale) {}
    void operator()() {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = (in[i] - 0.0f) * factor + 0.0f;
        sink = out[static_cast<std::size_t>(++turn) % out.size()]; // read, so nothing is folded away
    }

private:
    std::vector<float> in;
    std::vector<float> out;
    float factor;
    unsigned turn = 0;
    static inline volatile float sink = 0.0f;
};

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

// One process call of the whole block, on an object set up once.
std::function<void()> processCall(AudioProbe& probe, int samples) {
    return [&probe, samples] { probe.audio().process(0, samples); };
}

std::string rateLabel(float rate) { return fixed(rate / 1000.0, rate == 44100.0f ? 1 : 0) + " kHz"; }

// One case of the denormal comparison: an object whose inputs hold what the case says.
struct CostCase {
    std::string label;
    std::unique_ptr<AudioProbe> probe;
    CallTimer timer;
};

std::string quietText(const QuietTiming& timing) { return timing.quiet() ? "" : " (not quiet)"; }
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
    std::vector<std::unique_ptr<CostCase>> cases;
    const auto addCase = [&](std::string label, const PinSignal& signal, auto setting) {
        auto probe = std::make_unique<AudioProbe>(context.library(), options);
        BlockPlan plan;
        for (std::size_t k = 0; k < roles.settings.size(); ++k) hold(plan, pins[roles.settings[k]], setting(k));
        hold(plan, pins[roles.signal], signal);
        PlanRunner(probe->audio(), plan).run();
        const std::function<void()> call = processCall(*probe, kDenormalBlock);
        cases.push_back(std::make_unique<CostCase>(CostCase{std::move(label), std::move(probe), CallTimer(call)}));
    };
    const auto settingDefault = [&](std::size_t k) { return constant(pinDefaultFloat(pins[roles.settings[k]], 0.0f)); };
    addCase("normal input", noise(random), settingDefault);
    addCase("denormal input", denormals(random), settingDefault);
    if (!roles.settings.empty()) {
        addCase("denormal input and settings", denormals(random), [&](std::size_t) { return denormals(random); });
        // The first settings span -1 to 1 and the last ones a denormal width: for a gain or a
        // range of output bounds, that drives the output toward denormals.
        const std::size_t half = roles.settings.size() / 2;
        addCase("settings that drive the output toward denormals", noise(random), [&](std::size_t k) {
            if (k < half) return constant(k % 2 == 0 ? -1.0f : 1.0f);
            return constant((k - half) % 2 == 0 ? kTiny : 0.0f);
        });
        addCase("tiny settings", noise(random), [&](std::size_t k) { return constant(k % 2 == 0 ? kTiny : -kTiny); });
    }

    // The plain loop is timed in the same rounds, so that whatever else the machine does falls
    // on both sides of the comparison alike.
    volatile float halfSource = 0.5f; // read at run time, so nothing is folded away
    const float half = halfSource;
    PlainLoop normalLoop(0.75f, half), denormalInLoop(kTiny * 0.5f, half), denormalOutLoop(0.75f, kTiny * half);
    CallTimer plainNormal([&] { normalLoop(); });
    CallTimer plainDenormalIn([&] { denormalInLoop(); });
    CallTimer plainDenormalOut([&] { denormalOutLoop(); });
    std::vector<CallTimer*> timers = {&plainNormal, &plainDenormalIn, &plainDenormalOut};
    for (const auto& one : cases) timers.push_back(&one->timer);
    for (CallTimer* timer : timers) timer->calibrate();

    const CostCase& normal = *cases[0];
    const auto plainDenormal = [&]() -> const QuietTiming& {
        const QuietTiming& in = plainDenormalIn.perCall();
        const QuietTiming& out = plainDenormalOut.perCall();
        return in.fastest() >= out.fastest() ? in : out;
    };
    // Within only when every case is; beyond when one case is, on quiet timings.
    const auto verdict = [&](const CostCase*& beyond) {
        SlowdownVerdict overall = SlowdownVerdict::Within;
        for (std::size_t i = 1; i < cases.size(); ++i) {
            const SlowdownVerdict one = judgeSlowdown(normal.timer.perCall(), cases[i]->timer.perCall(),
                                                      plainNormal.perCall(), plainDenormal(), kDenormalSlowdownLimit);
            if (one == SlowdownVerdict::Beyond) {
                beyond = cases[i].get();
                return one;
            }
            if (one == SlowdownVerdict::NotQuiet) overall = one;
        }
        return overall;
    };
    const Clock::time_point start = Clock::now();
    const CostCase* beyond = nullptr;
    SlowdownVerdict decided = SlowdownVerdict::NotQuiet;
    int rounds = 0;
    while (rounds < kMostDenormalRounds &&
           (rounds < kFewestDenormalRounds || Clock::now() - start < kDenormalTimeBudget)) {
        plainNormal.timeOnce();
        plainDenormalIn.timeOnce();
        plainDenormalOut.timeOnce();
        for (const auto& one : cases) {
            const QuietTiming& timing = one->timer.perCall();
            if (timing.quiet() && timing.total() > secondsOf(kSlowCaseBudget)) continue;
            one->timer.timeOnce();
        }
        ++rounds;
        if (rounds < kFewestDenormalRounds) continue;
        decided = verdict(beyond);
        if (decided != SlowdownVerdict::NotQuiet) break;
    }

    const double penalty = plainPenalty(plainNormal.perCall(), plainDenormal());
    const double limit = kDenormalSlowdownLimit * penalty;
    const double normalSeconds = normal.timer.perCall().fastest();
    std::string figures;
    for (std::size_t i = 1; i < cases.size(); ++i) {
        const QuietTiming& timing = cases[i]->timer.perCall();
        figures += (i > 1 ? ", " : "") + cases[i]->label + " " + fixed(timing.fastest() / normalSeconds, 2) + "x" +
                   quietText(timing);
    }
    const std::string measured =
        "time per call of " + std::to_string(kDenormalBlock) + " samples against normal input" +
        quietText(normal.timer.perCall()) + " (fastest of " + std::to_string(rounds) + " rounds of timings): " +
        figures + "; the limit is " + fixed(kDenormalSlowdownLimit, 0) +
        "x this processor's own penalty for denormal arithmetic (" + fixed(penalty, 2) + "x on a plain loop" +
        quietText(plainNormal.perCall().quiet() ? plainDenormal() : plainNormal.perCall()) + "), " + fixed(limit, 1) +
        "x";
    if (decided == SlowdownVerdict::Beyond) {
        fail("the process function is " + fixed(beyond->timer.perCall().fastest() / normalSeconds, 1) +
             " times slower on " + beyond->label +
             " than on normal input; flush denormals (or set flush-to-zero while processing and restore it); " +
             measured);
    }
    if (decided == SlowdownVerdict::NotQuiet) {
        skip("not measured: the machine was too busy for timings that agree (other work cut into them) within " +
             std::to_string(rounds) + " rounds; run it again on a quieter machine; " + measured);
    }
    context.note(measured);
}

void realtimeBudget(CheckContext& context) {
    context.requireAudioPins();
    const InputRoles roles = rolesOf(context.pins());
    SeededRandom& random = context.random();

    // Every size at both rates, each an object of its own, timed in turns.
    struct Setting {
        float rate;
        int size;
        std::unique_ptr<AudioProbe> probe;
        std::unique_ptr<CallTimer> timer;
        double load() const { return 100.0 * timer->perCall().fastest() * rate / size; }
    };
    std::vector<Setting> settings;
    for (const float rate : kBudgetRates) {
        for (const int size : kBudgetSizes) {
            ProbeOptions options;
            options.blockSize = size;
            options.sampleRate = rate;
            options.honourSleep = false;
            auto probe = std::make_unique<AudioProbe>(context.library(), options);
            BlockPlan plan;
            for (const int pin : roles.settings)
                hold(plan, probe->pins()[pin], constant(pinDefaultFloat(probe->pins()[pin], 0.0f)));
            if (roles.signal >= 0) hold(plan, probe->pins()[roles.signal], noise(random));
            PlanRunner(probe->audio(), plan).run();
            auto timer = std::make_unique<CallTimer>(processCall(*probe, size), kShortestBudgetTiming);
            timer->calibrate();
            settings.push_back(Setting{rate, size, std::move(probe), std::move(timer)});
        }
    }
    // A load below full is an answer however busy the machine (other work only adds); one at
    // full or more counts only on quiet timings, so it is timed again until they agree.
    const auto highest = [&] {
        return std::max_element(settings.begin(), settings.end(),
                                [](const Setting& a, const Setting& b) { return a.load() < b.load(); });
    };
    int rounds = 0;
    while (rounds < kFewestBudgetRounds ||
           (rounds < kMostBudgetRounds && context.strict() && highest()->load() >= kFullLoadPercent &&
            !highest()->timer->perCall().quiet())) {
        for (Setting& setting : settings) setting.timer->timeOnce();
        ++rounds;
    }

    std::string figures;
    for (const Setting& setting : settings) {
        const bool first = setting.size == kBudgetSizes[0];
        if (first) figures += (figures.empty() ? "at " : "; at ") + rateLabel(setting.rate) + ":";
        figures += std::string(first ? " " : ", ") + std::to_string(setting.size) + ": " +
                   fixed(setting.load(), setting.load() < 10.0 ? 3 : 1) + " %";
    }
    const Setting& top = *highest();
    const double load = top.load();
    const std::string highestAt = std::to_string(top.size) + "-sample blocks at " + rateLabel(top.rate) + " (" +
                                  fixed(top.timer->perCall().fastest() * 1e6, 3) + " us per " +
                                  fixed(1e6 * top.size / top.rate, 1) + " us block)";
    const std::string report = "CPU load of one object, fastest of " + std::to_string(rounds) +
                               " timings per block size, " + figures;
    if (context.strict() && load >= kFullLoadPercent) {
        if (!top.timer->perCall().quiet()) {
            skip("not measured: the machine was too busy for timings that agree (other work cut into them) with " +
                 highestAt + ", which came out at " + fixed(load, 1) + " % of real time; run it again on a quieter "
                 "machine; " + report);
        }
        fail("one object takes " + fixed(load, 1) + " % of real time with " + highestAt +
             ", so a host cannot run it live at that size (--strict); " + report);
    }
    context.note(report + "; highest " + fixed(load, 3) + " % with " + highestAt);
}

} // namespace host::checks
