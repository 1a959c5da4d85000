/*
 * Lists the screen's installed font families and resolves a requested family to the one the
 * platform actually matches, converting between program text and Qt strings.
 */
#include "platform/forms/screen_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include "platform/forms/qt_text.h"

namespace kesrow::forms {

std::vector<std::string> ScreenFontFamilies() {
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::families()) families.push_back(FromQString(family));
  return families;
}

std::string SubstituteFontFamily(const std::string& name) {
  return FromQString(QFontInfo(QFont(ToQString(name))).family());
}

}  // namespace kesrow::forms
