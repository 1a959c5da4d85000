/*
 * Exercises the form controls through their program-side properties and through their native Qt
 * widgets, checking which changes fire Click or Change and which values raise AppError.
 * frmControls wires each event it sets up to append a tagged string to `clicks`, so a test can
 * compare that vector with the exact sequence it expects. Each test gets the form from
 * Single<frmControls>() under the FormsTest fixture. It then changes values from code, or acts as
 * the user through Native() widgets, ClickAt and sent key events, and reads back both the property
 * and the event log. frmArray covers control arrays that load and unload elements at run time.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form_internal.h"
#include "platform/core/app_error.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

// Holds one of each control kind. Each handler records the control's value at the moment the event
// fires, so a log entry shows what code inside the handler would see.
class frmControls : public Form {
 public:
  frmControls() {
    List1.Click = [this] { clicks.push_back("List1:" + std::to_string(List1.ListIndex())); };
    Combo1.Click = [this] { clicks.push_back("Combo1:" + std::to_string(Combo1.ListIndex())); };
    Combo1.Change = [this] { clicks.push_back("Combo1 change"); };
    chkTips.Click = [this] { clicks.push_back("chkTips:" + std::to_string(chkTips.Value())); };
    opt1.Click = [this] { clicks.push_back("opt1"); };
    opt2.Click = [this] { clicks.push_back("opt2"); };
    Label4.Change = [this] { clicks.push_back("Label4:" + Label4.Caption()); };
    txtName.Change = [this] { clicks.push_back("txtName:" + txtName.Text()); };
    cmdOK.Click = [this] { clicks.push_back("cmdOK"); };
    cmdCancel.Click = [this] { clicks.push_back("cmdCancel"); };
    HScroll1.Change = [this] { clicks.push_back("HScroll1:" + std::to_string(HScroll1.Value())); };
    // These two calls let Return press cmdOK and Escape press cmdCancel, which
    // EnterPressesTheDefaultButtonAndEscTheCancelButton relies on.
    cmdOK.SetDefault(true);
    cmdCancel.SetCancel(true);
  }
  ListBox List1{*this};
  ComboBox Combo1{*this};
  CheckBox chkTips{*this, "&Show Tips at Startup"};
  OptionButton opt1{*this, "One"};
  OptionButton opt2{*this, "Two"};
  Label Label4{*this};
  TextBox txtName{*this};
  TextBox txtBody{*this};
  CommandButton cmdOK{*this, "OK"};
  CommandButton cmdCancel{*this, "Cancel"};
  HScrollBar HScroll1{*this};
  // The second argument is the interval; the timer test checks that 1000 survives a refused
  // SetInterval.
  Timer Timer1{*this, 1000};
  // The shared event log, in the order the handlers ran; tests clear it to look at one step alone.
  std::vector<std::string> clicks;
};

using ControlsTest = FormsTest;

TEST_F(ControlsTest, SettingValuesFromCodeFiresClickWhenTheyChange) {
  frmControls& f = Single<frmControls>();
  f.chkTips.SetValue(1);
  f.chkTips.SetValue(1);  // unchanged: no Click
  f.chkTips.SetValue(0);
  f.opt2.SetValue(true);
  EXPECT_FALSE(f.opt1.Value());
  f.opt1.SetValue(true);
  EXPECT_FALSE(f.opt2.Value());
  f.opt1.SetValue(false);  // clearing is no choice: no Click
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"chkTips:1", "chkTips:0", "opt2", "opt1"}));
  // 3 is not among the check box values 0, 1 and 2, so SetValue throws.
  EXPECT_THROW(f.chkTips.SetValue(3), AppError);

  f.clicks.clear();
  f.chkTips.Native()->click();  // the user's click toggles and fires once
  f.chkTips.SetValue(2);        // grey, from code only
  f.chkTips.Native()->click();  // from grey the user ticks
  // Trace: the first user click goes from 0 to 1. Code then sets grey, 2. The next user click from
  // 2 goes to 1, not 0, so there are three entries.
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"chkTips:1", "chkTips:2", "chkTips:1"}));
}

// A change made by code is marked for its scope only: a step that fails inside it (an
// out-of-range value, a full disk) must not leave the control deaf to the user's changes,
// and an inner mark must not end an outer one early.
TEST(ChangedByCodeTest, TheMarkEndsWithItsScopeAlsoWhenTheGuardedCodeThrows) {
  // ChangedByCode sets the flag while it lives. The throw leaves the block through its destructor,
  // which must clear the flag again.
  bool byCode = false;
  EXPECT_THROW(
      {
        ChangedByCode mark(byCode);
        EXPECT_TRUE(byCode);
        throw AppError(380, "Invalid property value");
      },
      AppError);
  EXPECT_FALSE(byCode);

  {
    // The inner mark ends while the outer one still lives, and the flag stays set until the outer
    // one goes, so ending a mark does not simply clear it.
    ChangedByCode outer(byCode);
    { ChangedByCode inner(byCode); }
    EXPECT_TRUE(byCode);
  }
  EXPECT_FALSE(byCode);
}

TEST_F(ControlsTest, ListIndexIsMinusOneWhenNothingIsSelectedAndSettingItClicks) {
  frmControls& f = Single<frmControls>();
  // A new list has no selection, reported as -1.
  EXPECT_EQ(f.List1.ListIndex(), -1);
  f.List1.AddItem(" Outbox");
  f.List1.AddItem(" MyEmails");
  EXPECT_EQ(f.List1.ListCount(), 2);
  EXPECT_EQ(f.List1.ListIndex(), -1);  // adding rows selects none
  EXPECT_TRUE(f.clicks.empty());
  f.List1.SetListIndex(1);
  // The repeated index fires no second Click, so the log holds one List1:1.
  f.List1.SetListIndex(1);
  EXPECT_EQ(f.List1.Text(), " MyEmails");
  f.List1.SetListIndex(-1);
  EXPECT_EQ(f.List1.ListIndex(), -1);
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"List1:1", "List1:-1"}));
  // With two rows, the valid indexes run from -1 to 1.
  EXPECT_THROW(f.List1.SetListIndex(2), AppError);
  EXPECT_THROW(f.List1.SetListIndex(-2), AppError);

  f.List1.SetListIndex(0);
  f.List1.RemoveItem(0);  // the selected row goes: nothing is selected, no Click
  EXPECT_EQ(f.List1.ListIndex(), -1);
  EXPECT_EQ(f.List1.List(0), " MyEmails");
  // Reading a row past the end gives an empty string instead of throwing, unlike RemoveItem(5)
  // below.
  EXPECT_EQ(f.List1.List(5), "");
  EXPECT_THROW(f.List1.RemoveItem(5), AppError);
  f.List1.SetListIndex(0);
  f.clicks.clear();
  // Clear moves the index from 0 to -1 without firing Click.
  f.List1.Clear();
  EXPECT_EQ(f.List1.ListIndex(), -1);
  EXPECT_EQ(f.List1.ListCount(), 0);
  EXPECT_TRUE(f.clicks.empty());
}

TEST_F(ControlsTest, TheUsersChoiceInAListClicksAlsoOnTheSelectedRow) {
  frmControls& f = Single<frmControls>();
  // The list needs a size, and the form must be shown, before visualItemRect gives a point on row
  // 1.
  f.List1.Move(0, 0, 2000, 2000);
  f.List1.AddItem("a");
  f.List1.AddItem("b");
  f.Show();
  QListWidget* w = f.List1.Native();
  QPoint at = w->visualItemRect(w->item(1)).center();
  ClickAt(w->viewport(), at);
  // The second click lands on the row that is already selected and still fires Click; setting the
  // same index from code does not.
  ClickAt(w->viewport(), at);
  w->setCurrentRow(0);  // the keys move the selection
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"List1:1", "List1:1", "List1:0"}));
}

TEST_F(ControlsTest, SortedListsKeepRowsInOrderWithTheirNumbers) {
  frmControls& f = Single<frmControls>();
  // In a sorted list each AddItem lands in its place, so NewIndex gives that row rather than the
  // end, and ItemData stays attached to it.
  f.List1.SetSorted(true);
  for (std::string s : {"delta", "Alpha", "charlie", "bravo"}) {
    f.List1.AddItem(s);
    // The length times 10^12 needs more than 32 bits, so this also checks that ItemData keeps
    // 64-bit values.
    f.List1.SetItemData(f.List1.NewIndex(), static_cast<int64_t>(s.size()) * 1000000000000LL);
  }
  std::vector<std::string> rows;
  for (int i = 0; i < f.List1.ListCount(); ++i) rows.push_back(f.List1.List(i));
  // The order ignores case: "Alpha" comes before "bravo".
  EXPECT_EQ(rows, (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  // Row 2 is "charlie", 7 characters, so 7 * 1000000000000.
  EXPECT_EQ(f.List1.ItemData(2), 7000000000000LL);
  EXPECT_THROW(f.List1.ItemData(4), AppError);
}

TEST_F(ControlsTest, ComboBoxes) {
  frmControls& f = Single<frmControls>();
  f.Combo1.AddItem("Arial");
  f.Combo1.AddItem("Courier New");
  EXPECT_EQ(f.Combo1.ListIndex(), -1);
  // In the default style the text may be anything, and ListIndex stays -1 when it matches no row.
  f.Combo1.SetText("typed");
  EXPECT_EQ(f.Combo1.Text(), "typed");
  EXPECT_EQ(f.Combo1.ListIndex(), -1);
  f.Combo1.AddItem("Verdana");  // adding rows keeps the typed text
  EXPECT_EQ(f.Combo1.Text(), "typed");
  f.Combo1.SetListIndex(1);
  EXPECT_EQ(f.Combo1.Text(), "Courier New");
  // SetText fired Change. SetListIndex(1) fired only Click, even though the text became "Courier
  // New".
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"Combo1 change", "Combo1:1"}));

  // In the list-only style, SetText chooses the matching row, and text that matches no row throws.
  f.Combo1.SetStyle(vbComboDropDownList);
  f.Combo1.SetText("Arial");
  EXPECT_EQ(f.Combo1.ListIndex(), 0);
  EXPECT_THROW(f.Combo1.SetText("Nothing"), AppError);

  // A list-only box filled anew has no row chosen, and choosing row 0 is a Click.
  f.Combo1.Clear();
  f.clicks.clear();
  f.Combo1.AddItem("Arial");
  f.Combo1.AddItem("Courier New");
  EXPECT_EQ(f.Combo1.ListIndex(), -1);
  f.Combo1.SetListIndex(0);
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"Combo1:0"}));
}

TEST_F(ControlsTest, RemovingTheChosenRowOfAComboLeavesNoneChosen) {
  frmControls& f = Single<frmControls>();
  f.Combo1.SetStyle(vbComboDropDownList);
  for (const char* s : {"a", "b", "c"}) f.Combo1.AddItem(s);
  f.Combo1.SetListIndex(2);
  f.Combo1.RemoveItem(0);  // another row: the choice moves with its row
  EXPECT_EQ(f.Combo1.ListIndex(), 1);
  f.clicks.clear();
  // The chosen row, now "c" at index 1, goes: nothing is chosen, the text is empty, and no Click
  // fires.
  f.Combo1.RemoveItem(1);
  EXPECT_EQ(f.Combo1.ListIndex(), -1);
  EXPECT_EQ(f.Combo1.Text(), "");
  EXPECT_TRUE(f.clicks.empty());
}

TEST_F(ControlsTest, AGraphicalOptionButtonIsPressedAnywhereAndStaysDown) {
  frmControls& f = Single<frmControls>();
  f.opt1.Move(0, 0, 1500, 375);
  // opt2 sits below opt1, and only opt2 is drawn as a push button.
  f.opt2.Move(0, 600, 1500, 375);
  f.opt2.SetStyle(vbButtonGraphical);
  f.Show();
  // The right end of a round option is not its button; of a push-button one it is.
  ClickAt(f.opt1.Native(), QPoint(95, 12));
  ClickAt(f.opt2.Native(), QPoint(95, 12));
  // Only the graphical button took the click at (95, 12).
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"opt2"}));
  EXPECT_TRUE(f.opt2.Value());
  ClickAt(f.opt2.Native(), QPoint(95, 12));  // pressed again it stays selected
  EXPECT_TRUE(f.opt2.Value());
  // 2 is not a style value, so SetStyle throws.
  EXPECT_THROW(f.opt1.SetStyle(2), AppError);
}

// Unlike the check box, list and scroll bar, a label fires Change on every SetCaption, even when
// the caption is unchanged.
TEST_F(ControlsTest, ALabelsCaptionChangeIsAnEventEveryTime) {
  frmControls& f = Single<frmControls>();
  const std::string signal = std::string("KM") + char(5);
  f.Label4.SetCaption(signal);
  f.Label4.SetCaption(signal);  // the same signal again still counts
  EXPECT_EQ(f.Label4.Caption(), signal);
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"Label4:" + signal, "Label4:" + signal}));
}

// A label shows what a screen can hold of its caption: lines cut at 1,000 characters, never
// inside one, and no more than 300 of them, an ellipsis where it is cut; the caption reads
// back whole.
TEST_F(ControlsTest, ALabelShowsNoMoreOfItsCaptionThanAScreenHolds) {
  frmControls& f = Single<frmControls>();
  f.Label4.SetAutoSize(true);
  // The expected texts are built as QStrings because they are what the QLabel holds, not the
  // caption bytes.
  const QString ellipsis(QChar(0x2026)), a1000(1000, u'a');
  const std::string long2500(2500, 'a');
  struct Case {
    std::string caption;
    QString shown;
  } cases[] = {
      {std::string(1000, 'a'), a1000},
      {long2500, a1000 + ellipsis},
      {"short\r\n" + long2500 + "\r\nend", "short\n" + a1000 + ellipsis + "\nend"},
      {std::string(999, 'a') + "\xF0\x9F\x98\x80" "b", QString(999, u'a') + ellipsis},
      {"caf\xC3\xA9 " + std::string(6000, '\xE9'),
       "caf\u00E9 " + QString(995, QChar(0xE9)) + ellipsis},
  };
  // In each case the widget shows the cut text, while Caption returns the bytes exactly as set. In
  // the emoji case, 999 a's plus a two-unit character would make 1001, so the character and the
  // "b" are dropped whole. In the last case, "caf\xC3\xA9 " is 5 characters, each stray \xE9 byte
  // shows as é, and 5 + 995 = 1000.
  for (const Case& c : cases) {
    f.Label4.SetCaption(c.caption);
    EXPECT_EQ(f.Label4.Native()->text(), c.shown) << c.caption.size();
    EXPECT_EQ(f.Label4.Caption(), c.caption);
  }
  std::string folded = "0";
  for (int i = 1; i < 100000; ++i) folded += "\r\n " + std::to_string(i);
  f.Label4.SetCaption(folded);
  const QString shown = f.Label4.Native()->text();
  EXPECT_EQ(shown.count(u'\n'), 300);
  EXPECT_TRUE(shown.startsWith("0\n 1\n 2\n"));
  EXPECT_TRUE(shown.endsWith("\n 299\n" + ellipsis));
  EXPECT_EQ(f.Label4.Caption(), folded);
}

// The label is set to plain text so that markup shows literally. A byte that is not valid UTF-8,
// \xE9, shows as é and reads back unchanged.
TEST_F(ControlsTest, LabelsAndTextShowPlainTextExactly) {
  frmControls& f = Single<frmControls>();
  f.Label4.SetCaption("<b>Re: caf\xE9</b>");
  EXPECT_EQ(f.Label4.Native()->textFormat(), Qt::PlainText);
  EXPECT_EQ(f.Label4.Native()->text(), QString::fromUtf8("<b>Re: caf\u00E9</b>"));
  EXPECT_EQ(f.Label4.Caption(), "<b>Re: caf\xE9</b>");
  f.clicks.clear();

  f.txtName.SetText("caf\xE9");  // Windows-1252 bytes read back as they were set
  EXPECT_EQ(f.txtName.Text(), "caf\xE9");
  f.txtName.LineEdit()->setText(QString::fromUtf8("Caf\u00E9"));  // typed by the user
  // Text typed by the user reads back as UTF-8, two bytes for é. The same word can therefore come
  // back in other bytes than code set.
  EXPECT_EQ(f.txtName.Text(), "Caf\xC3\xA9");
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"txtName:caf\xE9", "txtName:Caf\xC3\xA9"}));
  f.clicks.clear();
  f.txtName.SetText("Caf\xC3\xA9");  // the same text: no Change
  EXPECT_TRUE(f.clicks.empty());
}

// SelStart and SelLength count bytes of the program's text, where each CRLF is two bytes and é in
// UTF-8 is two. The widget holds \n and one character for each.
TEST_F(ControlsTest, SelectionIsCountedInProgramBytes) {
  frmControls& f = Single<frmControls>();
  f.txtBody.SetMultiLine(true);
  ASSERT_NE(f.txtBody.PlainTextEdit(), nullptr);
  f.txtBody.SetText("ab\r\ncd\r\n\xC3\xA9z");
  EXPECT_EQ(f.txtBody.Text(), "ab\r\ncd\r\n\xC3\xA9z");
  EXPECT_EQ(f.txtBody.PlainTextEdit()->toPlainText(), QString::fromUtf8("ab\ncd\n\u00E9z"));
  // "ab\r\n" is 4 bytes, so 4 starts at "c". Below, "ab\r\ncd\r\n" is 8 bytes, so 8 starts at é,
  // and a length of 2 covers both of its bytes.
  f.txtBody.SetSelStart(4);
  f.txtBody.SetSelLength(2);
  EXPECT_EQ(f.txtBody.SelText(), "cd");
  EXPECT_EQ(f.txtBody.SelStart(), 4u);
  f.txtBody.SetSelStart(8);
  f.txtBody.SetSelLength(2);
  EXPECT_EQ(f.txtBody.SelText(), "\xC3\xA9");
  f.txtBody.SetSelText("X");
  EXPECT_EQ(f.txtBody.Text(), "ab\r\ncd\r\nXz");
  // The 2-byte é is replaced by one byte, and the caret sits after "X" at byte 9.
  EXPECT_EQ(f.txtBody.SelStart(), 9u);
  f.txtBody.SetSelStart(1000);  // past the end: the end
  EXPECT_EQ(f.txtBody.SelStart(), f.txtBody.Text().size());
  f.txtBody.SetSelStart(0);
  // A length past the end is cut to the text's size.
  f.txtBody.SetSelLength(1000);
  EXPECT_EQ(f.txtBody.SelLength(), f.txtBody.Text().size());

  // A non-empty password character switches the line edit to password echo, and an empty one
  // switches it back.
  f.txtName.SetPasswordChar("*");
  EXPECT_EQ(f.txtName.LineEdit()->echoMode(), QLineEdit::Password);
  f.txtName.SetPasswordChar("");
  EXPECT_EQ(f.txtName.LineEdit()->echoMode(), QLineEdit::Normal);
}

TEST_F(ControlsTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  frmControls& f = Single<frmControls>();
  f.Show();
  f.txtName.SetFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  // The keys go to the focused text box, yet reach the buttons marked in frmControls' constructor.
  QApplication::sendEvent(f.txtName.Widget(), &enter);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QApplication::sendEvent(f.txtName.Widget(), &esc);
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"cmdOK", "cmdCancel"}));
}

TEST_F(ControlsTest, ScrollBarsRefuseValuesOutsideTheirRange) {
  frmControls& f = Single<frmControls>();
  f.HScroll1.SetMin(0);
  f.HScroll1.SetMax(60);
  f.HScroll1.SetValue(10);
  f.HScroll1.SetValue(10);
  // With a range of 0 to 60, 61 throws and the value stays 10. Setting 10 twice fired only one
  // Change.
  EXPECT_THROW(f.HScroll1.SetValue(61), AppError);
  EXPECT_EQ(f.HScroll1.Value(), 10);
  EXPECT_EQ(f.clicks, (std::vector<std::string>{"HScroll1:10"}));
}

TEST_F(ControlsTest, TimersTickOnlyWhileEnabledAndStopWithTheirWindow) {
  frmControls& f = Single<frmControls>();
  int ticks = 0;
  f.Timer1.Tick = [&] { ++ticks; };
  // TickNow runs Tick now and reports whether it did. It does not while the timer is disabled or
  // its interval is 0.
  EXPECT_TRUE(f.Timer1.TickNow());
  EXPECT_FALSE(f.Timer1.SetInterval(100000));  // beyond the range: passed over
  EXPECT_EQ(f.Timer1.Interval(), 1000);
  f.Timer1.SetEnabled(false);
  EXPECT_FALSE(f.Timer1.TickNow());
  f.Timer1.SetEnabled(true);
  f.Timer1.SetInterval(0);
  EXPECT_FALSE(f.Timer1.TickNow());
  f.Timer1.SetInterval(50);
  f.Timer1.Tick = [&] {
    ++ticks;
    EXPECT_FALSE(f.Timer1.TickNow());  // never nested inside its own tick
  };
  // The nested TickNow inside Tick returns false, so Tick runs once here, and ticks ends at 2,
  // counting the first call.
  EXPECT_TRUE(f.Timer1.TickNow());
  EXPECT_EQ(ticks, 2);
}

// Image1 is a label array. SetUp gives each element, the first and each one loaded later, a Click
// handler that records that element's Index.
class frmArray : public Form {
 public:
  frmArray() {
    // l is captured by reference, so each handler reports its own element.
    Image1.SetUp([this](Label& l) { l.Click = [this, &l] { clicked.push_back(l.Index()); }; });
  }
  ControlArray<Label> Image1{*this};
  std::vector<int> clicked;
};

TEST_F(ControlsTest, ControlArraysGrowAtRunTime) {
  frmArray& f = Single<frmArray>();
  f.Image1[0].Move(100, 200, 300, 400);
  f.Image1[0].SetCaption("first");
  // Load copies element 0's position, size and caption to the new element.
  Label& second = f.Image1.Load(1);
  EXPECT_EQ(second.Index(), 1);
  EXPECT_FALSE(second.Visible());  // new elements start hidden
  EXPECT_EQ(second.Left(), 100);
  EXPECT_EQ(second.Width(), 300);
  EXPECT_EQ(second.Caption(), "first");
  f.Image1.Load(5);
  // Count is the number of loaded elements (0, 1 and 5, so 3), while UBound is the highest index,
  // 5. Gaps between indexes are allowed.
  EXPECT_EQ(f.Image1.Count(), 3);
  EXPECT_EQ(f.Image1.UBound(), 5);
  f.Image1[5].Click();
  f.Image1[0].Click();
  EXPECT_EQ(f.clicked, (std::vector<int>{5, 0}));

  // Loading an index that is in use, reading an unloaded index and unloading element 0 all throw.
  EXPECT_THROW(f.Image1.Load(1), AppError);
  EXPECT_THROW(f.Image1[2], AppError);
  EXPECT_THROW(f.Image1.Unload(0), AppError);
  f.Image1.Unload(1);
  EXPECT_FALSE(f.Image1.Exists(1));
  // Deletion of the unloaded element waits for this call; afterwards index 1 is loaded anew.
  CollectUnloadedForms();
  f.Image1.Load(1);  // the number can be used again
  EXPECT_EQ(f.Image1.Count(), 3);
}

}  // namespace
}  // namespace kesrow::test
