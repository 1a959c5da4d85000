// The toolbars as the windows build them: each window's buttons stand in its design order
// and its named positions address the buttons they name; every button has a picture without
// an icon theme, and a format button looks the same in every window that has it.
#include <QAction>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <utility>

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

// A design order, one entry a position: a button's key, "|" a separator, " " a gap.
using Order = std::initializer_list<const char*>;

void ExpectOrder(Toolbar& bar, Order order) {
  ASSERT_EQ(bar.ButtonCount(), static_cast<int>(order.size()));
  int position = 1;
  for (std::string want : order) {
    const forms::ToolbarButton& b = bar.Button(position);
    if (want == "|") {
      EXPECT_EQ(b.Style(), forms::tbrSeparator) << "position " << position;
      EXPECT_EQ(b.Key(), "") << "position " << position;
    } else if (want == " ") {
      EXPECT_EQ(b.Style(), forms::tbrPlaceholder) << "position " << position;
      EXPECT_EQ(b.Key(), "") << "position " << position;
    } else {
      EXPECT_EQ(b.Key(), want) << "position " << position;
    }
    ++position;
  }
}

// Every name the window gives a position, with the key the design has there.
template <typename Position>
void ExpectNames(Toolbar& bar, std::initializer_list<std::pair<Position, const char*>> names) {
  for (const auto& [position, key] : names)
    EXPECT_EQ(bar.Button(position).Key(), key) << "position " << static_cast<int>(position);
}

class ToolbarWindowsTest : public test::FormsTest {};

TEST_F(ToolbarWindowsTest, ViewerButtonsStandInTheDesignOrder) {
  auto w = std::make_unique<frmDisp>();
  ExpectOrder(w->Toolbar1, {"Save", "Redo", "Forward", "Print", "Headers", "Add", "|", "Prev",
                            "Next", "|", "GoBack", "GoForward", "Stop", "Go Home"});
  using B = ViewerButton;
  ExpectNames<B>(w->Toolbar1, {{B::Save, "Save"},
                               {B::Reply, "Redo"},
                               {B::Forward, "Forward"},
                               {B::Print, "Print"},
                               {B::Headers, "Headers"},
                               {B::Add, "Add"},
                               {B::Prev, "Prev"},
                               {B::Next, "Next"},
                               {B::GoBack, "GoBack"},
                               {B::GoForward, "GoForward"},
                               {B::Stop, "Stop"},
                               {B::GoHome, "Go Home"}});
}

TEST_F(ToolbarWindowsTest, ComposerButtonsStandInTheDesignOrder) {
  auto w = std::make_unique<frmSend>();
  ExpectOrder(w->Toolbar1, {"Save", "Open", "Send", "Print", " ", "Bold", "Italic", "Underline",
                            " ", "Left", "Center", "Right", " ", "Colour", " ", "RTF",
                            "Signature", "|", "Attach", "Flush"});
  using B = ComposerButton;
  ExpectNames<B>(w->Toolbar1, {{B::Save, "Save"},
                               {B::Open, "Open"},
                               {B::Send, "Send"},
                               {B::Print, "Print"},
                               {B::Bold, "Bold"},
                               {B::Italic, "Italic"},
                               {B::Underline, "Underline"},
                               {B::Left, "Left"},
                               {B::Center, "Center"},
                               {B::Right, "Right"},
                               {B::Colour, "Colour"},
                               {B::Rtf, "RTF"},
                               {B::Signature, "Signature"},
                               {B::Attach, "Attach"},
                               {B::Flush, "Flush"}});
}

TEST_F(ToolbarWindowsTest, AddressBookButtonsStandInTheDesignOrder) {
  auto w = std::make_unique<frmAddressBook>();
  ExpectOrder(w->Toolbar1, {"Delete", "New", "|", "Save"});
  using B = AddressBookButton;
  ExpectNames<B>(w->Toolbar1, {{B::Delete, "Delete"}, {B::New, "New"}, {B::Save, "Save"}});
}

TEST_F(ToolbarWindowsTest, SignatureEditorButtonsStandInTheDesignOrder) {
  auto w = std::make_unique<frmSignature>();
  ExpectOrder(w->tlbSig, {"Save", "Open", "Print", "|", "Bold", "Italic", "Underline", "|",
                          "Left", "Center", "Right", " ", "Colour"});
  using B = SignatureButton;
  ExpectNames<B>(w->tlbSig, {{B::Save, "Save"},
                             {B::Open, "Open"},
                             {B::Print, "Print"},
                             {B::Bold, "Bold"},
                             {B::Italic, "Italic"},
                             {B::Underline, "Underline"},
                             {B::Left, "Left"},
                             {B::Center, "Center"},
                             {B::Right, "Right"},
                             {B::Colour, "Colour"}});
}

// The main window and the sticky note address their buttons by key only.
TEST_F(ToolbarWindowsTest, MainWindowButtonsStandInTheDesignOrder) {
  auto w = std::make_unique<frmMain>();
  ExpectOrder(w->tlbMain, {"Delete", "Check Mail", "Help", "Save", "Send Mail", "Play Sound",
                           "About", "Hide"});
}

TEST_F(ToolbarWindowsTest, StickyNoteButtonsStandInTheDesignOrder) {
  auto w = std::make_unique<frmStickies>();
  ExpectOrder(w->tlbFormat, {"|", "Save", "Open", "Print", "|", "Bold", "Italic", "Underline",
                             "|", "Left", "Center", "Right", "|", "Colour"});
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
