// Collects nanoseconds per sample for every (variant, input kind, block size) and prints them
// with their ratios to memcpy, to the scalar loop and to the in-range case.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "BenchWorkload.h"

inline constexpr const char* kMemcpyVariantName = "memcpy";
inline constexpr const char* kScalarLoopVariantName = "scalar loop";

class BenchTable {
public:
    void add(const std::string& variant, InputKind kind, int blockSize, double nsPerSample);

    // Three tables per input kind: ns per sample, time over memcpy's (1.00: as fast as the
    // copy), and the scalar loop's time over this variant's (plain loop / module, the speed-up);
    // beyond in range a fourth, time over the same variant's in-range time (what clamping or
    // copying costs).
    void print(std::FILE* out, const char* title) const;

private:
    struct Entry {
        std::string variant;
        InputKind kind;
        int blockSize;
        double nsPerSample;
    };
    const Entry* find(const std::string& variant, InputKind kind, int blockSize) const;

    std::vector<Entry> entries;
    std::vector<std::string> variants; // in the order they first appeared
};
