// Reading what people type: numbers, list texts, and "PIN=VALUE[@TIME]" against real pin
// tables; and writing floats back so that they read as the same float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/modhost/ListItems.h"
#include "host/runtime/ModuleInstance.h"
#include "host/base/NumberText.h"
#include "host/modhost/PinAssignment.h"
#include "host/modhost/UsageError.h"

namespace {

using clitest::bits;

// ---- numbers ----------------------------------------------------------------------------

struct FloatText {
    const char* text;
    // When false, value is never looked at.
    bool valid;
    float value;
};

class FloatParsing : public ::testing::TestWithParam<FloatText> {};

// Only a whole text, blanks around it aside, is accepted: "2.5x" and the decimal comma in "1,5"
// fail instead of yielding a prefix.
TEST_P(FloatParsing, TakesTheWholeTextOrNothing) {
    const auto parsed = host::parseFloat(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().valid);
    // Any NaN passes, since which NaN bits come back is not fixed; every other value is compared
    // bit for bit, so "-0" must keep its sign.
    if (GetParam().valid && !std::isnan(GetParam().value)) {
        EXPECT_EQ(bits(*parsed), bits(GetParam().value));
    }
}

// "1e-45" rounds to the smallest subnormal and is kept, while "1e39" lies past the float range and
// is refused rather than read as infinity.
INSTANTIATE_TEST_SUITE_P(Texts, FloatParsing,
                         ::testing::Values(FloatText{"2.5", true, 2.5f}, FloatText{" -1e-3 ", true, -1e-3f},
                                           FloatText{"-0", true, -0.0f}, FloatText{"0x1p-2", true, 0.25f},
                                           FloatText{"inf", true, INFINITY}, FloatText{"nan", true, NAN},
                                           FloatText{"1e-45", true, 1e-45f}, FloatText{"1e39", false, 0},
                                           FloatText{"2.5x", false, 0}, FloatText{"", false, 0},
                                           FloatText{"abc", false, 0}, FloatText{"1,5", false, 0}));

// The range is that of int64_t: INT64_MIN is accepted, but its magnitude, one past INT64_MAX, is
// refused.
TEST(IntegerParsing, DecimalOrHexWithinSixtyFourBits) {
    EXPECT_EQ(host::parseInteger("42"), 42);
    EXPECT_EQ(host::parseInteger("-0x10"), -16);
    EXPECT_EQ(host::parseInteger("+7"), 7);
    EXPECT_EQ(host::parseInteger("010"), 10); // no octal surprise on the command line
    EXPECT_EQ(host::parseInteger("-9223372036854775808"), INT64_MIN);
    EXPECT_FALSE(host::parseInteger("9223372036854775808"));
    EXPECT_FALSE(host::parseInteger("2.5"));
    EXPECT_FALSE(host::parseInteger("0x"));
    EXPECT_FALSE(host::parseInteger("-"));
}

// Each text has the fewest significant digits that parse back to the same bits, eight for
// 5.00000048f, because 5.000000 would read back as 5.
TEST(FloatFormatting, ShortestTextThatReadsBackAsTheSameFloat) {
    EXPECT_EQ(host::formatFloat(2.7f), "2.7");
    EXPECT_EQ(host::formatFloat(40000.0f), "40000");
    EXPECT_EQ(host::formatFloat(1.49011612e-07f), "1.4901161e-07");
    EXPECT_EQ(host::formatFloat(5.00000048f), "5.0000005");
    EXPECT_EQ(host::formatFloat(-0.0f), "-0");
    EXPECT_EQ(host::formatFloat(1e20f), "1e+20");
    EXPECT_EQ(host::formatFloat(-INFINITY), "-inf");
    // Every float survives the trip; walk the bit patterns in large steps.
    for (std::uint32_t word = 0; word < 0x7F800000u; word += 0x00012345u) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float value = std::bit_cast<float>(word | sign);
            const auto back = host::parseFloat(host::formatFloat(value));
            ASSERT_TRUE(back.has_value()) << host::formatFloat(value);
            ASSERT_EQ(bits(*back), word | sign) << host::formatFloat(value);
        }
    }
}

// ---- list texts, read as the modules read them --------------------------------------------

struct ListCase {
    const char* text;
    std::vector<std::string> texts;
    // Values are 16-bit, as the modules store them.
    std::vector<std::int16_t> values;
};

class ListTextParsing : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTextParsing, GivesTheModulesItemsAndValues) {
    const std::vector<host::ListItem> items = host::parseListItems(GetParam().text);
    std::vector<std::string> texts;
    std::vector<std::int16_t> values;
    for (const host::ListItem& item : items) {
        texts.push_back(item.text);
        values.push_back(item.value);
    }
    EXPECT_EQ(texts, GetParam().texts);
    EXPECT_EQ(values, GetParam().values);
}

