// The process's standard streams as modhost uses them. Standard output is kept for modhost
// alone: the process's own (file descriptor 1, and on Windows the standard output handle) is
// pointed at standard error, so that whatever a module prints lands there and never among
// modhost's tables, JSON or sample data. Every write to it is checked, so that a full disk or a
// closed pipe is reported, not lost. Text for people, on standard output and error, is made
// safe on its way (CommandIo's TextOut); sample data and documents go out byte for byte.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "CommandIo.h"

namespace host {

class StandardStreams {
public:
    // Takes standard output over; once per process.
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    const CommandIo& io() const { return streams; }
    // Flushes. None when everything went to standard output; otherwise the system's reason for
    // the first write that failed ("No space left on device").
    std::optional<std::string> finish();

private:
    class OutputBuffer;
    std::unique_ptr<OutputBuffer> outputBuffer;
    std::ostream output; // documents, straight to the kept descriptor
    CommandIo streams;
};

} // namespace host
