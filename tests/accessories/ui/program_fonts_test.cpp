// The program's font list over the screen's real fonts: whatever is installed, the list is
// the screen's families in the font list's order, and it stays as built for the run.
#include "accessories/ui/program_fonts.h"

#include <gtest/gtest.h>

#include "accessories/font_list.h"
#include "platform/forms/screen_fonts.h"
#include "store/settings.h"
#include "tests/support/temp_hive.h"

namespace kesrow {
namespace {

TEST(ProgramFontsTest, BuiltOnceFromTheScreenAndTheStoredFont) {
  test::TempHive hive;
  if (auto h = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*h);
  ForgetProgramFontList();
  const auto screen = forms::ScreenFontFamilies();
  ASSERT_FALSE(screen.empty());
  const std::string chosen = screen.back();
  WriteSetting("FontName", chosen);
  const auto& list = ProgramFontList();
  EXPECT_EQ(list, BuildFontList(screen, chosen));
  EXPECT_EQ(list.front(), chosen);
  EXPECT_EQ(list.size(), screen.size());

  WriteSetting("FontName", screen.front());  // the options dialog chose another font
  EXPECT_EQ(&ProgramFontList(), &list);
  EXPECT_EQ(ProgramFontList().front(), chosen);
  ForgetProgramFontList();
}

}  // namespace
}  // namespace kesrow
