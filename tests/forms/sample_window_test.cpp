// A window built the way the program's windows are, rendered offscreen: it must paint, and
// with KESROW_SCREENSHOT_DIR set it is saved there as sample_window.png for people to see.
#include <QPainter>
#include <QPixmap>
#include <cstdlib>

#include "platform/core/string_table.h"
#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/menu.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

// Draws a 16×16 icon that stays transparent outside a rounded square inset by one pixel, so
// swatches of different colours differ only in their fill.
QPixmap Swatch(QColor c) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setBrush(c);
  painter.drawRoundedRect(1, 1, 14, 14, 3, 3);
  return p;
}

class frmSample : public Form {
 public:
  frmSample() {
    Move(1005, 1200, 7845, 6000);
    SetCaption("You have 3 messages. You have 2 new messages.");
    SetBackColor(0x00008000);
    // The four swatches go in the order red, yellow, cyan, white, and both the toolbar and the
    // list view point at this one list, which lives as long as the form.
    for (QColor c : {Qt::red, Qt::yellow, Qt::cyan, Qt::white}) icons.Add(Swatch(c));
    tlbMain.SetImageList(&icons);
    int image = 1;
    for (auto [key, tip] : {std::pair{"Delete", 26}, {"Check Mail", 10}, {"Help", 23}, {"Save", 85}}) {
      // Because image starts at 1, image++ % 4 + 1 gives 2, 3, 4 and then 1, so the four buttons
      // each get a different icon number in the range 1 to 4.
      tlbMain.AddButton(key, tbrDefault, image++ % 4 + 1).SetToolTipText(LoadResString(tip));
    }
    Line1.SetPoints(0, 420, 7845, 420);
    Line1.SetBorderColor(0);
    int top = 540;
    // Each pass places one label and text box pair, with top at 540, 900 and then 1260; each label
    // sits 30 units below its box so their text lines up.
    for (auto [label, box] : {std::pair{&Label6, &Text2}, {&Label1, &txtUser}, {&Label2, &txtPass}}) {
      label->Move(120, top + 30, 1400, 285);
      label->SetAlignment(vbRightJustify);
      label->SetForeColor(0x00FFFFFF);
      box->Move(1560, top, 2055, 285);
      top += 360;
    }
    Label6.SetCaption(LoadResString(2));
    Label1.SetCaption(LoadResString(3));
    Label2.SetCaption(LoadResString(4));
    Text2.SetText("mail.example.invalid");
    txtUser.SetText("yourusername");
    txtPass.SetPasswordChar("*");
    txtPass.SetText("secret");
    List1.Move(3840, 540, 3765, 1050);
    List1.AddItem(" Outbox");
    List1.AddItem(" MyEmails");
    List1.SetListIndex(1);
    cmdCheckMail.Move(3840, 1680, 1215, 375);
    cmdCheckMail.SetCaption(LoadResString(10));
    chkTips.Move(5160, 1740, 2300, 255);
    chkTips.SetForeColor(0x00FFFFFF);
    chkTips.SetValue(1);
    lstEmails.Move(120, 2160, 7290, 2500);
    for (auto [t, w] : {std::pair{"Subject", 2600}, {"Flags", 600}, {"From", 1900}, {"Date", 1400},
                        {"Size", 700}})
      lstEmails.AddColumn(t, w);
    lstEmails.SetSmallIcons(&icons);
    // The rows include a UTF-8 accented word and tag-like text, so the render also covers
    // non-ASCII and markup-looking strings.
    const char* rows[][5] = {{"Welcome", "U", "you@example.com", "2001-03-03 07:05", "1KB"},
                             {"Caf\xC3\xA9 menu", "R", "cafe@example.com", "2001-03-04 12:00", "4KB"},
                             {"<b>not bold</b>", "U", "x@example.com", "2001-03-05 09:30", "10KB"}};
    int n = 0;
    for (auto& r : rows) {
      // Keys come out as MSG0, MSG1 and MSG2; the first column shows r[0] and the loop below fills
      // columns 1 to 4.
      ListItem& it = lstEmails.Add("MSG" + std::to_string(n++), r[0], 0, 4);
      for (int c = 1; c < 5; ++c) it.SetSubItem(c, r[c]);
    }
    Bar.Move(120, 4800, 7090, 255);
    Bar.SetValue(40);
    sbMain.AddPanel("1:05:09 PM", 1400);
    sbMain.AddPanel("03-03-2001", 1400);
    sbMain.AddPanel("Kesrow v0.80", 1400).SetAutoSize(sbrSpring);
  }
  // Menus are members, so they exist before the constructor body runs; mnuExpand and mnuCheck nest
  // under mnuFile and mnuAct.
  Menu mnuFile{*this, LoadResString(21)};
  Menu mnuExpand{mnuFile, LoadResString(29)};
  Menu mnuAct{*this, LoadResString(22)};
  Menu mnuCheck{mnuAct, LoadResString(10), "Ctrl+B"};
  Menu mnuHelp{*this, LoadResString(23)};
  ImageList icons;
  Toolbar tlbMain{*this};
  Line Line1{*this};
  Label Label6{*this}, Label1{*this}, Label2{*this};
  TextBox Text2{*this}, txtUser{*this}, txtPass{*this};
  ListBox List1{*this};
  CommandButton cmdCheckMail{*this};
  CheckBox chkTips{*this, "Show Tips at Startup"};
  ListView lstEmails{*this};
  ProgressBar Bar{*this};
  StatusBar sbMain{*this};
};

using SampleWindowTest = FormsTest;

TEST_F(SampleWindowTest, Renders) {
  frmSample& f = Single<frmSample>();
  f.Show();
  Pump();
  QPixmap shot = f.Window()->grab();
  // ASSERT stops the test here, so the size and pixel checks never read an empty grab.
  ASSERT_FALSE(shot.isNull());
  // The expected width assumes 15 form units per pixel: 7845 / 15 = 523.
  EXPECT_EQ(shot.width(), 7845 / 15);
  // The window's own colour shows where no control stands.
  EXPECT_EQ(shot.toImage().pixelColor(shot.width() - 4, 300 / 15 + 500 / 15), QColor(0, 128, 0));
  // The image is written only when the variable is set; a failed save still fails the test.
  if (const char* dir = std::getenv("KESROW_SCREENSHOT_DIR")) {
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/sample_window.png"));
  }
}

}  // namespace
}  // namespace kesrow::test
