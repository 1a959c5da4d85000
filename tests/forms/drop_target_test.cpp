// Drops from outside on labels, lists, text and combo boxes arrive as one event with the
// dropped text and files; the control's own handling of the drop is left out.
#include "platform/forms/drop_target.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/forms/controls.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

class frmDrops : public Form {
 public:
  Label Label4{*this, "Attachments"};
  ListBox lstAttach{*this};
  TextBox txtCC{*this};
  ComboBox txtTo{*this, vbComboDropDown};
  DropTarget label4Drop{Label4}, listDrop{lstAttach}, ccDrop{txtCC}, toDrop{txtTo};
};

// Enter, move and drop, as a drag from another program delivers them.
bool DropOn(QWidget* w, QMimeData& data) {
  const QPointF at(5, 5);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  return drop.isAccepted();
}

using DropTargetTest = FormsTest;

TEST_F(DropTargetTest, EachControlGetsTheDroppedTextAndFiles) {
  frmDrops& f = Single<frmDrops>();
  std::vector<std::string> got;
  auto record = [&](const char* name) {
    return [&got, name](const DropData& d) {
      std::string line = std::string(name) + ": " + d.text;
      for (const auto& file : d.files) line += " [" + file + "]";
      got.push_back(line);
    };
  };
  f.label4Drop.OLEDragDrop = record("label");
  f.listDrop.OLEDragDrop = record("list");
  f.ccDrop.OLEDragDrop = record("cc");
  f.toDrop.OLEDragDrop = record("to");

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/\xc3\xa9.bin"),
                 QUrl("https://example.invalid/x")});
  EXPECT_TRUE(DropOn(f.label4Drop.DropWidget(), files));
  EXPECT_TRUE(DropOn(f.listDrop.DropWidget(), files));
  QMimeData text;
  text.setText("bob@example.org\nline 2");
  EXPECT_TRUE(DropOn(f.ccDrop.DropWidget(), text));
  EXPECT_TRUE(DropOn(f.toDrop.DropWidget(), text));
  QMimeData other;
  other.setData("application/x-other", "x");
  EXPECT_FALSE(DropOn(f.toDrop.DropWidget(), other));

  // A file list carries its addresses as text too.
  const std::string shownUrls =
      "file:///tmp/a b.txt\r\nfile:///tmp/\xc3\xa9.bin\r\nhttps://example.invalid/x\r\n";
  EXPECT_EQ(got, (std::vector<std::string>{
                     "label: " + shownUrls + " [/tmp/a b.txt] [/tmp/\xc3\xa9.bin]",
                     "list: " + shownUrls + " [/tmp/a b.txt] [/tmp/\xc3\xa9.bin]",
                     "cc: bob@example.org\r\nline 2", "to: bob@example.org\r\nline 2"}));
  // The handler decides what the boxes get; their own drop did not insert the text.
  EXPECT_EQ(f.txtCC.Text(), "");
  EXPECT_EQ(f.txtTo.Text(), "");
}

TEST_F(DropTargetTest, WithoutAHandlerOrWhenDisabledNothingIsTaken) {
  frmDrops& f = Single<frmDrops>();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a")});
  EXPECT_FALSE(DropOn(f.label4Drop.DropWidget(), files));
  int drops = 0;
  f.label4Drop.OLEDragDrop = [&](const DropData&) { ++drops; };
  f.Label4.SetEnabled(false);
  EXPECT_FALSE(DropOn(f.label4Drop.DropWidget(), files));
  f.Label4.SetEnabled(true);
  EXPECT_TRUE(DropOn(f.label4Drop.DropWidget(), files));
  EXPECT_EQ(drops, 1);
}

}  // namespace
}  // namespace kesrow::test
