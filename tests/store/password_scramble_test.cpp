/*
 * Checks how Decrypt reads each stored password form and how Encrypt writes the protected one. The
 * forms are the legacy digit-group scramble (from a golden vector and from LegacyScramble below),
 * the "NE" plain form and the protected form. Any value Decrypt cannot read gives "". With true as
 * its second argument, Decrypt shows nothing and logs nothing; with false, it shows two prompter
 * boxes and writes a log line. The fixture removes the data-protection key file around each test
 * and sends the log to a fresh temporary folder.
 */
#include "store/password_scramble.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/core/data_protection.h"
#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "store/globals.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

// The legacy digit-group scramble as older versions wrote it; only the reader is kept in
// the program.
std::string LegacyScramble(const std::string& password, int shift, int offset, bool runs) {
  std::vector<int> groups;
  // Each byte is taken as unsigned char so codes 128 to 255 stay positive. Its group is code +
  // shift + offset.
  for (unsigned char c : password) groups.push_back(c + shift + offset);
  // A trailing group carries the shift, so a reader can subtract it back out of every earlier
  // group.
  groups.push_back(shift + kScrambleShiftBase + offset);
  std::string out;
  auto put = [&out](int v) {
    char b[8];
    // Every group is written as three zero-padded digits, so the reader can cut the text in
    // threes.
    std::snprintf(b, sizeof b, "%03d", v);
    out += b;
  };
  for (size_t i = 0; i < groups.size();) {
    put(groups[i]);
    // Counts how many following groups repeat this one; a run never covers more than 400 groups.
    size_t same = 1;
    while (runs && i + same < groups.size() && groups[i + same] == groups[i] && same < 400) ++same;
    // A run of n equal groups becomes the group once, then kScrambleRunThreshold + (n - 1). For
    // example, "aaaaa" gives the 'a' group followed by threshold + 4.
    if (same > 1) put(kScrambleRunThreshold + static_cast<int>(same - 1));
    i += same;
  }
  // The marker group and seven noise digits close the text. For "", that is the trailer, marker
  // and noise: 3 + 3 + 7 = 13 digits.
  put(offset + kScrambleMarkerAddend);
  out += "4125837";  // noise
  return out;
}

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts without a key file, so Encrypt begins from a state no earlier test left
    // behind.
    RemoveFile(DataProtectionKeyPath());
    LogPath = test::MakeTempDir() + "/kesrow.log";
  }
  void TearDown() override {
    RemoveFile(DataProtectionKeyPath());
    LogPath.clear();
  }
  std::string Log() {
    std::string s;
    ReadWholeFile(LogPath, s);
    return s;
  }
  test::FakePrompter prompter_;
};

TEST_F(PasswordTest, LegacyScrambleGoldenVector) {
  // "Hii": shift 4, offset 57, the second "i" as a run group, dashes among the digits.
  EXPECT_EQ(Decrypt("133-166-556-094-180-412-583-7", false), "Hii");
  // The same digits without dashes decode alike, so dashes play no part in the groups.
  EXPECT_EQ(Decrypt("1331665560941804125837", false), "Hii");
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(PasswordTest, LegacyScrambleReadsEveryCode) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // All 256 byte values, NUL included, round-trip. The largest group is 255 + 9 + 291 = 555, still
  // three digits.
  EXPECT_EQ(Decrypt(LegacyScramble(all, 9, 291, false), true), all);
  // With runs on, "aaaaa" and "0000" become run groups, while the lone 'b' stays a single group.
  EXPECT_EQ(Decrypt(LegacyScramble("aaaaab0000", 1, 10, true), true), "aaaaab0000");
  EXPECT_EQ(Decrypt(LegacyScramble("", 3, 99, false), true), "");  // thirteen digits
}

TEST_F(PasswordTest, PlainAndEmptyForms) {
  EXPECT_EQ(Decrypt("NE", false), "");
  EXPECT_EQ(Decrypt("NEmy-pass 12", false), "my-pass 12");
  // Dashes alone leave no digits, which reads as the empty password and shows no error.
  EXPECT_EQ(Decrypt("---", false), "");
  EXPECT_EQ(Encrypt(""), "");
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(PasswordTest, UnreadableValuesFailSilentlyOrWithLogAndBox) {
  const std::string bad[] = {
      "123456789012",           // twelve digits: no group before the marker
      "12a4567890123",          // not a number
      "9991231234567",          // a run with nothing before it
      "000100" "123" "4125837",  // a code below 0
      "KP1:00",                 // protected form, damaged
  };
  for (const std::string& v : bad) {
    // In quiet mode, every unreadable value gives "" with no box and no log line.
    EXPECT_EQ(Decrypt(v, true), "") << v;
  }
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(Log(), "");

  for (const std::string& v : bad) {
    // Cleared for each value, so the two-box count holds for that value alone.
    prompter_.shown.clear();
    EXPECT_EQ(Decrypt(v, false), "") << v;
    ASSERT_EQ(prompter_.shown.size(), 2u) << v;
    EXPECT_TRUE(prompter_.shown[0].text.starts_with("ERROR! Debug info logged; Time: "));
    EXPECT_EQ(prompter_.shown[1].text,
              "There was an error while decrypting data. If this was an account password then "
              "please re-type it and click save again.");
    EXPECT_EQ(prompter_.shown[1].buttons, MsgButtons::Ok);
  }
  // The log line names the module and subroutine behind the first box.
  EXPECT_NE(Log().find("In Module: Enc, In Subroutine: Decrypt, #"), std::string::npos);
}

TEST_F(PasswordTest, ProtectedFormRoundTripsAndStaysDistinctFromLegacyForms) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // These inputs look like the other forms: "NEpass" starts like the plain form, and "12-34" uses
  // only legacy characters.
  for (const std::string& p : {std::string("x"), std::string("NEpass"), std::string("12-34"), all}) {
    std::string stored = Encrypt(p);
    EXPECT_FALSE(stored.starts_with("NE"));
    // A character outside digits and dashes keeps the protected form from ever being read as a
    // legacy scramble.
    EXPECT_NE(stored.find_first_not_of("0123456789-"), std::string::npos);
    // For the 256-byte input, a short run of its bytes is searched instead, since the whole input
    // would trivially be absent.
    EXPECT_EQ(stored.find(p == all ? std::string("\x01\x02") : p), std::string::npos);
    EXPECT_EQ(Decrypt(stored, false), p);
  }
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(PasswordTest, AMissingOrChangedKeyMakesDecryptFailWithoutACrash) {
  std::string stored = Encrypt("secret");
  // Thirty-two 'z' bytes replace the key, so the stored value no longer matches it.
  ASSERT_TRUE(WriteFileAtomic(DataProtectionKeyPath(), std::string(32, 'z')));
  EXPECT_EQ(Decrypt(stored, false), "");
  EXPECT_EQ(prompter_.shown.size(), 2u);
  RemoveFile(DataProtectionKeyPath());
  // With no key at all, a quiet Decrypt still returns "" and adds no boxes.
  EXPECT_EQ(Decrypt(stored, true), "");
  EXPECT_EQ(prompter_.shown.size(), 2u);
}

}  // namespace
}  // namespace kesrow
