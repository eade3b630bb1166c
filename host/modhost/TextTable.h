// A plain-text table for the terminal: columns as wide as their widest cell, numbers aligned
// to the right, text to the left.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace host {

class TextTable {
public:
    enum class Align { Left, Right };
    struct Column {
        std::string heading;
        Align align = Align::Left;
    };

    explicit TextTable(std::vector<Column> columns, std::string indent = "");
    void addRow(std::vector<std::string> cells); // missing cells are empty
    // A line printed as it is under the row before it, outside the columns.
    void addNote(std::string line);
    void print(std::ostream& out) const;

    // Characters a terminal shows for a UTF-8 text (continuation bytes take no room).
    static std::size_t displayWidth(const std::string& text);

private:
    struct Row {
        std::vector<std::string> cells;
        bool note = false;
    };
    std::vector<Column> columns;
    std::string indent;
    std::vector<Row> rows;
};

} // namespace host
