// A one-line progress bar on standard error for jobs long enough to make a person wonder: it
// appears only on a terminal, only once the job has run for a moment, redraws a few times a
// second at most, and clears its line when done.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "CommandIo.h"

namespace host {

class ProgressBar {
public:
    ProgressBar(TextOut err, bool enabled, std::int64_t total, std::string label);
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int64_t done);
    void finish();
    bool shown() const { return drawn; }

    static constexpr std::chrono::milliseconds kDelay{400};    // quicker jobs show nothing
    static constexpr std::chrono::milliseconds kInterval{100}; // between redraws
    static constexpr int kWidth = 30;                           // characters of bar

private:
    using Clock = std::chrono::steady_clock;
    TextOut out;
    bool enabled;
    std::int64_t total;
    std::string label;
    Clock::time_point started = Clock::now();
    Clock::time_point lastDraw{};
    bool drawn = false;
};

} // namespace host
