/*
 * Gathers a few evenly spaced rows and the range of finite outputs while blocks stream past, then
 * prints them as a text table or as JSON members. Picks are fixed up front, and write walks them
 * with the cursor next, so blocks must come in order and cover every sample.
 */
#include "SampleTable.h"

#include <algorithm>
#include <cmath>

#include "host/base/NumberText.h"
#include "TextTable.h"

namespace host {
namespace {
using Align = TextTable::Align;
}

SampleTable::SampleTable(std::int64_t total, int rowCount, double sampleRate)
    : rate(sampleRate), low(INFINITY), high(-INFINITY) {
    const std::int64_t count = std::min<std::int64_t>(total, rowCount);
    // Pick i is i*(total-1)/(count-1). With total 1000 and 5 rows, that gives 0, 249, 499, 749 and
    // 999. A count of 1 picks sample 0, and a count of 0 or less picks nothing.
    for (std::int64_t i = 0; i < count; ++i) picks.push_back(count == 1 ? 0 : i * (total - 1) / (count - 1));
    rows.reserve(picks.size());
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
    // Takes every pick that falls before this block's end. Because blocks arrive in order, each
    // such pick lies at or after first, so `at` indexes inside the block.
    for (; next < picks.size() && picks[next] < end; ++next) {
        const auto at = static_cast<std::size_t>(picks[next] - first);
        rows.push_back({picks[next], input[at], output[at]});
    }
}

void SampleTable::print(TextOut out) const {
    TextTable table({{"sample", Align::Right}, {"seconds", Align::Right}, {"input", Align::Right}, {"output", Align::Right}},
                    "  ");
    for (const Row& row : rows) {
        table.addRow({std::to_string(row.sample), formatDouble(static_cast<double>(row.sample) / rate, 6),
                      formatFloat(row.input), formatFloat(row.output)});
    }
    table.print(out);
    out << "\noutput: ";
    // With no finite sample the bounds are still infinite, so they are left out. When every sample
    // is finite, the count of non-finite samples is left out.
    if (finite > 0) out << "lowest " << formatFloat(low) << ", highest " << formatFloat(high);
    if (notFinite > 0) out << (finite > 0 ? "; " : "") << notFinite << " samples not finite";
    out << '\n';
}

void SampleTable::writeJson(JsonWriter& json) const {
    json.key("rows");
    json.beginArray();
    for (const Row& row : rows) {
        json.beginObject();
        json.key("sample");
        json.value(row.sample);
        json.key("seconds");
        json.value(static_cast<double>(row.sample) / rate);
        json.key("input");
        json.value(row.input);
        json.key("output");
        json.value(row.output);
        json.endObject();
    }
    json.endArray();
    json.key("output");
    json.beginObject();
    json.key("lowest");
    // Without a finite sample there is no range, so null stands in place of the infinities, which
    // JSON cannot hold.
    if (finite > 0) json.value(low); else json.null();
    json.key("highest");
    if (finite > 0) json.value(high); else json.null();
    json.key("notFinite");
    json.value(notFinite);
    json.endObject();
}

} // namespace host

