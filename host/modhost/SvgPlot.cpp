/*
 * Turns a PlotData into one SVG string in a single pass. The x range comes from the finite x
 * values. The y range comes from the finite y values, widened to hold any given tick values and
 * then padded by kMargin. The px and py functions map data onto the plot rectangle. Elements are
 * written in layers (grid, zero lines, frame, labels, then the curve), so each later layer draws
 * over the earlier ones. The x ticks always come from niceTicks, while the y ticks do so only when
 * no labels are given, and the left margin grows with the widest y label.
 */
#include "SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "host/base/SafeText.h"

namespace host {
namespace {
// Canvas size in SVG user units. kTop, kRight and kBottom are fixed margins around the plot
// rectangle, while the left margin is worked out in renderSvg with kMinLeft as its floor.
constexpr double kWidth = 760.0;
constexpr double kHeight = 460.0;
constexpr double kTop = 70.0;
constexpr double kRight = 24.0;
constexpr double kBottom = 56.0;
constexpr double kMinLeft = 64.0;
constexpr double kCharWidth = 7.0; // of the 12-pixel tick font, for making room for labels
constexpr double kMargin = 0.05;   // of the y range, above and below the curve
constexpr int kTickCount = 7;

// Coordinates are always written in fixed notation with two decimals, independent of the stream's
// formatting state, so 380.0 becomes "380.00" and a value never turns into an exponent.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// With %.6g at most six significant digits show, so 0.30000000000000004 prints as 0.3 and 1000000
// prints as 1e+06.
std::string tickLabel(double value) {
    if (std::fabs(value) < 1e-12) value = 0.0; // no "-0" and no 1e-17 from the tick arithmetic
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

struct Range {
    double low;
    double high;
};

// NaN and infinities are skipped. With no finite value at all the range falls back to [-1, 1], and
// a single repeated value v gives [v-1, v+1], so the range's width is never zero when renderSvg
// divides by it.
Range finiteRange(const std::vector<double>& values) {
    Range range{INFINITY, -INFINITY};
    for (const double v : values) {
        if (!std::isfinite(v)) continue;
        range.low = std::min(range.low, v);
        range.high = std::max(range.high, v);
    }
    if (!std::isfinite(range.low)) return {-1.0, 1.0};
    if (range.low == range.high) return {range.low - 1.0, range.high + 1.0};
    return range;
}
} // namespace

// The step is the first of 1, 2, 5 or 10 times the power of ten at or below the rough step (span /
// count) that is not smaller than it. For example, with low 0, high 3.3 and count 7 the rough step
// is 0.471 and the power is 0.1, so 0.5 is chosen and the ticks are 0, 0.5, … 3.0, seven in all.
std::vector<double> niceTicks(double low, double high, int count) {
    std::vector<double> ticks;
    // The negated comparison also catches NaN bounds, so a reversed, empty or NaN range, or a
    // count below one, yields no ticks.
    if (!(high > low) || count < 1) return ticks;
    const double rough = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    // The 1e-9 slack keeps a bound that lies on a tick from losing it after division rounding. For
    // example, low/step = 2.0000000001 still gives a first index of 2, not 3.
    const double first = std::ceil(low / step - 1e-9);
    const double last = std::floor(high / step + 1e-9);
    // Ticks are whole-number indices times the step, not a running sum, so rounding does not build
    // up along the axis.
    for (double i = first; i <= last; i += 1.0) ticks.push_back(i * step);
    return ticks;
}

std::string renderSvg(const PlotData& plot) {
    const Range xRange = finiteRange(plot.x);
    Range yRange = finiteRange(plot.y);
    // Given tick values widen the y range, so every labelled tick lies inside the plot even when
    // no data point reaches it.
    for (const auto& [value, label] : plot.yTickLabels) {
        yRange.low = std::min(yRange.low, value);
        yRange.high = std::max(yRange.high, value);
    }
    // Adds five percent of the span above and below. With y from 0 to 10 the axis runs from -0.5
    // to 10.5, which also puts zero strictly inside and draws the zero line.
    const double pad = (yRange.high - yRange.low) * kMargin;
    yRange = {yRange.low - pad, yRange.high + pad};

    std::vector<std::pair<double, std::string>> yTicks = plot.yTickLabels;
    if (yTicks.empty()) {
        for (const double tick : niceTicks(yRange.low, yRange.high, kTickCount)) yTicks.emplace_back(tick, tickLabel(tick));
    }
    std::size_t widest = 0;
    for (const auto& tick : yTicks) widest = std::max(widest, tick.second.size());
    // Room for the labels: 28 units plus 7 per byte of the widest label, but never less than
    // kMinLeft. A six-character label needs 28 + 42 = 70, so the margin becomes 70 instead of 64.
    const double left = std::max(kMinLeft, 28.0 + kCharWidth * static_cast<double>(widest));
    const double plotWidth = kWidth - left - kRight;
    const double plotHeight = kHeight - kTop - kBottom;
    // py flips the axis because SVG's y grows downward: yRange.high lands on kTop and yRange.low
    // lands on the bottom edge of the frame.
    const auto px = [&](double x) { return left + (x - xRange.low) / (xRange.high - xRange.low) * plotWidth; };
    const auto py = [&](double y) { return kTop + (yRange.high - y) / (yRange.high - yRange.low) * plotHeight; };

    std::ostringstream svg;
    // Title and subtitle are user text placed inside XML, so they go through xmlSafe; the numeric
    // attributes need no escaping.
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << number(kWidth / 2) << "\" y=\"26\" font-size=\"17\" text-anchor=\"middle\">"
        << xmlSafe(plot.title) << "</text>\n"
        << "<text x=\"" << number(kWidth / 2) << "\" y=\"48\" font-size=\"12\" fill=\"#555\" text-anchor=\"middle\">"
        << xmlSafe(plot.subtitle) << "</text>\n";

    svg << "<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
    // Computed once so that the grid lines here and the labels below use the same positions.
    const std::vector<double> xTicks = niceTicks(xRange.low, xRange.high, kTickCount);
    for (const double tick : xTicks) {
        svg << "<line x1=\"" << number(px(tick)) << "\" y1=\"" << number(kTop) << "\" x2=\"" << number(px(tick))
            << "\" y2=\"" << number(kTop + plotHeight) << "\"/>\n";
    }
    for (const auto& tick : yTicks) {
        svg << "<line x1=\"" << number(left) << "\" y1=\"" << number(py(tick.first)) << "\" x2=\""
            << number(left + plotWidth) << "\" y2=\"" << number(py(tick.first)) << "\"/>\n";
    }
    svg << "</g>\n";
    // The zero lines, where they fall inside, a little darker than the grid.
    svg << "<g stroke=\"#b0b0b0\" stroke-width=\"1\">\n";
    // A zero line is drawn only when zero lies strictly between the range's ends, not on an edge,
    // where the frame already shows it.
    if (xRange.low < 0.0 && xRange.high > 0.0) {
        svg << "<line x1=\"" << number(px(0.0)) << "\" y1=\"" << number(kTop) << "\" x2=\"" << number(px(0.0))
            << "\" y2=\"" << number(kTop + plotHeight) << "\"/>\n";
    }
    if (yRange.low < 0.0 && yRange.high > 0.0) {
        svg << "<line x1=\"" << number(left) << "\" y1=\"" << number(py(0.0)) << "\" x2=\"" << number(left + plotWidth)
            << "\" y2=\"" << number(py(0.0)) << "\"/>\n";
    }
    svg << "</g>\n";
    svg << "<rect x=\"" << number(left) << "\" y=\"" << number(kTop) << "\" width=\"" << number(plotWidth)
        << "\" height=\"" << number(plotHeight) << "\" fill=\"none\" stroke=\"#333\"/>\n";

    svg << "<g font-size=\"12\" fill=\"#333\">\n";
    for (const double tick : xTicks) {
        svg << "<text x=\"" << number(px(tick)) << "\" y=\"" << number(kTop + plotHeight + 18)
            << "\" text-anchor=\"middle\">" << tickLabel(tick) << "</text>\n";
    }
    // Labels are right-aligned 8 units left of the frame and moved 4 units down, so the 12-unit
    // text sits roughly centred on its grid line.
    for (const auto& [value, label] : yTicks) {
        svg << "<text x=\"" << number(left - 8) << "\" y=\"" << number(py(value) + 4) << "\" text-anchor=\"end\">"
            << xmlSafe(label) << "</text>\n";
    }
    svg << "<text x=\"" << number(left + plotWidth / 2) << "\" y=\"" << number(kHeight - 14)
        << "\" text-anchor=\"middle\" font-size=\"13\">" << xmlSafe(plot.xLabel) << "</text>\n";
    // The y axis title is rotated a quarter turn counter-clockwise about its own anchor, 16 units
    // from the left edge.
    svg << "<text transform=\"translate(16 " << number(kTop + plotHeight / 2)
        << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" << xmlSafe(plot.yLabel) << "</text>\n";
    svg << "</g>\n";

    // The curve: one polyline per run of finite points.
    std::vector<std::string> runs;
    std::string points;
    double previousY = NAN;
    // Only index pairs present in both vectors are drawn; surplus entries in the longer vector are
    // ignored.
    const std::size_t count = std::min(plot.x.size(), plot.y.size());
    for (std::size_t i = 0; i < count; ++i) {
        const double x = plot.x[i];
        const double y = plot.y[i];
        // Inside a flat run only its two ends matter: a choice curve shrinks to its steps.
        const bool inFlatRun = i > 0 && i + 1 < count && y == plot.y[i - 1] && y == plot.y[i + 1];
        // A point is dropped only when it is finite itself. NaN never compares equal, so a NaN y
        // is never inside a run, and a point with an infinite x still breaks the curve. For y =
        // 1,1,1,1,2, indices 1 and 2 are dropped.
        if (inFlatRun && std::isfinite(x) && std::isfinite(y)) continue;
        // A non-finite point closes the current run. Resetting previousY keeps a step from
        // bridging the gap.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            if (!points.empty()) runs.push_back(points);
            points.clear();
            previousY = NAN;
            continue;
        }
        // In step mode a change of y first adds the new x at the old y. Going from (1,0) to (2,5)
        // therefore emits (1,0), (2,0), (2,5): a horizontal, then a vertical segment.
        if (plot.steps && std::isfinite(previousY) && y != previousY) {
            points += number(px(x)) + "," + number(py(previousY)) + " ";
        }
        points += number(px(x)) + "," + number(py(y)) + " ";
        previousY = y;
    }
    if (!points.empty()) runs.push_back(points);
    svg << "<g fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" stroke-linejoin=\"round\">\n";
    for (std::string& run : runs) {
        // Each point was appended with a trailing space. Runs are only pushed when non-empty, so
        // there is always a character to remove.
        run.pop_back();
        svg << "<polyline points=\"" << run << "\"/>\n";
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

} // namespace host
