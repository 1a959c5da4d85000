/*
 * Tests the cleaning done before sending on header text, message text, the recipient list and the
 * server setting, each function checked alone on tables of inputs.
 */
#include "mail/outgoing_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kesrow {
namespace {

// Each control byte, DEL and ESC included, becomes one blank, so CR LF turns into two blanks.
TEST(OutgoingTextTest, HeaderTextLosesEveryControl) {
  EXPECT_EQ(HeaderFieldText(std::string("a\r\nb\tc\0d\x7f" "e\x1b", 11)), "a  b c d e ");
  EXPECT_EQ(HeaderFieldText("Caf\xc3\xa9 <ok>"), "Caf\xc3\xa9 <ok>");  // 8-bit text stays
}

// Each lone CR, lone LF or CR LF becomes CR LF, which is why CR CR LF gives two breaks. Controls
// other than TAB are dropped, while DEL is kept.
TEST(OutgoingTextTest, MessageTextKeepsTabsAndMakesEveryLineBreakCrLf) {
  struct Case {
    std::string text, clean;
  } cases[] = {
      {"a\r\nb", "a\r\nb"},
      {"a\nb\rc\r\r\nd", "a\r\nb\r\nc\r\n\r\nd"},
      {"\n", "\r\n"},
      {"x\r", "x\r\n"},
      {std::string("t\tab\x05job\x06\0end\x7f", 14), "t\tabjobend\x7f"},
      {"\xe9t\xc3\xa9", "\xe9t\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageText(c.text), c.clean) << c.text;
}

TEST(OutgoingTextTest, ARecipientWithAControlOrAn8BitAddressIsNamed) {
  struct Case {
    std::string recipients;
    std::optional<std::string> unsafe;
  } cases[] = {
      {"a@x.test, Bob <b@y.test>, c@z.test (Cy)", std::nullopt},
      {"Jos\xc3\xa9 <jose@x.test>, z@x.test (Zo\xc3\xab)", std::nullopt},  // 8-bit names
      {"", std::nullopt},
      {"a@x.test, b@y.test\r\nRCPT TO:<c@z.test>", "b@y.test\r\nRCPT TO:<c@z.test>"},
      {"a@x.test,\tb@y.test", "\tb@y.test"},
      {"ok@x.test , Jos\xc3\xa9 <jos\xc3\xa9@x.test> ", "Jos\xc3\xa9 <jos\xc3\xa9@x.test>"},
      {"jos\xc3\xa9@x.test (Jose)", "jos\xc3\xa9@x.test (Jose)"},
      {"m\xfc@x.test", "m\xfc@x.test"},
      // A comma inside a quoted name, a comment or brackets splits nothing; words cut off by
      // a comma before a name and its address are part of that name.
      {"\"M\xc3\xbcller, J\xc3\xb6rg\" <j@x.test>, Ann <a@x.test>", std::nullopt},
      {"M\xc3\xbcller, J\xc3\xb6rg <j@x.test>", std::nullopt},
      {"j@x.test (M\xc3\xbcller, J\xc3\xb6rg)", std::nullopt},
      {"\"M\xc3\xbcller, J\xc3\xb6rg\" <j\xc3\xb6rg@x.test>", "\"M\xc3\xbcller, J\xc3\xb6rg\" <j\xc3\xb6rg@x.test>"},
      {"m\xc3\xbcller, bob", "m\xc3\xbcller"},  // local names: each its own recipient
  };
  for (const Case& c : cases) EXPECT_EQ(UnsafeRecipient(c.recipients), c.unsafe) << c.recipients;
}

// The host must be non-empty after trimming. A port, if given, must be decimal digits from 1 to
// 65535 without a leading zero. Blanks around the colon are allowed.
TEST(OutgoingTextTest, AServerTextNeedsAHostAndAPortTheSocketCanUse) {
  for (const char* ok : {"mail.x.test", "mail.x.test:25", " mail.x.test : 2525 ", "m:65535"})
    EXPECT_TRUE(UsableServerText(ok)) << ok;
  for (const char* bad : {"", "False", " :25", "mail.x.test:", "m:0", "m:65536", "m:25abc",
                          "m:-25", "m:000025"})
    EXPECT_FALSE(UsableServerText(bad)) << bad;
}

}  // namespace
}  // namespace kesrow
