// The host's side of both objects, seen from a module that writes down everything the host
// does to it (tests/fixtures/RelayProbe.cpp): lifecycle, plugs, member writes before events,
// the routes between the two objects, and the answers to every pin request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "tests/support/RelayJournal.h"
#include "host/loader/HostError.h"
#include "host/runtime/Host.h"
#include "host/runtime/ModuleInstance.h"

namespace {

using host::HostError;
using host::InstanceOptions;
using host::ModuleInstance;
using host::ModuleLibrary;
using host::RequestSide;
using hosttest::bits;
using ::testing::ElementsAre;

enum ProbePin : int { kToGui = 0, kFromAudio = 1, kToAudio = 2, kFloatIn = 3, kListOut = 4, kMode = 5,
                      kChoice = 6, kFlag = 7, kCommand = 8, kSamples = 9 };

const ModuleLibrary& probe() {
    static const ModuleLibrary library(FIXTURE_RELAY_PROBE_LIBRARY);
    return library;
}

InstanceOptions withGui() {
    InstanceOptions options;
    options.userInterface = host::UserInterface::Required;
    options.blockSize = 8;
    options.sampleRate = 48000.0f;
    return options;
}

class RelayProbe : public ::testing::Test {
protected:
    void SetUp() override { journal.take(); }
    RelayJournal journal{FIXTURE_RELAY_PROBE_LIBRARY};
};

TEST_F(RelayProbe, OpensBothObjectsAndClosesEachOnceUserInterfaceFirst) {
    {
        ModuleInstance instance(probe(), withGui());
        // The audio object found its buffer's address in the member before open, filled with
        // the default text's value, and request 7 answers the same buffer.
        EXPECT_THAT(journal.take(), ElementsAre("audio open plugs=5 buffer=member sample=0.5",
                                                "audio rate=48000", "audio block=8", "ui open keep=0"));
    }
    EXPECT_THAT(journal.take(), ElementsAre("ui close", "audio close"));
}

TEST_F(RelayProbe, WritesEveryMemberWithTheWidthOfItsType) {
    ModuleInstance instance(probe(), withGui());
    host::AudioInstance& audio = instance.audio();
    EXPECT_EQ(bits(audio.readMember(kFloatIn).real), bits(0.25f)); // default texts
    EXPECT_EQ(audio.readMember(kMode).integer, -2);
    EXPECT_EQ(audio.readMember(kFlag).integer, 1);
    instance.setInteger(kMode, 70000); // a list value keeps its low 16 bits
    EXPECT_EQ(audio.readMember(kMode).integer, 4464);
    EXPECT_EQ(instance.pinValue(kMode).integer, 4464);
    instance.setInteger(kCommand, 7); // a boolean is 0 or 1
    EXPECT_EQ(audio.readMember(kCommand).integer, 1);
    instance.setInteger(kToAudio, -70000); // an integer keeps all 32 bits
    EXPECT_EQ(audio.readMember(kToAudio).integer, -70000);
}

TEST_F(RelayProbe, CarriesOneFloatThroughBothObjectsAndBack) {
    ModuleInstance instance(probe(), withGui());
    instance.wireList(kListOut, "a=10,b=20");
    instance.processBlock();
    journal.take();
    instance.clearLog();

    instance.setFloat(kFloatIn, 2.75f);
    EXPECT_THAT(journal.take(),
                ElementsAre("audio event plug=2 state=1 time=8 member=2.75",
                            "ui notify 1 depth=0",
                            "ui list 4 size=10 capacity=10 text=a=10,b=20 guard=intact",
                            "ui set 2=2",
                            "audio event plug=1 state=1 time=8 member=2"));
    // The user-interface object is not told of the change it made itself, and no object was
    // called from inside a call into either.
    EXPECT_EQ(instance.deepestCallNesting(), 1);
    const auto toGui = instance.latestTransmission(kToGui);
    ASSERT_TRUE(toGui.has_value());
    EXPECT_EQ(toGui->plug, 0);
    EXPECT_EQ(toGui->state, kPlugChangedOnce);
    EXPECT_EQ(toGui->clock, 8);
    EXPECT_EQ(bits(toGui->value.real), bits(2.75f));
    EXPECT_EQ(bits(instance.pinValue(kFromAudio).real), bits(2.75f));
    EXPECT_EQ(instance.pinValue(kToAudio).integer, 2);
    const auto list = instance.latestTransmission(kListOut);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->plug, 3);
    EXPECT_EQ(list->value.integer, 2);
    // The user-interface side's requests are in the log beside the audio side's.
    EXPECT_EQ(instance.log().count(RequestSide::Gui, static_cast<int>(GuiHostRequest::SetValue)), 1u);
    EXPECT_EQ(instance.log().count(RequestSide::Gui, static_cast<int>(GuiHostRequest::ListText)), 2u);
    EXPECT_EQ(instance.log().count(RequestSide::Audio, static_cast<int>(AudioHostRequest::Transmit)), 2u);
}

