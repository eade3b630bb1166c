// The floating-point environment a module shares with its host: the control bits of the SSE
// control and status register (MXCSR without its sticky exception flags) and the x87 control
// word. A module that changes them and does not restore them changes every later computation
// of the host thread that called it.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct FloatEnvironment {
    std::uint32_t mxcsr = 0;      // control bits only
    std::uint16_t x87Control = 0; // the whole control word

    bool operator==(const FloatEnvironment&) const = default;
};

// Whether this processor has the two registers (x86 and x86-64).
bool floatEnvironmentAvailable();

FloatEnvironment currentFloatEnvironment();
// Sets both registers; the sticky flags of MXCSR are cleared.
void setFloatEnvironment(const FloatEnvironment& environment);

// What a thread starts with here: all exceptions masked, rounding to nearest, no flush to zero;
// x87 precision 64 bits (Linux) or 53 (Windows).
FloatEnvironment platformDefaultEnvironment();
// Whether each register that differs between the two holds, in `after`, a value some runtime
// of this platform starts with (on Windows the x87 precision is 53 bits after msvcrt's start
// and 64 after MinGW's): what a library's start-up code may do while it is loaded.
bool changesOnlyToDefaults(const FloatEnvironment& before, const FloatEnvironment& after);
// What many hosts run their audio threads with: the default, and flush-to-zero and
// denormals-are-zero on, and (where it is 64 bits) the x87 precision at 53 bits.
FloatEnvironment audioHostEnvironment();

// "MXCSR 0x1f80 became 0x9fc0 (flush-to-zero on, denormals-are-zero on)", each register that
// differs; empty when none does.
std::string describeEnvironmentChange(const FloatEnvironment& before, const FloatEnvironment& after);

// Puts back, when it ends, the environment found when it was made.
class FloatEnvironmentRestorer {
public:
    FloatEnvironmentRestorer() : saved(currentFloatEnvironment()) {}
    ~FloatEnvironmentRestorer() { setFloatEnvironment(saved); }
    FloatEnvironmentRestorer(const FloatEnvironmentRestorer&) = delete;
    FloatEnvironmentRestorer& operator=(const FloatEnvironmentRestorer&) = delete;

private:
    FloatEnvironment saved;
};

} // namespace host
