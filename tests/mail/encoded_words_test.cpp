#include "mail/encoded_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/text_charset.h"
#include "tests/support/crlf_lines.h"

namespace kesrow {
namespace {

TEST(EncodeHeaderText, Table) {
  const struct {
    std::string text;
    size_t used;
    std::string expected;
  } cases[] = {
      {"", 9, ""},
      {"Plain subject, with \"specials\" =?x?q?y?= and\ttab", 9,
       "Plain subject, with \"specials\" =?x?q?y?= and\ttab"},
      {std::string(200, 'a'), 9, std::string(200, 'a')},  // ASCII is never touched
      {"Re: Caf\xC3\xA9 au lait", 9, "=?utf-8?Q?Re=3A_Caf=C3=A9_au_lait?="},
      {"Caf\xE9 au lait", 9, "=?windows-1252?Q?Caf=E9_au_lait?="},
      // Mostly non-Latin text is shorter in B.
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 9, "=?utf-8?B?0J/RgNC40LLQtdGC?="},
      // Controls in ASCII text are encoded, never passed into the header.
      {"a\r\nBcc: x", 9, "=?utf-8?B?YQ0KQmNjOiB4?="},
      {"tab\tand\x01", 9, "=?utf-8?Q?tab=09and=01?="},
      // No room after a long field name: the first word starts on a folded line.
      {"\xE9", 70, "\r\n =?windows-1252?Q?=E9?="},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeHeaderText(c.text, c.used), c.expected) << c.text;
}

TEST(EncodeHeaderText, FoldsWholeCharactersWithin76AndDecodesBack) {
  std::string mixed;  // Q-friendly Latin text
  for (int i = 0; i < 40; ++i) mixed += "r\xC3\xA9sum\xC3\xA9 ";
  std::string cjk;  // B-friendly
  for (int i = 0; i < 60; ++i) cjk += "\xE6\xBC\xA2\xF0\x9F\x98\x80";
  for (const std::string& text : {mixed, cjk}) {
    std::string encoded = EncodeHeaderText(text, 9);
    std::vector<std::string> lines = test::CrLfLines(encoded);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_LE(lines[0].size() + 9, 76u);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 76u) << lines[i];
      if (i > 0) {
        EXPECT_EQ(lines[i][0], ' ');
      }
      // Each word on its own decodes to valid UTF-8: no character was cut.
      std::string word = DecodeHeaderText(lines[i]);
      EXPECT_TRUE(IsValidUtf8(word)) << lines[i];
      EXPECT_EQ(word.find("=?"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(DecodeHeaderText(encoded), text);
  }
}

TEST(EncodeDisplayName, Table) {
  const struct {
    std::string name, expected;
  } cases[] = {
      {"", ""},
      {"Ana Lopez", "Ana Lopez"},
      {"o'brien+list", "o'brien+list"},
      {"Lopez, Ana", "\"Lopez, Ana\""},
      {"Ana (work) <x>", "\"Ana (work) <x>\""},
      {"Ana \"the\" \\ L.", "\"Ana \\\"the\\\" \\\\ L.\""},
      {"Jos\xC3\xA9", "=?utf-8?B?Sm9zw6k=?="},
      {"Jos\xE9 Mar\xEDn", "=?windows-1252?Q?Jos=E9_Mar=EDn?="},
      // A line break cannot be quoted: it is encoded, so it never starts a header line.
      {"Ana\r\nBcc: x@y", "=?utf-8?B?QW5hDQpCY2M6IHhAeQ==?="},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeDisplayName(c.name), c.expected) << c.name;
}

TEST(DecodeHeaderText, Table) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"Caf\xE9", "Caf\xE9"},  // no word: the bytes as they came
      {"=?utf-8?Q?Caf=C3=A9_au_lait?=", "Caf\xC3\xA9 au lait"},
      {"=?UTF-8?b?Q2Fmw6k=?=", "Caf\xC3\xA9"},
      {"=?iso-8859-1?q?caf=E9?=", "caf\xC3\xA9"},
      {"=?ISO-8859-15?Q?=A4=BD?=", "\xE2\x82\xAC\xC5\x93"},
      {"=?windows-1252?q?=80=E9?=", "\xE2\x82\xAC\xC3\xA9"},
      {"=?us-ascii?q?a_b?=", "a b"},
      {"=?utf-8*en?q?hi?=", "hi"},
      {"=?utf-8?q?" "?=", ""},
      // Blanks between adjacent words go, folding included; other text keeps its blanks.
      {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
      {"=?utf-8?q?a?=\r\n =?utf-8?b?Yg==?=", "ab"},
      {"Re: =?utf-8?q?a?= x =?utf-8?q?b?= ", "Re: a x b "},
      {"=?utf-8?q?a?=b", "ab"},
      // Adjacent words of one charset are one text: a character cut between them is whole.
      {"Party =?UTF-8?B?8J+Y?= =?UTF-8?B?gA==?= tonight", "Party \xF0\x9F\x98\x80 tonight"},
      {"=?utf-8?q?=F0=9F?=\r\n =?UTF-8?Q?=98=80?=", "\xF0\x9F\x98\x80"},
      {"=?ISO-2022-JP?B?GyRCRnw=?= =?ISO-2022-JP?B?S1wbKEI=?=", "\xE6\x97\xA5\xE6\x9C\xAC"},
      // Not across text or another charset: each cut piece stays a broken character.
      {"=?utf-8?q?=C3?= x =?utf-8?q?=A9?=", "\xEF\xBF\xBD x \xEF\xBF\xBD"},
      {"=?utf-8?q?=C3?= =?iso-8859-1?q?=A9?=", "\xEF\xBF\xBD\xC2\xA9"},
      // Unknown charsets and malformed words stay as they came, with the blanks around.
      {"=?x-none?q?=C1?= =?utf-8?q?b?=", "=?x-none?q?=C1?= b"},
      // Any charset the system knows is read.
      {"=?koi8-r?q?=C1?= =?utf-8?q?b?=", "\xD0\xB0" "b"},
      {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"=?windows-1251?Q?=EF=F0=E8?=", "\xD0\xBF\xD1\x80\xD0\xB8"},
      {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
      {"=?utf-8?q?abc", "=?utf-8?q?abc"},
      {"=?utf-8?q?a b?=", "=?utf-8?q?a b?="},
      {"=?" "?q?a?=", "=?" "?q?a?="},
      {"=?utf-8?b?!!!?=", "=?utf-8?b?!!!?="},
      {"=?utf-8?q?a=Zb?= =?utf-8?q?ok?=", "=?utf-8?q?a=Zb?= ok"},
      {"=?=?utf-8?q?x?=", "=?x"},
      {"=?", "=?"},
      // Decoded text is UTF-8 throughout: 8-bit text beside a word is read as Windows-1252.
      {"Caf\xE9 =?utf-8?q?=C3=A9?=", "Caf\xC3\xA9 \xC3\xA9"},
      {"=?utf-8?q?=FF?=", "\xEF\xBF\xBD"},
      // Line breaks and NUL smuggled inside a word become blanks.
      {"=?utf-8?q?a=0D=0Ab=00?=\tc", "a  b \tc"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHeaderText(c.text), c.expected) << c.text;
}
}  // namespace
}  // namespace kesrow
