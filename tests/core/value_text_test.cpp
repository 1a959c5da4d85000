#include "platform/core/value_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kesrow {
namespace {

// One row per text, read by every member of the family: where the rules part is the point.
TEST(NumberReadersTest, EachRuleReadsTheSameTextsItsOwnWay) {
  struct Case {
    const char* text;
    std::optional<double> number;  // NumberFromText
    int64_t leading;               // LeadingNumber
    bool isNumber;                 // IsNumber
    bool allDigits;                // AllDigits, up to 18 digits
    std::optional<int64_t> decimal = std::nullopt;  // DecimalFromText
  } cases[] = {
      {"7965", 7965, 7965, true, true, 7965},
      {" 110 ", 110, 110, true, false, 110},  // blanks: only AllDigits refuses them
      {"+7", 7, 0, true, false, 7},
      {"-15", -15, 0, true, false, -15},
      {"8.25", 8.25, 8, false, false},  // a fraction: only NumberFromText takes it
      {".5", 0.5, 0, false, false},
      {"110 mail", std::nullopt, 110, false, false},
      {"", std::nullopt, 0, false, false},
      {"   ", std::nullopt, 0, false, false},
      {"-", std::nullopt, 0, false, false},
      {"1e3", std::nullopt, 1, false, false},
      {"0x1A", std::nullopt, 0, false, false},
      {"\t5", std::nullopt, 0, false, false},  // a tab is no blank
      {"123456789012345678", 123456789012345678.0, 123456789012345678, true, true,
       123456789012345678},
      {"1234567890123456789", 1234567890123456789.0, 1234567890123456789, true, false,
       1234567890123456789},
      {"99999999999999999999", 99999999999999999999.0, INT64_MAX, true, false},  // stops at the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(NumberFromText(c.text), c.number);
    EXPECT_EQ(LeadingNumber(c.text), c.leading);
    EXPECT_EQ(IsNumber(c.text), c.isNumber);
    EXPECT_EQ(AllDigits(c.text), c.allDigits);
    EXPECT_EQ(DecimalFromText(c.text), c.decimal);  // beyond int64_t: none
  }
}

// The C library's rule, as the viewer reads its stored place and font size.
TEST(NumberReadersTest, WholeAndRealNumbersFollowTheCLibrary) {
  struct Case {
    const char* text;
    std::optional<int64_t> whole;
    std::optional<double> real;
  } cases[] = {
      {" -15 ", -15, -15},
      {"+7", 7, 7},
      {"8.25", std::nullopt, 8.25},
      {"1e1", std::nullopt, 10},
      {"0x10", std::nullopt, 16},
      {"\t5", 5, 5},  // white space other than blanks before the number
      {"5 mail", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, 1e20},  // beyond int64_t
      {"1e999", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(WholeNumberFromText(c.text), c.whole);
    EXPECT_EQ(RealFromText(c.text), c.real);
  }
}

TEST(NumberReadersTest, AllDigitsTakesTheCallersLimit) {
  EXPECT_TRUE(AllDigits("123456789", 9));
  EXPECT_FALSE(AllDigits("1234567890", 9));
  EXPECT_FALSE(AllDigits("", 9));
}

TEST(NumberReadersTest, DigitsValueReadsWhatAllDigitsAccepts) {
  struct Case {
    const char* text;
    size_t maxDigits;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 18, 0},
      {"007", 18, 7},
      {"65535", 5, 65535},
      {"100000", 5, std::nullopt},  // over the caller's limit
      {"+7", 18, std::nullopt},
      {" 7", 18, std::nullopt},
      {"", 18, std::nullopt},
      {"18446744073709551615", std::string_view::npos, UINT64_MAX},
      {"18446744073709551616", std::string_view::npos, std::nullopt},
      {"0000000000000000000000001", std::string_view::npos, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DigitsValue(c.text, c.maxDigits), c.value) << c.text;
}

}  // namespace
}  // namespace kesrow
