// A library's own writable data (its data and bss) is one for all the objects it makes: a
// process call or an event delivery that writes there hands state from one object to the next,
// and to objects on other threads, however short the race it makes. The library is loaded
// afresh and run twice unwatched first, so that what is set up once (guard words of local
// statics, the C runtime's own data, a table computed at first use) is done before the watched
// object runs, and the object before it has other settings, so that a value written again
// shows. Allowed is what the contract itself shares: the record dispatch 13 answers.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "PlanRecording.h"
#include "WritableData.h"
#include "framework/Opcodes.h"
#include "framework/ProcessFunctionRecord.h"

namespace host::checks {
namespace {
constexpr StateShape kWatchedPlan{16, true};
constexpr std::size_t kJoinedGap = 8; // bytes unchanged between two written that count as one write

struct Span {
    const std::byte* begin;
    const std::byte* end;
};

std::string hex(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%zx", value);
    return text;
}

// Reads the library's data around AddressSanitizer, which poisons the red zones between an
// instrumented library's globals: byte by byte through volatile, so that no checked memcpy or
// memcmp is made of it.
[[gnu::no_sanitize_address]] void copyOut(const DataPiece& piece, std::vector<std::byte>& into) {
    into.resize(piece.size);
    const volatile std::byte* from = piece.start;
    for (std::size_t i = 0; i < piece.size; ++i) into[i] = from[i];
}

// The library's data as it was before a call, compared with it as it is after.
class DataWatch {
public:
    DataWatch(std::vector<DataPiece> watched, Span allowed) : pieces(std::move(watched)), shared(allowed) {
        copies.resize(pieces.size());
        look();
    }

    // The data as it is now becomes what the next call is compared with.
    void look() {
        for (std::size_t p = 0; p < pieces.size(); ++p) copyOut(pieces[p], copies[p]);
    }

    std::size_t bytes() const {
        std::size_t total = 0;
        for (const DataPiece& piece : pieces) total += piece.size;
        return total;
    }

    // ".bss+0x40 (4 bytes)" for the first run of bytes written since the last look outside the
    // allowed record; empty when there is none.
    std::string written() {
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const DataPiece& piece = pieces[p];
            const std::vector<std::byte>& before = copies[p];
            copyOut(piece, now);
            if (now == before) continue;
            for (std::size_t at = 0; at < piece.size; ++at) {
                if (now[at] == before[at] || isShared(piece.start + at)) continue;
                // Through unchanged bytes between changed ones: a float written anew changes some of its bytes.
                std::size_t end = at + 1;
                for (std::size_t next = end; next < piece.size && next < end + kJoinedGap && !isShared(piece.start + next);
                     ++next) {
                    if (now[next] != before[next]) end = next + 1;
                }
                return piece.section + "+" + hex(piece.sectionOffset + at) + " (" + std::to_string(end - at) +
                       (end - at == 1 ? " byte)" : " bytes)");
            }
        }
        return {};
    }

private:
    bool isShared(const std::byte* at) const { return at >= shared.begin && at < shared.end; }

    std::vector<DataPiece> pieces;
    std::vector<std::vector<std::byte>> copies;
    std::vector<std::byte> now;
    Span shared;
};

std::string stepText(const PlanStep& step, int calls, int events) {
    if (step.kind == PlanStep::Kind::Event)
        return "event delivery " + std::to_string(events) + " (plug " + std::to_string(step.plug) + ", state " +
               std::to_string(step.state) + ")";
    return "process call " + std::to_string(calls) + " (" + std::to_string(step.samples) + " samples)";
}
} // namespace

void statics(CheckContext& context) {
    context.requireAudioObject();
    const PinTable& pins = context.pins();
    SeededRandom& random = context.random();
    const BlockPlan watched = statePlan(pins, drawSettings(pins, random), kWatchedPlan, random);
    const BlockPlan other = statePlan(pins, drawSettings(pins, random), kWatchedPlan, random);

    const std::unique_ptr<FreshLibrary> fresh = loadAfresh(context.libraryPath());
    const std::vector<DataPiece> data = writableData(fresh->anyExport(), context.libraryPath());
    if (data.empty()) skip("the library has no writable data that this platform's loader shows");
    for (const BlockPlan* plan : {&watched, &other}) {
        PlanRun warmUp(fresh->library(), *plan);
        warmUp.runToEnd();
    }

    ProbeOptions options;
    options.blockSize = watched.firstBlockSize;
    options.sampleRate = watched.sampleRate;
    AudioProbe probe(fresh->library(), options);
    const auto* report = reinterpret_cast<const std::byte*>(
        probe.dispatch(static_cast<int>(AudioDispatch::GetProcessFunction)));
    DataWatch watch(data, Span{report, report == nullptr ? nullptr : report + sizeof(ProcessFunctionReport)});
    PlanRunner runner(probe.audio(), watched, PlanRunner::Stops::AtCallsAndEvents);
    int calls = 0;
    int events = 0;
    runner.run([&](const PlanStep& step) {
        (step.kind == PlanStep::Kind::Event ? events : calls) += 1;
        watch.look(); // after the rate and block-size requests the runner made on the way
        runner.make(step);
        const std::string written = watch.written();
        if (written.empty()) return;
        const int threads = fresh->threadsSinceLoad();
        fail(stepText(step, calls, events) + " wrote " + written +
             " of the library's own data, which every object of the library shares; keep what a call changes in "
             "the object" +
             (threads > 0 ? " (or stop the " + std::to_string(threads) +
                                " thread(s) the library started, which ran meanwhile and may have written it)"
                          : ""));
    });
    expectClosed(probe.close(), "the watched object");
    context.note(std::to_string(calls) + " process calls and " + std::to_string(events) + " event deliveries, " +
                 std::to_string(watch.bytes()) + " bytes in " + std::to_string(data.size()) + " pieces watched");
}

} // namespace host::checks
