#include "PlanRunner.h"

namespace host {

const PlanStep* PlanRunner::next() {
    while (at < steps.size()) {
        const PlanStep& step = steps[at++];
        if (step.kind == PlanStep::Kind::Process || (stopsAtEvents && step.kind == PlanStep::Kind::Event)) return &step;
        make(step);
    }
    return nullptr;
}

bool PlanRunner::make(const PlanStep& step) {
    switch (step.kind) {
    case PlanStep::Kind::SampleRate:
        object.setSampleRate(step.rate);
        return false;
    case PlanStep::Kind::BlockSize:
        object.setBlockSize(step.samples);
        return false;
    case PlanStep::Kind::Signal:
        if (object.pins()[step.pin].dataType == PinDataType::Audio) {
            step.signal.draw(object.buffer(step.pin));
        } else {
            object.writeMember(step.pin, step.signal.memberValue());
        }
        return false;
    case PlanStep::Kind::Event:
        // Any plug index, as given: the event checks send some that do not exist.
        object.deliverEvent(Event{object.clock(), static_cast<std::int32_t>(EventType::PinStateChange), step.state, 0,
                                  static_cast<std::intptr_t>(step.plug), nullptr});
        return false;
    case PlanStep::Kind::Process:
        return object.process(step.offset, step.samples);
    }
    return false;
}

} // namespace host
