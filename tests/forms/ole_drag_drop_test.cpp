// Drops on text and combo boxes with OLEDropMode 1, and what a drag out of a list carries.
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include "platform/forms/controls.h"
#include "platform/forms/rich_text_box.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

// Drop targets and a drag source. box starts with "typed", memo is multi-line, combo is editable,
// pick is a drop-down list with no line to type in, and list has rows "first" and "second".
class frmDrops : public Form {
 public:
  frmDrops() {
    memo.SetMultiLine(true);
    list.AddItem("first");
    list.AddItem("second");
  }
  TextBox box{*this, "typed"};
  TextBox memo{*this};
  ComboBox combo{*this, vbComboDropDown};
  ComboBox pick{*this, vbComboDropDownList};
  ListBox list{*this};
};

// Enter and drop, as a drag from another program ends; true when the drop was accepted.
bool Drop(QWidget* target, const QMimeData& data) {
  // The enter and drop events are sent synchronously to the same point, as a drag from outside
  // would. The result is whether the drop event ended up accepted.
  QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

class OleDragDropTest : public FormsTest {
 protected:
  // A fresh window is created for each test with New, and the fixture's TearDown unloads it.
  frmDrops& f = New<frmDrops>();
};

TEST_F(OleDragDropTest, DropsGoToTheHandlerInsteadOfIntoTheBox) {
  std::vector<std::pair<std::string, DropData>> drops;
  auto record = [&](const char* who) {
    // Each handler records which control fired, together with the data it got, in arrival order.
    return [&drops, who](const DropData& d) { drops.emplace_back(who, d); };
  };
  f.box.OLEDragDrop = record("box");
  f.memo.OLEDragDrop = record("memo");
  f.combo.OLEDragDrop = record("combo");
  f.pick.OLEDragDrop = record("pick");
  QMimeData data;
  data.setText("ann@example.org\r\nbob@example.org");
  data.setUrls({QUrl::fromLocalFile("/tmp/a file.txt"), QUrl("https://example.org/")});

  // Without the drop mode the handler is never called.
  Drop(f.combo.Native()->lineEdit(), data);
  // The combo's drop mode is still unset here, so this drop reaches no handler.
  EXPECT_TRUE(drops.empty());

  f.box.SetOLEDropMode(vbOLEDropManual);
  f.memo.SetOLEDropMode(vbOLEDropManual);
  f.combo.SetOLEDropMode(vbOLEDropManual);
  f.pick.SetOLEDropMode(vbOLEDropManual);
  // The combo gets a known text so the test can show that the drop leaves it unchanged.
  f.combo.SetText("kept");
  EXPECT_TRUE(Drop(f.box.LineEdit(), data));
  // The multi-line box takes drops on its viewport. The non-editable combo, having no line edit,
  // takes them on itself.
  EXPECT_TRUE(Drop(f.memo.PlainTextEdit()->viewport(), data));
  EXPECT_TRUE(Drop(f.combo.Native()->lineEdit(), data));
  EXPECT_TRUE(Drop(f.pick.Native(), data));
  ASSERT_EQ(drops.size(), 4u);
  const char* order[] = {"box", "memo", "combo", "pick"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(drops[i].first, order[i]);
    EXPECT_EQ(drops[i].second.text, "ann@example.org\r\nbob@example.org");
    // Only the local file appears in files. The https address does not, and the text keeps its
    // CRLF.
    EXPECT_EQ(drops[i].second.files, std::vector<std::string>{"/tmp/a file.txt"});
  }
  EXPECT_EQ(f.box.Text(), "typed");
  EXPECT_EQ(f.memo.Text(), "");
  EXPECT_EQ(f.combo.Text(), "kept");

  // Data with neither text nor files is refused; mode 0 takes the handler away again.
  QMimeData image;
  image.setData("image/png", "x");
  // Data carrying only an image has neither text nor files, so the drop is refused.
  EXPECT_FALSE(Drop(f.box.LineEdit(), image));
  f.box.SetOLEDropMode(vbOLEDropNone);
  Drop(f.box.LineEdit(), data);
  // With the drop mode set back to none, the count stays at 4.
  EXPECT_EQ(drops.size(), 4u);
}

TEST_F(OleDragDropTest, ADragOutOfAListCarriesTheRowOrWhatTheHandlerGives) {
  f.list.SetOLEDragMode(vbOLEDragAutomatic);
  f.list.SetListIndex(1);
  // In automatic mode the drag carries the selected row's text; index 1 is the second row. An
  // OLEStartDrag handler replaces that text.
  EXPECT_EQ(f.list.StartDragText(), "second");
  f.list.OLEStartDrag = [](std::string& data) { data = "ann@example.org"; };
  EXPECT_EQ(f.list.StartDragText(), "ann@example.org");
}

}  // namespace
}  // namespace kesrow::test
