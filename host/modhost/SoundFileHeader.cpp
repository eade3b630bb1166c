/*
 * Finds where a sound file's header says its sample data ends by reading the header bytes
 * directly. dataEnd identifies the container from the first 12 bytes, then either walks the chunks
 * (WAV in RIFF, RF64 or RIFX; AIFF or AIFC) or reads the offset and size from an AU header.
 * declaredSampleDataEnd wraps it and returns the stream to its start with its flags cleared.
 */
#include "SoundFileHeader.h"

#include <array>
#include <istream>
#include <string_view>

namespace host {
namespace {
// Caps the chunks walked, so a header whose sizes never reach the data tag still ends.
constexpr int kMostChunks = 1000; // a header that loops or never reaches its data
// An all-ones size means the size is left open (AU) or held in ds64 (RF64).
constexpr std::uint32_t kSizeOpen = 0xFFFFFFFFu;

enum class ByteOrder { Little, Big };

struct Bytes {
    std::array<unsigned char, 12> data{};
    // True only when every requested byte arrived.
    bool read = false;

    std::string_view tag(std::size_t at) const {
        return std::string_view(reinterpret_cast<const char*>(data.data()) + at, 4);
    }
    std::uint64_t number(std::size_t at, std::size_t count, ByteOrder order) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Big-endian reads bytes in order and little-endian reads them from the last.
            // Little-endian bytes 10 00 00 00 give 16.
            const std::size_t index = order == ByteOrder::Big ? at + i : at + count - 1 - i;
            value = (value << 8) | data[index];
        }
        return value;
    }
};

Bytes readAt(std::istream& file, std::uint64_t offset, std::size_t count) {
    Bytes bytes;
    // Clearing first lets the seek work after an earlier read hit the end of the file.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(bytes.data.data()), static_cast<std::streamsize>(count));
    bytes.read = static_cast<std::size_t>(file.gcount()) == count;
    return bytes;
}

// Chunks after a 12-byte file header: a 4-byte tag and a 4-byte size each, padded to even sizes.
std::optional<std::uint64_t> chunkedDataEnd(std::istream& file, ByteOrder order, std::string_view dataTag,
                                            std::optional<std::uint64_t> wideDataSize = std::nullopt) {
    std::uint64_t at = 12;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        const Bytes head = readAt(file, at, 8);
        if (!head.read) return std::nullopt;
        std::uint64_t size = head.number(4, 4, order);
        if (head.tag(0) == "ds64") {
            // A ds64 chunk holds its 8-byte head, then the 64-bit RIFF size, then the 64-bit data
            // size at at+16, always little-endian.
            const Bytes dataSize = readAt(file, at + 8 + 8, 8); // after the 64-bit RIFF size
            if (dataSize.read) wideDataSize = dataSize.number(0, 8, ByteOrder::Little);
        }
        if (head.tag(0) == dataTag) {
            // Only an all-ones data size is replaced, and only when ds64 gave one.
            if (size == kSizeOpen && wideDataSize) size = *wideDataSize;
            // A data chunk at offset 36 with size 1000 ends at 36+8+1000 = 1044.
            return at + 8 + size;
        }
        // Odd sizes carry one pad byte: a 7-byte chunk at 12 puts the next chunk at 12+8+7+1 = 28.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> dataEnd(std::istream& file) {
    const Bytes start = readAt(file, 0, 12);
    if (!start.read) return std::nullopt;
    const std::string_view form = start.tag(8);
    if ((start.tag(0) == "RIFF" || start.tag(0) == "RF64") && form == "WAVE") {
        return chunkedDataEnd(file, ByteOrder::Little, "data");
    }
    if (start.tag(0) == "RIFX" && form == "WAVE") return chunkedDataEnd(file, ByteOrder::Big, "data");
    if (start.tag(0) == "FORM" && (form == "AIFF" || form == "AIFC")) return chunkedDataEnd(file, ByteOrder::Big, "SSND");
    const bool au = start.tag(0) == ".snd";
    if (au || start.tag(0) == "dns.") {
        const ByteOrder order = au ? ByteOrder::Big : ByteOrder::Little;
        // AU keeps the data offset at byte 4 and the size at byte 8. ".snd" is big-endian and
        // "dns." is little-endian.
        const std::uint64_t size = start.number(8, 4, order);
        if (size == kSizeOpen) return std::nullopt;
        return start.number(4, 4, order) + size;
    }
    return std::nullopt;
}
} // namespace

std::optional<std::uint64_t> declaredSampleDataEnd(std::istream& file) {
    const std::optional<std::uint64_t> end = dataEnd(file);
    file.clear();
    file.seekg(0);
    return end;
}

} // namespace host
