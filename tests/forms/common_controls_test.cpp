/*
 * Drives the form wrappers for toolbar, status bar, progress bar and tab strip through a small
 * test form whose handlers record each toolbar click and tab change as a string in events. Tests
 * build buttons, panels and tabs by code, act either through wrapper calls or on the underlying Qt
 * objects, then compare the recorded events with the wrapper and Qt state. Each test gets its form
 * from the fixture's Single<frmBars>().
 */
#include <QAction>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/core/app_error.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

class frmBars : public Form {
 public:
  // Each handler appends the key of the clicked button or newly selected tab to events, which the
  // tests compare as a whole.
  frmBars() {
    tlbMain.ButtonClick = [this](ToolbarButton& b) { events.push_back("button " + b.Key()); };
    tbsOptions.Click = [this] { events.push_back("tab " + tbsOptions.SelectedItem()->Key()); };
  }
  Toolbar tlbMain{*this};
  StatusBar StatusBar1{*this};
  ProgressBar Bar{*this};
  TabStrip tbsOptions{*this};
  std::vector<std::string> events;
};

using CommonControlsTest = FormsTest;

TEST_F(CommonControlsTest, ToolbarButtonsAreFoundAndDispatchedByKey) {
  frmBars& f = Single<frmBars>();
  // Buttons are numbered from 1 in the order added, separators included, so 'Hide' is button 3;
  // adding a second 'Hide' key throws AppError.
  f.tlbMain.AddButton("Delete").SetToolTipText("&Delete Selected");
  f.tlbMain.AddButton({}, tbrSeparator);
  f.tlbMain.AddButton("Hide").SetToolTipText("Minimize to the system tray");
  EXPECT_THROW(f.tlbMain.AddButton("Hide"), AppError);
  EXPECT_EQ(f.tlbMain.Button(3).Key(), "Hide");
  EXPECT_EQ(f.tlbMain.Button("Delete").Index(), 1);
  EXPECT_EQ(f.tlbMain.FindButton("About"), nullptr);
  // Triggering the QAction and calling PerformClick both reach ButtonClick; a disabled button
  // raises nothing, while a hidden one still does, hence two 'Hide' events.
  f.tlbMain.Button("Hide").Action()->trigger();
  f.tlbMain.Button("Delete").SetEnabled(false);
  f.tlbMain.PerformClick(f.tlbMain.Button("Delete"));  // disabled: nothing
  f.tlbMain.Button("Hide").SetVisible(false);
  f.tlbMain.PerformClick(f.tlbMain.Button("Hide"));
  EXPECT_EQ(f.events, (std::vector<std::string>{"button Hide", "button Hide"}));
  // The tip keeps the caption it was given and shows it without the access key.
  EXPECT_EQ(f.tlbMain.Button(1).ToolTipText(), "&Delete Selected");
  // Qt's tooltip drops a lone '&' and shows '&&' as a single '&'.
  EXPECT_EQ(f.tlbMain.Button(1).Action()->toolTip().toStdString(), "Delete Selected");
  f.tlbMain.Button("Hide").SetToolTipText("Save && &Quit");
  EXPECT_EQ(f.tlbMain.Button("Hide").Action()->toolTip().toStdString(), "Save & Quit");
}

// A separator and a gap stand as spaces, not as blank buttons that take a click.
TEST_F(CommonControlsTest, ToolbarSeparatorsAndGapsAreNoButtons) {
  frmBars& f = Single<frmBars>();
  f.tlbMain.AddButton("Add");
  f.tlbMain.AddButton({}, tbrSeparator);
  f.tlbMain.AddButton({}, tbrPlaceholder);
  f.tlbMain.AddButton("Prev");
  // widgetForAction returns the widget Qt shows for an action; only real buttons get a
  // QToolButton.
  auto shown = [&](int i) {
    return f.tlbMain.Native()->widgetForAction(f.tlbMain.Button(i).Action());
  };
  EXPECT_NE(qobject_cast<QToolButton*>(shown(1)), nullptr);
  EXPECT_EQ(qobject_cast<QToolButton*>(shown(2)), nullptr);
  EXPECT_TRUE(f.tlbMain.Button(2).Action()->isSeparator());
  EXPECT_EQ(qobject_cast<QToolButton*>(shown(3)), nullptr);
  EXPECT_FALSE(f.tlbMain.Button(3).Action()->isSeparator());  // room without a line
  // Clicking the separator and the placeholder by code raises no ButtonClick.
  f.tlbMain.PerformClick(f.tlbMain.Button(2));
  f.tlbMain.PerformClick(f.tlbMain.Button(3));
  EXPECT_TRUE(f.events.empty());
}

// Group buttons added one after another share one group, and the separator ends it, so 'Other'
// stays pressed whatever happens among Left, Center and Right.
TEST_F(CommonControlsTest, ToolbarGroupButtonsReleaseEachOther) {
  frmBars& f = Single<frmBars>();
  for (const char* key : {"Left", "Center", "Right"}) f.tlbMain.AddButton(key, tbrButtonGroup);
  f.tlbMain.AddButton({}, tbrSeparator);
  f.tlbMain.AddButton("Other", tbrButtonGroup);  // a group of its own
  f.tlbMain.Button("Other").SetValue(1);
  f.tlbMain.Button("Left").SetValue(1);
  auto pressed = [&] {
    std::string p;
    for (const char* key : {"Left", "Center", "Right", "Other"})
      p += f.tlbMain.Button(key).Value() ? key[0] : '-';
    return p;
  };
  EXPECT_EQ(pressed(), "L--O");
  // A click on a group button already pressed keeps it pressed yet still raises ButtonClick, which
  // is why 'Right' appears twice in events.
  f.tlbMain.PerformClick(f.tlbMain.Button("Right"));
  EXPECT_EQ(pressed(), "--RO");
  f.tlbMain.Button("Right").Action()->trigger();  // pressing it again keeps it pressed
  EXPECT_EQ(pressed(), "--RO");
  f.tlbMain.Button("Center").Action()->trigger();
  EXPECT_EQ(pressed(), "-C-O");
  EXPECT_EQ(f.events, (std::vector<std::string>{"button Right", "button Right", "button Center"}));
}

