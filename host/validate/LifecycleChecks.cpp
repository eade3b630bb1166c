// Objects come and go: created, opened and closed many times and many at once, of both kinds,
// in any order, and a close always answers 1. Only the validator's own probes run them, whose
// buffers have guard samples: a module that writes past its block cannot spoil these checks.
#include <memory>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "GuiProbe.h"
#include "host/runtime/Host.h"
#include "ShuffleOrder.h"
#include "framework/Opcodes.h"

namespace host::checks {
namespace {
constexpr int kRounds = 20;
constexpr int kObjectsAtOnce = 6;
constexpr int kSteps = 240;
constexpr int kBlockSizes[] = {1, 16, 64, 256, 1024, 4096};
constexpr float kSampleRates[] = {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

ProbeOptions randomOptions(SeededRandom& random) {
    ProbeOptions options;
    options.blockSize = random.pick(kBlockSizes);
    options.sampleRate = random.pick(kSampleRates);
    return options;
}

// A little of everything an open audio-side object sees.
void exercise(AudioProbe& probe, SeededRandom& random) {
    const int plugs = probe.pins().plugCount();
    if (plugs > 0) probe.deliver(random.below(plugs), random.between(0, 2));
    probe.process(0, probe.blockSize());
}
} // namespace

void repeatedLifecycle(CheckContext& context) {
    const ModuleLibrary& library = context.library();
    const PinTable& pins = context.pins();
    const bool gui = context.hasGui();
    SeededRandom& random = context.random();
    for (int round = 0; round < kRounds; ++round) {
        std::string when = " in round "; // appended, not concatenated: GCC 12 warns falsely on the latter
        when += std::to_string(round + 1);
        {
            AudioProbe probe(library, randomOptions(random));
            exercise(probe, random);
            expectClosed(probe.close(), "an audio-side object" + when);
        }
        if (gui) {
            GuiProbe probe(library, pins, random.next(), 0);
            probe.open(false);
            probe.dispatch(static_cast<int>(GuiDispatch::PinValueChanged), random.below(pins.size()));
            expectClosed(probe.close(), "a user-interface-side object" + when);
        }
    }
    context.note(std::to_string(kRounds) + " rounds" + (gui ? ", both kinds" : ""));
}

void manyObjects(CheckContext& context) {
    const ModuleLibrary& library = context.library();
    const PinTable& pins = context.pins();
    const bool gui = context.hasGui();
    SeededRandom& random = context.random();

    // All made first, then all opened, then closed, each in an order of its own.
    Host quiet;
    std::vector<ModuleObject> made;
    for (int i = 0; i < kObjectsAtOnce; ++i) {
        made.push_back(library.makeModule(ModuleKind::Audio, &Host::entry, &quiet));
        if (gui) made.push_back(library.makeModule(ModuleKind::Gui, &Host::entry, &quiet));
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (made[i].handle() == made[j].handle())
                fail("makeModule gave the same handle twice while the first object was alive");
        }
    }
    shuffle(made, random);
    for (ModuleObject& object : made) object.dispatchOpcode(0);
    shuffle(made, random);
    for (ModuleObject& object : made) expectClosed(object.close(), "one of several objects");

    // Working objects that come and go while the others run.
    std::vector<std::unique_ptr<AudioProbe>> audio(kObjectsAtOnce);
    std::vector<std::unique_ptr<GuiProbe>> guis(kObjectsAtOnce);
    for (int step = 0; step < kSteps; ++step) {
        const auto slot = static_cast<std::size_t>(random.below(kObjectsAtOnce));
        const bool onGui = gui && random.chance(40);
        if (onGui) {
            std::unique_ptr<GuiProbe>& probe = guis[slot];
            if (!probe) {
                probe = std::make_unique<GuiProbe>(library, pins, random.next(), 0);
                probe->open(false);
            } else if (random.chance(25)) {
                expectClosed(probe->close(), "a user-interface-side object among several");
                probe.reset();
            } else {
                probe->dispatch(static_cast<int>(GuiDispatch::PinValueChanged), random.below(pins.size()));
            }
            continue;
        }
        std::unique_ptr<AudioProbe>& probe = audio[slot];
        if (!probe) {
            probe = std::make_unique<AudioProbe>(library, randomOptions(random));
        } else if (random.chance(25)) {
            expectClosed(probe->close(), "an audio-side object among several");
            probe.reset();
        } else {
            exercise(*probe, random);
        }
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kObjectsAtOnce); ++i) order.push_back(i);
    shuffle(order, random);
    for (std::size_t i : order) {
        if (audio[i]) expectClosed(audio[i]->close(), "an audio-side object among several");
        if (guis[i]) expectClosed(guis[i]->close(), "a user-interface-side object among several");
    }
    context.note(std::to_string(made.size()) + " objects at once");
}

} // namespace host::checks
