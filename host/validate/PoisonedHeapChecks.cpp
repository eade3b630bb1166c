// No output made of memory the module never wrote: the same run on fresh objects, once with
// every fresh heap block filled with one byte and once with another (HeapPoison.h), gives the
// same bits. Heap memory is usually zero or what a previous object left, so such a read passes
// state.determinism and shows only on another machine or in another host.
#include <cstdio>
#include <string>

#include "Checks.h"
#include "HeapPoison.h"
#include "PlanRecording.h"

namespace host::checks {
namespace {
// A negative finite float, and a NaN (a pointer or a size read from it is far out of range).
constexpr unsigned char kPatterns[] = {0xA5, 0xFF};
constexpr int kBlocks = 16;

std::string patternText(unsigned char pattern) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", pattern);
    return text;
}

std::vector<std::uint32_t> runPoisoned(const ModuleLibrary& library, const BlockPlan& plan, unsigned char pattern) {
    const HeapPoison poisoned(pattern);
    return runAlone(library, plan);
}
} // namespace

void uninitialised(CheckContext& context) {
    context.requireAudioObject();
    if (!hasOutputs(context.pins())) skip("the module has no outputs to compare");
    if (!HeapPoison::available()) skip(HeapPoison::unavailableReason());
    const ModuleLibrary& library = context.library();
    const PinTable& pins = context.pins();
    const BlockPlan plan =
        statePlan(pins, drawSettings(pins, context.random()), StateShape{kBlocks, true}, context.random());
    const std::vector<std::uint32_t> first = runPoisoned(library, plan, kPatterns[0]);
    const std::vector<std::uint32_t> second = runPoisoned(library, plan, kPatterns[1]);
    if (const std::optional<std::string> difference = firstDifference(pins, plan, second, first)) {
        if (runAlone(library, plan) != runAlone(library, plan)) {
            blocked("state.determinism",
                    "needs a module that gives the same bits for the same run, which state.determinism finds it "
                    "does not");
        }
        fail("a fresh object (" + std::to_string(plan.firstBlockSize) + "-sample blocks at first, " +
             std::to_string(static_cast<int>(plan.sampleRate)) + " Hz) whose fresh heap memory held " +
             patternText(kPatterns[1]) + " instead of " + patternText(kPatterns[0]) + " gives other output: " +
             *difference + "; it reads memory it allocated and never wrote");
    }
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) on the concatenation for 32-bit Windows.
    std::string note = "2 runs of ";
    note.append(std::to_string(kBlocks));
    note.append(" blocks, fresh heap memory filled with ").append(patternText(kPatterns[0]));
    note.append(" and ").append(patternText(kPatterns[1]));
    context.note(note);
}

} // namespace host::checks
