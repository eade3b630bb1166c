/*
 * Streams indented JSON straight to the output as calls arrive, keeping only a stack of per-scope
 * "nothing written yet" flags and whether a key was just written. Every key and value passes
 * through beforeValue, which places the separating comma and the newline with its indentation;
 * begin and end calls must nest correctly. For example beginObject, key("a"), value(1), endObject
 * writes `{`, a newline, two spaces and `"a": 1`, then a newline and `}`.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "NumberText.h"

#include "SafeText.h"

namespace host {
namespace {
constexpr int kIndent = 2;
}

std::string JsonWriter::quoted(std::string_view text) { return jsonString(text); }

void JsonWriter::newline() {
    out << '\n' << std::string(firstInScope.size() * kIndent, ' ');
}

void JsonWriter::beforeValue() {
    // A value right after its key stays on the key's line, with no comma.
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
    // Popping before the newline gives the closer its parent's indent; a scope with nothing in it
    // closes on the same line, as {} or [].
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

void JsonWriter::value(std::uint64_t number) {
    beforeValue();
    out << number;
}

void JsonWriter::value(bool truth) {
    beforeValue();
    out << (truth ? "true" : "false");
}

void JsonWriter::value(float number) {
    if (!std::isfinite(number)) {
        value(std::string_view(formatFloat(number)));
        return;
    }
    beforeValue();
    out << formatFloat(number);
}

void JsonWriter::value(double number) {
    if (!std::isfinite(number)) {
        // Narrowing keeps infinities and NaN with their sign, so they get the float overload's
        // quoted text.
        value(static_cast<float>(number));
        return;
    }
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, number).ptr;
    beforeValue();
    out.write(text, end - text);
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
