// The toolbar pictures: every button of every window's toolbar has one without an icon
// theme, a theme's icon is taken where the theme has the name, and a format button looks
// the same in every window that has it.
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "accessories/frmStickies.h"
#include "composer/frmSend.h"
#include "composer/frmSignature.h"
#include "platform/forms/pictures.h"
#include "platform/forms/toolbar_designs.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow {
namespace {

using forms::ToolbarEntries;
using forms::ToolbarEntry;
using forms::WindowToolbar;

// Icon lookups see only the themes under `folder` (none when it is empty) while it lives.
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

 private:
  QStringList paths_, fallbackPaths_;
  QString name_, fallbackName_;
};

bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128) return true;
  return false;
}

TEST(ToolbarPictures, EveryButtonOfEveryWindowHasAPictureWithoutAnIconTheme) {
  IconThemeScope bare;
  for (WindowToolbar w : forms::kWindowToolbars) {
    for (const ToolbarEntry& e : ToolbarEntries(w)) {
      bool separator = e.style == forms::tbrSeparator || e.style == forms::tbrPlaceholder;
      EXPECT_EQ(e.icon == nullptr, separator) << e.key;
      if (!e.icon) continue;
      for (int size : {16, 24}) {
        QPixmap p = ToolbarPicture(e.icon, size);
        ASSERT_FALSE(p.isNull()) << e.icon << " " << size;
        EXPECT_TRUE(HasInk(p.toImage())) << e.icon << " " << size;
      }
    }
  }
}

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

  IconThemeScope themed(dir.path(), "probe");
  EXPECT_EQ(ToolbarPicture("format-text-bold", 16).toImage().pixelColor(8, 8), QColor(Qt::red));
  // A name the theme lacks falls back to the drawn picture.
  EXPECT_EQ(ToolbarPicture("format-text-italic", 16).toImage(),
            DrawnToolbarPicture("format-text-italic", 16).toImage());
}

class ToolbarWindowsTest : public test::FormsTest {};

// The composer once showed its own stand-ins (title-bar arrows for B, I, U); every window with
// a format button now shows the same picture for it.
TEST_F(ToolbarWindowsTest, FormatButtonsLookTheSameInEveryWindow) {
  IconThemeScope bare;
  auto composer = std::make_unique<frmSend>();
  auto signature = std::make_unique<frmSignature>();
  auto sticky = std::make_unique<frmStickies>();
  auto picture = [](forms::Toolbar& bar, const char* key) {
    return bar.Button(key).Action()->icon().pixmap(16, 16).toImage();
  };
  for (const char* key : {"Bold", "Italic", "Underline", "Left", "Center", "Right", "Colour"}) {
    QImage ofComposer = picture(composer->Toolbar1, key);
    ASSERT_FALSE(ofComposer.isNull()) << key;
    EXPECT_EQ(ofComposer, picture(signature->tlbSig, key)) << key;
    EXPECT_EQ(ofComposer, picture(sticky->tlbFormat, key)) << key;
  }
}

}  // namespace
}  // namespace kesrow
