// A plain-text table for the terminal: columns as wide as their widest cell, numbers aligned
// to the right, text to the left.
#pragma once

#include <string>
#include <vector>

#include "CommandIo.h"

namespace host {

class TextTable {
public:
    enum class Align { Left, Right };
    struct Column {
        std::string heading; // a table whose headings are all empty prints no heading line
        Align align = Align::Left;
        std::size_t minWidth = 0;
        std::size_t gap = 2; // blanks before the column (none before the first)
    };

    explicit TextTable(std::vector<Column> columns, std::string indent = "");
    void addRow(std::vector<std::string> cells); // missing cells are empty
    // A line printed as it is under the row before it, outside the columns.
    void addNote(std::string line);
    void print(TextOut out) const;
    // One row laid out on the widths so far, widened where its own cells need it: for a table
    // printed row by row as its rows come.
    std::string line(std::vector<std::string> cells) const;

    // Characters a terminal shows for a UTF-8 text (continuation bytes take no room).
    static std::size_t displayWidth(const std::string& text);

private:
    struct Row {
        std::vector<std::string> cells;
        bool note = false;
    };
    std::vector<std::size_t> widths() const;
    std::string layOut(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) const;
    std::vector<Column> columns;
    std::string indent;
    std::vector<Row> rows;
};

} // namespace host
