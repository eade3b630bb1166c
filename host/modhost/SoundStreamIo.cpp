/*
 * Adapts a std::iostream to libsndfile's virtual I/O callbacks. A stream has separate get and put
 * positions, so every callback leaves them equal, and the put position is the one file position
 * that seek and tell report.
 */
#include "SoundStreamIo.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace host {
namespace {
std::iostream& streamOf(void* user) { return *static_cast<std::iostream*>(user); }

// The get and put positions move together: libsndfile sees one file position.
sf_count_t position(std::iostream& stream) {
    // A short read leaves failure flags that make tellp return -1, so they are cleared first.
    stream.clear();
    return static_cast<sf_count_t>(stream.tellp());
}

sf_count_t length(void* user) {
    std::iostream& stream = streamOf(user);
    const sf_count_t here = position(stream);
    // The end is found by moving the put position, then both positions are set back to where they
    // were.
    stream.seekp(0, std::ios::end);
    const sf_count_t end = static_cast<sf_count_t>(stream.tellp());
    stream.seekp(here);
    stream.seekg(here);
    return end;
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
    std::iostream& stream = streamOf(user);
    stream.clear();
    // SEEK_SET and SEEK_CUR map directly, and any other whence counts from the end.
    const auto direction = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    stream.seekp(offset, direction);
    const sf_count_t at = static_cast<sf_count_t>(stream.tellp());
    stream.seekg(at);
    return at;
}

sf_count_t read(void* data, sf_count_t count, void* user) {
    std::iostream& stream = streamOf(user);
    // Reading starts at the put position, which a write may have moved.
    stream.seekg(position(stream));
    stream.read(static_cast<char*>(data), static_cast<std::streamsize>(count));
    const auto got = stream.gcount();
    // A short read sets eof and fail. Clearing them lets the put position follow and keeps later
    // seeks and tells working.
    stream.clear();
    stream.seekp(stream.tellg());
    return static_cast<sf_count_t>(got);
}

sf_count_t write(const void* data, sf_count_t count, void* user) {
    std::iostream& stream = streamOf(user);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
    // Returning 0 tells libsndfile that nothing was written.
    return stream.good() ? count : 0;
}

sf_count_t tell(void* user) { return position(streamOf(user)); }
} // namespace

const SF_VIRTUAL_IO& soundStreamIo() {
    static const SF_VIRTUAL_IO io{&length, &seek, &read, &write, &tell};
    return io;
}

std::string soundFileError(SNDFILE* file) {
    std::string why = sf_strerror(file);
    while (!why.empty() && (why.back() == '.' || why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return why;
}

} // namespace host
