// libsndfile's virtual I/O over a seekable C++ stream, so that the sound files render writes
// (and standard input spooled for reading) live in an AtomicFile, which decides where the
// bytes land and removes them when the job fails.
#pragma once

#include <iosfwd>
#include <string>

#include <sndfile.h>

namespace host {

// The callbacks for sf_open_virtual; its user data is the std::iostream*. Reads and writes
// share one position, as in a file.
const SF_VIRTUAL_IO& soundStreamIo();

// libsndfile's last error for `file` (nullptr: the last sf_open*) as a sentence fragment,
// without its trailing full stop.
std::string soundFileError(SNDFILE* file);

} // namespace host
