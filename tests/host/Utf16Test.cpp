// The host's own UTF-8 to UTF-16 conversion (paths on Windows, list texts everywhere).
#include <gtest/gtest.h>

#include <string>

#include "host/base/Utf16.h"

namespace {

// One conversion: the UTF-8 bytes, the UTF-16 they must give, and whether the input is
// well-formed.
struct Utf16Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    bool valid;
};

// In the malformed cases each rejected byte becomes one U+FFFD, as the counts in the expected
// texts show.
const Utf16Case kCases[] = {
    {"Empty", "", u"", true},
    {"Ascii", "a=10,b=20", u"a=10,b=20", true},
    {"TwoBytes", "Gr\xC3\xBCn", u"Gr\u00FCn", true},
    {"ThreeBytes", "\xE2\x9C\x93", u"\u2713", true},
    {"FourBytesMakeASurrogatePair", "\xF0\x9F\x8E\xB5", u"\U0001F3B5", true},
    {"LoneContinuationByte", "a\x80" "b", u"a\uFFFDb", false},
    {"TruncatedAtTheEnd", "a\xE2\x9C", u"a\uFFFD\uFFFD", false},
    {"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
};

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8ToUtf16, ConvertsOrReplaces) {
    const Utf16Case& c = GetParam();
    // valid starts opposite to the expected flag, so the test passes only if utf8ToUtf16 writes
    // the flag.
    bool valid = !c.valid;
    EXPECT_EQ(host::utf8ToUtf16(c.utf8, &valid), c.utf16);
    EXPECT_EQ(valid, c.valid);
}

// Each instantiated case is named by its own name field.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8ToUtf16, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
