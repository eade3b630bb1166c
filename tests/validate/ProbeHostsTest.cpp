// validate's probes are the runtime's host configured: the user-interface probe tells the object
// of every change of its own pins at once, also from inside the request that made it; the
// audio probe keeps what the object sends and routes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host/loader/ModuleLibrary.h"
#include "host/validate/AudioProbe.h"
#include "host/validate/GuiProbe.h"
#include "framework/Plug.h"
#include "tests/support/RelayJournal.h"

namespace validatetest {
namespace {

using ::testing::ElementsAre;

enum ProbePin : int { kFromAudio = 1, kToAudio = 2, kFloatIn = 3, kMode = 5 };
constexpr int kToGuiPlug = 0;
constexpr int kFloatInPlug = 2;

TEST(ProbeHosts, TheUserInterfaceProbeTellsTheObjectOfItsOwnChangeFromInsideItsRequest) {
    const host::ModuleLibrary library(FIXTURE_RELAY_PROBE_LIBRARY);
    RelayJournal journal(FIXTURE_RELAY_PROBE_LIBRARY);
    journal.take();
    const host::PinTable pins = host::AudioProbe(library).pins();
    host::GuiProbe probe(library, pins, 1, 0);
    probe.open(false);
    journal.take();
    probe.setPin(kFromAudio, 0, 3.5f);
    EXPECT_THAT(journal.take(), ElementsAre("ui notify 1 depth=0", "ui list 4 size=1 capacity=1 text= guard=intact",
                                            "ui set 2=3", "ui notify 2 depth=1"));
    EXPECT_EQ(probe.requestsMade(), 4); // the cell, the list twice, the change
    EXPECT_EQ(probe.firstBreach(), "");
    // A setting's change is told; the object's own answer to a change of pin 5 is a read.
    probe.setPin(kMode, 1, 0.0f);
    EXPECT_THAT(journal.take(), ElementsAre("ui notify 5 depth=0", "ui read 5=0x00000001"));
    EXPECT_EQ(probe.close(), 1);
}

TEST(ProbeHosts, TheAudioProbeKeepsWhatTheObjectSendsAndRoutesNothing) {
    const host::ModuleLibrary library(FIXTURE_RELAY_PROBE_LIBRARY);
    RelayJournal journal(FIXTURE_RELAY_PROBE_LIBRARY);
    journal.take();
    host::ProbeOptions options;
    options.blockSize = 16;
    host::AudioProbe probe(library, options);
    probe.process(0, 16);
    journal.take();
    probe.audio().writeMember(kFloatIn, host::PinValue::ofFloat(0.75f));
    probe.deliver(kFloatInPlug, kPlugChangedOnce);
    EXPECT_THAT(journal.take(), ElementsAre("audio event plug=2 state=1 time=16 member=0.75"));
    ASSERT_EQ(probe.transmissions().size(), 1u);
    EXPECT_EQ(probe.transmissions()[0].plug, kToGuiPlug);
    EXPECT_EQ(probe.transmissions()[0].state, kPlugChangedOnce);
    EXPECT_EQ(probe.transmissions()[0].clock, 16);
    EXPECT_EQ(probe.audio().readMember(kToAudio).integer, 0); // nothing came back through a route
}

} // namespace
} // namespace validatetest
