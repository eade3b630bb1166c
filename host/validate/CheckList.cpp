#include "CheckList.h"

#include "Checks.h"

namespace host {
namespace {
// Cheap checks of the boundary first: when they fail, the later ones skip and say why.
constexpr CheckDefinition kChecks[] = {
    {"exports.entry-points", "the library loads and exports getModuleProperties and makeModule",
     &checks::entryPoints},
    {"exports.properties",
     "getModuleProperties: index 0 fills words 0-2 and 5 only, other indices answer 0 and set word 5, "
     "texts stay put",
     &checks::properties},
    {"exports.make-module",
     "makeModule: bad indices and kinds answer null, both kinds give well-formed handles that close with 1 "
     "(the audio side also without a host callback)",
     &checks::makeModule},
    {"pins.records",
     "the pin table is well formed, leaves unneeded words alone, never writes word 7, keeps its texts put",
     &checks::pinRecords},
    {"pins.out-of-range", "negative and past-the-end pin indices answer 0 and write nothing",
     &checks::pinsOutOfRange},
    {"pins.default-texts", "default texts parse for their pins' data types", &checks::defaultTexts},
    {"pins.list-texts", "list texts parse into items with 16-bit values", &checks::listTexts},
    {"lifecycle.repeated", "create, open and close, many times, both kinds", &checks::repeatedLifecycle},
    {"lifecycle.many-objects", "several objects of both kinds alive at once, opened and closed in any order",
     &checks::manyObjects},
    {"processing.block-sizes", "calls of 0, 1, prime, 4096 and random sample counts at random offsets",
     &checks::blockSizes},
    {"processing.size-and-rate-changes", "block size and sample rate change between blocks",
     &checks::sizeAndRateChanges},
    {"processing.outputs-written", "every output sample of a call is written (canary-filled outputs)",
     &checks::outputsWritten},
    {"processing.guard-samples", "nothing is written outside the samples of the call (guard samples)",
     &checks::guardSamples},
    {"processing.input-untouched",
     "no process call writes into an input buffer",
     &checks::inputUntouched},
    {"processing.in-place", "an output sharing an input's buffer gives the same samples as its own buffer",
     &checks::inPlace},
    {"processing.finite-output", "finite inputs of moderate size give no NaN or infinity",
     &checks::finiteOutput},
    {"events.every-plug-state", "an event for every plug in every state; transmissions name output plugs",
     &checks::everyPlugAndState},
    {"events.bad-plug-index", "events for negative and past-the-end plug indices are ignored",
     &checks::badPlugIndex},
    {"events.unknown-types", "unknown event types and plug states are ignored", &checks::unknownEventTypes},
    {"events.audio-dispatch",
     "unknown audio dispatch opcodes answer 0; opcode 13 reports the process function",
     &checks::audioDispatchOpcodes},
    {"events.gui-notifications",
     "user-interface side: dispatch 7 for every pin, 11 and 12, opcodes 0 to 12 and beyond",
     &checks::guiNotifications},
    {"events.gui-reentrant", "user-interface side: notifications arriving inside the object's own requests",
     &checks::guiReentrant},
    {"realtime.process", "no heap, lock or file call inside a process call", &checks::realtimeProcess},
    {"realtime.events", "no heap, lock or file call inside an event delivery", &checks::realtimeEvents},
};
} // namespace

std::span<const CheckDefinition> allChecks() { return kChecks; }

const CheckDefinition* findCheck(std::string_view name) {
    for (const CheckDefinition& check : kChecks) {
        if (name == check.name) return &check;
    }
    return nullptr;
}

} // namespace host
