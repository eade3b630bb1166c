// Objects made, opened, run a little and closed leave nothing behind: the memory, handles and
// threads of the process after many of them are what they were after the first few (which may
// set up what a library keeps for all its objects).
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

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

// "open handles grew by 24 (1 per object, from 30 to 54)"; `unit` follows each number.
std::string grewText(const char* what, std::int64_t before, std::int64_t after, const char* unit = "",
                     std::int64_t scale = 1) {
    const auto amount = [&](std::int64_t value) { return std::to_string(value / scale) + unit; };
    const std::int64_t grown = after - before;
    return std::string(what) + " grew by " + amount(grown) + " (" + amount(grown / kObjects) + " per object, from " +
           amount(before) + " to " + amount(after) + ")";
}

std::string growth(const ProcessUsage& before, const ProcessUsage& after) {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (before.memoryBytes >= 0 && after.memoryBytes >= 0 &&
        after.memoryBytes - before.memoryBytes > kBytesPerObject * kObjects)
        add(grewText(kMemoryMeasured, before.memoryBytes, after.memoryBytes, " KiB", 1024));
    if (before.handles >= 0 && after.handles >= 0 && after.handles - before.handles >= kObjects / kObjectsPerHandle)
        add(grewText(kHandlesMeasured, before.handles, after.handles));
    if (before.threads >= 0 && after.threads >= 0 && after.threads - before.threads >= kObjects / kObjectsPerHandle)
        add(grewText("the threads", before.threads, after.threads));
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
    std::string grown = growth(before, processUsage());
    for (int reread = 0; reread < kRereads && !grown.empty(); ++reread) {
        std::this_thread::sleep_for(kRereadPause);
        grown = growth(before, processUsage());
    }
    const std::string objects = std::to_string(kObjects) + (gui ? " objects of each kind" : " objects");
    if (!grown.empty())
        fail("after " + objects + " made, opened, run and closed, " + grown +
             ": each object has to give back what it takes by the time it closes");
    context.note(objects);
}

} // namespace host::checks
