// The library as a host that closes a session and opens another sees it: once its last
// object is closed it unloads, nothing it started runs on, and loaded again it works as the
// first time. A thread left running in code that is gone crashes the process during the wait,
// which the runner reports as this check's CRASH.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "GuiProbe.h"
#include "LibraryResidence.h"
#include "ProcessUsage.h"
#include "PlanRunner.h"
#include "framework/Opcodes.h"

namespace host::checks {
namespace {
// Long enough for a thread that wakes every few milliseconds to run into unmapped code.
constexpr auto kWaitAfterUnload = std::chrono::milliseconds(200);
constexpr int kBlocks = 8;

// What one load of the library gave: the outputs after every call, and what it sent (plug,
// state and clock of each transmission).
struct LoadOutcome {
    std::vector<std::uint32_t> outputBits;
    std::vector<std::int32_t> sent;
    long calls = 0;
    bool operator==(const LoadOutcome& other) const { return outputBits == other.outputBits && sent == other.sent; }
};

LoadOutcome runAudioObject(const ModuleLibrary& library, const PinTable& pins, std::uint64_t contents,
                           const std::string& when);

// Loads the library, runs `audioObjects` fresh audio-side objects one after another on the same
// seeded schedule and one user-interface-side object, and closes them; the library unloads on
// return. The outcome of each audio-side object.
std::vector<LoadOutcome> runOneLoad(const std::string& path, const PinTable& pins, bool gui, std::uint64_t contents,
                                    int audioObjects, const std::string& when) {
    const ModuleLibrary library(path);
    std::vector<LoadOutcome> outcomes;
    for (int object = 0; object < audioObjects; ++object)
        outcomes.push_back(runAudioObject(library, pins, contents, when));
    if (gui) {
        GuiProbe probe(library, pins, contents, 0);
        probe.open(false);
        for (int pin = 0; pin < pins.size(); ++pin)
            probe.dispatch(static_cast<int>(GuiDispatch::PinValueChanged), pin);
        expectClosed(probe.close(), "the user-interface-side object " + when);
    }
    return outcomes;
}

LoadOutcome runAudioObject(const ModuleLibrary& library, const PinTable& pins, std::uint64_t contents,
                           const std::string& when) {
    SeededRandom random(contents);
    ProcessingShape shape;
    shape.changeRates = false;
    shape.splitCalls = false;
    shape.blocks = kBlocks;
    const BlockPlan plan = processingPlan(pins, shape, random);

    LoadOutcome outcome;
    {
        ProbeOptions options;
        options.blockSize = plan.firstBlockSize;
        options.honourSleep = false;
        AudioProbe probe(library, options);
        PlanRunner runner(probe.audio(), plan);
        outcome.calls = runner.run([&](const PlanStep& call) {
            runner.make(call);
            appendOutputs(probe.audio(), call.samples, outcome.outputBits);
        });
        for (const ProbeTransmission& sent : probe.transmissions()) outcome.sent.insert(outcome.sent.end(), {sent.plug, sent.state, sent.clock});
        expectClosed(probe.close(), "the audio-side object " + when);
    }
    return outcome;
}

void expectSameOutcome(const LoadOutcome& first, const LoadOutcome& again) {
    for (const std::string& found : {firstDifferentWord("output word", first.outputBits, again.outputBits),
                                     firstDifferentWord("transmission word", first.sent, again.sent)}) {
        if (!found.empty()) fail("after loading the library again with the same input and settings, " + found);
    }
}
} // namespace

void unloadReload(CheckContext& context) {
    const PinTable& pins = context.pins();
    const bool gui = context.hasGui();
    const std::uint64_t contents = context.random().next();
    const std::string path = context.libraryPath();
    context.unloadLibrary();

    const int threadsBefore = threadsInProcess();
    // Two fresh objects in the first load: when they disagree already, the module is not
    // deterministic (state.determinism), and bits cannot tell a reload apart.
    const std::vector<LoadOutcome> firstLoad = runOneLoad(path, pins, gui, contents, 2, "of the first load");
    const LoadOutcome& first = firstLoad.front();
    const bool steady = firstLoad[0] == firstLoad[1];
    std::this_thread::sleep_for(kWaitAfterUnload);
    const bool stillLoaded = libraryStillLoaded(path);
    const int threadsAfter = threadsInProcess();
    if (threadsBefore >= 0 && threadsAfter > threadsBefore) {
        fail(std::to_string(threadsAfter - threadsBefore) + " thread(s) started while the library was loaded still " +
             "run " + std::to_string(kWaitAfterUnload.count()) + " ms after its last object closed and it was " +
             (stillLoaded ? "let go of (the system keeps it mapped, so they did not crash yet)" : "unloaded") +
             "; stop and join every thread at close");
    }
    const LoadOutcome again =
        runOneLoad(path, pins, gui, contents, 1, "after loading the library again").front();
    if (steady) {
        expectSameOutcome(first, again);
    } else if (again.outputBits.size() != first.outputBits.size()) {
        fail("after loading the library again the same calls gave " + std::to_string(again.outputBits.size()) +
             " output samples instead of " + std::to_string(first.outputBits.size()));
    }

    std::string note = stillLoaded ? std::string("the system keeps the library mapped after the host let go of it (") +
                                         kWhyLibraryStaysLoaded + "), and nothing of it runs"
                                   : "unloaded, and nothing of it ran on";
    note += "; loaded again, " + std::to_string(again.calls) + " calls gave " +
            (steady ? "the same bits" : "as many samples (bits not compared: two fresh objects already differ)") +
            (gui ? ", both kinds opened and closed" : "");
    context.note(note);
}

} // namespace host::checks
