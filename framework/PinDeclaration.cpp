/*
 * Audio-side pin description. Each pin registers with its module while it is built, reports its
 * record to the host through describe, and sends plug-state changes through the plug bound at
 * open.
 */
#include "PinDeclaration.h"

#include "PinnedAudioModule.h"

PinDeclaration::PinDeclaration(PinnedAudioModule& module, const char* name, PinDirection direction,
                               PinDataType dataType, const PinOptions& options, void* valueMember)
    : module(module), pinName(name), pinDirection(direction), pinDataType(dataType),
      pinOptions(options), valueMember(valueMember) {
    // Only the value member's address is recorded here, because the derived pin's member is
    // constructed after this body runs.
    module.add(*this);
}

std::int32_t PinDeclaration::flags() const {
    std::int32_t word = pinOptions.hostFlags;
    if (pinOptions.side != PinSide::Audio) word |= PinFlags::kGuiSide;
    if (pinOptions.side == PinSide::Both) word |= PinFlags::kAlsoAudioSide;
    // For example, side Both with repeatsForExtraPlugs and no host bits gives 0x400 | 0x8000 | 0x8
    // = 0x8408.
    if (pinOptions.repeatsForExtraPlugs) word |= PinFlags::kRepeatLast;
    return word;
}

void PinDeclaration::announce(PlugState state) const {
    if (plug != nullptr) plug->transmit(module.sampleClock(), state);
}

void PinDeclaration::describe(PinProperties& out) const {
    out.valuePtr = valueMember;
    out.direction = pinDirection;
    out.dataType = pinDataType;
    out.name = pinName;
    if (pinOptions.defaultText != nullptr) out.defaultText = pinOptions.defaultText;
    if (pinOptions.listText != nullptr) out.listText = pinOptions.listText;
    // A null text or a zero flags word is skipped, so the caller's cleared word stays as it was.
    if (const std::int32_t word = flags(); word != 0) out.flags = word;
}
