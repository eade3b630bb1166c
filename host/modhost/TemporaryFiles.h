// The temporary files this process has open, so that they can be removed on every way out:
// unwinding removes them in the normal way, and a signal or crash handler removes them through
// removeAllTemporaryFiles(), which only touches memory set aside at start and calls the system.
#pragma once

#include <filesystem>

namespace host {

// Remembers `path` until forgotten; returns a slot, or -1 when every slot is taken (the file
// is then only removed by unwinding). Paths longer than a slot holds are not remembered.
int rememberTemporaryFile(const std::filesystem::path& path) noexcept;
void forgetTemporaryFile(int slot) noexcept;

// From a signal or crash handler: removes every remembered file. Async-signal-safe.
void removeAllTemporaryFiles() noexcept;

} // namespace host
