/*
 * Tells a library's format from its first bytes and reads that format's machine field. ELF is
 * known by its magic, PE by the MZ stub, and anything else is tried as Mach-O. Each reader checks
 * that the header is long enough before reading it. An unknown machine is kept as its number
 * rather than refused.
 */
#include "LibraryTarget.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {
// Assembles `size` bytes starting at `at`, least significant first; callers check that they lie
// within `bytes`.
std::uint32_t little(std::span<const unsigned char> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

std::string machineName(std::uint32_t machine) {
    char text[24];
    std::snprintf(text, sizeof text, "machine 0x%x", static_cast<unsigned>(machine));
    return text;
}

std::optional<LibraryTarget> elfTarget(std::span<const unsigned char> head) {
    constexpr std::size_t kMachineAt = 18;
    // Byte 5 is the ELF data encoding and byte 4 its class. Big-endian files and unknown classes
    // give none, without falling through to Mach-O.
    if (head.size() < kMachineAt + 2 || head[5] != 1) return std::nullopt; // little-endian only
    const int bits = head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
    if (bits == 0) return std::nullopt;
    const std::uint32_t machine = little(head, kMachineAt, 2);
    std::string processor;
    switch (machine) {
    case 3: processor = "x86"; break;
    case 62: processor = "x86-64"; break;
    case 40: processor = "ARM"; break;
    case 183: processor = "ARM64"; break;
    default: processor = machineName(machine);
    }
    return LibraryTarget{"Linux", bits, processor};
}

std::optional<LibraryTarget> peTarget(std::span<const unsigned char> head) {
    if (head.size() < 0x40) return std::nullopt;
    // The PE header's offset is stored at 0x3C. Six bytes must fit there: the signature PE\0\0,
    // read as 0x4550, and the two-byte machine.
    const std::uint32_t peAt = little(head, 0x3C, 4);
    if (peAt > head.size() || head.size() - peAt < 6 || little(head, peAt, 4) != 0x4550) return std::nullopt;
    const std::uint32_t machine = little(head, peAt + 4, 2);
    switch (machine) {
    case 0x14C: return LibraryTarget{"Windows", 32, "x86"};
    case 0x8664: return LibraryTarget{"Windows", 64, "x86-64"};
    case 0x1C0:
    case 0x1C4: return LibraryTarget{"Windows", 32, "ARM"};
    case 0xAA64: return LibraryTarget{"Windows", 64, "ARM64"};
    // Bits stay 0 for an unknown machine, so name() shows no word size.
    default: return LibraryTarget{"Windows", 0, machineName(machine)};
    }
}

std::optional<LibraryTarget> machOTarget(std::span<const unsigned char> head) {
    if (head.size() < 8) return std::nullopt;
    // Read little-endian, 0xFEEDFACE and 0xFEEDFACF match little-endian 32- and 64-bit headers,
    // and 0xBEBAFECA matches a universal header stored as CA FE BA BE.
    const std::uint32_t magic = little(head, 0, 4);
    if (magic == 0xBEBAFECAu) return LibraryTarget{"macOS", 0, "several processors"}; // a universal file
    if (magic != 0xFEEDFACEu && magic != 0xFEEDFACFu) return std::nullopt;
    const std::uint32_t cpu = little(head, 4, 4);
    const int bits = magic == 0xFEEDFACFu ? 64 : 32;
    if (cpu == 0x01000007u) return LibraryTarget{"macOS", bits, "x86-64"};
    if (cpu == 0x0100000Cu) return LibraryTarget{"macOS", bits, "ARM64"};
    if (cpu == 7u) return LibraryTarget{"macOS", bits, "x86"};
    return LibraryTarget{"macOS", bits, machineName(cpu)};
}
} // namespace

std::string LibraryTarget::name() const {
    // Bits 32 give "32-bit Windows (x86)"; bits 0 give "macOS (several processors)".
    std::string text = bits != 0 ? std::to_string(bits) + "-bit " + system : system;
    return text + " (" + processor + ")";
}

std::optional<LibraryTarget> libraryTarget(std::span<const unsigned char> head) {
    if (head.size() >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return elfTarget(head);
    if (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z') return peTarget(head);
    return machOTarget(head);
}

} // namespace host
