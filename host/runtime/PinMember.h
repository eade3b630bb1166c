// Reading and writing a module object's pin members with the width each data type implies:
// list 16 bits, boolean one byte, float and integer 32 bits, audio the buffer address.
#pragma once

#include <cstdint>
#include <cstring>

#include "PinTable.h"
#include "PinValue.h"

namespace host {

// Members are only as aligned as the module made them: copy, never dereference a cast.
template <class T>
void storeMember(void* member, T value) {
    std::memcpy(member, &value, sizeof value);
}

template <class T>
T loadMember(const void* member) {
    T value;
    std::memcpy(&value, member, sizeof value);
    return value;
}

// Writes a list, boolean, float or integer value into the pin's member. Answers false, writing
// nothing, for audio pins (whose members hold buffer addresses), pins of other types and pins
// without a member.
bool writeValueMember(const PinInfo& pin, const PinValue& value);

// The member's content; audio pins give the buffer address in `address`.
PinValue readMember(const PinInfo& pin);

} // namespace host
