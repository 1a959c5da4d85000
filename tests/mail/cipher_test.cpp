/*
 * Tests CryptMessage and its helpers. Mode 1 seals text behind a 4-byte length prefix into 25-byte
 * blocks filled out with random filler, and mode 2 opens it; keys with equal KeyByte values open
 * each other's messages. DecipherTest wraps sealed entities in stored message records to check
 * DecipherMessage. Each test installs a fixed-seed random source, so the filler repeats from run
 * to run.
 */
#include "mail/cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/app_error.h"
#include "tests/support/test_base64.h"

namespace kesrow {
namespace {

// Since 7 is odd, (i*7+3) mod 256 visits all 256 values, so any length of 256 or more holds every
// byte value.
std::string AllBytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

std::string Hex(const std::string& s) { return StringToHex(s); }

class CipherTest : public ::testing::Test {
 protected:
  // The destructor removes the random source, so no later test keeps a pointer to this fixture's
  // generator.
  CipherTest() { SetRandom(&rng_); }
  ~CipherTest() override { SetRandom(nullptr); }
  SequenceRandom rng_{42};
};

// Pins the cipher constant, the length prefix and the layout: messages enciphered by any
// build must stay readable by every other.
TEST_F(CipherTest, GoldenVector) {
  const std::string sealed = CryptMessage("Hello", "Kesrow", 255, 1);
  EXPECT_EQ(Hex(sealed), "3030303578555C5C5F30783035303530303030303078303078");
  EXPECT_EQ(KeyByte("Kesrow"), 0x30);
  EXPECT_EQ(CryptMessage(sealed, "Kesrow", 255, 2), "Hello");
}

TEST_F(CipherTest, EmptyTextOrKeyGivesEmptyText) {
  // Modes 1 to 3 all return "" for empty text or an empty key.
  for (uint8_t mode : {1, 2, 3}) {
    EXPECT_EQ(CryptMessage("", "key", 255, mode), "");
    EXPECT_EQ(CryptMessage("text", "", 255, mode), "");
  }
}

TEST_F(CipherTest, LengthsAreMultiplesOf25WithNeverEmptyFiller) {
  std::string one = CryptMessage("x", "k", 255, 1);
  // 25 = 4 prefix bytes + 1 text byte + 20 filler bytes.
  ASSERT_EQ(one.size(), 25u);
  for (size_t i = 5; i < 25; ++i) EXPECT_EQ(one[i], one[0]) << i;  // only position 1 to copy
  // 4 prefix bytes plus 20 text bytes leave one filler byte in 25. With 21 or 22 text bytes no
  // filler would fit in 25, so the output grows to 50.
  EXPECT_EQ(CryptMessage(std::string(21, 'a'), "k", 255, 1).size(), 50u);
  EXPECT_EQ(CryptMessage(std::string(20, 'a'), "k", 255, 1).size(), 25u);
  EXPECT_EQ(CryptMessage(std::string(22, 'a'), "k", 255, 1).size(), 50u);
}

TEST_F(CipherTest, RoundTripKeepsEveryByteAtEveryLength) {
  for (size_t n : {1u, 2u, 20u, 21u, 200u, 256u, 40000u, 70001u}) {
    std::string text = AllBytes(n);
    std::string sealed = CryptMessage(text, "secret key", 255, 1);
    EXPECT_EQ(sealed.size() % 25, 0u);
    EXPECT_EQ(CryptMessage(sealed, "secret key", 255, 2), text) << n;
  }
}

TEST_F(CipherTest, TwoEncipheringsDifferOnlyInTheFiller) {
  std::string text = AllBytes(100);
  std::string a = CryptMessage(text, "k", 255, 1), b = CryptMessage(text, "k", 255, 1);
  ASSERT_EQ(a.size(), b.size());
  // The first 104 bytes, the prefix and the 100 text bytes, depend only on text and key; only the
  // filler after them differs.
  EXPECT_EQ(a.substr(0, 104), b.substr(0, 104));
  EXPECT_NE(a.substr(104), b.substr(104));
}

TEST_F(CipherTest, KeysWithTheSameKeyByteReadEachOther) {
  // These keys differ only in letter case and share a KeyByte, so one opens what the other sealed.
  EXPECT_EQ(KeyByte("abcd"), KeyByte("ABcd"));
  std::string sealed = CryptMessage("message", "abcd", 255, 1);
  EXPECT_EQ(CryptMessage(sealed, "aBcD", 255, 2), "message");
}

TEST_F(CipherTest, MaskAndOtherModes) {
  std::string sealed = CryptMessage("\xE9" "a", "k", 255, 1);
  // Mask 127 on opening clears the top bit, so 0xE9 comes out as 0x69.
  EXPECT_EQ(CryptMessage(sealed, "k", 127, 2), "\x69" "a");  // code 233 as 105
  std::string plain = "\x01\xFF";
  // Mode 0 keeps the length, with no prefix or filler, and applying it twice restores the text.
  // Mode 7 with mask 0x0F yields the original bytes cut to their low four bits.
  std::string x = CryptMessage(plain, "k", 255, 0);
  EXPECT_EQ(x.size(), 2u);
  EXPECT_EQ(CryptMessage(x, "k", 255, 0), plain);
  EXPECT_EQ(CryptMessage(x, "k", 0x0F, 7), std::string("\x01\x0F"));
}

TEST_F(CipherTest, AWrongKeyNeverReadsPastTheInput) {
  std::string sealed = CryptMessage(std::string(30, 'z'), "right", 255, 1);
  for (std::string key : {"wrong", "x", "another key"}) {
    std::string out = CryptMessage(sealed, key, 255, 2);
    // A wrong key misreads the length prefix, yet the output never exceeds the bytes after the
    // prefix.
    EXPECT_LE(out.size(), sealed.size() - 4) << key;
  }
  // A prefix that states 4 GB over a few bytes.
  const uint8_t kb = KeyByte("k");
  // XOR with the key byte makes every prefix byte read as 0xFF, yet only the 3 real bytes come
  // out. Input shorter than the prefix gives "".
  std::string forged(4, static_cast<char>(0xFF ^ kb));
  forged += "abc";
  EXPECT_EQ(CryptMessage(forged, "k", 255, 2).size(), 3u);
  EXPECT_EQ(CryptMessage("ab", "k", 255, 2), "");
}

TEST_F(CipherTest, KeysOfMoreThan255CharactersAreRefused) {
  // 255 characters is the longest accepted key; 256 throws AppError.
  EXPECT_NO_THROW(CryptMessage("t", std::string(255, 'k'), 255, 1));
  EXPECT_THROW(CryptMessage("t", std::string(256, 'k'), 255, 1), AppError);
}

// HexToNumber returns -1 for a non-hex digit. HexToChars pads to 4 bytes with the high byte first,
// reads an odd-length string as having a leading zero digit, and gives "" beyond 8 digits.
TEST(CipherHelpers, Table) {
  EXPECT_EQ(StringToHex(std::string("\x01\xAB\x00", 3)), "01AB00");
  EXPECT_EQ(HexToNumber("1A"), 26.0);
  EXPECT_EQ(HexToNumber("FFFFFFFF"), 4294967295.0);
  EXPECT_EQ(HexToNumber("G"), -1.0);
  EXPECT_EQ(HexToChars("C8"), std::string("\0\0\0\xC8", 4));
  EXPECT_EQ(HexToChars("1020304"), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(HexToChars("123456789"), "");
}

// Builds a record whose header carries the exact kr-encrypt marker and whose body is the sealed
// entity in base64.
class DecipherTest : public CipherTest {
 protected:
  // A stored enciphered message as the composer sends it.
  MsgRecord Sealed(const std::string& entity, const std::string& key,
                   const std::string& header = "From: a@b\r\nContent-Type: application/kr-encrypt;") {
    MsgRecord m;
    m.Header = header;
    m.From = "a@b";
    m.Body = test::EncodeBase64ForTest(CryptMessage(entity, key, 255, 1));
    return m;
  }
};

TEST_F(DecipherTest, TheRightKeyRestoresTheEntityHeaderAndBodyWithEveryByte) {
  const std::string body = "Caf\xE9 \xFF\x80 text\r\n\r\nsecond paragraph";
  MsgRecord m = Sealed("Content-Type: text/plain\r\nX-A: 1\r\n\r\n" + body, "pass");
  EXPECT_TRUE(IsEnciphered(m));
  std::vector<int> percent;
  EXPECT_TRUE(DecipherMessage(m, "pass", [&](int p) { percent.push_back(p); }));
  // On success the marker line is replaced by the entity's header lines, without a trailing CRLF.
  // The blank line goes, and From is kept.
  EXPECT_EQ(m.Header, "From: a@b\r\nContent-Type: text/plain\r\nX-A: 1");
  EXPECT_EQ(m.Body, body);
  EXPECT_EQ(m.From, "a@b");
  ASSERT_FALSE(percent.empty());  // the decoding of the body, told as it goes
  EXPECT_EQ(percent.back(), 100);
}

TEST_F(DecipherTest, AHeaderOfOnlyTheMarkerBecomesTheEntityHeader) {
  // A header of only the marker line, with a trailing CRLF, is replaced whole, leaving just the
  // entity's header.
  MsgRecord m = Sealed("Content-Type: text/plain\r\n\r\nhi", "k", "Content-Type: application/kr-encrypt;\r\n");
  EXPECT_TRUE(DecipherMessage(m, "k"));
  EXPECT_EQ(m.Header, "Content-Type: text/plain");
  EXPECT_EQ(m.Body, "hi");
}

TEST_F(DecipherTest, EmptyKeyUnmarkedOrBadBase64LeaveTheRecordAsRead) {
  MsgRecord m = Sealed("Content-Type: text/plain\r\n\r\nhi", "k");
  const MsgRecord before = m;
  // An empty key returns false, and the record still compares equal to its copy.
  EXPECT_FALSE(DecipherMessage(m, ""));
  EXPECT_EQ(m, before);

  MsgRecord unmarked = m;
  // A lowercase "type" is not recognised as the marker.
  unmarked.Header = "Content-type: application/kr-encrypt;";  // the marker is exact
  EXPECT_FALSE(IsEnciphered(unmarked));
  EXPECT_FALSE(DecipherMessage(unmarked, "k"));
  EXPECT_EQ(unmarked.Body, m.Body);

  MsgRecord bad = m;
  // Body text that is not valid base64 makes the call return false, with body and header left as
  // they were.
  bad.Body = "not*base64";
  EXPECT_FALSE(DecipherMessage(bad, "k"));
  EXPECT_EQ(bad.Body, "not*base64");
  EXPECT_EQ(bad.Header, m.Header);
}

TEST_F(DecipherTest, AWrongKeyLeavesAUsableRecord) {
  MsgRecord m = Sealed("Content-Type: text/plain\r\n\r\nhi", "right");
  // A wrong key still returns true and drops the marker line. The 30-byte entity sealed to 50
  // bytes, so the misread body holds at most the 46 bytes after the prefix.
  EXPECT_TRUE(DecipherMessage(m, "wrong"));
  EXPECT_EQ(m.Header, "From: a@b");
  EXPECT_LE(m.Body.size(), 50u - 4u);  // never more than the enciphered text held
}

}  // namespace
}  // namespace kesrow
