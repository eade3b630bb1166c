// Where a sound file's header says its samples end, read from the header itself, so that a
// file cut short (a copy or download that stopped) is told from a whole one in the same way
// whichever libsndfile reads it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace host {

// The offset, from the start of the file, just past the sample data the header announces: the
// "data" chunk of a WAV (RIFF, RIFX, and RF64 with its 64-bit size from "ds64"), the "SSND"
// chunk of an AIFF or AIFC, or the data of an AU. None for other formats and for headers that
// leave the size open (an AU written to a pipe). Reads from the start of `file` and leaves its
// position there.
std::optional<std::uint64_t> declaredSampleDataEnd(std::istream& file);

} // namespace host
