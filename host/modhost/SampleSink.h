// Where render puts what it ran: a file writer, or the summary table printed on stdout.
#pragma once

#include <cstdint>
#include <span>

namespace host {

class SampleSink {
public:
    virtual ~SampleSink() = default;
    // Samples [first, first + n) of the render: what went into the driven input (before the
    // module saw it) and what came out of the recorded output. Both spans have length n.
    virtual void write(std::int64_t first, std::span<const float> input, std::span<const float> output) = 0;
    // After the last block: headers that depend on the length, trailing text. Throws HostError.
    virtual void finish() {}
};

} // namespace host
