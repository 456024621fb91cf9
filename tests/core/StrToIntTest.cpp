/*
 * Runs one table of texts through both integer conversions. tryStrToInt() must return the row's
 * value or nothing, and StrToInt() must return the same value or throw EConvertError with the
 * whole text quoted in its message. The parameterised suite turns each row into a test of its own,
 * so a new rule is covered by adding a row.
 */
#include <quendral/map/StrToInt.h>

#include <quendral/map/Failure.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quendral {
namespace {

struct ConversionCase {
    std::string text;
    std::optional<std::int32_t> value; ///< nothing: a conversion error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConversionCase; without it a failing row would not be shown by its text alone.
void PrintTo(const ConversionCase &conversion, std::ostream *out) {
    *out << ::testing::PrintToString(conversion.text);
}

class StrToIntTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(StrToIntTest, ReadsWholeNumbers) {
    const auto &[text, expected] = GetParam();
    EXPECT_EQ(tryStrToInt(text), expected) << "text: '" << text << "'";
    if (expected) {
        EXPECT_EQ(StrToInt(text), *expected);
    } else {
        try {
            StrToInt(text);
            ADD_FAILURE() << "no failure for '" << text << "'";
        } catch (const EConvertError &failure) {
            EXPECT_EQ(std::string(failure.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

// The smallest value is written as -2147483647 - 1 because the minus sign is applied after the
// literal is read, and 2147483648 alone does not fit a 32-bit int.
const ConversionCase conversionCases[] = {
    // decimal, signs and leading spaces
    {"0", 0},
    {"20", 20},
    {"+7", 7},
    {"-3", -3},
    {"   42", 42},
    {"007", 7},
    {"-0", 0},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"0000000000012", 12},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    // hexadecimal prefixes, two's complement, leading zeros
    {"$10", 16},
    {"x1F", 31},
    {"X1f", 31},
    {"0x10", 16},
    {"0XfF", 255},
    {"  $A", 10},
    {"$FFFFFFFF", -1},
    {"$80000000", -2147483647 - 1},
    {"$7FFFFFFF", 2147483647},
    {"$000000000001", 1},
    {"$100000000", std::nullopt},
    // nothing may follow the digits, no other characters, no digits is no number
    {"", std::nullopt},
    {" ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"12 ", std::nullopt},
    {"1 2", std::nullopt},
    {"\t5", std::nullopt},
    {"- 5", std::nullopt},
    {"+-5", std::nullopt},
    {"-$10", std::nullopt},
    {"+0x10", std::nullopt},
    {"$G", std::nullopt},
    {"1e3", std::nullopt},
    {"12abc", std::nullopt},
    {"abc", std::nullopt},
    {"0b101", std::nullopt},
    {"00x1", std::nullopt},
    {"５", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, StrToIntTest, testing::ValuesIn(conversionCases));

} // namespace
} // namespace quendral
