/*
 * Tests the mail base64 encoder and three decoders. The encoder is compared with a reference split
 * into lines. The strict Base64Decode and DecodeBase64Into reject characters outside the alphabet,
 * while the lenient decoder skips them and stops at padding. Progress callbacks must rise, end at
 * 100, and stay silent on empty input.
 */
#include "mail/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/app_error.h"
#include "tests/support/test_base64.h"

namespace kesrow {
namespace {

// Records how far the decoder says it has come.
struct RecordingPercent {
  std::vector<int> seen;
  // The returned callback appends to seen through this, so the RecordingPercent must outlive the
  // call that uses it.
  PercentDone Tell() {
    return [this](int p) { seen.push_back(p); };
  }
};

std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

// The reference: OpenSSL's base64 cut into lines of 56, then 60.
std::string ReferenceLines(std::string_view data) {
  std::string flat = test::EncodeBase64ForTest(data, 0);
  std::string out;
  // CRLF joins the lines, with none after the last. 56 characters carry 42 bytes and 60 carry 45.
  size_t at = 0, width = 56;
  while (at < flat.size()) {
    if (at > 0) out += "\r\n";
    out += flat.substr(at, width);
    at += width;
    width = 60;
  }
  return out;
}

// Splits on CRLF; text with no break yields a single length, its whole size.
std::vector<size_t> LineLengths(const std::string& text) {
  std::vector<size_t> lengths;
  size_t at = 0;
  for (;;) {
    size_t e = text.find("\r\n", at);
    lengths.push_back((e == std::string::npos ? text.size() : e) - at);
    if (e == std::string::npos) return lengths;
    at = e + 2;
  }
}

TEST(EncodeBase64, LinesOf56Then60WithoutATrailingBreak) {
  struct Case {
    size_t bytes;
    std::vector<size_t> lines;
    std::string_view lastEnd;  // how the last line ends
  };
  // 42 bytes fill the 56-character first line exactly. 43 spill one byte into a 4-character line
  // ending "==". 101 bytes = 42 + 45 + 14, and 14 bytes need 20 characters ending in one "=".
  const Case cases[] = {
      {1, {4}, "=="},       {42, {56}, ""},          {43, {56, 4}, "=="},
      {45, {56, 4}, ""},    {101, {56, 60, 20}, "="}, {47, {56, 8}, "="},
  };
  // A fixed seed gives the same data on every run.
  SequenceRandom rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string data = rng.Bytes(c.bytes);
    std::string out = EncodeBase64(data, Base64Lines::Mail);
    EXPECT_EQ(out, ReferenceLines(data));
    EXPECT_EQ(LineLengths(out), c.lines);
    // Base64Length must predict the encoded size, breaks included, without encoding anything.
    EXPECT_EQ(out.size(), Base64Length(c.bytes, Base64Lines::Mail));
    EXPECT_TRUE(out.ends_with(c.lastEnd));
    EXPECT_NE(out.substr(out.size() - 1), "\n");
  }
  EXPECT_EQ(EncodeBase64("", Base64Lines::Mail), "");
}

TEST(EncodeBase64, EveryByteValueReadsBack) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string out = EncodeBase64(all, Base64Lines::Mail);
  EXPECT_EQ(out, ReferenceLines(all));
  std::string back;
  ASSERT_TRUE(DecodeBase64Into(out, back));
  EXPECT_EQ(back, all);
}

// Each callback must report a higher percentage than the last, end at 100, and come at most 100
// times. A 3-byte input reports only 100, and an empty input reports nothing.
TEST(EncodeBase64, ProgressOnlyWhenThePercentageChanges) {
  std::vector<int> seen;
  EncodeBase64(std::string(45 * 1000, 'a'), Base64Lines::Mail, [&](int p) { seen.push_back(p); });
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_LE(seen.size(), 100u);

  seen.clear();
  EncodeBase64("abc", Base64Lines::Mail, [&](int p) { seen.push_back(p); });
  EXPECT_EQ(seen, std::vector<int>{100});
  seen.clear();
  EncodeBase64("", Base64Lines::Mail, [&](int p) { seen.push_back(p); });
  EXPECT_TRUE(seen.empty());
}

// Spaces and line breaks are skipped. A group that starts with "=", or has a single character
// before it, gives no bytes. Decoding goes on after padding, as "QQ==QUJD" shows.
TEST(Base64Decode, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QU\r\nJD", "ABC"},
      {"QU JD", "ABC"},
      {"QU\r\n\r\nJD", "ABC"},
      {" \r\n", ""},
      // A short last group gives only the bytes its characters carry.
      {"QQ", "A"},
      {"QUI", "AB"},
      {"QUJDQ", "ABC"},
      {"=AAA", ""},
      {"Q=AA", ""},
      {"QQ=A", "A"},
      {"QQ==QUJD", "AABC"},
      {"////", Bytes({255, 255, 255})},
      {"AAAA", Bytes({0, 0, 0})},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Decode(in), out) << in;
}

