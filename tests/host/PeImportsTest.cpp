// The import table reader that names a missing DLL: a small PE image built here, broken in the
// ways a file can be, and the real fixture library that needs absent_helper; and which imported
// DLLs come with Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/loader/PeImports.h"
#include "host/loader/WindowsLibraries.h"

namespace {

using Image = std::vector<unsigned char>;

// Stores value little-endian, low byte first.
void put16(Image& image, std::size_t at, std::uint16_t value) {
    image[at] = static_cast<unsigned char>(value);
    image[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Stores value little-endian in four bytes from `at`.
void put32(Image& image, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The PE signature sits here, and the offset 0x3C of the image points to it.
constexpr std::size_t kPeAt = 0x40;
// The optional header follows the 4-byte signature and the 20-byte COFF file header.
constexpr std::size_t kOptionalAt = kPeAt + 4 + 20;
// The section's virtual address: an address r inside it lies at file offset r - 0x1000 + 0x200.
constexpr std::uint32_t kSectionAddress = 0x1000;
constexpr std::size_t kSectionInFile = 0x200;

// One section holding the import table (two libraries) and their names.
Image peImage(bool plus) {
    // Headers fill the first 0x200 bytes and the section's raw data fills 0x200..0x3FF; everything
    // else stays zero.
    Image image(0x400, 0);
    put16(image, 0, 0x5A4D);
    put32(image, 0x3C, kPeAt);
    put32(image, kPeAt, 0x4550);
    // Machine at +4, section count 1 at +6, optional-header size at +20.
    put16(image, kPeAt + 4, plus ? 0x8664 : 0x14C);
    put16(image, kPeAt + 6, 1);
    // PE32 uses a 224-byte optional header with magic 0x10B, and PE32+ uses a 240-byte one with
    // magic 0x20B.
    const std::uint16_t optionalSize = plus ? 240 : 224;
    put16(image, kPeAt + 20, optionalSize);
    put16(image, kOptionalAt, plus ? 0x20B : 0x10B);
    // Data directories start 96 or 112 bytes into the optional header, and the import entry is the
    // second one, so its address is at +8 and its size at +12. The size 60 holds three 20-byte
    // descriptors: two filled ones and a zero one that ends the table.
    const std::size_t directories = kOptionalAt + (plus ? 112 : 96);
    put32(image, directories + 8, kSectionAddress);
    put32(image, directories + 12, 60);
    // The section header follows the optional header, with virtual size at +8, address at +12, raw
    // size at +16 and raw offset at +20.
    const std::size_t section = kOptionalAt + optionalSize;
    std::memcpy(&image[section], ".idata", 6);
    put32(image, section + 8, 0x200);
    put32(image, section + 12, kSectionAddress);
    put32(image, section + 16, 0x200);
    put32(image, section + 20, kSectionInFile);
    const char* names[] = {"KERNEL32.dll", "absent_helper.dll"};
    for (std::size_t i = 0; i < 2; ++i) {
        // Descriptors sit at 0x200 and 0x214, and the zeroed one at 0x228 ends the table. The name
        // addresses 0x1080 and 0x10A0 map to file offsets 0x280 and 0x2A0.
        const std::size_t descriptor = kSectionInFile + i * 20;
        const auto nameAddress = static_cast<std::uint32_t>(kSectionAddress + 0x80 + i * 0x20);
        put32(image, descriptor + 12, nameAddress);
        put32(image, descriptor + 16, static_cast<std::uint32_t>(kSectionAddress + 0x100 + i * 8));
        // The names are copied without their terminator, because the zero-filled image supplies
        // it.
        std::memcpy(&image[kSectionInFile + 0x80 + i * 0x20], names[i], std::strlen(names[i]));
    }
    return image;
}

struct ImageCase {
    const char* label;
    bool plus;
    // Alters the freshly built image before it is read.
    void (*spoil)(Image&);
    std::vector<std::string> imports;
};

const std::vector<std::string> kBoth = {"KERNEL32.dll", "absent_helper.dll"};

// Each broken image expects an empty list, not the names read before the damage. CutInsideTheTable
// keeps 0x21E bytes, which ends inside the second descriptor. NameWithoutEnd keeps 5 bytes of the
// second name and no terminator. NameOutsideEverySection moves only the second name, yet
// KERNEL32.dll is expected to go as well.
const ImageCase kImages[] = {
    {"Pe32", false, [](Image&) {}, kBoth},
    {"Pe32Plus", true, [](Image&) {}, kBoth},
    {"NotAnExecutable", false, [](Image& image) { image[0] = 'X'; }, {}},
    {"NoPeSignature", false, [](Image& image) { image[kPeAt] = 'N'; }, {}},
    {"HeaderPastTheEnd", false, [](Image& image) { put32(image, 0x3C, 0xFFFFFFF0u); }, {}},
    {"NoImportTable", false, [](Image& image) { put32(image, kOptionalAt + 96 + 8, 0); }, {}},
    {"TableOutsideEverySection", false, [](Image& image) { put32(image, kOptionalAt + 96 + 8, 0x9000); }, {}},
    {"CutInsideTheTable", false, [](Image& image) { image.resize(kSectionInFile + 30); }, {}},
    {"NameOutsideEverySection", false, [](Image& image) { put32(image, kSectionInFile + 20 + 12, 0x9000); }, {}},
    {"NameWithoutEnd", false, [](Image& image) { image.resize(kSectionInFile + 0xA0 + 5); }, {}},
    {"Empty", false, [](Image& image) { image.clear(); }, {}},
};

class PeImports : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PeImports, NameEveryImportedLibraryOrNone) {
    // A fresh image for each case, so one case's damage never reaches another.
    Image image = peImage(GetParam().plus);
    GetParam().spoil(image);
    // Vector equality checks order too: the names must come in descriptor order.
    EXPECT_EQ(host::importedLibraries(image), GetParam().imports);
}

INSTANTIATE_TEST_SUITE_P(Images, PeImports, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.label); });

#ifdef FIXTURE_MISSING_DEPENDENCY_LIBRARY
// The DLL as the linker made it names its helper; a Linux library is no PE image at all.
TEST(PeImportsOfAFixture, NameTheHelperItNeeds) {
    // A path given by the build, and an unopened file gives an empty image, which the ASSERT below
    // rejects.
    std::ifstream file(FIXTURE_MISSING_DEPENDENCY_LIBRARY, std::ios::binary);
    const Image image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    const std::vector<std::string> imports = host::importedLibraries(image);
#ifdef _WIN32
    // The stream prints how many names were read when absent_helper.dll is not among them.
    EXPECT_NE(std::find(imports.begin(), imports.end(), "absent_helper.dll"), imports.end()) << imports.size();
#else
    // On other platforms the fixture is no PE image, and the reader gives no names.
    EXPECT_TRUE(imports.empty());
#endif
}
#endif

// Import tables spell names as the linker did; the compiler runtimes are the usual stowaways.
TEST(DllOrigin, TellsWindowsFromCompilerRuntimesAndOthers) {
    struct Case {
        const char* name;
        host::DllOrigin origin;
    };
    // The cases show that matching ignores case (KERNEL32 and MSVCP140 in capitals) and covers the
    // whole name, so kernel32.dll.bak is Other. An empty name is Other.
    const Case cases[] = {
        {"KERNEL32.dll", host::DllOrigin::Windows},
        {"msvcrt.dll", host::DllOrigin::Windows},
        {"api-ms-win-crt-runtime-l1-1-0.dll", host::DllOrigin::Windows},
        {"WINSPOOL.DRV", host::DllOrigin::Windows},
        {"libstdc++-6.dll", host::DllOrigin::CompilerRuntime},
        {"libgcc_s_dw2-1.dll", host::DllOrigin::CompilerRuntime},
        {"libwinpthread-1.dll", host::DllOrigin::CompilerRuntime},
        {"MSVCP140.dll", host::DllOrigin::CompilerRuntime},
        {"VCRUNTIME140.dll", host::DllOrigin::CompilerRuntime},
        {"msvcr120.dll", host::DllOrigin::CompilerRuntime},
        {"absent_helper.dll", host::DllOrigin::Other},
        {"kernel32.dll.bak", host::DllOrigin::Other},
        {"", host::DllOrigin::Other},
    };
    // The streamed name shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(host::dllOrigin(c.name), c.origin) << c.name;
    // The advice for a compiler runtime must mention linking it with -static.
    EXPECT_NE(host::importAdvice("libstdc++-6.dll").find("-static"), std::string::npos);
}

} // namespace
