// The strict reading of list texts behind pins.list-texts and pins.default-texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/validate/ListText.h"

namespace validatetest {
namespace {
struct ListCase {
    const char* text;
    std::vector<std::int32_t> values; // empty: not well formed
    const char* problem;              // part of the reason when not well formed
};

const ListCase kListCases[] = {
    {"Truncate=0,Round Off,Round Up", {0, 1, 2}, ""},
    {"Value,Index", {0, 1}, ""},
    {"x=3,y,z=1,w", {3, 4, 1, 2}, ""},
    {"A=010,B", {8, 9}, ""},
    {"A=0x1F", {31}, ""},
    {"A= -3", {-3}, ""},
    {"=3,b", {0, 1}, ""},
    {"n=32767,m=-32768", {32767, -32768}, ""},
    {"", {}, "is empty"},
    {"a,,b", {}, "empty item"},
    {",a", {}, "empty item"},
    {"a,", {}, "empty item"},
    {"A=x", {}, "no integer"},
    {"A=", {}, "no integer"},
    {"A=5=6", {}, "no integer"},
    {"a=40000", {}, "does not fit 16 bits"},
    {"a=32767,b", {}, "value 32768"},
};

class ListTextRead : public testing::TestWithParam<ListCase> {};

TEST_P(ListTextRead, GivesTheValuesOrSaysWhatIsWrong) {
    const host::ListItems items = host::readListText(GetParam().text);
    if (GetParam().values.empty()) {
        EXPECT_NE(items.problem.find(GetParam().problem), std::string::npos) << items.problem;
    } else {
        EXPECT_EQ(items.problem, "");
        EXPECT_EQ(items.values, GetParam().values);
        EXPECT_EQ(items.texts.size(), items.values.size());
    }
}

INSTANTIATE_TEST_SUITE_P(ListTexts, ListTextRead, testing::ValuesIn(kListCases));

TEST(ListTextRead, RefusesTextsLongerThanTheReaderTakes) {
    std::string text = "a";
    while (text.size() < 1000) text += ",a";
    EXPECT_NE(host::readListText(text).problem.find("up to 999"), std::string::npos);
    EXPECT_EQ(host::readListText(text.substr(0, 999)).problem, "");
}

} // namespace
} // namespace validatetest
