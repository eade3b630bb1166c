#include "TextTable.h"

#include <algorithm>

namespace host {
namespace {
constexpr const char* kGap = "  ";
}

TextTable::TextTable(std::vector<Column> cols, std::string prefix) : columns(std::move(cols)), indent(std::move(prefix)) {}

void TextTable::addRow(std::vector<std::string> cells) {
    cells.resize(columns.size());
    rows.push_back(Row{std::move(cells), false});
}

void TextTable::addNote(std::string line) { rows.push_back(Row{{std::move(line)}, true}); }

std::size_t TextTable::displayWidth(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void TextTable::print(std::ostream& out) const {
    std::vector<std::size_t> widths;
    for (const Column& column : columns) widths.push_back(displayWidth(column.heading));
    for (const Row& row : rows) {
        if (row.note) continue;
        for (std::size_t i = 0; i < columns.size(); ++i) widths[i] = std::max(widths[i], displayWidth(row.cells[i]));
    }
    const auto printCells = [&](const std::vector<std::string>& cells) {
        std::string line = indent;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string padding(widths[i] - displayWidth(cells[i]), ' ');
            const bool last = i + 1 == columns.size();
            if (i > 0) line += kGap;
            if (columns[i].align == Align::Right) {
                line += padding + cells[i];
            } else {
                line += cells[i];
                if (!last) line += padding;
            }
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    };
    std::vector<std::string> headings;
    for (const Column& column : columns) headings.push_back(column.heading);
    printCells(headings);
    for (const Row& row : rows) {
        if (row.note) {
            out << indent << row.cells[0] << '\n';
        } else {
            printCells(row.cells);
        }
    }
}

} // namespace host
