/*
 * Parses a JSON document by recursive descent over a string_view, after readJson refuses any text
 * that host::utf8ToUtf16 does not accept as UTF-8. One cursor, `at`, is shared by every Reader
 * method and only moves forward. read picks object, array, string, literal or number from the
 * first character, and object and array call read again for each element. A failure records its
 * reason with the offset, and every caller hands std::nullopt back up unchanged.
 */
#include "JsonReader.h"

#include <cstdlib>

#include "host/base/Utf16.h"

namespace validatetest {
namespace {
class Reader {
public:
    explicit Reader(std::string_view text) : in(text) {}

    // A value followed by anything but whitespace is refused: "1 2" stops with "text after the
    // document at offset 2".
    std::optional<Json> document() {
        std::optional<Json> value = read();
        skipSpace();
        if (value && at != in.size()) return failed("text after the document");
        return value;
    }

    std::string error;

private:
    // Only the first reason is kept, since outer callers fail again as the nullopt comes back;
    // returning nullopt lets callers write `return failed(...)`.
    std::optional<Json> failed(const std::string& why) {
        if (error.empty()) error = why + " at offset " + std::to_string(at);
        return std::nullopt;
    }

    void skipSpace() {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\n' || in[at] == '\r')) ++at;
    }

    // Consumes nothing on a mismatch; substr clips at the end of the text, so a word cut short
    // just fails to match.
    bool literal(std::string_view word) {
        if (in.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    }

    std::optional<Json> read() {
        skipSpace();
        if (at >= in.size()) return failed("end of text where a value belongs");
        Json value;
        const char c = in[at];
        if (c == '{') return object();
        if (c == '[') return array();
        if (c == '"') {
            std::optional<std::string> text = string();
            if (!text) return std::nullopt;
            value.type = Json::Type::String;
            value.text = *text;
            return value;
        }
        // The literals differ in their first character, so `c`, read before literal moved the
        // cursor, tells which one matched.
        if (literal("true") || literal("false")) {
            value.type = Json::Type::Boolean;
            value.boolean = c == 't';
            return value;
        }
        // A default Json is already of type Null.
        if (literal("null")) return value;
        // Any other character ends up here, so an unknown word such as "nul" is reported as "no
        // value".
        return number();
    }

    std::optional<Json> number() {
        const std::size_t start = at;
        if (at < in.size() && in[at] == '-') ++at;
        if (at >= in.size() || !isDigit(in[at])) return failed("no value");
        // A leading zero takes no further digits: "01" reads 0, and document then fails with "text
        // after the document at offset 1".
        if (in[at] == '0') {
            ++at;
        } else {
            while (at < in.size() && isDigit(in[at])) ++at;
        }
        if (at < in.size() && in[at] == '.') {
            ++at;
            if (at >= in.size() || !isDigit(in[at])) return failed("no digit after the point");
            while (at < in.size() && isDigit(in[at])) ++at;
        }
        if (at < in.size() && (in[at] == 'e' || in[at] == 'E')) {
            ++at;
            if (at < in.size() && (in[at] == '+' || in[at] == '-')) ++at;
            if (at >= in.size() || !isDigit(in[at])) return failed("no digit in the exponent");
            while (at < in.size() && isDigit(in[at])) ++at;
        }
        Json value;
        value.type = Json::Type::Number;
        // strtod gets a copy because a string_view need not be null-terminated; the span was
        // already checked against the JSON number grammar.
        value.number = std::strtod(std::string(in.substr(start, at - start)).c_str(), nullptr);
        return value;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::optional<std::string> string() {
        ++at; // the opening quote
        std::string text;
        while (at < in.size()) {
            // Taken as unsigned so that UTF-8 bytes of 0x80 and above pass the control-character
            // test instead of reading as negative.
            const auto c = static_cast<unsigned char>(in[at++]);
            if (c == '"') return text;
            if (c < 0x20) {
                failed("a control character inside a string");
                return std::nullopt;
            }
            if (c != '\\') {
                text += static_cast<char>(c);
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as a missing
            // closing quote.
            if (at >= in.size()) break;
            const char escape = in[at++];
            switch (escape) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case '/':
                text += '/';
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u': {
                if (at + 4 > in.size()) break;
                const std::string hex(in.substr(at, 4));
                if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    failed("a bad \\u escape");
                    return std::nullopt;
                }
                at += 4;
                const unsigned long unit = std::strtoul(hex.c_str(), nullptr, 16);
                if (unit < 0x80) {
                    text += static_cast<char>(unit);
                } else if (unit < 0x800) {
                    text += static_cast<char>(0xC0 | (unit >> 6));
                    text += static_cast<char>(0x80 | (unit & 0x3F));
                } else {
                    text += static_cast<char>(0xE0 | (unit >> 12));
                    text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                    text += static_cast<char>(0x80 | (unit & 0x3F));
                }
                break;
            }
            default:
                failed("a bad escape");
                return std::nullopt;
            }
        }
        failed("a string without its closing quote");
        return std::nullopt;
    }

