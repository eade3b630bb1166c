// Where the samples for a module's driven input come from: a generated signal or a file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Samples [first, first + out.size()); silence past the end.
    virtual void fill(std::int64_t first, std::span<float> out) const = 0;
    // How many samples the source really has; past them the input counts as static.
    virtual std::int64_t length() const = 0;
};

// Samples read from a file, held in memory.
class RecordedSamples : public SampleSource {
public:
    explicit RecordedSamples(std::vector<float> samples) : data(std::move(samples)) {}
    void fill(std::int64_t first, std::span<float> out) const override;
    std::int64_t length() const override { return static_cast<std::int64_t>(data.size()); }

private:
    std::vector<float> data;
};

} // namespace host
