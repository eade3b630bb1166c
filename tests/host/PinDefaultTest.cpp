// Pin default texts, read once for the whole host: the pin store, the validator's probes and
// plans, and its check of the texts all take what this reader takes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/runtime/PinDefault.h"
#include "host/runtime/PinStore.h"
#include "host/runtime/PinTable.h"

namespace {

// One default text and what it must read as: at most one of integer and real is set, and neither
// set means the text must not read.
struct DefaultText {
    const char* label;
    PinDataType type;
    const char* text;
    std::optional<std::int32_t> integer; // read as an integer
    std::optional<float> real;           // read as a float
};

constexpr auto kFloat = PinDataType::Float;
constexpr auto kInteger = PinDataType::Integer;
constexpr std::nullopt_t kNone = std::nullopt;

// The whole text must be one number: no blanks, no plus sign, no unit, no comma, no hex, no nan or
// inf. 1e39 lies beyond the float range, and 2147483648 beyond int32. 16777217 (2^24 + 1) has no
// exact float, so integer pins keep it exact. List and Boolean texts read as written; narrowing
// them is the store's job.
const DefaultText kTexts[] = {
    {"Float", kFloat, "0.25", kNone, 0.25f},
    {"NegativeFloat", kFloat, "-5", kNone, -5.0f},
    {"Exponent", kFloat, "1e-3", kNone, 1e-3f},
    {"NegativeZeroKeepsItsSign", kFloat, "-0", kNone, -0.0f},
    {"AudioReadsAFloat", PinDataType::Audio, "-5", kNone, -5.0f},
    {"FloatWithAUnit", kFloat, "0.5dB", kNone, kNone},
    {"FloatWithABlankBefore", kFloat, " 1", kNone, kNone},
    {"FloatWithABlankAfter", kFloat, "1 ", kNone, kNone},
    {"FloatWithAPlus", kFloat, "+1", kNone, kNone},
    {"FloatWithADecimalComma", kFloat, "0,5", kNone, kNone},
    {"HexadecimalFloat", kFloat, "0x10", kNone, kNone},
    {"EmptyFloat", kFloat, "", kNone, kNone},
    {"FloatBeyondRange", kFloat, "1e39", kNone, kNone},
    {"NotANumber", kFloat, "nan", kNone, kNone},
    {"Infinity", kFloat, "inf", kNone, kNone},
    {"IntegerPastFloatPrecision", kInteger, "16777217", 16777217, kNone},
    {"LargestInteger", kInteger, "2147483647", 2147483647, kNone},
    {"SmallestInteger", kInteger, "-2147483648", INT32_MIN, kNone},
    {"IntegerBeyond32Bits", kInteger, "2147483648", kNone, kNone},
    {"IntegerWithAFraction", kInteger, "2.5", kNone, kNone},
    {"IntegerWithJunk", kInteger, "3x", kNone, kNone},
    {"IntegerWithABlank", kInteger, " 3", kNone, kNone},
    {"EmptyInteger", kInteger, "", kNone, kNone},
    {"ListValueAsRead", PinDataType::List, "40000", 40000, kNone},
    {"BooleanAsRead", PinDataType::Boolean, "2", 2, kNone},
};

class PinDefaultText : public ::testing::TestWithParam<DefaultText> {};

TEST_P(PinDefaultText, IsTheWholeTextAsOneNumberOrNothing) {
    const DefaultText& c = GetParam();
    const std::optional<host::PinValue> read = host::readPinDefault(c.type, c.text);
    // The text is printed in quotes, so leading or trailing blanks show in the message.
    ASSERT_EQ(read.has_value(), c.integer.has_value() || c.real.has_value()) << '"' << c.text << '"';
    if (!read) return;
    if (c.real) {
        // Comparing bits tells -0.0f from 0.0f, which EXPECT_EQ on the floats would treat as
        // equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read->real), std::bit_cast<std::uint32_t>(*c.real));
    } else {
        // Here read holds a value and real is unset, so integer must be set.
        EXPECT_EQ(read->integer, *c.integer);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PinDefaultText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.label); });

// Builds a Property pin with the given type and default text; the caller sets its index.
host::PinInfo pin(PinDataType type, std::optional<std::string> text) {
    host::PinInfo info;
    info.direction = PinDirection::Property;
    info.dataType = type;
    info.defaultText = std::move(text);
    return info;
}

// The store starts from the reader's values, narrowed as the pin's type keeps them; a text that
// does not read is no default, as a missing one.
TEST(PinStore, StartsFromTheDefaultTextsAsTheReaderTakesThem) {
    std::vector<host::PinInfo> described = {pin(kInteger, "16777217"),       pin(kFloat, "0.5dB"),
                                            pin(PinDataType::List, "40000"),  pin(PinDataType::Boolean, "2"),
                                            pin(kInteger, std::nullopt),      pin(kFloat, "-2.5")};
    // Each pin's index equals its position, so store[i] is the pin built at i.
    for (std::size_t i = 0; i < described.size(); ++i) described[i].index = static_cast<int>(i);
    const host::PinStore store{host::PinTable(std::move(described))};
    EXPECT_EQ(store[0].value.integer, 16777217);
    // "0.5dB" does not read, so the pin starts at zero, the same as a pin with no default text.
    EXPECT_EQ(store[1].value.real, 0.0f);
    // 40000 as a signed 16-bit value is 40000 - 65536 = -25536.
    EXPECT_EQ(store[2].value.integer, -25536); // its low 16 bits
    // The Boolean default 2 narrows to 1.
    EXPECT_EQ(store[3].value.integer, 1);
    // A missing text gives zero.
    EXPECT_EQ(store[4].value.integer, 0);
    EXPECT_EQ(store[5].value.real, -2.5f);
}

} // namespace
