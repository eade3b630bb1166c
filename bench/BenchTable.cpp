/*
 * Stores one ns-per-sample figure per variant, input kind and block size, and prints up to four
 * column tables per input kind: raw time, time over memcpy's, the scalar loop's time over this
 * one's, and time over the variant's own in-range time. add() appends entries and records variant
 * names in first-seen order; print() looks every cell up with find(), a linear scan, and writes a
 * dash wherever the entry or the one it is divided by is missing.
 */
#include "BenchTable.h"

#include <algorithm>

namespace {
constexpr int kVariantColumn = 24;
constexpr int kValueColumn = 8;

// Column heading: whole multiples of 1M as M, whole kibibytes from 16K up as K, others in full;
// 1<<20 gives 1M, 16384 gives 16K, 4096 stays 4096.
std::string sizeLabel(int blockSize) {
    constexpr int kMega = 1 << 20;
    constexpr int kKilo = 1 << 10;
    if (blockSize >= kMega && blockSize % kMega == 0)
        return std::to_string(blockSize / kMega) + "M";
    if (blockSize >= 16 * kKilo && blockSize % kKilo == 0)
        return std::to_string(blockSize / kKilo) + "K";
    return std::to_string(blockSize);
}

enum class Measure { NsPerSample, OverMemcpy, SpeedUpOverScalar, OverInRange };
} // namespace

void BenchTable::add(const std::string& variant, InputKind kind, int blockSize,
                     double nsPerSample) {
    entries.push_back({variant, kind, blockSize, nsPerSample});
    // A repeated variant keeps its first position, so rows follow the order of first measurement;
    // duplicate entries are all stored, but find() returns only the earliest.
    if (std::find(variants.begin(), variants.end(), variant) == variants.end()) {
        variants.push_back(variant);
    }
}

const BenchTable::Entry* BenchTable::find(const std::string& variant, InputKind kind,
                                          int blockSize) const {
    for (const Entry& entry : entries) {
        if (entry.variant == variant && entry.kind == kind && entry.blockSize == blockSize) {
            return &entry;
        }
    }
    return nullptr;
}

void BenchTable::print(std::FILE* out, const char* title) const {
    std::fprintf(out, "\n%s\n", title);
    const struct {
        Measure measure;
        const char* heading;
    } tables[] = {
        {Measure::NsPerSample, "ns per sample"},
        {Measure::OverMemcpy, "time / memcpy's time (1.00 = as fast as copying)"},
        {Measure::SpeedUpOverScalar, "plain loop / module: the scalar loop's time over this one's"},
        {Measure::OverInRange, "time / the same variant's in-range time (1.00 = no extra cost)"},
    };
    for (InputKind kind : kInputKinds) {
        bool any = false;
        for (const Entry& entry : entries) any = any || entry.kind == kind;
        // Input kinds with no measurements print no tables.
        if (!any) continue;
        for (const auto& table : tables) {
            // For the in-range kind every cell would be a time over itself, so its fourth table is
            // left out.
            if (table.measure == Measure::OverInRange && kind == InputKind::InRange) continue;
            std::fprintf(out, "\n[%s] %s\n%-*s", inputKindName(kind), table.heading, kVariantColumn,
                         "variant \\ block");
            for (int size : kBenchBlockSizes) {
                std::fprintf(out, "%*s", kValueColumn, sizeLabel(size).c_str());
            }
            std::fprintf(out, "\n");
            for (const std::string& variant : variants) {
                std::fprintf(out, "%-*s", kVariantColumn, variant.c_str());
                for (int size : kBenchBlockSizes) {
                    const Entry* entry = find(variant, kind, size);
                    const Entry* memcpyEntry = find(kMemcpyVariantName, kind, size);
                    const Entry* scalarEntry = find(kScalarLoopVariantName, kind, size);
                    const Entry* inRangeEntry = find(variant, InputKind::InRange, size);
                    // -1 marks a cell with nothing to show; measured times and their ratios are
                    // not negative.
                    double value = -1.0;
                    if (entry != nullptr) {
                        switch (table.measure) {
                        case Measure::NsPerSample: value = entry->nsPerSample; break;
                        case Measure::OverMemcpy:
                            if (memcpyEntry) value = entry->nsPerSample / memcpyEntry->nsPerSample;
                            break;
                        case Measure::SpeedUpOverScalar:
                            // Inverted so that larger means faster: scalar 1.0 ns over module 0.25
                            // ns prints 4.00.
                            if (scalarEntry) value = scalarEntry->nsPerSample / entry->nsPerSample;
                            break;
                        case Measure::OverInRange:
                            if (inRangeEntry)
                                value = entry->nsPerSample / inRangeEntry->nsPerSample;
                            break;
                        }
                    }
                    if (value < 0.0) {
                        std::fprintf(out, "%*s", kValueColumn, "-");
                    } else {
                        // Times get three decimals and ratios two, right-aligned in eight columns.
                        std::fprintf(out, "%*.*f", kValueColumn,
                                     table.measure == Measure::NsPerSample ? 3 : 2, value);
                    }
                }
                std::fprintf(out, "\n");
            }
        }
    }
    std::fflush(out);
}
