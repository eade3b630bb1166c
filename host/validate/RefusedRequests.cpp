#include "RefusedRequests.h"

#include <cstdint>

#include "host/loader/CallMarker.h"

namespace host {
namespace {
std::string addressText(const void* address) {
    constexpr char kDigits[] = "0123456789abcdef";
    auto value = reinterpret_cast<std::uintptr_t>(address);
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + digits;
}
} // namespace

void RefusedRequests::note(const HostRequest& request, const void* given) noexcept {
    if (refused++ != 0) return;
    const MarkedCall call = markedCall();
    first = request;
    word = given;
    ownHandle = call.object;
    during = call.call;
    duringOpcode = call.opcode;
}

std::string RefusedRequests::firstText() const {
    if (refused == 0) return {};
    std::string text = first.side == RequestSide::Audio ? "the audio-side object" : "the user-interface object";
    text += " made request " + std::to_string(first.opcode);
    if (during != nullptr) {
        text += std::string(" from inside ") + during;
        if (duringOpcode >= 0) text += " " + std::to_string(duringOpcode);
    }
    text += " with " + addressText(word) + " as its first argument instead of its own handle " +
            addressText(ownHandle) + ", and the host refused it with 0";
    if (refused > 1) text += " (" + std::to_string(refused) + " requests refused in all)";
    return text + "; pass every request the handle makeModule returned";
}

} // namespace host
