#include "TerminalSafeBuffer.h"

#include "host/base/SafeText.h"

namespace host {
namespace {
constexpr std::size_t kLongestHeld = 4096;
constexpr std::size_t kLongestSequence = 4;

// Where the last UTF-8 sequence that may still be unfinished starts: held back until more
// comes, so that a character split across two writes is not taken for bad bytes.
std::size_t unfinishedTail(const std::string& text) {
    const std::size_t back = text.size() < kLongestSequence ? text.size() : kLongestSequence - 1;
    for (std::size_t i = 1; i <= back; ++i) {
        const auto byte = static_cast<unsigned char>(text[text.size() - i]);
        if ((byte & 0xC0) == 0x80) continue; // continuation byte: look further back
        const std::size_t wanted = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
        return wanted > i ? text.size() - i : text.size();
    }
    return text.size();
}
} // namespace

bool TerminalSafeBuffer::pass(bool whole) {
    const std::size_t cut = whole ? held.size() : unfinishedTail(held);
    const std::string safe = terminalSafe(std::string_view(held).substr(0, cut));
    held.erase(0, cut);
    return target->sputn(safe.data(), static_cast<std::streamsize>(safe.size())) ==
           static_cast<std::streamsize>(safe.size());
}

TerminalSafeBuffer::int_type TerminalSafeBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    return xsputn(&character, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TerminalSafeBuffer::xsputn(const char_type* text, std::streamsize count) {
    held.append(text, static_cast<std::size_t>(count));
    if (held.find('\n') != std::string::npos || held.size() > kLongestHeld) {
        if (!pass(false)) return 0;
    }
    return count;
}

TerminalSafeBuffer::~TerminalSafeBuffer() {
    pass(true);
    target->pubsync();
}

int TerminalSafeBuffer::sync() {
    const bool passed = pass(false);
    return passed && target->pubsync() == 0 ? 0 : -1;
}

} // namespace host
