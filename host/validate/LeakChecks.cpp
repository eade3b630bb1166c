// Objects made, opened, run a little and closed leave nothing behind: the memory, handles and
// threads of the process after many of them are what they were after the first few (which may
// set up what a library keeps for all its objects).
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "GuiProbe.h"
#include "ProcessUsage.h"
#include "framework/Opcodes.h"

namespace host::checks {
namespace {
constexpr int kWarmUpObjects = 4;
constexpr int kObjects = 24;
constexpr int kBlocks = 4;
// What one object may leave on average: above what a heap's bookkeeping drifts by, far below
// any buffer a module would forget. Handles and threads: one for every other object.
constexpr std::int64_t kBytesPerObject = 64 * 1024;
constexpr int kObjectsPerHandle = 2;
// A thread or handle a closed object lets go of can take a moment to be gone: the counts are
// read again a few times before a growth counts.
constexpr int kRereads = 8;
constexpr auto kRereadPause = std::chrono::milliseconds(25);

// One audio-side object (and one user-interface-side object, when the library has them) made,
// opened, given a few blocks and closed.
void makeAndClose(CheckContext& context, bool gui) {
    const ModuleLibrary& library = context.library();
    SeededRandom& random = context.random();
    {
        AudioProbe probe(library);
        const int plugs = probe.pins().plugCount();
        for (int block = 0; block < kBlocks; ++block) {
            if (plugs > 0) probe.deliver(random.below(plugs), random.between(0, 2));
            probe.process(0, probe.blockSize());
        }
        expectClosed(probe.close(), "an audio-side object");
    }
    if (gui) {
        GuiProbe probe(library, context.pins(), random.next(), 0);
        probe.open(false);
        probe.dispatch(static_cast<int>(GuiDispatch::PinValueChanged), random.below(context.pins().size()));
        expectClosed(probe.close(), "a user-interface-side object");
    }
}

// One thing measured before and after the objects, and how much it may grow.
struct Measured {
    const char* what;
    std::int64_t before;
    std::int64_t after;
    std::int64_t limit;
    const char* unit = "";
    std::int64_t scale = 1;

    bool known() const { return before >= 0 && after >= 0; }
    bool tooMuch() const { return known() && after - before > limit; }
    std::string amount(std::int64_t value) const { return std::to_string(value / scale) + unit; }
    // "open handles grew by 24 (1 per object, from 30 to 54)"
    std::string grewText() const {
        const std::int64_t grown = after - before;
        return std::string(what) + " grew by " + amount(grown) + " (" + amount(grown / kObjects) +
               " per object, from " + amount(before) + " to " + amount(after) + ")";
    }
};

std::vector<Measured> measured(const ProcessUsage& before, const ProcessUsage& after) {
    const std::int64_t perHandle = kObjects / kObjectsPerHandle - 1;
    return {{kMemoryMeasured, before.memoryBytes, after.memoryBytes, kBytesPerObject * kObjects, " KiB", 1024},
            {kHandlesMeasured, before.handles, after.handles, perHandle},
            {"the threads", before.threads, after.threads, perHandle}};
}

// What grew too much, joined; empty when nothing did.
std::string tooMuchGrowth(const std::vector<Measured>& all) {
    std::string text;
    for (const Measured& one : all) {
        if (one.tooMuch()) text += (text.empty() ? "" : ", ") + one.grewText();
    }
    return text;
}

// "the heap in use +12 KiB, open file descriptors +0, the threads +0", for a check that passes.
std::string changesText(const std::vector<Measured>& all) {
    std::string text;
    for (const Measured& one : all) {
        if (!one.known()) continue;
        text += (text.empty() ? "" : ", ") + std::string(one.what) + (one.after >= one.before ? " +" : " ") +
                one.amount(one.after - one.before);
    }
    return text;
}
} // namespace

void leaks(CheckContext& context) {
    context.requireAudioObject();
    context.pins(); // blocks on a pin table the probes could not read
    const bool gui = context.hasGui();
    for (int i = 0; i < kWarmUpObjects; ++i) makeAndClose(context, gui);
    const ProcessUsage before = processUsage();
    for (int i = 0; i < kObjects; ++i) makeAndClose(context, gui);
    std::vector<Measured> now = measured(before, processUsage());
    for (int reread = 0; reread < kRereads && !tooMuchGrowth(now).empty(); ++reread) {
        std::this_thread::sleep_for(kRereadPause);
        now = measured(before, processUsage());
    }
    const std::string objects = std::to_string(kObjects) + (gui ? " objects of each kind" : " objects");
    const std::string grown = tooMuchGrowth(now);
    if (!grown.empty())
        fail("after " + objects + " made, opened, run and closed, " + grown +
             ": each object has to give back what it takes by the time it closes");
    context.note(objects + ": " + changesText(now));
}

} // namespace host::checks
