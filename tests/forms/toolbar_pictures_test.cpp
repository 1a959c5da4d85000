// The toolbar pictures: the drawn format pictures differ, and a theme's icon is taken where
// the theme has the name, the drawn one where it has not.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "platform/forms/pictures.h"
#include "tests/forms/icon_theme_scope.h"

namespace kesrow {
namespace {

TEST(ToolbarPictures, BoldItalicAndUnderlineAreDrawnDistinctly) {
  const char* names[] = {"format-text-bold",    "format-text-italic",    "format-text-underline",
                         "format-justify-left", "format-justify-center", "format-justify-right"};
  std::vector<QImage> images;
  for (const char* n : names) images.push_back(DrawnToolbarPicture(n, 16).toImage());
  for (size_t i = 0; i < images.size(); ++i)
    for (size_t j = i + 1; j < images.size(); ++j)
      EXPECT_NE(images[i], images[j]) << names[i] << " " << names[j];
}

TEST(ToolbarPictures, AThemesIconIsTakenWhereTheThemeHasTheName) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("probe/16x16/actions"));
  QFile index(dir.path() + "/probe/index.theme");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write(
      "[Icon Theme]\nName=probe\nDirectories=16x16/actions\n\n"
      "[16x16/actions]\nSize=16\nType=Fixed\n");
  index.close();
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.path() + "/probe/16x16/actions/format-text-bold.png"));

  test::IconThemeScope themed(dir.path(), "probe");
  EXPECT_EQ(ToolbarPicture("format-text-bold", 16).toImage().pixelColor(8, 8), QColor(Qt::red));
  // A name the theme lacks falls back to the drawn picture.
  EXPECT_EQ(ToolbarPicture("format-text-italic", 16).toImage(),
            DrawnToolbarPicture("format-text-italic", 16).toImage());
}

}  // namespace
}  // namespace kesrow
