// What a module leaves around the host's code besides its results: the floating-point
// environment after each call, and the stack alignment it needs from its caller.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Checks.h"
#include "EntryGate.h"
#include "FloatEnvironment.h"
#include "GatedSession.h"
#include "PlanRunner.h"
#include "ShiftedStackCall.h"
#include "host/base/FilePath.h"
#include "host/base/Platform.h"
#include "host/loader/HostError.h"
#include "host/loader/SharedLibrary.h"

namespace host::checks {
namespace {
constexpr int kStackShifts[] = {4, 8, 12};

// The environment after loading a copy of the library, started from `start`: the process
// holds the library itself between checks, so only a copy under another name runs its
// start-up code (static initialisers, DllMain) again. Nothing when no copy can be made.
std::optional<FloatEnvironment> environmentAfterLoading(const std::string& path, const FloatEnvironment& start) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path original = pathFromUtf8(path);
    fs::path copy = fs::temp_directory_path(error) / ("modhost-float-state-" + std::to_string(currentProcessId()));
    copy += original.extension();
    if (error || !fs::copy_file(original, copy, fs::copy_options::overwrite_existing, error)) return std::nullopt;
    std::optional<FloatEnvironment> loaded;
    try {
        setFloatEnvironment(start);
        const SharedLibrary library(utf8FromPath(copy));
        loaded = currentFloatEnvironment();
    } catch (const HostError&) {
        // the library itself is loaded below, and says why it does not load
    }
    fs::remove(copy, error);
    return loaded;
}

std::shared_ptr<const SharedLibrary> load(CheckContext& context) {
    try {
        return std::make_shared<const SharedLibrary>(context.libraryPath());
    } catch (const HostError&) {
        context.library(); // blocks, naming the check that reports why it does not load
        throw;
    }
}

// Compares the environment around every call and puts back what a call changed, keeping the
// first change.
class FloatStateGate : public EntryGate {
public:
    HostResult pass(const EntryCall& call) override {
        const FloatEnvironment before = currentFloatEnvironment();
        const HostResult answer = callEntry(call);
        const FloatEnvironment after = currentFloatEnvironment();
        if (after != before) {
            if (firstChange.empty()) firstChange = call.label() + ": " + describeEnvironmentChange(before, after);
            setFloatEnvironment(before);
        }
        return answer;
    }
    std::string firstChange;
};

class ShiftedStackGate : public EntryGate {
public:
    explicit ShiftedStackGate(int bytes) : shift(bytes) {}
    HostResult pass(const EntryCall& call) override {
        return static_cast<HostResult>(callWithStackShift(call.function, call.words, call.wordCount, shift));
    }

private:
    int shift;
};

std::string sessionDifference(const SessionOutcome& expected, const SessionOutcome& got) {
    for (const std::string& found :
         {firstDifferentWord("output word", expected.outputBits, got.outputBits),
          firstDifferentWord("transmission word", expected.sent, got.sent),
          firstDifferentWord("answer", expected.answers, got.answers)}) {
        if (!found.empty()) return found;
    }
    return "the session took " + std::to_string(got.calls) + " calls instead of " + std::to_string(expected.calls);
}
} // namespace

void floatState(CheckContext& context) {
    if (!floatEnvironmentAvailable()) skip("this processor has no SSE control register or x87 control word");
    const FloatEnvironmentRestorer restorer; // the checks after this one start as they would have
    const FloatEnvironment host = audioHostEnvironment();
    const std::optional<FloatEnvironment> loaded = environmentAfterLoading(context.libraryPath(), host);
    const std::shared_ptr<const SharedLibrary> code = load(context);
    std::string note = loaded ? "" : "no copy of the library could be loaded, so what it does while loading was not seen; ";
    if (loaded && *loaded != host) {
        const std::string change = describeEnvironmentChange(host, *loaded);
        if (!changesOnlyToDefaults(host, *loaded)) {
            fail("loading the library changed the floating-point environment to a value no runtime starts with: " +
                 change + "; a library must leave the environment to its host");
        }
        note += "loading the library set the platform's default: " + change + "; ";
    }
    const PinTable& pins = context.pins();
    const struct {
        const char* name;
        FloatEnvironment environment;
    } starts[] = {{"the platform's default", platformDefaultEnvironment()},
                  {"flush-to-zero and denormals-are-zero on, as many audio hosts run", host}};
    int calls = 0;
    for (const auto& start : starts) {
        FloatStateGate gate;
        setFloatEnvironment(start.environment);
        calls += runGatedSession(code, pins, gate, context.random().next()).calls;
        if (!gate.firstChange.empty()) {
            fail(gate.firstChange + ", starting from " + start.name +
                 "; a module must restore the floating-point environment before it returns");
        }
    }
    context.note(note + std::to_string(calls) + " calls left the environment as they found it");
}

void stackAlignment(CheckContext& context) {
    if (!stackShiftAvailable()) {
        skip("does not apply: this platform's ABI keeps the stack 16-byte aligned at every call; the 32-bit "
             "Windows build checks it");
    }
    const PinTable& pins = context.pins();
    const std::shared_ptr<const SharedLibrary> code = load(context);
    const std::uint64_t seed = context.random().next();
    ShiftedStackGate aligned(0);
    const SessionOutcome expected = runGatedSession(code, pins, aligned, seed);
    for (int shift : kStackShifts) {
        ShiftedStackGate gate(shift);
        const SessionOutcome got = runGatedSession(code, pins, gate, seed);
        if (got == expected) continue;
        // A module whose bits differ from run to run differs here too: that is its own fault.
        ShiftedStackGate alignedAgain(0);
        if (runGatedSession(code, pins, alignedAgain, seed) != expected) {
            blocked("state.determinism", "two sessions with an aligned stack already give different results");
        }
        fail("with the stack " + std::to_string(shift) + " bytes off a 16-byte boundary at every call into the "
             "library, " + sessionDifference(expected, got) + " (as with an aligned stack)");
    }
    context.note(std::to_string(expected.calls) + " calls with the stack aligned and 4, 8 and 12 bytes off");
}

} // namespace host::checks
