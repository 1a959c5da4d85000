// The toolbars as the windows build them: each window's named positions address the buttons
// they name; every button has a picture without an icon theme, and a format button looks
// the same in every window that has it.
#include <QAction>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "accessories/frmStickies.h"
#include "composer/frmAddressBook.h"
#include "composer/frmSend.h"
#include "composer/frmSignature.h"
#include "mainwin/frmMain.h"
#include "tests/forms/forms_fixture.h"
#include "tests/forms/icon_theme_scope.h"
#include "viewer/frmDisp.h"

namespace kesrow {
namespace {

using forms::Toolbar;

class ToolbarWindowsTest : public test::FormsTest {};

// Each name a window gives a position, against the key its design has there. The order of
// the buttons is the window's own table; the main window and the sticky note address their
// buttons by key only.
TEST_F(ToolbarWindowsTest, NamedPositionsAddressTheButtonsTheyName) {
  auto viewer = std::make_unique<frmDisp>();
  auto composer = std::make_unique<frmSend>();
  auto addresses = std::make_unique<frmAddressBook>();
  auto signature = std::make_unique<frmSignature>();
  struct Row {
    Toolbar* bar;
    int position;
    const char* key;
  };
  auto names = [](Toolbar& bar, auto position, const char* key) {
    return Row{&bar, static_cast<int>(position), key};
  };
  using V = ViewerButton;
  using C = ComposerButton;
  using A = AddressBookButton;
  using S = SignatureButton;
  Toolbar& v = viewer->Toolbar1;
  Toolbar& c = composer->Toolbar1;
  Toolbar& a = addresses->Toolbar1;
  Toolbar& s = signature->tlbSig;
  const Row rows[] = {
      names(v, V::Save, "Save"),          names(v, V::Reply, "Redo"),
      names(v, V::Forward, "Forward"),    names(v, V::Print, "Print"),
      names(v, V::Headers, "Headers"),    names(v, V::Add, "Add"),
      names(v, V::Prev, "Prev"),          names(v, V::Next, "Next"),
      names(v, V::GoBack, "GoBack"),      names(v, V::GoForward, "GoForward"),
      names(v, V::Stop, "Stop"),          names(v, V::GoHome, "Go Home"),
      names(c, C::Save, "Save"),          names(c, C::Open, "Open"),
      names(c, C::Send, "Send"),          names(c, C::Print, "Print"),
      names(c, C::Bold, "Bold"),          names(c, C::Italic, "Italic"),
      names(c, C::Underline, "Underline"), names(c, C::Left, "Left"),
      names(c, C::Center, "Center"),      names(c, C::Right, "Right"),
      names(c, C::Colour, "Colour"),      names(c, C::Rtf, "RTF"),
      names(c, C::Signature, "Signature"), names(c, C::Attach, "Attach"),
      names(c, C::Flush, "Flush"),        names(a, A::Delete, "Delete"),
      names(a, A::New, "New"),            names(a, A::Save, "Save"),
      names(s, S::Save, "Save"),          names(s, S::Open, "Open"),
      names(s, S::Print, "Print"),        names(s, S::Bold, "Bold"),
      names(s, S::Italic, "Italic"),      names(s, S::Underline, "Underline"),
      names(s, S::Left, "Left"),          names(s, S::Center, "Center"),
      names(s, S::Right, "Right"),        names(s, S::Colour, "Colour"),
  };
  for (const Row& r : rows) {
    ASSERT_LE(r.position, r.bar->ButtonCount()) << r.key;
    EXPECT_EQ(r.bar->Button(r.position).Key(), r.key) << "position " << r.position;
  }
}

bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128) return true;
  return false;
}

// A window's rows name the pictures; a name nothing draws would leave a blank button on a
// desktop without an icon theme. Separators and gaps stand as such, not as blank buttons.
TEST_F(ToolbarWindowsTest, EveryButtonHasAPictureWithoutAnIconThemeAndSpacesAreNoButtons) {
  test::IconThemeScope bare;
  auto main = std::make_unique<frmMain>();
  auto composer = std::make_unique<frmSend>();
  auto viewer = std::make_unique<frmDisp>();
  auto addresses = std::make_unique<frmAddressBook>();
  auto signature = std::make_unique<frmSignature>();
  auto sticky = std::make_unique<frmStickies>();
  for (Toolbar* bar : {&main->tlbMain, &composer->Toolbar1, &viewer->Toolbar1,
                       &addresses->Toolbar1, &signature->tlbSig, &sticky->tlbFormat}) {
    const QSize size = bar->Native()->iconSize();
    for (int i = 1; i <= bar->ButtonCount(); ++i) {
      forms::ToolbarButton& b = bar->Button(i);
      QWidget* shown = bar->Native()->widgetForAction(b.Action());
      bool space = b.Style() == forms::tbrSeparator || b.Style() == forms::tbrPlaceholder;
      EXPECT_EQ(qobject_cast<QToolButton*>(shown) == nullptr, space) << b.Key() << " " << i;
      if (space) continue;
      QImage picture = b.Action()->icon().pixmap(size).toImage();
      ASSERT_FALSE(picture.isNull()) << b.Key();
      EXPECT_TRUE(HasInk(picture)) << b.Key();
    }
  }
}

// The composer once showed its own stand-ins (title-bar arrows for B, I, U); each window's
// rows name the pictures of its format buttons, and they name the same ones.
TEST_F(ToolbarWindowsTest, FormatButtonsLookTheSameInEveryWindow) {
  test::IconThemeScope bare;
  auto composer = std::make_unique<frmSend>();
  auto signature = std::make_unique<frmSignature>();
  auto sticky = std::make_unique<frmStickies>();
  auto picture = [](Toolbar& bar, const char* key) {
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
