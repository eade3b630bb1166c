/*
 * Lists every validator check with its name, a one-line description, the function that runs it,
 * the names of the checks it depends on and its level, and answers lookups over that list. The
 * table is a constexpr array in static storage, so the pointers, spans and string views handed out
 * stay valid for the whole process. Prerequisite names are the same texts that CheckContext passes
 * to blocked(), so a blocked check points at a check in this list. The entries' order is the order
 * allChecks() gives.
 */
#include "CheckList.h"

#include "Checks.h"

namespace host {
namespace {
// Check names used again as prerequisites. Each must equal, letter for letter, the name that
// CheckContext's preconditions pass to blocked(): exports.entry-points from blockedByLoad and
// library(), exports.properties from library(), exports.make-module from requireAudioObject and
// requireGui, and pins.records from pins(). Otherwise a blocked check would name a check that this
// table does not have.
constexpr const char* kEntryPoints = "exports.entry-points";
constexpr const char* kProperties = "exports.properties";
constexpr const char* kMakeModule = "exports.make-module";
// Almost every check after the boundary ones lists pins.records, since CheckContext::pins() blocks
// on it. Names used as a prerequisite in only a few entries, such as state.determinism and
// lifecycle.repeated, are written out there as literals and must match their own entries' names
// just as well.
constexpr const char* kPinRecords = "pins.records";

// Cheap checks of the boundary first: when they fail, crash or hang, the later ones skip and say why.
constexpr CheckDefinition kChecks[] = {
    {kEntryPoints, "the library loads and exports getModuleProperties and makeModule",
     &checks::entryPoints, {}, kBoundaryLevel},
    {kProperties,
     "getModuleProperties: index 0 fills words 0-2 and 5 only, other indices answer 0 and set word 5, "
     "texts stay put",
     &checks::properties, {kEntryPoints}, kBoundaryLevel},
    {kMakeModule,
     "makeModule: bad indices and kinds answer null, both kinds give well-formed handles that close with 1 "
     "(the audio side also without a host callback)",
     &checks::makeModule, {kEntryPoints}, kBoundaryLevel},
    {"exports.imports",
     "a Windows DLL imports only libraries that come with Windows, no compiler runtime DLLs (which the "
     "developer's machine has and users' machines do not)",
     &checks::imports, {kEntryPoints}, kBoundaryLevel},
    {kPinRecords,
     "the pin table is well formed, leaves unneeded words alone, never writes word 7, keeps its texts put",
     &checks::pinRecords, {kProperties, kMakeModule}, kBoundaryLevel},
    {"pins.out-of-range", "negative and past-the-end pin indices answer 0 and write nothing",
     &checks::pinsOutOfRange, {kPinRecords}, kBoundaryLevel},
    {"pins.default-texts", "default texts parse for their pins' data types", &checks::defaultTexts, {kPinRecords},
     kBoundaryLevel},
    {"pins.list-texts", "list texts parse into items with 16-bit values", &checks::listTexts, {kPinRecords},
     kBoundaryLevel},
    {"lifecycle.repeated", "create, open and close, many times, both kinds", &checks::repeatedLifecycle,
     {kPinRecords}, kCallsLevel},
    {"lifecycle.many-objects", "several objects of both kinds alive at once, opened and closed in any order",
     &checks::manyObjects, {kPinRecords}, kCallsLevel},
    {"lifecycle.leaks",
     "objects made, opened, run and closed many times leave no memory, handles or threads behind",
     &checks::leaks, {kPinRecords}, kThoroughLevel},
    {"processing.block-sizes", "calls of 0, 1, prime, 4096 and random sample counts at random offsets",
     &checks::blockSizes, {kPinRecords}, kCallsLevel},
    {"processing.size-and-rate-changes", "block size and sample rate change between blocks",
     &checks::sizeAndRateChanges, {kPinRecords}, kCallsLevel},
    {"processing.outputs-written", "every output sample of a call is written (canary-filled outputs)",
     &checks::outputsWritten, {kPinRecords}, kCallsLevel},
    {"processing.guard-samples", "nothing is written outside the samples of the call (guard samples)",
     &checks::guardSamples, {kPinRecords}, kCallsLevel},
    {"processing.input-untouched",
     "no process call writes into an input buffer",
     &checks::inputUntouched, {kPinRecords}, kCallsLevel},
    {"processing.in-place", "an output sharing an input's buffer gives the same samples as its own buffer",
     &checks::inPlace, {kPinRecords}, kCallsLevel},
    {"processing.finite-output", "finite inputs of moderate size give no NaN or infinity",
     &checks::finiteOutput, {kPinRecords}, kCallsLevel},
    {"processing.reads-past-block",
     "outputs do not depend on input samples before or past the block, and no read reaches past it",
     &checks::readsPastBlock, {kPinRecords}, kCallsLevel},
    {"events.every-plug-state",
     "an event for every plug in every state; transmissions name output plugs, and some output is announced",
     &checks::everyPlugAndState, {kPinRecords}, kCallsLevel},
    {"events.bad-plug-index", "events for negative and past-the-end plug indices are ignored",
     &checks::badPlugIndex, {kPinRecords}, kCallsLevel},
    {"events.unknown-types", "unknown event types and plug states are ignored", &checks::unknownEventTypes,
     {kPinRecords}, kCallsLevel},
    {"events.audio-dispatch",
     "unknown audio dispatch opcodes answer 0; opcode 13 reports the process function",
     &checks::audioDispatchOpcodes, {kPinRecords}, kCallsLevel},
    {"events.host-records",
     "an event delivery leaves the Event record and the input buffers as the host gave them",
     &checks::hostRecords, {kPinRecords}, kCallsLevel},
    {"events.gui-notifications",
     "user-interface side: dispatch 7 for every pin, 11 and 12, opcodes 0 to 12 and beyond",
     &checks::guiNotifications, {kPinRecords}, kCallsLevel},
    {"events.gui-reentrant", "user-interface side: notifications arriving inside the object's own requests",
     &checks::guiReentrant, {kPinRecords}, kCallsLevel},
    {"requests.own-handle", "every host request passes the calling object's own handle as its first argument",
     &checks::ownHandle, {kPinRecords}, kCallsLevel},
    {"realtime.process", "no heap, lock, wait, sleep, file or thread call inside a process call",
     &checks::realtimeProcess, {kPinRecords}, kThoroughLevel},
    {"realtime.events", "no heap, lock, wait, sleep, file or thread call inside an event delivery",
     &checks::realtimeEvents, {kPinRecords}, kThoroughLevel},
    {"state.determinism", "fresh objects give the same output bits for the same inputs and settings, run after run",
     &checks::determinism, {kPinRecords}, kThoroughLevel},
    {"state.independence",
     "objects of different settings processed in turn block by block give the bits each gives alone",
     &checks::independence, {kPinRecords, "state.determinism"}, kThoroughLevel},
    {"state.threads", "objects processed at the same time on threads of their own give the bits each gives alone",
     &checks::threads, {kPinRecords, "state.determinism"}, kThoroughLevel},
    {"state.statics",
     "process calls and event deliveries write nothing into the library's own data and bss, which all its "
     "objects share (the record dispatch 13 answers aside)",
     &checks::statics, {kPinRecords}, kThoroughLevel},
    {"environment.float-state",
     "every call leaves the SSE and x87 control bits as it found them; loading changes at most to the defaults",
     &checks::floatState, {kPinRecords}, kThoroughLevel},
    {"environment.stack-alignment",
     "32-bit: every entry point works the same with the stack 4, 8 and 12 bytes off a 16-byte boundary",
     &checks::stackAlignment, {kPinRecords}, kThoroughLevel},
    {"lifecycle.unload-reload",
     "after the last object closes the library unloads, nothing of it runs on, and loaded again it gives the "
     "same bits",
     &checks::unloadReload, {kPinRecords, "lifecycle.repeated"}, kThoroughLevel},
    {"cost.denormals",
     "process calls on denormal input and settings are at most 10 times slower than on normal input beyond what "
     "this processor itself charges for denormal arithmetic",
     &checks::denormalCost, {kPinRecords}, kTimingLevel},
    {"cost.realtime-budget",
     "CPU load of one object at 44.1 and 48 kHz, blocks of 32 to 4096 samples (a verdict only with --strict)",
     &checks::realtimeBudget, {kPinRecords}, kTimingLevel},
    // Last: its patterns stay in the heap blocks its objects give back, where a later check of the
    // same process that compares outputs would meet them in a module that reads memory it never wrote.
    {"state.uninitialised",
     "fresh objects give the same bits whether their fresh heap memory held one byte pattern or another",
     &checks::uninitialised, {kPinRecords, "state.determinism"}, kThoroughLevel},
};
} // namespace

// The whole table in its written order. A caller that runs checks in this order keeps the cheap
// boundary checks first and state.uninitialised last, as the table's comments ask.
std::span<const CheckDefinition> allChecks() { return kChecks; }

// A linear search by name. The comparison is of the text, not the pointer, because string_view's
// == turns the stored const char* into a view first.
const CheckDefinition* findCheck(std::string_view name) {
    for (const CheckDefinition& check : kChecks) {
        // With two entries of one name, the first one in the table is the one found.
        if (name == check.name) return &check;
    }
    // A name no entry has gives nullptr, which a caller must test before use.
    return nullptr;
}

// Turns a definition's fixed prerequisite slots into a list of names in the order written. For
// example, state.independence gives {pins.records, state.determinism}, while exports.entry-points,
// whose initialiser is {}, gives an empty list.
std::vector<std::string_view> prerequisitesOf(const CheckDefinition& check) {
    std::vector<std::string_view> names;
    for (const char* name : check.prerequisites) {
        // Slots that a shorter initialiser leaves unset are null and are left out. The views point
        // at string literals, so they stay valid after the vector is gone.
        if (name != nullptr) names.emplace_back(name);
    }
    return names;
}

} // namespace host
