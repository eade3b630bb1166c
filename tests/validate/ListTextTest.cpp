// The strict reading of list texts behind pins.list-texts and pins.default-texts: what it
// refuses beyond the modules' reader (whose own rules are tested in tests/framework), and
// what it says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/validate/ListText.h"

namespace validatetest {
namespace {
struct ListCase {
    const char* text;
    std::vector<std::int32_t> values; // empty: not well formed
    const char* problem;              // the whole reason when not well formed
};

const ListCase kListCases[] = {
    // well formed: the values the modules read
    {"Truncate=0,Round Off,Round Up", {0, 1, 2}, ""},
    {"Value,Index", {0, 1}, ""},
    {"x=3,y,z=1,w", {3, 4, 1, 2}, ""},
    {"A=010,B", {8, 9}, ""},
    {"A=0x1F", {31}, ""},
    {"A= -3", {-3}, ""},
    {"=3,b", {0, 1}, ""},
    {"n=32767,m=-32768", {32767, -32768}, ""},
    // no item, or an empty one
    {"", {}, "is empty; a list has at least one item"},
    {",", {}, "has an empty item (a comma at its start or end, or two in a row)"},
    {"a,,b", {}, "has an empty item (a comma at its start or end, or two in a row)"},
    {",a", {}, "has an empty item (a comma at its start or end, or two in a row)"},
    {"a,", {}, "has an empty item (a comma at its start or end, or two in a row)"},
    // a value text the modules would read only in part, or not at all
    {"A=x", {}, "gives item \"A\" the value text \"x\", which is no integer"},
    {"A=", {}, "gives item \"A\" the value text \"\", which is no integer"},
    {"A=5=6", {}, "gives item \"A\" the value text \"5=6\", which is no integer"},
    {"A=5 ", {}, "gives item \"A\" the value text \"5 \", which is no integer"},
    {"A=99999999999999999999", {},
     "gives item \"A\" the value text \"99999999999999999999\", which is no integer"},
    // a value the modules would cut to 16 bits
    {"a=40000", {}, "gives item \"a\" the value 40000, which does not fit 16 bits"},
    {"a=-32769", {}, "gives item \"a\" the value -32769, which does not fit 16 bits"},
    {"a=99999999999", {}, "gives item \"a\" the value 99999999999, which does not fit 16 bits"},
    {"a=32767,b", {}, "gives item \"b\" the value 32768, which does not fit 16 bits"},
    // the first fault in reading order is the one told
    {",a=x", {}, "has an empty item (a comma at its start or end, or two in a row)"},
    {"a=x,,b", {}, "gives item \"a\" the value text \"x\", which is no integer"},
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ListTextRead : public testing::TestWithParam<ListCase> {};

TEST_P(ListTextRead, GivesTheValuesOrSaysWhatIsWrong) {
    const host::ListItems items = host::readListText(GetParam().text);
    EXPECT_EQ(items.problem, GetParam().problem);
    if (GetParam().values.empty()) return;
    EXPECT_EQ(items.values, GetParam().values);
    EXPECT_EQ(items.texts.size(), items.values.size());
}

INSTANTIATE_TEST_SUITE_P(ListTexts, ListTextRead, testing::ValuesIn(kListCases));

TEST(ListTextRead, RefusesTextsLongerThanTheReaderTakes) {
    std::string text = "a";
    while (text.size() < 1000) text += ",a";
    EXPECT_EQ(host::readListText(text).problem,
              "is 1001 characters long; a list is read up to 999");
    EXPECT_EQ(host::readListText(text.substr(0, 999)).problem, "");
}

} // namespace
} // namespace validatetest
