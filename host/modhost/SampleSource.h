// Where the samples for a module's driven input come from: a generated signal or a file.
#pragma once

#include <cstdint>
#include <span>

namespace host {

class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Samples [first, first + out.size()); silence past the end. The renderer asks in order,
    // which a file read as the render goes relies on (StreamedSamples).
    virtual void fill(std::int64_t first, std::span<float> out) const = 0;
    // How many samples the source really has; past them the input counts as static.
    virtual std::int64_t length() const = 0;
    // False for a pipe: its length() is then the samples read so far, and the whole length
    // once fill has met the end.
    virtual bool lengthKnown() const { return true; }
};

} // namespace host
