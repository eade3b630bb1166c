/*
 * Implements the test helpers that touch files and text. ScratchFolder makes a uniquely named
 * folder under the system temporary folder when constructed. Its write, read and names work only
 * inside that folder, and its destructor deletes the folder with everything in it. csvColumn and
 * collapsedLines turn a command's captured output into values and lines the tests can compare.
 */
#include "CliTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#include "host/base/NumberText.h"

namespace clitest {

ScratchFolder::ScratchFolder() {
    // The per-process counter keeps two folders made within one clock tick apart, and the clock
    // stamp keeps separate test runs apart.
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder = std::filesystem::temp_directory_path() /
             ("modhost-cli-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(folder);
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload reports a failed removal through ignored instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    // Binary mode writes the bytes unchanged, with no line-ending translation, and replaces any
    // earlier content.
    std::ofstream out(folder / fromUtf8(name), std::ios::binary);
    out << bytes;
}

std::string ScratchFolder::read(const std::string& name) const {
    std::ifstream in(folder / fromUtf8(name), std::ios::binary);
    // A file that cannot be opened reads as an empty string, because the iterators meet at once.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ScratchFolder::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(toUtf8(entry.path().filename()));
    // Sorting makes the comparisons independent of the order in which the directory lists its
    // entries.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<float> csvColumn(const std::string& csv, int column) {
    std::vector<float> values;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        // Reads column + 1 comma-separated fields and keeps the last one, so column 0 is the first
        // field.
        for (int i = 0; i <= column; ++i) std::getline(fields, field, ',');
        // A field that does not parse becomes -12345.0f, so each data row still adds exactly one
        // value.
        values.push_back(host::parseFloat(field).value_or(-12345.0f));
    }
    return values;
}

std::vector<std::string> collapsedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        std::string collapsed;
        while (words >> word) collapsed += (collapsed.empty() ? "" : " ") + word;
        lines.push_back(collapsed);
    }
    return lines;
}

} // namespace clitest
