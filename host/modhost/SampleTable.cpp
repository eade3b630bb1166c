#include "SampleTable.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace host {
namespace {
using Align = TextTable::Align;
}

SampleTable::SampleTable(std::int64_t total, int rows, double sampleRate)
    : rate(sampleRate),
      table({{"sample", Align::Right}, {"seconds", Align::Right}, {"input", Align::Right}, {"output", Align::Right}},
            "  "),
      low(INFINITY),
      high(-INFINITY) {
    const std::int64_t count = std::min<std::int64_t>(total, rows);
    for (std::int64_t i = 0; i < count; ++i) picks.push_back(count == 1 ? 0 : i * (total - 1) / (count - 1));
}

void SampleTable::write(std::int64_t first, std::span<const float> input, std::span<const float> output) {
    for (const float y : output) {
        if (std::isfinite(y)) {
            low = std::min(low, y);
            high = std::max(high, y);
            ++finite;
        } else {
            ++notFinite;
        }
    }
    const std::int64_t end = first + static_cast<std::int64_t>(output.size());
    for (; next < picks.size() && picks[next] < end; ++next) {
        const auto at = static_cast<std::size_t>(picks[next] - first);
        table.addRow({std::to_string(picks[next]), formatDouble(static_cast<double>(picks[next]) / rate, 6),
                      formatFloat(input[at]), formatFloat(output[at])});
    }
}

void SampleTable::print(std::ostream& out) const {
    table.print(out);
    out << "\noutput: ";
    if (finite > 0) out << "lowest " << formatFloat(low) << ", highest " << formatFloat(high);
    if (notFinite > 0) out << (finite > 0 ? "; " : "") << notFinite << " samples not finite";
    out << '\n';
}

} // namespace host
