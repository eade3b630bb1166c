/*
 * Writes indented JSON to out through a stream of calls. beginObject and beginArray push a scope
 * onto firstInScope, key sets afterKey, and every value passes through beforeValue. beforeValue
 * writes the comma and newline before each element except the first in its scope. Callers must
 * pair each begin with its end and follow each key with exactly one value. close puts the closer
 * on its own line unless the scope stayed empty, so {} and [] stay compact.
 */
#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

#include "NumberText.h"

#include "host/loader/Utf16.h"

namespace host {
namespace {
constexpr int kIndent = 2;
}

std::string JsonWriter::quoted(std::string_view text) {
    std::string out = "\"";
    for (const char16_t unit : utf8ToUtf16(text)) {
        switch (unit) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (unit < 0x20 || unit > 0x7E) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
                out += escaped;
            } else {
                out += static_cast<char>(unit);
            }
        }
    }
    return out + "\"";
}

void JsonWriter::newline() {
    out << '\n' << std::string(firstInScope.size() * kIndent, ' ');
}

// A value right after a key stays on the key's line with no comma. A value at top level, with no
// open scope, gets no separator at all.
void JsonWriter::beforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (firstInScope.empty()) return;
    if (!firstInScope.back()) out << ',';
    firstInScope.back() = false;
    newline();
}

void JsonWriter::beginObject() {
    beforeValue();
    out << '{';
    firstInScope.push_back(true);
}

void JsonWriter::close(char closer) {
    const bool empty = firstInScope.back();
    firstInScope.pop_back();
    if (!empty) newline();
    out << closer;
}

void JsonWriter::endObject() { close('}'); }

void JsonWriter::beginArray() {
    beforeValue();
    out << '[';
    firstInScope.push_back(true);
}

void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
    beforeValue();
    out << quoted(name) << ": ";
    afterKey = true;
}

void JsonWriter::value(std::string_view text) {
    beforeValue();
    out << quoted(text);
}

void JsonWriter::value(std::int64_t number) {
    beforeValue();
    out << number;
}

void JsonWriter::value(bool truth) {
    beforeValue();
    out << (truth ? "true" : "false");
}

// JSON has no literal for NaN or infinity, so those become strings such as "nan" or "-inf".
void JsonWriter::value(float number) {
    if (!std::isfinite(number)) {
        value(std::string_view(formatFloat(number)));
        return;
    }
    beforeValue();
    out << formatFloat(number);
}

void JsonWriter::null() {
    beforeValue();
    out << "null";
}

void JsonWriter::textOrNull(const std::optional<std::string>& text) {
    if (text) {
        value(std::string_view(*text));
    } else {
        null();
    }
}

void JsonWriter::finish() { out << '\n'; }

} // namespace host
