/*
 * Tests Base64Decode and DecodeBase64Into. The cases cover padding, whitespace and short last
 * groups, rejection of characters outside the alphabet with an AppError, progress reporting on the
 * main window's bar, and a round trip of random data through a test encoder. RecordingBar installs
 * itself as the main bar for its own lifetime, so each test sees the full show, set and hide
 * sequence of one decode.
 */
#include "store/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "store/app_error.h"
#include "tests/support/test_base64.h"

namespace kesrow {
namespace {

// Records what the decoder does with the main window's bar.
class RecordingBar final : public ProgressView {
 public:
  RecordingBar() { SetMainBar(this); }
  // Clearing the main bar here keeps the decoder from reporting to a destroyed object once the
  // test's scope ends.
  ~RecordingBar() override { SetMainBar(nullptr); }
  void Show() override { events.push_back("show"); }
  void Set(int v) override { events.push_back(std::to_string(v)); }
  void Hide() override { events.push_back("hide"); }
  std::vector<std::string> events;
};

// Builds a string from byte values such as 255, which the table cannot spell as plain text.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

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

TEST(Base64Decode, AnyCharacterOutsideTheAlphabetIsAnErrorAndTheBarIsHidden) {
  // Space and CR LF are skipped in valid input, but a tab, '*' or '-' is rejected wherever it
  // stands, even after a trailing '='.
  for (std::string bad : {"*UJD", "QUJ*", "Q*JD", "QU*D", "QUJDQUJD\tQUJD", "QQ=*", "QUJD-"}) {
    RecordingBar bar;
    try {
      Base64Decode(bad);
      ADD_FAILURE() << bad << " decoded";
    } catch (const AppError& e) {
      EXPECT_EQ(e.number, err::kInvalidProcedureCall) << bad;
    }
    // Even when decoding throws, the bar is still hidden afterwards.
    ASSERT_FALSE(bar.events.empty());
    EXPECT_EQ(bar.events.front(), "show");
    EXPECT_EQ(bar.events.back(), "hide") << bad;
  }
}

TEST(Base64Decode, TheBarShowsThePercentageOfGroupsDone) {
  {
    RecordingBar bar;
    EXPECT_EQ(Base64Decode("QUJDQUJD"), "ABCABC");
    // With two groups, the first completed group reports 50 and the second 100. A value is sent
    // only when the percentage changes, so no 0 appears here.
    EXPECT_EQ(bar.events, (std::vector<std::string>{"show", "50", "100", "hide"}));
  }
  {
    RecordingBar bar;
    Base64Decode("");
    EXPECT_EQ(bar.events, (std::vector<std::string>{"show", "hide"}));
  }
  {
    // 1000 groups: every value from 0 to 100 shown once, in order, as groups complete.
    RecordingBar bar;
    std::string text;
    // A CR LF after every 19th group adds line breaks between groups without counting as groups,
    // so the bar still sees exactly 1000.
    for (int i = 0; i < 1000; ++i) text += (i % 19 == 18) ? "QUJD\r\n" : "QUJD";
    EXPECT_EQ(Base64Decode(text).size(), 3000u);
    ASSERT_EQ(bar.events.size(), 2u + 101u);
    for (int v = 0; v <= 100; ++v) EXPECT_EQ(bar.events[static_cast<size_t>(v) + 1], std::to_string(v));
  }
}

TEST(Base64Decode, MatchesAnIndependentDecoderOnRandomDataWithLineBreaks) {
  SequenceRandom rng(7);
  for (size_t len : {0u, 1u, 2u, 3u, 57u, 1000u, 100000u, 200001u}) {
    std::string data = rng.Bytes(len);
    EXPECT_EQ(Base64Decode(test::EncodeBase64ForTest(data)), data) << len;
  }
}

TEST(DecodeBase64Into, AppendsAndReportsWhereTheBadCharacterStands) {
  std::string out = "kept:";
  size_t bad = 0;
  // Offset 8 counts the CR LF: Q U J D CR LF Q U is eight characters, then '!'. Only the complete
  // group ABC is appended after the existing "kept:", and the partial group before '!' is not.
  EXPECT_FALSE(DecodeBase64Into("QUJD\r\nQU!D", out, nullptr, &bad));
  EXPECT_EQ(bad, 8u);
  EXPECT_EQ(out, "kept:ABC");
  EXPECT_TRUE(DecodeBase64Into("QQ==", out));
  EXPECT_EQ(out, "kept:ABCA");
}

}  // namespace
}  // namespace kesrow