    std::optional<Json> array() {
        ++at;
        Json value;
        value.type = Json::Type::Array;
        skipSpace();
        // The empty case is handled here so that "[]" passes, while "[1,]" reaches read at the
        // bracket and fails with "no value".
        if (at < in.size() && in[at] == ']') {
            ++at;
            return value;
        }
        for (;;) {
            std::optional<Json> item = read();
            if (!item) return std::nullopt;
            value.items.push_back(std::move(*item));
            skipSpace();
            if (at < in.size() && in[at] == ',') {
                ++at;
                continue;
            }
            if (at < in.size() && in[at] == ']') {
                ++at;
                return value;
            }
            return failed("no comma or closing bracket in an array");
        }
    }

    std::optional<Json> object() {
        ++at;
        Json value;
        value.type = Json::Type::Object;
        skipSpace();
        if (at < in.size() && in[at] == '}') {
            ++at;
            return value;
        }
        for (;;) {
            skipSpace();
            // This refuses a trailing comma such as {"a":1,} and also a name that is not a string.
            if (at >= in.size() || in[at] != '"') return failed("no member name");
            std::optional<std::string> name = string();
            if (!name) return std::nullopt;
            skipSpace();
            if (at >= in.size() || in[at] != ':') return failed("no colon after a member name");
            ++at;
            std::optional<Json> member = read();
            if (!member) return std::nullopt;
            // Members stay in document order and a repeated name is stored again; find returns the
            // first one.
            value.members.emplace_back(std::move(*name), std::move(*member));
            skipSpace();
            if (at < in.size() && in[at] == ',') {
                ++at;
                continue;
            }
            if (at < in.size() && in[at] == '}') {
                ++at;
                return value;
            }
            return failed("no comma or closing brace in an object");
        }
    }

    // A view only: the text passed to the constructor must outlive the Reader.
    std::string_view in;
    // Byte offset of the next unread character, reported in every error.
    std::size_t at = 0;
};
} // namespace

// A linear scan over an object's members; on any other type members is empty and the result is
// null.
const Json* Json::find(std::string_view name) const {
    for (const auto& [key, value] : members) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::optional<Json> readJson(std::string_view document, std::string* error) {
    bool utf8 = false;
    // The converted text is thrown away; only the well-formedness flag is used.
    host::utf8ToUtf16(document, &utf8);
    if (!utf8) {
        // Strict readers refuse the whole document for one stray byte.
        if (error != nullptr) *error = "bytes that are not well-formed UTF-8";
        return std::nullopt;
    }
    Reader reader(document);
    std::optional<Json> value = reader.document();
    // error is written only when it is asked for, and left untouched on success.
    if (!value && error != nullptr) *error = reader.error;
    return value;
}

} // namespace validatetest
