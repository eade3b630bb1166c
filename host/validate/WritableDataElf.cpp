/*
 * Finds the loaded ELF object that holds an address and lists its writable memory as named pieces.
 * dl_iterate_phdr hands each loaded object to findImage, which keeps the writable PT_LOAD ranges
 * of the object containing the address and trims their RELRO start. writableSections then reads
 * the file's section headers and places them at the same load bias. writableData intersects each
 * segment with each section, drops the loader's GOT sections, and falls back to a numbered whole
 * segment where no section overlaps.
 */
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "WritableData.h"

namespace host {
namespace {
struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

struct Section {
    std::string name;
    Range range; // as loaded
};

// Shared between writableData and the findImage callback: `inside` is the input, and the other
// fields are filled only for the object that holds it.
struct Image {
    std::uintptr_t base = 0;
    std::uintptr_t inside = 0;
    bool found = false;
    std::vector<Range> writable;
};

// Segments loaded writable, less the part the loader makes read-only after relocating.
int findImage(dl_phdr_info* info, std::size_t, void* data) {
    Image& image = *static_cast<Image*>(data);
    bool holds = false;
    std::vector<Range> writable;
    std::optional<Range> relro;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // The load bias plus the virtual address gives the runtime range, e.g. bias
        // 0x7f0000000000, p_vaddr 0x3000, p_memsz 0x200 gives [0x7f0000003000, 0x7f0000003200).
        const Range range{info->dlpi_addr + segment.p_vaddr, info->dlpi_addr + segment.p_vaddr + segment.p_memsz};
        if (segment.p_type == PT_LOAD && image.inside >= range.begin && image.inside < range.end) holds = true;
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W) != 0) writable.push_back(range);
        if (segment.p_type == PT_GNU_RELRO) relro = range;
    }
    if (!holds) return 0;
    image.base = info->dlpi_addr;
    image.found = true;
    for (Range range : writable) {
        // This trims only a RELRO range that starts at or before the segment and reaches into it.
        // Segment [0x1000,0x3000) with RELRO [0x1000,0x2000) becomes [0x2000,0x3000), and a fully
        // covered segment becomes empty and is dropped below.
        if (relro && relro->begin <= range.begin && relro->end > range.begin) range.begin = std::min(relro->end, range.end);
        if (range.end > range.begin) image.writable.push_back(range);
    }
    // A nonzero return stops dl_iterate_phdr, so only the first object holding the address counts.
    return 1;
}

template <class T>
bool readAt(std::ifstream& file, std::uint64_t offset, T& into, std::size_t count = 1) {
    // Reads `count` consecutive T; any failure leaves the stream failed, so every later read on it
    // also returns false.
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(&into), static_cast<std::streamsize>(sizeof(T) * count));
    return static_cast<bool>(file);
}

// The file's allocated writable sections, where they are loaded; none when it cannot be read.
std::vector<Section> writableSections(const std::string& utf8File, std::uintptr_t base) {
    std::ifstream file(utf8File, std::ios::binary);
    ElfW(Ehdr) header{};
    // The entry size must match this build's Shdr, which rejects a file of the other ELF class.
    // With e_shnum zero the index test fails, so headers[0] is never taken from an empty vector.
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shstrndx >= header.e_shnum)
        return {};
    std::vector<ElfW(Shdr)> headers(header.e_shnum);
    if (!readAt(file, header.e_shoff, headers[0], headers.size())) return {};
    const ElfW(Shdr)& namesHeader = headers[header.e_shstrndx];
    std::string names(namesHeader.sh_size, '\0');
    if (names.empty() || !readAt(file, namesHeader.sh_offset, names[0], names.size())) return {};
    std::vector<Section> sections;
    for (const ElfW(Shdr)& section : headers) {
        // Thread-local templates are copied for each thread, never written where they lie.
        if ((section.sh_flags & SHF_ALLOC) == 0 || (section.sh_flags & SHF_WRITE) == 0 ||
            (section.sh_flags & SHF_TLS) != 0 || section.sh_size == 0 || section.sh_name >= names.size())
            continue;
        const std::uintptr_t begin = base + section.sh_addr;
        // sh_name is below the table size, and the std::string always ends in a NUL, so the name
        // read here stays inside `names`.
        sections.push_back({names.c_str() + section.sh_name, {begin, begin + section.sh_size}});
    }
    return sections;
}

// Written by the dynamic loader: symbol addresses it fills in, at load or on first call.
bool loaderOwned(const std::string& section) { return section == ".got" || section == ".got.plt"; }
} // namespace

std::vector<DataPiece> writableData(SymbolAddress inside, const std::string& utf8File) {
    Image image;
    image.inside = reinterpret_cast<std::uintptr_t>(inside);
    dl_iterate_phdr(&findImage, &image);
    if (!image.found) return {};
    const std::vector<Section> sections = writableSections(utf8File, image.base);
    std::vector<DataPiece> pieces;
    for (std::size_t segment = 0; segment < image.writable.size(); ++segment) {
        const Range range = image.writable[segment];
        bool named = false;
        for (const Section& section : sections) {
            const std::uintptr_t begin = std::max(range.begin, section.range.begin);
            const std::uintptr_t end = std::min(range.end, section.range.end);
            if (end <= begin) continue;
            named = true;
            // `named` is set before this skip, so a segment overlapped only by .got yields nothing
            // rather than the whole-segment fallback.
            if (loaderOwned(section.name)) continue;
            pieces.push_back({section.name, begin - section.range.begin, reinterpret_cast<const std::byte*>(begin),
                              end - begin});
        }
        // Reached for every segment when the file could not be read and `sections` is empty;
        // segments are numbered from 1 in the order findImage kept them.
        if (!named) {
            pieces.push_back({"writable segment " + std::to_string(segment + 1), 0,
                              reinterpret_cast<const std::byte*>(range.begin), range.end - range.begin});
        }
    }
    return pieces;
}

} // namespace host