TEST_F(RelayProbe, RoutesTheOutputIntoTheStoreWithoutAUserInterfaceObject) {
    InstanceOptions options;
    options.blockSize = 8;
    ModuleInstance instance(probe(), options);
    journal.take();
    instance.setFloat(kFloatIn, -1.5f);
    EXPECT_THAT(journal.take(), ElementsAre("audio event plug=2 state=1 time=0 member=-1.5"));
    EXPECT_EQ(bits(instance.pinValue(kFromAudio).real), bits(-1.5f));
    EXPECT_EQ(bits(instance.audio().readMember(kFromAudio).real), bits(-1.5f));
}

TEST_F(RelayProbe, AnswersValueRequestsInAWholeCell) {
    ModuleInstance instance(probe(), withGui());
    journal.take();
    instance.setInteger(kMode, -2);
    instance.setInteger(kFlag, 5);
    instance.setInteger(kMode, 70000);
    // Settings have no plug: the audio object hears nothing of them.
    EXPECT_THAT(journal.take(), ElementsAre("ui notify 5 depth=0", "ui read 5=0xfffffffe",
                                            "ui notify 7 depth=0", "ui read 7=0x00000001",
                                            "ui notify 5 depth=0", "ui read 5=0x00001170"));
}

TEST_F(RelayProbe, AnswersAValueRequestForAnAudioPinWithItsConstant) {
    ModuleInstance instance(probe(), withGui());
    journal.take();
    // The audio pin tells the user-interface side nothing by itself; the notification is the test's.
    instance.dispatchToGui(GuiDispatch::PinValueChanged, kSamples);
    instance.setAudioConstant(kSamples, -2.5f);
    instance.dispatchToGui(GuiDispatch::PinValueChanged, kSamples);
    EXPECT_THAT(journal.take(), ElementsAre("ui notify 9 depth=0", "ui read 9=0x3f000000", // default 0.5
                                            "audio event plug=4 state=1 time=0 member=-2.5",
                                            "ui notify 9 depth=0", "ui read 9=0xc0200000"));
}

TEST_F(RelayProbe, AnswersListRequestsInUtf16WithinTheCapacity) {
    ModuleInstance instance(probe(), withGui());
    journal.take();
    instance.wireList(kListOut, "Gr\xC3\xBCn=1,Blau");
    instance.setInteger(kCommand, 1); // the probe reads the list into 4 characters
    instance.setInteger(kChoice, 1);  // ... and a setting's own items
    EXPECT_THAT(journal.take(),
                ElementsAre("ui list changed 4",
                            "ui notify 8 depth=0",
                            "ui list 4 size=12 capacity=4 text=Gr\\u00fc guard=intact",
                            "ui notify 6 depth=0",
                            "ui list 6 size=12 capacity=12 text=Value,Index guard=intact",
                            "ui text 6 before='' after='chosen'"));
    EXPECT_EQ(instance.pinText(kChoice), "chosen");
}

