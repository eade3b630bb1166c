// What render prints without --out: evenly spaced samples (input beside output) and the range of
// the output, gathered while the render runs without keeping the samples; as a table for people
// or as part of a JSON document.
#pragma once

#include <cstdint>
#include <vector>

#include "CommandIo.h"
#include "SampleSink.h"

#include "host/base/JsonWriter.h"

namespace host {

class SampleTable : public SampleSink {
public:
    // `rows` samples out of `total`, the first and the last among them.
    SampleTable(std::int64_t total, int rows, double sampleRate);
    void write(std::int64_t first, std::span<const float> input, std::span<const float> output) override;
    void print(TextOut out) const;
    // "rows": [{"sample", "seconds", "input", "output"}...], "output": {"lowest", "highest",
    // "notFinite"}: two members of the object `json` is in.
    void writeJson(JsonWriter& json) const;

private:
    struct Row {
        std::int64_t sample;
        float input;
        float output;
    };
    double rate;
    std::vector<std::int64_t> picks;
    std::size_t next = 0; // the first pick not yet reached
    std::vector<Row> rows;
    float low;
    float high;
    std::int64_t finite = 0;
    std::int64_t notFinite = 0;
};

} // namespace host
