#include "ListTextAnswer.h"

#include <algorithm>
#include <cstring>

namespace host {

HostResult answerListText(std::u16string_view text, int capacity, void* buffer) noexcept {
    if (buffer == nullptr) return static_cast<HostResult>(text.size() + 1);
    if (capacity <= 0) return 0;
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    auto* out = static_cast<char16_t*>(buffer);
    // Copied, not assigned: the buffer is only as aligned as the module made it.
    if (copied > 0) std::memcpy(out, text.data(), copied * sizeof(char16_t)); // an empty text has no data
    const char16_t terminator = 0;
    std::memcpy(out + copied, &terminator, sizeof terminator);
    return static_cast<HostResult>(copied + 1);
}

} // namespace host
