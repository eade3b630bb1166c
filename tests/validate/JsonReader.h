// A strict reader of JSON documents, for checking what `modhost validate --json` writes: it
// refuses anything that is not well formed (trailing commas, bad escapes, control characters,
// bytes that are not UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace validatetest {

struct Json {
    enum class Type { Null, Boolean, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    // The member of an object; null when there is none.
    const Json* find(std::string_view name) const;
};

// The document, or nothing with `error` saying where reading stopped.
std::optional<Json> readJson(std::string_view document, std::string* error = nullptr);

} // namespace validatetest
