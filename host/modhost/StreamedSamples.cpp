/*
 * Feeds a file reader's samples to the render, strictly forward. fill discards samples up to the
 * requested index through a 4096-float scratch buffer, reads what it can into the block, and pads
 * the rest with zeros. The read position and end flag advance inside fill. length reports the
 * header's frame count when known, otherwise the samples read so far.
 */
#include "StreamedSamples.h"

#include <algorithm>

#include "host/loader/HostError.h"

namespace host {

StreamedSamples::StreamedSamples(std::unique_ptr<SampleFileReader> reader)
    : file(std::move(reader)), known(file->info().frames), dropped(4096) {}

std::int64_t StreamedSamples::length() const { return known ? *known : next; }

void StreamedSamples::fill(std::int64_t first, std::span<float> out) const {
    // A request behind the read position cannot be served, because nothing already read is kept.
    if (first < next) {
        throw HostError("the input file was asked for sample " + std::to_string(first) + " after sample " +
                        std::to_string(next) + "; it is read forward only");
    }
    // Never past a known length: a file that holds more than its header says stays at that.
    const auto readable = [&](std::size_t wanted) {
        if (ended) return std::size_t{0};
        // With 10000 frames known, 9000 read and 4096 wanted, only 1000 are read.
        return known ? static_cast<std::size_t>(std::clamp<std::int64_t>(*known - next, 0, static_cast<std::int64_t>(wanted)))
                     : wanted;
    };
    const auto readInto = [&](std::span<float> into) {
        const std::size_t wanted = readable(into.size());
        const std::size_t got = wanted == 0 ? 0 : file->read(into.first(wanted));
        // Any short read marks the end, and every later call reads nothing.
        if (got < into.size()) ended = true;
        next += static_cast<std::int64_t>(got);
        return got;
    };
    // Skips a gap in scratch-sized pieces: with first at 10000 and next at 0, it reads 4096, 4096
    // and then 1808.
    while (next < first && !ended) {
        readInto(std::span<float>(dropped).first(static_cast<std::size_t>(
            std::min<std::int64_t>(first - next, static_cast<std::int64_t>(dropped.size())))));
    }
    // If the input ended before first, the whole block is silence.
    const std::size_t got = next == first ? readInto(out) : 0;
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0.0f);
}

} // namespace host
