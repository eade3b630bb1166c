// The samples of an input file, read as the render goes: memory does not grow with the file,
// and a pipe's length is learnt at its end.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "SampleFileReader.h"
#include "SampleSource.h"

namespace host {

class StreamedSamples : public SampleSource {
public:
    explicit StreamedSamples(std::unique_ptr<SampleFileReader> reader);

    // Forward only, as the renderer asks: samples before `first` not yet read are read and
    // dropped; asking for samples already passed throws HostError. Reading is what the file
    // is for, so the reader moves on behind this const.
    void fill(std::int64_t first, std::span<float> out) const override;
    // The file's length when it is known; otherwise the samples read so far, which is all of
    // them once the input has ended.
    std::int64_t length() const override;
    bool lengthKnown() const override { return known.has_value(); }

private:
    std::unique_ptr<SampleFileReader> file;
    std::optional<std::int64_t> known;
    mutable std::int64_t next = 0; // the sample the reader gives next
    mutable bool ended = false;
    mutable std::vector<float> dropped;
};

} // namespace host
