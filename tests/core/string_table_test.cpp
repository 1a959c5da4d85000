/*
 * Checks the compiled string table against fixed ids and texts and against the resource file it is
 * built from. HasResString and LoadResString are checked as a pair: an id counts as present only
 * when its text loads, and an id with no text, zero and negatives included, loads as the empty
 * text.
 */
#include "platform/core/string_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace kesrow {
namespace {

TEST(StringTable, TextsAreTheProgramsOwnExactly) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {1, "Welcome to Kesrow Mail"},
      {10, "&Check Mail"},
      {20, " Outbox"},  // the account list's Outbox row, with its leading blank
      {29, "<--Simplify"},
      {30, "Expand-->"},
      {34, "&Disable Tray"},
      {67, "Kesrow Options"},
      {73, "Commments"},
      {102, "&Cancel"},
      {107, "Getting Message "},
      {109, " bytes, continue loading?"},
      {111, "Error: Server said "},
      {114, "[en]"},
      {130, "About Kesrow Mail"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(HasResString(c.id)) << c.id;
    EXPECT_EQ(LoadResString(c.id), c.text) << c.id;
  }
}

TEST(StringTable, IdsWithoutTextGiveTheEmptyText) {
  for (int id : {0, 15, 27, 101, 135, 136, -1}) {
    EXPECT_FALSE(HasResString(id)) << id;
    EXPECT_EQ(LoadResString(id), "") << id;
  }
}

// The resource file is the table: each id once, inside 1 to 135, and what is compiled in.
TEST(StringTable, ResourceFileHoldsEachIdOnce) {
  std::ifstream in(std::string(KESROW_SOURCE_DIR) + "/resources/strings.inc");
  ASSERT_TRUE(in);
  std::regex line(R"re(^KESROW_STRING\((\d+), "(.*)"\)$)re");
  std::set<int> seen;
  std::string s;
  while (std::getline(in, s)) {
    // Lines starting with // and empty lines are skipped; every other line must match the
    // KESROW_STRING pattern or the test stops there.
    if (s.rfind("//", 0) == 0 || s.empty()) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(s, m, line)) << s;
    int id = std::stoi(m[1]);
    // set::insert returns false for an id already seen, which marks a duplicate.
    EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
    EXPECT_GE(id, kFirstStringId);
    EXPECT_LE(id, kLastStringId);
    // The quoted text is compared exactly as captured, with no escapes undone, so the file and the
    // compiled table must agree byte for byte.
    EXPECT_EQ(LoadResString(id), m[2].str());
  }
  EXPECT_FALSE(seen.empty());
}

}  // namespace
}  // namespace kesrow