// Here a placeholder ends the group before 'Other', and the check button 'Bold' is untouched by
// group clicks.
TEST_F(CommonControlsTest, GroupButtonsReleaseEachOtherAndAButtonStandsInsideTheBar) {
  frmBars& f = Single<frmBars>();
  f.tlbMain.AddButton("Bold", tbrCheck);
  for (const char* key : {"Left", "Center", "Right"}) f.tlbMain.AddButton(key, tbrButtonGroup);
  f.tlbMain.AddButton({}, tbrPlaceholder);
  f.tlbMain.AddButton("Other", tbrButtonGroup);  // a group of its own
  f.tlbMain.Button("Bold").SetValue(1);
  f.tlbMain.PerformClick(f.tlbMain.Button("Left"));
  f.tlbMain.PerformClick(f.tlbMain.Button("Other"));
  f.tlbMain.PerformClick(f.tlbMain.Button("Right"));
  f.tlbMain.PerformClick(f.tlbMain.Button("Right"));  // a pressed one stays pressed
  EXPECT_EQ(f.tlbMain.Button("Left").Value(), 0);
  EXPECT_EQ(f.tlbMain.Button("Right").Value(), 1);
  EXPECT_EQ(f.tlbMain.Button("Other").Value(), 1);
  EXPECT_EQ(f.tlbMain.Button("Bold").Value(), 1);
  f.tlbMain.Button("Center").SetValue(1);  // by code too
  EXPECT_EQ(f.tlbMain.Button("Right").Value(), 0);
  f.tlbMain.Button("Center").SetValue(0);  // and code may release them all
  EXPECT_EQ(f.tlbMain.Button("Center").Value(), 0);

  // A CommandButton made with the toolbar as parent sits inside the bar's widget. Move takes twips
  // and the widget geometry is in pixels at 15 twips each, rounded: 6120 gives 408, 35 gives 2,
  // 1215 gives 81 and 325 gives 22, while Left() still returns the twips given.
  CommandButton cmdAddrBk{f.tlbMain, "&Address Book"};
  cmdAddrBk.Move(6120, 35, 1215, 325);
  EXPECT_EQ(cmdAddrBk.Widget()->parentWidget(), static_cast<QWidget*>(f.tlbMain.Native()));
  EXPECT_EQ(cmdAddrBk.Left(), 6120);
  EXPECT_EQ(cmdAddrBk.Widget()->geometry(), QRect(408, 2, 81, 22));
  int clicks = 0;
  cmdAddrBk.Click = [&] { ++clicks; };
  cmdAddrBk.PerformClick();
  EXPECT_EQ(clicks, 1);
}

// Panels are numbered from 1 and can also be found by key; asking for panel 3 of two throws
// AppError.
TEST_F(CommonControlsTest, StatusBarPanelsAndProgress) {
  frmBars& f = Single<frmBars>();
  f.StatusBar1.AddPanel("", 1515);
  f.StatusBar1.AddPanel("", 1200, sbrText, "date");
  f.StatusBar1.Panels(1).SetText("1:05:09 PM");
  f.StatusBar1.Panels("date").SetText("03-03-2001");
  EXPECT_EQ(f.StatusBar1.Panels(1).Text(), "1:05:09 PM");
  EXPECT_EQ(f.StatusBar1.Panels(1).Width(), 1515);
  EXPECT_THROW(f.StatusBar1.Panels(3), AppError);

  // The native bar's value is ten times the wrapper's, so 40 shows as 400; a value over 100 throws
  // AppError and leaves the old value.
  f.Bar.SetValue(40);
  EXPECT_EQ(f.Bar.Value(), 40);
  EXPECT_EQ(f.Bar.Native()->value(), 400);
  EXPECT_THROW(f.Bar.SetValue(101), AppError);
  EXPECT_EQ(f.Bar.Value(), 40);
  f.Bar.SetVisible(false);
  EXPECT_FALSE(f.Bar.Visible());
}

TEST_F(CommonControlsTest, TabStripClicksWhenAnotherTabIsChosen) {
  frmBars& f = Single<frmBars>();
  f.tbsOptions.AddTab("Kesrow Options", "k1");
  f.tbsOptions.AddTab("More Kesrow Options", "k2");
  EXPECT_EQ(f.tbsOptions.SelectedItem()->Key(), "k1");
  // Choosing the tab already selected raises no Click, and a change made on the Qt widget, whose
  // index starts at 0, raises Click just as a change by code does.
  f.tbsOptions.SetSelectedItem(2);
  f.tbsOptions.SetSelectedItem(2);
  f.tbsOptions.Native()->setCurrentIndex(0);  // the user's choice
  EXPECT_EQ(f.events, (std::vector<std::string>{"tab k2", "tab k1"}));
  EXPECT_TRUE(f.tbsOptions.Tabs("k1").Selected());
}

}  // namespace
}  // namespace kesrow::test
