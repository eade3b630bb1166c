// A line chart as a self-contained SVG document that any browser opens: title, subtitle, axes
// with round-numbered ticks and a grid, and the curve (broken where a value is not finite).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

struct PlotData {
    std::string title;
    std::string subtitle;
    std::string xLabel;
    std::string yLabel;
    std::vector<double> x; // ascending
    std::vector<double> y; // same length; NaN and infinities leave gaps
    // Ticks of the y axis at these values with these labels (list items); automatic when empty.
    std::vector<std::pair<double, std::string>> yTickLabels;
    bool steps = false; // hold each value until the next x, as a choice does
};

std::string renderSvg(const PlotData& plot);

// Round tick positions covering [low, high]: steps of 1, 2 or 5 times a power of ten, about
// `count` of them.
std::vector<double> niceTicks(double low, double high, int count);

} // namespace host
