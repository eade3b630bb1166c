// What a library file's header says it is built for: headers of each kind built here, files
// that are none of them, and a library of this build, which is for this build.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/loader/LibraryTarget.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low `size` bytes of value little-endian, low byte first, from `at` on; for example
// put(bytes, 18, 62, 2) stores 62 at 18 and 0 at 19. `operator[]` checks nothing, so the caller
// must have made room for at + size.
void put(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// Builds a zeroed 64-byte ELF start: magic at 0..3, class at 4, data encoding at 5 and the machine
// as two little-endian bytes at 18. The default encoding 1 is little-endian, and passing 2 makes
// the big-endian case that is expected to read as no target.
Bytes elf(int elfClass, std::uint16_t machine, int byteOrder = 1) {
    Bytes bytes(64, 0);
    bytes[0] = 0x7F;
    bytes[1] = 'E';
    bytes[2] = 'L';
    bytes[3] = 'F';
    bytes[4] = static_cast<unsigned char>(elfClass);
    bytes[5] = static_cast<unsigned char>(byteOrder);
    put(bytes, 18, machine, 2);
    return bytes;
}

// Puts MZ and the 4-byte header offset at 0x3C, then writes the signature and machine only if peAt
// + 6 fits in the 0x200 bytes. A peAt of 0x1000 therefore leaves an offset that points past the
// end, which PeHeaderPastTheBytes relies on.
Bytes pe(std::uint16_t machine, std::uint32_t peAt = 0x80) {
    Bytes bytes(0x200, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put(bytes, 0x3C, peAt, 4);
    if (peAt + 6 <= bytes.size()) {
        put(bytes, peAt, 0x4550, 4);
        put(bytes, peAt + 4, machine, 2);
    }
    return bytes;
}

// Writes the magic and the CPU as little-endian words at offsets 0 and 4, which leaves the rest of
// the 32 bytes zero.
Bytes machO(std::uint32_t magic, std::uint32_t cpu) {
    Bytes bytes(32, 0);
    put(bytes, 0, magic, 4);
    put(bytes, 4, cpu, 4);
    return bytes;
}

struct HeaderCase {
    const char* label;
    Bytes head;
    const char* target; // LibraryTarget::name(), or null for none
};

// Each non-null target must equal name() exactly, as a string, while null means libraryTarget must
// return an empty optional.
const HeaderCase kHeaders[] = {
    {"Elf64X86_64", elf(2, 62), "64-bit Linux (x86-64)"},
    {"Elf32X86", elf(1, 3), "32-bit Linux (x86)"},
    {"Elf64Arm64", elf(2, 183), "64-bit Linux (ARM64)"},
    {"Elf32Arm", elf(1, 40), "32-bit Linux (ARM)"},
    {"ElfOtherMachine", elf(2, 0x1234), "64-bit Linux (machine 0x1234)"},
    {"ElfBigEndian", elf(2, 62, 2), nullptr},
    {"ElfNoClass", elf(0, 62), nullptr},
    {"Pe32X86", pe(0x14C), "32-bit Windows (x86)"},
    {"Pe32PlusX86_64", pe(0x8664), "64-bit Windows (x86-64)"},
    {"PeArm64", pe(0xAA64), "64-bit Windows (ARM64)"},
    {"PeHeaderPastTheBytes", pe(0x14C, 0x1000), nullptr},
    {"DosProgramOnly", Bytes{'M', 'Z', 0, 0}, nullptr},
    {"MachO64Arm64", machO(0xFEEDFACF, 0x0100000C), "64-bit macOS (ARM64)"},
    {"MachOUniversal", machO(0xBEBAFECA, 2), "macOS (several processors)"},
    {"Text", Bytes{'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't'}, nullptr},
    {"Empty", Bytes{}, nullptr},
};

class LibraryHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(LibraryHeader, SaysWhatItIsBuiltFor) {
    const std::optional<host::LibraryTarget> target = host::libraryTarget(GetParam().head);
    if (GetParam().target == nullptr) {
        // gtest evaluates the streamed message only when the expectation fails, that is when
        // target holds a value, so name() is never called on an empty optional.
        EXPECT_FALSE(target) << target->name();
    } else {
        // ASSERT ends the test here, so the next line never dereferences an empty optional.
        ASSERT_TRUE(target);
        EXPECT_EQ(target->name(), GetParam().target);
    }
}

// The label becomes the test's name suffix, so each label must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Headers, LibraryHeader, testing::ValuesIn(kHeaders),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

TEST(LibraryTarget, OfALibraryOfThisBuildIsThisBuild) {
    // If the file does not open, the image is empty, and the Empty case above shows that an empty
    // header reads as no target, so the ASSERT below fails.
    std::ifstream file(RESCALER_LIBRARY, std::ios::binary);
    const Bytes image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::optional<host::LibraryTarget> target =
        host::libraryTarget(std::span(image).first(std::min(image.size(), host::kLibraryHeaderBytes)));
    ASSERT_TRUE(target);
    // On failure both names are printed, which shows which target the file holds and which one the
    // build expected.
    EXPECT_EQ(*target, host::thisBuildTarget()) << target->name() << " against " << host::thisBuildTarget().name();
}

} // namespace
