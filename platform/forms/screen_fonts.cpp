#include "platform/forms/screen_fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include "platform/forms/qt_text.h"

namespace kesrow::forms {

std::vector<std::string> ScreenFontFamilies() {
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::families()) families.push_back(FromQString(family));
  return families;
}

}  // namespace kesrow::forms