TEST(Base64Decode, AnyCharacterOutsideTheAlphabetIsAnError) {
  // The tab counts as outside the alphabet even though spaces and CRLF are skipped; so do "*"
  // after padding and a trailing "-".
  for (std::string bad : {"*UJD", "QUJ*", "Q*JD", "QU*D", "QUJDQUJD\tQUJD", "QQ=*", "QUJD-"}) {
    try {
      Base64Decode(bad);
      ADD_FAILURE() << bad << " decoded";
    } catch (const AppError& e) {
      EXPECT_EQ(e.number, err::kInvalidProcedureCall) << bad;
    }
  }
}

TEST(Base64Decode, TellsThePercentageOfGroupsDone) {
  {
    RecordingPercent percent;
    EXPECT_EQ(Base64Decode("QUJDQUJD", percent.Tell()), "ABCABC");
    // Progress counts 4-character groups, so two groups report 50, then 100.
    EXPECT_EQ(percent.seen, (std::vector<int>{50, 100}));
  }
  {
    RecordingPercent percent;
    Base64Decode("", percent.Tell());
    EXPECT_TRUE(percent.seen.empty());
  }
  {
    // 1000 groups: every value from 0 to 100 told once, in order, as groups complete.
    RecordingPercent percent;
    std::string text;
    // A CRLF follows every 19th group, and the breaks must not disturb the one-value-per-step
    // count.
    for (int i = 0; i < 1000; ++i) text += (i % 19 == 18) ? "QUJD\r\n" : "QUJD";
    EXPECT_EQ(Base64Decode(text, percent.Tell()).size(), 3000u);
    ASSERT_EQ(percent.seen.size(), 101u);
    for (int v = 0; v <= 100; ++v) EXPECT_EQ(percent.seen[static_cast<size_t>(v)], v);
  }
}

TEST(Base64Decode, MatchesAnIndependentDecoderOnRandomDataWithLineBreaks) {
  SequenceRandom rng(7);
  // Lengths around the 3-byte group size, up to 200001 bytes, go through the test encoder, whose
  // output has line breaks, and must decode back unchanged.
  for (size_t len : {0u, 1u, 2u, 3u, 57u, 1000u, 100000u, 200001u}) {
    std::string data = rng.Bytes(len);
    EXPECT_EQ(Base64Decode(test::EncodeBase64ForTest(data)), data) << len;
  }
}

TEST(DecodeBase64Into, AppendsAndReportsWhereTheBadCharacterStands) {
  std::string out = "kept:";
  size_t bad = 0;
  EXPECT_FALSE(DecodeBase64Into("QUJD\r\nQU!D", out, {}, &bad));
  // The "!" stands at offset 8: four characters, CRLF, then "QU". The whole group before it is
  // appended after "kept:"; the partial group is not.
  EXPECT_EQ(bad, 8u);
  EXPECT_EQ(out, "kept:ABC");
  EXPECT_TRUE(DecodeBase64Into("QQ==", out));
  EXPECT_EQ(out, "kept:ABCA");
}

// Unknown characters are skipped and decoding stops at the first "=", so a padded group ends all
// output. LenientBase64DecodedSize must agree with the decoded length in every case.
TEST(DecodeBase64Lenient, GroupsPaddingAndSkippedCharacters) {
  struct Case { std::string in, out; } cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QQ", "A"},                 // short last group: only its whole bytes
      {"QUI", "AB"},
      {"Q", ""},
      {"QU\r\nJD", "ABC"},
      {"Q U\tJ*D!", "ABC"},        // characters outside the alphabet are skipped
      {"QQ==QUJD", "A"},           // decoding stops at the padding
      {"=QUJD", ""},
      {"", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(DecodeBase64Lenient(c.in), c.out) << c.in;
    EXPECT_EQ(LenientBase64DecodedSize(c.in), c.out.size()) << c.in;
  }
}

TEST(DecodeBase64Lenient, EveryByteValueAndNoSizeLimit) {
  // 200,000 groups: far beyond any 16-bit counter.
  std::string text;
  // Each "AP8A" decodes to 00 FF 00, so the last three bytes show that no byte value is lost at
  // the end.
  for (int i = 0; i < 200000; ++i) text += "AP8A";  // 00 FF 00
  std::string bytes = DecodeBase64Lenient(text);
  ASSERT_EQ(bytes.size(), 600000u);
  EXPECT_EQ(bytes.substr(599997), std::string("\x00\xFF\x00", 3));
  EXPECT_EQ(LenientBase64DecodedSize(text), 600000u);
}

}  // namespace
}  // namespace kesrow
