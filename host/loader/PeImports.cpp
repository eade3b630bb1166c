/*
 * Reads a PE file's import table straight from its bytes, without loading it. importedLibraries
 * checks the DOS and PE signatures and finds the import directory in the optional header. It then
 * collects the section headers so that fileOffset can turn relative addresses into file offsets.
 * Finally it walks the import descriptors up to the empty one, reading each DLL name through
 * Bytes. Every field goes through Bytes, which gives nothing for a read past the end, and any
 * failed read makes the whole result empty rather than partial.
 */
#include "PeImports.h"

#include <cstdint>
#include <optional>

namespace host {
namespace {
constexpr std::uint16_t kDosMagic = 0x5A4D;      // "MZ"
constexpr std::uint32_t kPeSignature = 0x4550;   // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kLongestName = 260;
constexpr std::size_t kMostImports = 4096; // a table that long is not a real one

// Every read is checked against the file's end: the file may be anything.
class Bytes {
public:
    explicit Bytes(std::span<const unsigned char> bytes) : data(bytes) {}

    std::optional<std::uint32_t> u32(std::size_t at) const {
        // Written as a subtraction rather than at + 4 > size, so a huge offset such as SIZE_MAX -
        // 1 cannot wrap around and pass the check.
        if (at > data.size() || data.size() - at < 4) return std::nullopt;
        return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
               static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    }
    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (at > data.size() || data.size() - at < 2) return std::nullopt;
        return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
    std::optional<std::string> name(std::size_t at) const {
        std::string text;
        // Names of up to 260 characters that end in a zero byte are returned. A 261st character,
        // or running off the end of the file, gives nothing.
        for (std::size_t i = at; i < data.size() && text.size() <= kLongestName; ++i) {
            if (data[i] == 0) return text;
            text += static_cast<char>(data[i]);
        }
        return std::nullopt;
    }

private:
    std::span<const unsigned char> data;
};

struct Section {
    std::uint32_t address;    // where it is mapped (relative)
    std::uint32_t size;       // what of it the file holds
    std::uint32_t fileOffset;
};

// Where in the file a mapped (relative) address lies.
std::optional<std::size_t> fileOffset(const std::vector<Section>& sections, std::uint32_t address) {
    for (const Section& section : sections) {
        // The subtraction avoids overflowing address + size. Only the part the file holds counts,
        // so an address in a section's zero-filled tail is not found.
        if (address >= section.address && address - section.address < section.size) {
            const std::uint64_t at = std::uint64_t{section.fileOffset} + (address - section.address);
            // Where size_t is 32 bits, a large file offset plus the distance into the section can
            // exceed it.
            if (at > SIZE_MAX) return std::nullopt;
            return static_cast<std::size_t>(at);
        }
    }
    return std::nullopt;
}
} // namespace

std::vector<std::string> importedLibraries(std::span<const unsigned char> image) {
    const Bytes bytes(image);
    // An empty optional compares unequal, so a file shorter than two bytes ends here too.
    if (bytes.u16(0) != kDosMagic) return {};
    const std::optional<std::uint32_t> peAt = bytes.u32(0x3C);
    if (!peAt || bytes.u32(*peAt) != kPeSignature) return {};
    const std::size_t fileHeader = *peAt + 4;
    const std::optional<std::uint16_t> sectionCount = bytes.u16(fileHeader + 2);
    const std::optional<std::uint16_t> optionalSize = bytes.u16(fileHeader + 16);
    const std::size_t optionalHeader = fileHeader + kFileHeaderSize;
    const std::optional<std::uint16_t> magic = bytes.u16(optionalHeader);
    if (!sectionCount || !optionalSize || (magic != kPe32Magic && magic != kPe32PlusMagic)) return {};
    // The data directories follow the fields whose size differs between PE32 and PE32+;
    // the import table is the second directory.
    const std::size_t directories = optionalHeader + (magic == kPe32Magic ? 96 : 112);
    // Each directory entry is an address and a size of four bytes each, so 8 skips the first
    // entry.
    const std::optional<std::uint32_t> importAddress = bytes.u32(directories + 8);
    if (!importAddress || *importAddress == 0) return {};

    std::vector<Section> sections;
    // The section table starts after the optional header at the size the file header states, not
    // at a fixed size.
    const std::size_t sectionTable = optionalHeader + *optionalSize;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
        const std::size_t at = sectionTable + i * kSectionHeaderSize;
        const auto address = bytes.u32(at + 12);
        const auto rawSize = bytes.u32(at + 16);
        const auto rawOffset = bytes.u32(at + 20);
        if (!address || !rawSize || !rawOffset) return {};
        sections.push_back({*address, *rawSize, *rawOffset});
    }

    std::vector<std::string> names;
    const std::optional<std::size_t> table = fileOffset(sections, *importAddress);
    if (!table) return {};
    // The cap stops a table without its closing descriptor from running on. Reaching the cap gives
    // no names at all.
    for (std::size_t i = 0; i < kMostImports; ++i) {
        const std::size_t descriptor = *table + i * kImportDescriptorSize;
        const auto nameAddress = bytes.u32(descriptor + 12);
        const auto thunks = bytes.u32(descriptor + 16);
        if (!nameAddress || !thunks) return {};
        if (*nameAddress == 0 && *thunks == 0) return names; // the closing empty descriptor
        const std::optional<std::size_t> nameAt = fileOffset(sections, *nameAddress);
        const std::optional<std::string> name = nameAt ? bytes.name(*nameAt) : std::nullopt;
        // An empty name is treated like an unreadable one and rejects the whole table.
        if (!name || name->empty()) return {};
        names.push_back(*name);
    }
    return {};
}

} // namespace host
