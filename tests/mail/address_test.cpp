/*
 * Checks ParseAddressList on header field values. The cases run from plain addresses through
 * quoted and commented names, groups, source routes, folded lines and encoded words, to malformed
 * forms seen in real mail. Each case compares the parsed list, joined back with JoinAddresses, and
 * the display name of the first mailbox.
 */
#include "mail/address.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

// firstName is compared with the first parsed mailbox's name, or with "" when nothing parsed.
struct Case {
  const char* field;
  const char* addresses;  // JoinAddresses of the result
  const char* firstName;
};

TEST(AddressParser, ReadsEachFormToItsAddressAndName) {
  // A group contributes its members and an empty group contributes nothing. A route before the
  // address is dropped. A lone word without "@" is kept as the address, but after a valid address
  // it is dropped.
  const Case cases[] = {
      {"list@lists.example.org", "list@lists.example.org", ""},
      {"  <a@x.test>  ", "a@x.test", ""},
      {"Discussion list <list@lists.example.org>", "list@lists.example.org", "Discussion list"},
      {"\"Doe, John\" <jdoe@corp.example>", "jdoe@corp.example", "Doe, John"},
      {"Doe, John <jdoe@corp.example>", "jdoe@corp.example", "Doe, John"},
      {"\"Jo \\\"JJ\\\" \\\\ Doe\" <j@x.test>", "j@x.test", "Jo \"JJ\" \\ Doe"},
      {"jdoe@corp.example (John (the) Doe)", "jdoe@corp.example", "John (the) Doe"},
      {"John (work) <j@x.test (home)>", "j@x.test", "John"},
      {"Team: a@x.test, \"B\" <b@y.test>;, c@z.test", "a@x.test, b@y.test, c@z.test", ""},
      {"undisclosed-recipients:;", "", ""},
      {"Old <@relay.test,@hop.test:a@x.test>", "a@x.test", "Old"},
      {"\"john doe\"@x.test", "\"john doe\"@x.test", ""},
      {"<\"a>b\"@x.test>", "\"a>b\"@x.test", ""},
      {"jdoe @ corp.example", "jdoe@corp.example", ""},
      {"Name\r\n <a@x.test>", "a@x.test", "Name"},
      {"\"Fold\r\n ed\" <a@x.test>", "a@x.test", "Fold ed"},
      {"=?utf-8?q?Jos=C3=A9?= <j@x.test>", "j@x.test", "Jos\xC3\xA9"},
      {"a@x.test, b@y.test,c@z.test", "a@x.test, b@y.test, c@z.test", ""},
      // What mail in the wild writes.
      {"Discussion list <list@lists.example.org", "list@lists.example.org", "Discussion list"},
      {"a@x.test <Ann>", "a@x.test", "Ann"},
      {"Ann (a@x.test)", "a@x.test", "Ann"},
      {"a@x.test>", "a@x.test", ""},
      {"\"unclosed <a@x.test>", "a@x.test", "unclosed"},
      {"(unclosed a@x.test", "a@x.test", "unclosed"},
      {"bob", "bob", ""},
      {"Bob Smith", "Bob Smith", ""},
      {"a@x.test, bob", "a@x.test", ""},
      {"<>", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::vector<MailAddress> list = ParseAddressList(c.field);
    EXPECT_EQ(JoinAddresses(list), c.addresses) << c.field;
    EXPECT_EQ(list.empty() ? "" : list.front().name, c.firstName) << c.field;
  }
}

// Both a trailing comment and a quoted name become names, and the comma inside the quotes does not
// split the list.
TEST(AddressParser, NamesEveryMailboxOfAList) {
  std::vector<MailAddress> list =
      ParseAddressList("Ann <a@x.test>, \"Doe, J\" <j@y.test>, k@z.test (Kay)");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].name, "Doe, J");
  EXPECT_EQ(list[2].name, "Kay");
}

}  // namespace
}  // namespace kesrow
