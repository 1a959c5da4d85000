// Icon lookups see only the themes under a folder of the test's choosing (none when empty)
// while the scope lives, so that a test does not depend on the desktop's icon theme.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace kesrow::test {

class IconThemeScope {
 public:
  explicit IconThemeScope(const QString& folder = {}, const QString& theme = "kesrow-none")
      : paths_(QIcon::themeSearchPaths()),
        fallbackPaths_(QIcon::fallbackSearchPaths()),
        name_(QIcon::themeName()),
        fallbackName_(QIcon::fallbackThemeName()) {
    QIcon::setThemeSearchPaths(folder.isEmpty() ? QStringList() : QStringList{folder});
    QIcon::setFallbackSearchPaths({});
    QIcon::setFallbackThemeName("kesrow-none");
    QIcon::setThemeName(theme);
  }
  ~IconThemeScope() {
    QIcon::setThemeSearchPaths(paths_);
    QIcon::setFallbackSearchPaths(fallbackPaths_);
    QIcon::setFallbackThemeName(fallbackName_);
    QIcon::setThemeName(name_);
  }
  IconThemeScope(const IconThemeScope&) = delete;
  IconThemeScope& operator=(const IconThemeScope&) = delete;

 private:
  QStringList paths_, fallbackPaths_;
  QString name_, fallbackName_;
};

}  // namespace kesrow::test
