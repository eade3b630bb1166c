// What render prints without --out: a table of evenly spaced samples (input beside output) and
// the range of the output, gathered while the render runs without keeping the samples.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "SampleSink.h"
#include "TextTable.h"

namespace host {

class SampleTable : public SampleSink {
public:
    // `rows` samples out of `total`, the first and the last among them.
    SampleTable(std::int64_t total, int rows, double sampleRate);
    void write(std::int64_t first, std::span<const float> input, std::span<const float> output) override;
    void print(std::ostream& out) const;

private:
    double rate;
    std::vector<std::int64_t> picks;
    std::size_t next = 0;
    TextTable table;
    float low;
    float high;
    std::int64_t finite = 0;
    std::int64_t notFinite = 0;
};

} // namespace host
