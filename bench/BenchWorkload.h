// The buffers one benchmark case runs on: an Input block of a given size and kind, the four
// bound buffers as the host fills them, and the Output block.
#pragma once

#include <cstddef>
#include <vector>

enum class InputKind : int {
    InRange = 0,     // every sample inside [Low in, High in]
    SomeClamped = 1, // 3% of the samples outside, at random positions
    EqualBounds = 2, // Low in = High in: the pass-through copy
};

inline constexpr InputKind kInputKinds[] = {InputKind::InRange, InputKind::SomeClamped,
                                            InputKind::EqualBounds};
const char* inputKindName(InputKind kind);

// Block sizes: the short blocks a host makes when it splits at events (around and between the
// vector widths of 4, 8 and 16 floats), the usual ones that stay in the caches, and one that
// streams through memory.
inline constexpr int kBenchBlockSizes[] = {1,  2,  3,  4,   7,    8,    15,     16,
                                           31, 32, 64, 256, 1024, 4096, 1 << 20};

// One float buffer aligned to a cache line, as a host would hand it over.
class SampleBuffer {
public:
    explicit SampleBuffer(int count);
    float* data() { return first; }
    const float* data() const { return first; }
    int size() const { return count; }

private:
    std::vector<float> storage;
    float* first = nullptr;
    int count = 0;
};

struct RescalerBoundValues {
    float lowIn;
    float highIn;
    float lowOut;
    float highOut;
};

class BenchWorkload {
public:
    BenchWorkload(InputKind kind, int sampleCount);

    InputKind kind() const { return inputKind; }
    int sampleCount() const { return input.size(); }
    const RescalerBoundValues& bounds() const { return boundValues; }

    // In pin order: Input, Low in, High in, Low out, High out, Output.
    float* pinBuffer(int pin);

    SampleBuffer input;
    SampleBuffer output;

private:
    InputKind inputKind;
    RescalerBoundValues boundValues;
    SampleBuffer lowIn;
    SampleBuffer highIn;
    SampleBuffer lowOut;
    SampleBuffer highOut;
};
