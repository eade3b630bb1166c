// The list-text reader the modules and the host share: items, values and empty items of list
// texts as the format defines them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/ListText.h"

namespace {

struct Item {
    std::string text;
    std::int32_t value;
    std::optional<std::string> valueText = std::nullopt; // none: no value written

    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* os) {
    *os << '"' << item.text << "\" " << item.value;
    if (item.valueText) *os << " from \"" << *item.valueText << '"';
}

struct ReadCase {
    std::string text;
    std::vector<Item> items;
    int emptyItems;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

const ReadCase kReadCases[] = {
    // nothing but empty items
    {"", {}, 1},
    {",", {}, 2},
    {",,,", {}, 4},
    // running values, written values and the running value after them
    {"Off,On", {{"Off", 0}, {"On", 1}}, 0},
    {"Truncate=0,Round Off,Round Up", {{"Truncate", 0, "0"}, {"Round Off", 1}, {"Round Up", 2}}, 0},
    {"a,b=5,c", {{"a", 0}, {"b", 5, "5"}, {"c", 6}}, 0},
    {"x=3,y,z=1,w", {{"x", 3, "3"}, {"y", 4}, {"z", 1, "1"}, {"w", 2}}, 0},
    {"a=5,b,c=-2,d", {{"a", 5, "5"}, {"b", 6}, {"c", -2, "-2"}, {"d", -1}}, 0},
    {"a=1,a=1,b", {{"a", 1, "1"}, {"a", 1, "1"}, {"b", 2}}, 0},
    // empty items are skipped, counted, and take no value
    {"a,,b", {{"a", 0}, {"b", 1}}, 1},
    {",a", {{"a", 0}}, 1},
    {"a,", {{"a", 0}}, 1},
    {",a=4,,b,", {{"a", 4, "4"}, {"b", 5}}, 3},
    // an "=" in first place belongs to the text
    {"=3,b", {{"=3", 0}, {"b", 1}}, 0},
    {"=,b", {{"=", 0}, {"b", 1}}, 0},
    // value texts: automatic base, leading space, sign, trailing rubbish, nothing readable
    {"A=010,B", {{"A", 8, "010"}, {"B", 9}}, 0},
    {"A=08", {{"A", 0, "08"}}, 0},
    {"A=0x1F", {{"A", 31, "0x1F"}}, 0},
    {"A=0X1f,B", {{"A", 31, "0X1f"}, {"B", 32}}, 0},
    {"A=-0x10", {{"A", -16, "-0x10"}}, 0},
    {"A=+7", {{"A", 7, "+7"}}, 0},
    {"A= -3", {{"A", -3, " -3"}}, 0},
    {"A=\t 12abc", {{"A", 12, "\t 12abc"}}, 0},
    {"A=", {{"A", 0, ""}}, 0},
    {"A=,B", {{"A", 0, ""}, {"B", 1}}, 0},
    {"A=x", {{"A", 0, "x"}}, 0},
    {"A=- 5", {{"A", 0, "- 5"}}, 0},
    {"A=5=6", {{"A", 5, "5=6"}}, 0},
    {"A==5", {{"A", 0, "=5"}}, 0},
    // 32 bits, saturated; the running value wraps
    {"a=40000,b", {{"a", 40000, "40000"}, {"b", 40001}}, 0},
    {"a=-32769", {{"a", -32769, "-32769"}}, 0},
    {"a=99999999999", {{"a", INT32_MAX, "99999999999"}}, 0},
    {"a=99999999999999999999999", {{"a", INT32_MAX, "99999999999999999999999"}}, 0},
    {"a=-99999999999,b", {{"a", INT32_MIN, "-99999999999"}, {"b", INT32_MIN + 1}}, 0},
    {"a=2147483647,b", {{"a", INT32_MAX, "2147483647"}, {"b", INT32_MIN}}, 0},
    {"a=0xFFFFFFFF,b", {{"a", INT32_MAX, "0xFFFFFFFF"}, {"b", INT32_MIN}}, 0},
    // blanks belong to the texts
    {" a , b", {{" a ", 0}, {" b", 1}}, 0},
    {"a b = 2 , c", {{"a b ", 2, " 2 "}, {" c", 3}}, 0},
};

class ListTextRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ListTextRead, GivesTheItemsAndCountsTheEmptyOnes) {
    const ReadCase& c = GetParam();
    ListTextReader reader(c.text);
    std::vector<Item> items;
    for (ListTextItem item; reader.next(item);) {
        if (!item.hasValue) {
            EXPECT_EQ(item.valueText, "");
        }
        std::optional<std::string> valueText;
        if (item.hasValue) valueText = std::string(item.valueText);
        items.push_back({std::string(item.text), item.value, valueText});
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(reader.emptyItemsSkipped(), c.emptyItems);
}

INSTANTIATE_TEST_SUITE_P(ListTexts, ListTextRead, ::testing::ValuesIn(kReadCases));

TEST(ListTextRead, CountsTheEmptyItemsBeforeEachItem) {
    // What a stricter reader needs to say where the first empty item is.
    ListTextReader reader(",a,,b,c,");
    std::vector<int> emptyBefore;
    for (ListTextItem item; reader.next(item);) emptyBefore.push_back(reader.emptyItemsSkipped());
    EXPECT_EQ(emptyBefore, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(reader.emptyItemsSkipped(), 3);
}

TEST(ListTextRead, StaysAtTheEndOnceUsedUp) {
    ListTextReader reader("a,");
    ListTextItem item;
    ASSERT_TRUE(reader.next(item));
    EXPECT_FALSE(reader.next(item));
    EXPECT_FALSE(reader.next(item));
    EXPECT_EQ(reader.emptyItemsSkipped(), 1);
}

} // namespace
