/*
 * Rows are kept as given, and column widths are recomputed on each print or line call from the
 * headings, each column's minWidth and every non-note row, all measured with displayWidth. layOut
 * pads each cell to its column and strips trailing blanks. Note rows bypass the columns and print
 * after the indent.
 */
#include "TextTable.h"

#include <algorithm>

namespace host {

TextTable::TextTable(std::vector<Column> cols, std::string prefix) : columns(std::move(cols)), indent(std::move(prefix)) {}

void TextTable::addRow(std::vector<std::string> cells) {
    // Extra cells are dropped and missing ones become empty, so every row has exactly one cell per
    // column, which widths and layOut index directly.
    cells.resize(columns.size());
    rows.push_back(Row{std::move(cells), false});
}

void TextTable::addNote(std::string line) { rows.push_back(Row{{std::move(line)}, true}); }

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as 1. A
// character a terminal draws double-wide still counts as 1.
std::size_t TextTable::displayWidth(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::size_t> TextTable::widths() const {
    std::vector<std::size_t> found;
    for (const Column& column : columns) found.push_back(std::max(column.minWidth, displayWidth(column.heading)));
    for (const Row& row : rows) {
        if (row.note) continue;
        for (std::size_t i = 0; i < columns.size(); ++i) found[i] = std::max(found[i], displayWidth(row.cells[i]));
    }
    return found;
}

std::string TextTable::layOut(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) const {
    std::string text = indent;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Each width is at least as large as every cell laid out with it, so this subtraction does
        // not wrap around.
        const std::string padding(widths[i] - displayWidth(cells[i]), ' ');
        if (i > 0) text.append(columns[i].gap, ' ');
        if (columns[i].align == Align::Right) {
            text += padding + cells[i];
        } else {
            text += cells[i];
            // The last column, when left-aligned, gets no padding, so lines do not end in blanks.
            if (i + 1 < columns.size()) text += padding;
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The row is not stored, so a later row that is wider can lay out a column wider than earlier
// lines did.
std::string TextTable::line(std::vector<std::string> cells) const {
    cells.resize(columns.size());
    std::vector<std::size_t> wide = widths();
    for (std::size_t i = 0; i < columns.size(); ++i) wide[i] = std::max(wide[i], displayWidth(cells[i]));
    return layOut(cells, wide);
}

void TextTable::print(TextOut out) const {
    const std::vector<std::size_t> wide = widths();
    std::vector<std::string> headings;
    for (const Column& column : columns) headings.push_back(column.heading);
    // A heading line is printed only when at least one heading is non-empty.
    if (std::any_of(headings.begin(), headings.end(), [](const std::string& heading) { return !heading.empty(); })) {
        out << layOut(headings, wide) << '\n';
    }
    for (const Row& row : rows) {
        if (row.note) {
            out << indent << row.cells[0] << '\n';
        } else {
            out << layOut(row.cells, wide) << '\n';
        }
    }
}

} // namespace host
