/*
 * Draws a one-line text bar on the error stream, redrawn in place after a carriage return. Nothing
 * appears until kDelay has passed since started. Later redraws come at most once per kInterval.
 * finish blanks the line only if something was drawn.
 */
#include "ProgressBar.h"

#include <algorithm>

namespace host {

// A count of zero or less disables the bar, which also keeps update from dividing by zero.
ProgressBar::ProgressBar(TextOut err, bool on, std::int64_t count, std::string text)
    : out(err), enabled(on && count > 0), total(count), label(std::move(text)) {}

void ProgressBar::update(std::int64_t done) {
    if (!enabled) return;
    const Clock::time_point now = Clock::now();
    if (now - started < kDelay || (drawn && now - lastDraw < kInterval)) return;
    lastDraw = now;
    drawn = true;
    const double fraction = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    const int filled = static_cast<int>(fraction * kWidth);
    out << '\r' << label << " [" << std::string(static_cast<std::size_t>(filled), '#')
        << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] "
        << static_cast<int>(fraction * 100.0) << "%" << std::flush;
}

void ProgressBar::finish() {
    if (!drawn) return;
    drawn = false;
    const std::size_t lineLength = label.size() + kWidth + 8;
    out << '\r' << std::string(lineLength, ' ') << '\r' << std::flush;
}

} // namespace host