TEST_F(RelayProbe, WiresListsOnlyToListOutputs) {
    ModuleInstance instance(probe(), withGui());
    try {
        instance.wireList(kMode, "a,b");
        FAIL() << "no error";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "pin 5 \"Mode\" is not a list output, and only a list output is wired "
                                   "to a list; pick a list output pin");
    }
    EXPECT_THROW(instance.wireList(kFloatIn, "a,b"), HostError);
    EXPECT_THROW(instance.wireList(42, "a,b"), HostError);
}

TEST_F(RelayProbe, WiresListsGivenAtCreationBeforeTheUserInterfaceOpens) {
    InstanceOptions options = withGui();
    options.wiredLists = {{kListOut, "x,y"}};
    ModuleInstance instance(probe(), options);
    journal.take();
    instance.setFloat(kFloatIn, 0.5f);
    const auto lines = journal.take();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "ui list 4 size=4 capacity=4 text=x,y guard=intact");
}

// Both objects of the probe on a Host of the test's own, so that the test can reach the host
// from inside the objects' requests and give it new objects.
class ProbeOnHost {
public:
    explicit ProbeOnHost(host::Host& on)
        : audio(probe(), &host::Host::entry, &on, audioOptions()), gui(probe(), &host::Host::entry, &on) {
        on.attach(audio);
        on.attach(gui);
        on.call([&] { audio.open(); });
        on.openGui(false);
    }

private:
    static host::AudioOptions audioOptions() {
        host::AudioOptions options;
        options.blockSize = 8;
        return options;
    }
    host::AudioInstance audio;
    host::GuiInstance gui;
};

// Changes a setting from inside the first request 14 of the user-interface object.
class ChangeInsideARequest : public host::RequestWatcher {
public:
    host::Host* on = nullptr;
    void requested(const host::HostRequest& request) override {
        if (done || request.side != RequestSide::Gui || request.opcode != static_cast<int>(GuiHostRequest::GetValue))
            return;
        done = true;
        on->change(kMode, host::PinValue::ofInteger(1));
    }

private:
    bool done = false;
};

TEST_F(RelayProbe, QueuesAChangeTheHostMakesFromInsideARequestLikeOneAnObjectMakes) {
    ChangeInsideARequest watcher;
    host::HostOptions options;
    options.watcher = &watcher;
    host::Host host(options);
    watcher.on = &host;
    ProbeOnHost objects(host);
    journal.take();

    host.change(kFloatIn, host::PinValue::ofFloat(2.75f));
    // The setting reaches the user-interface object once the notification it changed in has
    // returned, behind what the object changed itself, and nothing was called inside a call.
    EXPECT_THAT(journal.take(),
                ElementsAre("audio event plug=2 state=1 time=0 member=2.75",
                            "ui notify 1 depth=0",
                            "ui list 4 size=1 capacity=1 text= guard=intact",
                            "ui set 2=2",
                            "ui notify 5 depth=0",
                            "ui read 5=0x00000001",
                            "audio event plug=1 state=1 time=0 member=2"));
    EXPECT_EQ(host.deepestCallNesting(), 1);
    EXPECT_EQ(host.droppedChanges(), 0);
}

TEST_F(RelayProbe, LeavesTheHostIdleOnceItsObjectsClosed) {
    host::Host host;
    {
        ProbeOnHost first(host);
        host.closeObjects();
    }
    EXPECT_THAT(journal.take(), ::testing::Contains("ui close"));
    // New objects on the same host hear of the host's changes again.
    ProbeOnHost second(host);
    journal.take();
    host.change(kMode, host::PinValue::ofInteger(1));
    EXPECT_THAT(journal.take(), ElementsAre("ui notify 5 depth=0", "ui read 5=0x00000001"));
}

} // namespace
