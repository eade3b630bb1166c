/*
 * Keeps the first host request refused for a wrong first argument, plus a running count, and turns
 * that record into one sentence naming the request, the call it came from and both addresses. note
 * runs inside the request and only copies plain fields into members, while firstText builds its
 * strings later, away from that path.
 */
#include "RefusedRequests.h"

#include <charconv>
#include <cstdint>

#include "host/loader/CallMarker.h"

namespace host {
namespace {
// The buffer holds 2 * sizeof(std::uintptr_t) hex digits, the most a pointer can need, so to_chars
// cannot run out of room. Digits are lowercase with no leading zeros, so a null pointer prints as
// 0x0.
std::string addressText(const void* address) {
    char digits[2 * sizeof(std::uintptr_t)];
    char* end = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<std::uintptr_t>(address), 16).ptr;
    std::string text = "0x";
    text.append(digits, static_cast<std::size_t>(end - digits));
    return text;
}
} // namespace

void RefusedRequests::note(const HostRequest& request, const void* given) noexcept {
    // The post-increment means only the call that finds the count at zero fills in the record.
    // Every later refusal only raises the count that firstText reports.
    if (refused++ != 0) return;
    const MarkedCall call = markedCall();
    first = request;
    word = given;
    ownHandle = call.object;
    during = call.call;
    duringOpcode = call.opcode;
}

// Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) on the concatenation for 32-bit Windows.
std::string RefusedRequests::firstText() const {
    // The numeric opcodes are printed. The "from inside" part is added only when a marked call was
    // active, and its opcode only when it is not negative.
    if (refused == 0) return {};
    std::string text = first.side == RequestSide::Audio ? "the audio-side object" : "the user-interface object";
    text.append(" made request ").append(std::to_string(first.opcode));
    if (during != nullptr) {
        text.append(" from inside ").append(during);
        if (duringOpcode >= 0) text.append(" ").append(std::to_string(duringOpcode));
    }
    text.append(" with ").append(addressText(word));
    text.append(" as its first argument instead of its own handle ").append(addressText(ownHandle));
    text.append(", and the host refused it with 0");
    if (refused > 1) text.append(" (").append(std::to_string(refused)).append(" requests refused in all)");
    return text.append("; pass every request the handle makeModule returned");
}

} // namespace host
