/*
 * Sets up one plug record and sends its state to the host. The value stays in the module member
 * when there is one, and otherwise in the plug's inline cell.
 */
#include "Plug.h"

#include "AudioModuleBase.h"
#include "Opcodes.h"
#include "PinProperties.h"

void Plug::initialise(AudioModuleBase* module, int plugIndex, std::int32_t pinDataType,
                      void* valueMember) {
    owner = module;
    index = plugIndex;
    dataType = pinDataType;
    state = kPlugStatic;
    // With a module member, the host writes the value there and the cell is only cleared.
    if (valueMember != nullptr) {
        valuePtr = valueMember;
        cell.integer = 0;
        return;
    }
    switch (static_cast<PinDataType>(pinDataType)) {
    case PinDataType::List:
        cell.list = 0;
        valuePtr = &cell;
        break;
    case PinDataType::Boolean:
        cell.boolean = 0;
        valuePtr = &cell;
        break;
    case PinDataType::Float:
    case PinDataType::Integer:
        cell.integer = 0;
        valuePtr = &cell;
        break;
    case PinDataType::Audio:
        // An audio plug without a member asks the host for its buffer and keeps the address in the
        // cell.
        cell.buffer = reinterpret_cast<float*>(module->callHost(
            static_cast<int>(AudioHostRequest::PlugBuffer), plugIndex, 0, nullptr, 0.0f));
        valuePtr = &cell;
        break;
    default:
        valuePtr = nullptr; // no inline storage for other codes
        break;
    }
}

HostResult Plug::transmit(int clock, int plugState) {
    return owner->callHost(static_cast<int>(AudioHostRequest::Transmit), index, plugState,
                           reinterpret_cast<void*>(static_cast<std::intptr_t>(clock)), 0.0f);
}
