// Runs a BlockPlan on an audio-side object, step by step: the one driver of blocks for the
// processing, real-time, event, state, environment, unload and cost checks. A check makes the
// calls it watches itself (with what it checks around them); the runner does everything else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "BlockPlan.h"
#include "host/runtime/AudioInstance.h"

namespace host {

class PlanRunner {
public:
    enum class Stops { AtCalls, AtCallsAndEvents };
    PlanRunner(AudioInstance& instance, const BlockPlan& plan, Stops stops = Stops::AtCalls)
        : object(instance), steps(plan.steps), stopsAtEvents(stops == Stops::AtCallsAndEvents) {}

    // [audio thread] Carries out the steps up to the next process call (or event, with
    // Stops::AtCallsAndEvents) and answers it without making it: the caller makes it with
    // make(). Null once the plan is done.
    const PlanStep* next();
    // [audio thread] Makes a step: true when it was a process call that reached the object
    // (not asleep).
    bool make(const PlanStep& step);
    // The rest of the plan, `around` making each step next() answers; the number of them.
    template <class Around>
    int run(Around&& around) {
        int made = 0;
        for (const PlanStep* step = next(); step != nullptr; step = next(), ++made) around(*step);
        return made;
    }
    int run() {
        return run([this](const PlanStep& step) { make(step); });
    }

private:
    AudioInstance& object;
    const std::vector<PlanStep>& steps;
    std::size_t at = 0;
    bool stopsAtEvents;
};

// What runs of a plan are compared by: per output pin, samples [0, samples) of an audio
// output, or the integer and the float bits its member holds. Appended to `words`, which
// never grows past its capacity on an audio thread when reserved.
void appendOutputs(AudioInstance& instance, int samples, std::vector<std::uint32_t>& words);

// Where two runs' words (outputs, transmissions, answers) first differ: "output word 37 is
// 0x3e800000 instead of 0x3f000000", or how many there are; empty when they are the same.
std::string firstDifferentWord(const char* what, std::span<const std::uint64_t> expected,
                               std::span<const std::uint64_t> got);
template <class Word>
std::string firstDifferentWord(const char* what, const std::vector<Word>& expected, const std::vector<Word>& got) {
    const auto widened = [](const std::vector<Word>& words) {
        return std::vector<std::uint64_t>(words.begin(), words.end());
    };
    return firstDifferentWord(what, std::span<const std::uint64_t>(widened(expected)),
                              std::span<const std::uint64_t>(widened(got)));
}

} // namespace host
