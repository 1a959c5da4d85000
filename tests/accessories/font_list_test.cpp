/*
 * Tests BuildFontList, which orders the installed fonts for the font box. The stored name, matched
 * case-insensitively, goes first in the system's spelling, and the rest follow sorted
 * case-insensitively, so "courier" sits between "Arial Black" and "DejaVu Sans".
 */
#include "accessories/font_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kesrow {
namespace {

using ::testing::ElementsAre;

const std::vector<std::string> kScreen = {"Verdana", "Arial", "DejaVu Sans", "MS Sans Serif",
                                          "courier", "Arial Black"};

TEST(FontListTest, StoredFontStandsFirstAsTheSystemSpellsItAndOnlyOnce) {
  EXPECT_THAT(BuildFontList(kScreen, "arial"),
              ElementsAre("Arial", "Arial Black", "courier", "DejaVu Sans", "MS Sans Serif",
                          "Verdana"));
}

TEST(FontListTest, MissingFontNameMatchesMsSansSerif) {
  // A stored "False" selects MS Sans Serif as the font to put first.
  EXPECT_THAT(BuildFontList(kScreen, "False"),
              ElementsAre("MS Sans Serif", "Arial", "Arial Black", "courier", "DejaVu Sans",
                          "Verdana"));
}

TEST(FontListTest, UninstalledOrEmptyNameGivesAllFontsSorted) {
  for (const std::string stored : {"Wingdings", ""}) {
    EXPECT_THAT(BuildFontList(kScreen, stored),
                ElementsAre("Arial", "Arial Black", "courier", "DejaVu Sans", "MS Sans Serif",
                            "Verdana"))
        << stored;
  }
  // With no installed fonts the list is empty whatever is stored.
  EXPECT_TRUE(BuildFontList({}, "Arial").empty());
}

TEST(FontListTest, OnlyTheFirstMatchIsSetApart) {
  // A platform that lists a family twice keeps the second copy among the rest.
  EXPECT_THAT(BuildFontList({"b", "ARIAL", "arial"}, "Arial"), ElementsAre("ARIAL", "arial", "b"));
}

}  // namespace
}  // namespace kesrow
