// The list model: list texts from the host as the parser reads them, the limits of a load,
// and the two questions the selection asks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FakeGuiHost.h"
#include "float_to_list/ChoiceList.h"
#include "framework/GuiModuleBase.h"
#include "framework/TextConversion.h"

namespace {

constexpr int kListPin = 4;

// A list as the host serves it for pin 4, loaded through a bare user-interface object.
struct LoadedList {
    explicit LoadedList(const std::u16string& text, bool terminated = true) {
        host.listText = text;
        host.terminateListText = terminated;
        list.loadFromHost(module, kListPin);
    }
    FakeGuiHost host;
    GuiModuleBase module{&FakeGuiHost::callback, &host};
    ChoiceList list;
};

struct ListCase {
    std::u16string text;
    std::vector<std::string> texts;
    std::vector<std::int16_t> values;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << '"' << std::string(c.text.begin(), c.text.end()) << '"';
}

// The rules of the format are the reader's (tests/framework/ListTextTest.cpp); here is what
// the list makes of the items: the placeholder when there is none, values in 16 bits, and
// texts through the code page.
const ListCase kListCases[] = {
    // no item at all: the placeholder
    {u"", {"<NO LIST>"}, {0}},
    {u",", {"<NO LIST>"}, {0}},
    {u",,,", {"<NO LIST>"}, {0}},
    // the reader's items, in its order
    {u"Truncate=0,Round Off,Round Up", {"Truncate", "Round Off", "Round Up"}, {0, 1, 2}},
    {u",a=4,,b,", {"a", "b"}, {4, 5}},
    {u"=3,b", {"=3", "b"}, {0, 1}},
    {u"A=0x1F,B", {"A", "B"}, {31, 32}},
    // stored as the low 16 bits; saturated at 32 bits first
    {u"a=40000", {"a"}, {-25536}},
    {u"a=70000,b", {"a", "b"}, {4464, 4465}},
    {u"a=65535", {"a"}, {-1}},
    {u"a=-32769", {"a"}, {32767}},
    {u"a=99999999999", {"a"}, {-1}},
    {u"a=99999999999999999999999", {"a"}, {-1}},
    {u"a=-99999999999,b", {"a", "b"}, {0, 1}},
    {u"a=2147483647,b", {"a", "b"}, {-1, 0}},
    {u"a=-2147483648,b", {"a", "b"}, {0, 1}},
    // characters beyond the separators: Latin-1 letters survive, others become "?"
    {u"\u00e9=1,\u00fc", {"\xe9", "\xfc"}, {1, 2}},
    {u"\u4e2d=3,b", {"?", "b"}, {3, 4}},
    {u"\U0001F600=5", {"??"}, {5}},
};

class ChoiceListParse : public ::testing::TestWithParam<ListCase> {};

TEST_P(ChoiceListParse, GivesItemTextsAndValues) {
    const ListCase& c = GetParam();
    LoadedList loaded(c.text);
    EXPECT_EQ(loaded.list.itemTexts(), c.texts);
    EXPECT_EQ(loaded.list.itemValues(), c.values);
    EXPECT_EQ(loaded.list.count(), static_cast<int>(c.values.size()));
}

INSTANTIATE_TEST_SUITE_P(ListTexts, ChoiceListParse, ::testing::ValuesIn(kListCases));

TEST(ChoiceListLoad, AsksOnceWithTheFixedCapacityAndNoSizeQuery) {
    LoadedList loaded(u"a,b");
    EXPECT_EQ(loaded.host.log, (std::vector<GuiRequest>{listRequest(kListPin, 1000)}));
}

TEST(ChoiceListLoad, ReplacesTheWholeList) {
    LoadedList loaded(u"a=7,b,c");
    loaded.host.listText = u"z=2";
    loaded.list.loadFromHost(loaded.module, kListPin);
    EXPECT_EQ(loaded.list.itemTexts(), std::vector<std::string>{"z"});
    EXPECT_EQ(loaded.list.itemValues(), std::vector<std::int16_t>{2});
}

// Filler, then an item whose value ends at the last character.
std::u16string textWithValueAtTheEnd(std::size_t length) {
    const std::u16string tail = u",b=1234567";
    return std::u16string(length - tail.size(), u'a') + tail;
}

TEST(ChoiceListLoad, ReadsA999CharacterTextWhole) {
    LoadedList loaded(textWithValueAtTheEnd(999));
    ASSERT_EQ(loaded.list.count(), 2);
    EXPECT_EQ(loaded.list.itemTexts()[0].size(), 989u);
    EXPECT_EQ(loaded.list.itemValues()[1], static_cast<std::int16_t>(1234567));
}

TEST(ChoiceListLoad, LongerTextsAreCutTo999Characters) {
    // Whether the host cuts the text or leaves it unterminated, the list sees 999 characters.
    for (bool terminated : {true, false}) {
        LoadedList loaded(textWithValueAtTheEnd(1000) + u"89,c", terminated);
        ASSERT_EQ(loaded.list.count(), 2) << "terminated " << terminated;
        EXPECT_EQ(loaded.list.itemValues()[1], static_cast<std::int16_t>(123456))
            << "terminated " << terminated;
    }
}

TEST(ChoiceListReset, GivesThePlaceholder) {
    LoadedList loaded(u"a=3,b");
    loaded.list.reset();
    EXPECT_EQ(loaded.list.itemTexts(), std::vector<std::string>{"<NO LIST>"});
    EXPECT_EQ(loaded.list.itemValues(), std::vector<std::int16_t>{0});
}

struct NearestCase {
    std::vector<int> values;
    std::int16_t v;
    std::int16_t expectedIndex;
};

const NearestCase kNearestCases[] = {
    {{0, 10, 5, 10}, 7, 2},
    {{0, 10, 5, 10}, 10, 1}, // the first of two equal values
    {{0, 10, 5, 10}, -100, 0},
    {{4, 6}, 5, 0},          // a tie goes to the lower position
    {{0, 10}, 5, 0},
    {{3, -1, 7}, 0, 1},
    {{-32768, 32767}, 0, 1},  // 32768 away against 32767: no 16-bit overflow
    {{32767, -32768}, -32768, 1},
    {{-32768}, 32767, 0},
};

void PrintTo(const NearestCase& c, std::ostream* os) {
    *os << "v " << c.v << " in " << ::testing::PrintToString(c.values);
}

class ChoiceListNearest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(ChoiceListNearest, FindsTheLowestPositionOfTheNearestValue) {
    const NearestCase& c = GetParam();
    LoadedList loaded(listTextOf(c.values));
    EXPECT_EQ(loaded.list.nearestIndex(c.v), c.expectedIndex);
}

INSTANTIATE_TEST_SUITE_P(Lists, ChoiceListNearest, ::testing::ValuesIn(kNearestCases));

struct ValueAtCase {
    std::int16_t index;
    std::int16_t expected;
};

const ValueAtCase kValueAtCases[] = {
    {-32768, 10}, {-1, 10}, {0, 10}, {1, 20}, {2, 30}, {3, 30}, {100, 30}, {32767, 30},
};

void PrintTo(const ValueAtCase& c, std::ostream* os) { *os << "index " << c.index; }

class ChoiceListValueAt : public ::testing::TestWithParam<ValueAtCase> {};

TEST_P(ChoiceListValueAt, ClampsThePositionToTheList) {
    LoadedList loaded(u"a=10,b=20,c=30");
    EXPECT_EQ(loaded.list.valueAt(GetParam().index), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ThreeItems, ChoiceListValueAt, ::testing::ValuesIn(kValueAtCases));

TEST(ChoiceListEmpty, AnswersZeroBeforeTheFirstLoad) {
    const ChoiceList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.valueAt(3), 0);
    EXPECT_EQ(list.nearestIndex(3), 0);
}

// The conversion cuts at a character boundary and never writes past the buffer.
TEST(ListTextConversion, CutsToTheCapacityAndTerminates) {
    const std::u16string text = u"ab,=9";
    char out[8];
    std::fill(std::begin(out), std::end(out), 'X');
    EXPECT_EQ(toSystemCodePage(text.data(), text.size(), out, 4), 3u);
    EXPECT_EQ(std::string(out), "ab,");
    EXPECT_EQ(out[4], 'X');

    EXPECT_EQ(toSystemCodePage(text.data(), text.size(), out, sizeof out), 5u);
    EXPECT_EQ(std::string(out), "ab,=9");

    EXPECT_EQ(toSystemCodePage(text.data(), text.size(), out, 1), 0u);
    EXPECT_EQ(out[0], '\0');

    out[0] = 'X';
    EXPECT_EQ(toSystemCodePage(text.data(), text.size(), out, 0), 0u);
    EXPECT_EQ(out[0], 'X');
}

TEST(ListTextConversion, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // A character outside the basic plane is two units, and two question marks.
    const std::u16string text = u"\U0001F600,a\u4e2d=b";
    char out[16];
    EXPECT_EQ(toSystemCodePage(text.data(), text.size(), out, sizeof out), 7u);
    EXPECT_EQ(std::string(out), "??,a?=b");
}

} // namespace