// An item without "=" takes one more than the item before, starting at 0, so in "x=3,y,z=1,w" y is
// 4 and w is 2. Empty items drop out, a leading "=" stays part of the text, and blanks stay in it.
// A leading 0 reads as octal, so 010 gives 8, unlike parseInteger. Values then wrap to 16 bits:
// 70000 gives 4464 and 2147483647 gives -1, with b following as 0. A non-number reads as 0, and
// only the first "=" splits.
INSTANTIATE_TEST_SUITE_P(
    Texts, ListTextParsing,
    ::testing::Values(ListCase{"", {}, {}}, ListCase{",", {}, {}},
                      ListCase{"Truncate=0,Round Off,Round Up", {"Truncate", "Round Off", "Round Up"}, {0, 1, 2}},
                      ListCase{"x=3,y,z=1,w", {"x", "y", "z", "w"}, {3, 4, 1, 2}},
                      ListCase{"a,,b", {"a", "b"}, {0, 1}}, ListCase{"=3,b", {"=3", "b"}, {0, 1}},
                      ListCase{"A=010,B", {"A", "B"}, {8, 9}}, ListCase{"A=0x1F", {"A"}, {31}},
                      ListCase{"A= -3", {"A"}, {-3}}, ListCase{"A=x", {"A"}, {0}}, ListCase{"A=5=6", {"A"}, {5}},
                      ListCase{"a=70000,b", {"a", "b"}, {4464, 4465}}, ListCase{"a=99999999999", {"a"}, {-1}},
                      ListCase{"a=2147483647,b", {"a", "b"}, {-1, 0}},
                      ListCase{" a , b", {" a ", " b"}, {0, 1}}));

// Counted in UTF-16 units, not bytes: the four-byte emoji adds two.
TEST(ListTextLength, CountsUtf16UnitsUpToWhatTheModuleReads) {
    EXPECT_NO_THROW(host::checkListText(std::string(999, 'a')));
    EXPECT_THROW(host::checkListText(std::string(1000, 'a')), host::UsageError);
    // U+1F600 is two UTF-16 units: 997 + 2 fits, 998 + 2 does not.
    const std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_NO_THROW(host::checkListText(std::string(997, 'a') + emoji));
    EXPECT_THROW(host::checkListText(std::string(998, 'a') + emoji), host::UsageError);
    // A text ending inside a multi-byte UTF-8 sequence is refused too.
    EXPECT_THROW(host::checkListText("a,\xC3"), host::UsageError);
}

// ---- PIN=VALUE against the real modules' pins ---------------------------------------------

class PinAssignments : public ::testing::Test {
protected:
    // Each library loads once for all tests of the fixture, while each test still builds its own
    // two instances.
    static const host::ModuleLibrary& rescalerLibrary() {
        static const host::ModuleLibrary library(RESCALER_LIBRARY);
        return library;
    }
    static const host::ModuleLibrary& floatToListLibrary() {
        static const host::ModuleLibrary library(FLOAT_TO_LIST_LIBRARY);
        return library;
    }
    host::ModuleInstance rescaler{rescalerLibrary()};
    host::ModuleInstance floatToList{floatToListLibrary()};

    host::PinAssignment onRescaler(const std::string& text, bool timed = true) {
        return host::parsePinAssignment(rescaler.pins(), text, "Vintu Rescaler", timed);
    }
    host::PinAssignment onFloatToList(const std::string& text) {
        return host::parsePinAssignment(floatToList.pins(), text, "Zorlo Tarnel", false);
    }
};

// Case and blanks around the name are ignored.
TEST_F(PinAssignments, FindsPinsByExactOrLooseName) {
    EXPECT_EQ(onRescaler("Low in=2").pin, 1);
    EXPECT_EQ(onRescaler("  high OUT =2").pin, 4);
    // The module's name has a trailing blank; people need not type it.
    EXPECT_EQ(onFloatToList("choose by=1").pin, 6);
    EXPECT_EQ(onFloatToList("Choose by =1").pin, 6);
}

TEST_F(PinAssignments, ReadsEachDataTypeItsOwnWay) {
    EXPECT_EQ(bits(onRescaler("Low in=-7.5").value.real), bits(-7.5f));
    // A list pin takes an item's text, in any case, or the value of an existing item.
    EXPECT_EQ(onFloatToList("Rounding Mode=Round Up").value.integer, 2);
    EXPECT_EQ(onFloatToList("Rounding Mode=round off").value.integer, 1);
    EXPECT_EQ(onFloatToList("Rounding Mode=2").value.integer, 2);
    EXPECT_THROW(onFloatToList("Rounding Mode=-5"), host::UsageError); // a value no item has
    EXPECT_EQ(onFloatToList("Check For Valid Choice=off").value.integer, 0);
    EXPECT_EQ(onFloatToList("Update=YES").value.integer, 1);
    EXPECT_EQ(onFloatToList("GUI 2 DSP - In=0x10005").value.integer, 0x10005);
}

// "s" means seconds and "ms" milliseconds, converted at the given rate: 1.5 s at 44100 Hz is 66150
// samples and 250 ms at 48000 Hz is 12000; a bare number already counts samples.
TEST_F(PinAssignments, ReadsTheTimeAfterTheLastAt) {
    const host::PinAssignment inSeconds = onRescaler("Low in=2@1.5s");
    EXPECT_TRUE(inSeconds.timed);
    EXPECT_EQ(inSeconds.at.sampleAt(44100.0), 66150);
    EXPECT_EQ(onRescaler("Low in=2@250ms").at.sampleAt(48000.0), 12000);
    EXPECT_EQ(onRescaler("Low in=2@77").at.sampleAt(48000.0), 77);
    EXPECT_FALSE(onRescaler("Low in=2").timed);
    EXPECT_THROW(onRescaler("Low in=2@-1s"), host::UsageError);
    // With timed false, any time suffix is refused.
    EXPECT_THROW(onRescaler("Low in=2@1.5s", false), host::UsageError);
}

} // namespace
