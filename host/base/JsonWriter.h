// Just enough JSON for the host's documents (modhost's --json outputs, validate's results):
// nested objects and arrays, indented, every text through jsonString (valid JSON whatever bytes
// a module gave).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class JsonWriter {
public:
    // `document` takes the bytes as they are: it must not be a stream that filters text.
    explicit JsonWriter(std::ostream& document) : out(document) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the key of the next value.
    void key(std::string_view name);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(std::uint64_t number);
    void value(bool truth);
    // The shortest number that reads back as the same float; infinities and NaN, which JSON
    // has no numbers for, as the strings "inf", "-inf" and "nan".
    void value(float number);
    // The shortest number that reads back as the same double; non-finite ones as for floats.
    void value(double number);
    void null();
    void textOrNull(const std::optional<std::string>& text);
    // Call once at the end: the closing newline.
    void finish();

    static std::string quoted(std::string_view text);

private:
    void beforeValue();
    void newline();
    void close(char closer);
    std::ostream& out;
    std::vector<bool> firstInScope; // per open object or array: nothing written in it yet
    bool afterKey = false;
};

} // namespace host
