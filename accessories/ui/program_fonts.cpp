/*
 * Builds the program's font list once from the screen fonts and the stored FontName, and keeps it
 * in a function-local optional. ForgetProgramFontList empties it so the next call builds it again.
 */
#include "accessories/ui/program_fonts.h"

#include <optional>

#include "accessories/font_list.h"
#include "platform/forms/screen_fonts.h"
#include "store/settings.h"

namespace kesrow {

namespace {
std::optional<std::vector<std::string>>& Built() {
  static std::optional<std::vector<std::string>> list;
  return list;
}
}  // namespace

const std::vector<std::string>& ProgramFontList() {
  auto& list = Built();
  if (!list) list = BuildFontList(forms::ScreenFontFamilies(), ReadSetting("FontName"));
  return *list;
}

void ForgetProgramFontList() { Built().reset(); }

}  // namespace kesrow
