// The user-interface side: every notification and dispatch opcode through the host core's
// ModuleInstance, and notifications that arrive while the object is inside its own requests.
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "Checks.h"
#include "GuiProbe.h"
#include "ListText.h"
#include "host/runtime/ModuleInstance.h"
#include "framework/Opcodes.h"

namespace host::checks {
namespace {
constexpr std::size_t kLogCapacity = 1 << 16;
// Random actions taken by guiReentrant.
constexpr int kSteps = 300;
// Percent of the object's requests that get a nested notification first.
constexpr int kNestPercent = 35;
// Unknown opcodes are tried from one past kGuiDispatchLast up to this, then the far ones below,
// negatives and both int limits included.
constexpr int kLastOpcodeTried = 40;
constexpr int kFarOpcodes[] = {100, 255, 256, 1000, 65536, -1, -2, -100, INT_MIN, INT_MAX};
// Opcodes that only pass their arguments on to hooks that do nothing by default.
constexpr GuiDispatch kRoutedOpcodes[] = {GuiDispatch::Opcode2, GuiDispatch::Opcode3, GuiDispatch::Opcode4,
                                          GuiDispatch::Opcode5, GuiDispatch::Opcode6, GuiDispatch::Opcode8,
                                          GuiDispatch::Opcode9};
// Items with and without explicit values, among them a leading zero, a negative, a 0x prefix, a
// single item and the 16-bit limits.
const char* const kListTexts[] = {
    "a,b,c", "Off,On", "x=3,y,z=1,w", "A=010,B", "one=-7,two=0x10,three", "only", "n=32767,m=-32768"};

std::string randomList(SeededRandom& random) { return random.pick(kListTexts); }

// Indices of the list pins that are outputs, in table order; these are the pins given a list text.
std::vector<int> listOutputs(const PinTable& pins) {
    std::vector<int> found;
    for (const PinInfo& pin : pins) {
        if (pin.dataType == PinDataType::List && pin.isOutput()) found.push_back(pin.index);
    }
    return found;
}

// Booleans get 0 or 1. A list pin whose list text reads without a problem gets one of its listed
// values three times in four; otherwise, and for list pins without text, the value is drawn from
// -3 to 5 and may name no item. Other types draw from -1000 to 1000.
std::int32_t randomInteger(const PinInfo& pin, SeededRandom& random) {
    switch (pin.dataType) {
    case PinDataType::Boolean:
        return random.below(2);
    case PinDataType::List:
        if (pin.listText) {
            const ListItems items = readListText(*pin.listText);
            if (items.problem.empty() && random.chance(75)) {
                return items
                    .values[static_cast<std::size_t>(random.below(static_cast<int>(items.values.size())))];
            }
        }
        return random.between(-3, 5);
    default:
        return random.between(-1000, 1000);
    }
}

// A change of any pin made by the host, as its type asks.
void changeFromHost(ModuleInstance& instance, const PinInfo& pin, SeededRandom& random) {
    // A random state from 0 to 2 goes with every change.
    const int state = random.between(0, 2);
    switch (pin.dataType) {
    case PinDataType::Float:
        instance.setFloat(pin.index, random.uniform(-50.0f, 50.0f), state);
        break;
    case PinDataType::Audio:
        instance.setAudioConstant(pin.index, random.uniform(-50.0f, 50.0f), state);
        break;
    default:
        instance.setInteger(pin.index, randomInteger(pin, random), state);
        break;
    }
}

// Fails with the request's name and both numbers when the answer differs.
void expectAnswer(HostResult answer, HostResult expected, const std::string& request) {
    if (answer != expected) {
        fail(request + " answered " + std::to_string(answer) + " instead of " + std::to_string(expected));
    }
}

// Requests 6, 7, 14, 15 and 17 name a pin; it has to exist.
void expectKnownPins(const ModuleInstance& instance) {
    // Scans the instance's request log after the run, looking only at requests from the
    // user-interface side; a pin index below 0 or at or past the pin count fails.
    const int count = instance.pins().size();
    for (const LoggedRequest& request : instance.log().entries()) {
        if (request.side != RequestSide::Gui) continue;
        const auto opcode = static_cast<GuiHostRequest>(request.opcode);
        const bool namesPin = opcode == GuiHostRequest::SetText || opcode == GuiHostRequest::GetText ||
                              opcode == GuiHostRequest::GetValue || opcode == GuiHostRequest::SetValue ||
                              opcode == GuiHostRequest::ListText;
        if (namesPin && (request.index < 0 || request.index >= count)) {
            fail("the user-interface object sent request " + std::to_string(request.opcode) + " for pin " +
                 std::to_string(request.index) + ", which does not exist");
        }
    }
}
} // namespace

// Makes an instance with a required user interface, wires every list output first, then checks
// that every notification, every routed and unknown opcode and a second open answer as expected,
// and finally that the requests logged named real pins and that no chain of changes had to be
// given up.
void guiNotifications(CheckContext& context) {
    context.requireGui();
    const PinTable& pins = context.pins();
    SeededRandom& random = context.random();
    InstanceOptions options;
    options.userInterface = UserInterface::Required;
    options.logCapacity = kLogCapacity;
    for (int pin : listOutputs(pins)) options.wiredLists.emplace_back(pin, randomList(random));
    ModuleInstance instance(context.library(), options);
    // Every request through the instance, so that what the object changes is routed.
    const auto gui = [&](GuiDispatch opcode, int index = 0, int value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return instance.dispatchToGui(opcode, index, value, ptr, opt);
    };
    const int count = pins.size();
    // Indices below 0, at and just past the pin count, and far off; each must be answered with 0.
    const int missing[] = {-1, -2, count, count + 1, 1000, INT_MAX, INT_MIN};
    alignas(16) std::array<unsigned char, 1024> scratch{};

    for (const PinInfo& pin : pins) {
        if (!pin.isOutput()) changeFromHost(instance, pin, random);
        // Inputs get a change from the host first; every pin, outputs included, is then told with
        // dispatch 7.
        expectAnswer(gui(GuiDispatch::PinValueChanged, pin.index), 0,
                     "dispatch 7 for " + pinLabel(pin));
    }
    for (int pin : missing) {
        expectAnswer(gui(GuiDispatch::PinValueChanged, pin), 0,
                     "dispatch 7 for pin " + std::to_string(pin));
    }
    for (GuiDispatch opcode : {GuiDispatch::Opcode11, GuiDispatch::Opcode12}) {
        const std::string name = "dispatch " + std::to_string(static_cast<int>(opcode));
        for (int pin = 0; pin < count; ++pin) {
            expectAnswer(gui(opcode, pin), 0, name + " for pin " + std::to_string(pin));
            // A dispatch 7 for a random pin follows each of these requests.
            gui(GuiDispatch::PinValueChanged, random.below(count));
        }
        for (int pin : missing)
            expectAnswer(gui(opcode, pin), 0, name + " for pin " + std::to_string(pin));
    }
    // Each routed opcode gets an index from a little below 0 to a little past the last pin, a
    // random value, a zeroed 1024-byte scratch block and a random float, and must answer 0.
    for (GuiDispatch opcode : kRoutedOpcodes) {
        scratch.fill(0);
        expectAnswer(gui(opcode, random.between(-2, count + 2), static_cast<int>(random.next()),
                                  scratch.data(), random.uniform(-1.0f, 1.0f)),
                     0, "dispatch " + std::to_string(static_cast<int>(opcode)));
    }
    const HostResult query = gui(GuiDispatch::Opcode10);
    // Dispatch 10 may answer only 0 or 1.
    if (query != 0 && query != 1)
        fail("dispatch 10 answered " + std::to_string(query) + " instead of 0 or 1");
    std::vector<int> unknown;
    for (int opcode = static_cast<int>(kGuiDispatchLast) + 1; opcode <= kLastOpcodeTried; ++opcode)
        unknown.push_back(opcode);
    unknown.insert(unknown.end(), std::begin(kFarOpcodes), std::end(kFarOpcodes));
    // Every opcode outside the known ones must be ignored with an answer of 0.
    for (int opcode : unknown) {
        scratch.fill(0);
        expectAnswer(gui(static_cast<GuiDispatch>(opcode), random.between(-2, count + 2),
                                  static_cast<int>(random.next()), scratch.data(),
                                  random.uniform(-1.0f, 1.0f)),
                     0, "dispatch " + std::to_string(opcode) + " (outside 0 to 12)");
    }
    // Opened again keeping the pin values, then everything once more.
    expectAnswer(gui(GuiDispatch::Open, 1), 0,
                 "dispatch 0 (open, keeping pin values) a second time");
    // New list texts after the second open, then another change for every input.
    for (int pin : listOutputs(pins)) instance.wireList(pin, randomList(random));
    for (const PinInfo& pin : pins) {
        if (!pin.isOutput()) changeFromHost(instance, pin, random);
    }
    expectKnownPins(instance);
    // The instance gives up changes once one call has set off kMaxChangesPerCall of them; any
    // change given up fails the check.
    if (instance.droppedChanges() != 0) {
        fail(std::to_string(instance.droppedChanges()) + " pin changes were given up after " +
             std::to_string(ModuleInstance::kMaxChangesPerCall) +
             " changes set off by one call; the objects echo each other without end");
    }
    context.note(std::to_string(instance.log().entries().size()) + " requests");
}

// Opens the object through a probe that nests notifications inside its requests, then takes kSteps
// random actions: half are pin changes, three in ten are dispatch 7, one in ten a new list text
// when there are list outputs, and the rest are dispatch 11 or 12. The first breach seen fails,
// and close must answer 1.
void guiReentrant(CheckContext& context) {
    context.requireGui();
    const PinTable& pins = context.pins();
    SeededRandom& random = context.random();
    GuiProbe probe(context.library(), pins, random.next(), kNestPercent);
    const std::vector<int> lists = listOutputs(pins);
    for (int pin : lists) probe.setList(pin, randomList(random));
    expectAnswer(probe.open(false), 0, "dispatch 0 (open)");
    const int count = pins.size();
    for (int step = 0; step < kSteps; ++step) {
        const int action = random.below(10);
        if (action < 5) {
            const PinInfo& pin = pins[random.below(count)];
            // Both an integer and a float are drawn; the probe keeps the one the pin's type holds.
            probe.setPin(pin.index, randomInteger(pin, random), random.uniform(-50.0f, 50.0f));
        } else if (action < 8) {
            // The index may also fall just outside the pin table.
            probe.dispatch(static_cast<int>(GuiDispatch::PinValueChanged), random.between(-1, count));
        } else if (action < 9 && !lists.empty()) {
            probe.setList(lists[static_cast<std::size_t>(random.below(static_cast<int>(lists.size())))],
                          randomList(random));
        } else {
            probe.dispatch(
                static_cast<int>(random.chance(50) ? GuiDispatch::Opcode11 : GuiDispatch::Opcode12),
                random.below(count));
        }
    }
    // Only the first breach is reported, as the probe keeps no others.
    if (!probe.firstBreach().empty()) fail("the user-interface object's " + probe.firstBreach());
    expectAnswer(probe.close(), 1, "dispatch 1 (close)");
    context.note(std::to_string(probe.requestsMade()) + " requests, " +
                 std::to_string(probe.nestedNotifications()) + " notifications inside them");
}

} // namespace host::checks
