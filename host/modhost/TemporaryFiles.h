// The temporary files this process has open, so that they can be removed on every way out:
// unwinding removes them in the normal way, and a signal or crash handler removes them through
// removeAllTemporaryFiles(), which only touches memory set aside at start and calls the system.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>

namespace host {

// Remembers `path` until forgotten; returns a slot, or -1 when every slot is taken (the file
// is then only removed by unwinding). Paths longer than a slot holds are not remembered.
int rememberTemporaryFile(const std::filesystem::path& path) noexcept;
void forgetTemporaryFile(int slot) noexcept;

// From a signal or crash handler: removes every remembered file. Async-signal-safe.
void removeAllTemporaryFiles() noexcept;

// A new, empty file at `path` (replacing one there), open for reading and writing in binary;
// null when it cannot be made. On Windows the file is marked for deletion while it is open, so
// the system removes it with the process's handles however the process ends: a crash, Ctrl-C,
// TerminateProcess from outside, and under Wine SIGTERM and SIGKILL, which no Windows code sees.
// Elsewhere it is an ordinary file, which the signal handlers remove by its remembered path.
std::unique_ptr<std::filebuf> openTemporaryFile(const std::filesystem::path& path);

// For a finished file, before it is closed and takes its name: from now on it outlives the
// process. False when the mark for deletion could not be taken off (closing the file would
// then remove it).
bool keepTemporaryFile(std::filebuf& file) noexcept;

} // namespace host
