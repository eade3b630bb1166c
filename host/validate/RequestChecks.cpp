// The first argument of every host request: the calling object's own handle, which is how the
// host knows who asks. The host refuses any other word (Host::entry) and the probes keep what it
// refused.
#include "AudioProbe.h"
#include "Checks.h"
#include "GuiProbe.h"
#include "PlanRunner.h"
#include "framework/Opcodes.h"

namespace host::checks {
namespace {
constexpr int kBlocks = 16;

void expectNoneRefused(const RefusedRequests& refused) {
    if (refused.count() != 0) fail(refused.firstText());
}
} // namespace

void ownHandle(CheckContext& context) {
    ProcessingShape shape;
    shape.blocks = kBlocks;
    const BlockPlan plan = processingPlan(context.pins(), shape, context.random());
    ProbeOptions options;
    options.blockSize = plan.firstBlockSize;
    options.sampleRate = plan.sampleRate;
    options.honourSleep = false;
    {
        AudioProbe audio(context.library(), options);
        PlanRunner(audio.audio(), plan).run();
        audio.close();
        expectNoneRefused(audio.refusedRequests());
    }
    if (!context.hasGui()) return;
    GuiProbe gui(context.library(), context.pins(), context.random().next(), 0);
    gui.open(false);
    for (const PinInfo& pin : context.pins()) {
        if (isGuiSidePin(pin)) gui.dispatch(static_cast<int>(GuiDispatch::PinValueChanged), pin.index);
    }
    gui.close();
    expectNoneRefused(gui.refusedRequests());
}

} // namespace host::checks
