/*
 * These tests check how options are read from a text of digits. OptionSet looks at the character
 * at an option's position, counting from one. A digit from 1 to 9 there means set. Any other
 * character, or a text too short to reach the position, means unset. StoredOption applies the same
 * reading to the "Opt" setting.
 */
#include "store/options.h"

#include <gtest/gtest.h>

#include <string>

#include "store/settings.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

// The cases place AutoRetrieve first, Signature seventh, LeaveOnServer eighth, NoProgress ninth
// and Rtf tenth. '0', 'x', a blank and the text "False" all read as unset.
TEST(OptionsTest, PositionCountsFromOneAndNeedsADigitOfOneOrMore) {
  struct Case {
    const char* opt;
    Option position;
    bool set;
  } cases[] = {
      // The first-run defaults: auto-retrieve, signature, no progress and RTF.
      {"1000001011", Option::AutoRetrieve, true},
      {"1000001011", Option::CheckOnStart, false},
      {"1000001011", Option::NoBackground, false},
      {"1000001011", Option::Signature, true},
      {"1000001011", Option::LeaveOnServer, false},
      {"1000001011", Option::NoProgress, true},
      {"1000001011", Option::Rtf, true},
      {"0011100000", Option::Bold, true},
      {"0011100000", Option::Underline, true},
      {"0000010000", Option::NoBackground, true},
      {"00000001", Option::LeaveOnServer, true},  // the last character of a short text
      {"000000010", Option::NoProgress, false},
      {"000000001", Option::Rtf, false},  // too short for position 10
      {"", Option::AutoRetrieve, false},
      {"False", Option::AutoRetrieve, false},  // the missing setting
      {"00000002", Option::LeaveOnServer, true},  // any digit from 1 counts
      {"0000000x", Option::LeaveOnServer, false},
      {"00000000 ", Option::NoProgress, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OptionSet(c.opt, c.position), c.set)
        << c.opt << " at " << static_cast<size_t>(c.position);
}

// "0000000100" has its only '1' at position 8, LeaveOnServer. Signature's position 7 holds '0'.
TEST(OptionsTest, StoredOptionReadsTheSetting) {
  test::FreshFolders folders;
  ASSERT_TRUE(test::CreateSettingsKey());
  // With no "Opt" written, every option reads as unset.
  EXPECT_FALSE(StoredOption(Option::AutoRetrieve));  // never written
  WriteSetting("Opt", "0000000100");
  EXPECT_TRUE(StoredOption(Option::LeaveOnServer));
  EXPECT_FALSE(StoredOption(Option::Signature));
}

}  // namespace
}  // namespace kesrow
