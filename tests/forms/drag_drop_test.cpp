// A control dragged with the mouse inside the program and dropped on another.
#include <QApplication>
#include <QMouseEvent>

#include "platform/forms/controls.h"
#include "platform/core/app_error.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

// Image1 drags automatically. Image1, cmdA and Label1 each log the drops they receive with the
// point. Frame1 and the window have no DragDrop handler.
class frmDrag : public Form {
 public:
  frmDrag() {
    SetWidth(4000);
    SetHeight(3000);
    Image1.Move(0, 0, 480, 480);
    Image1.SetDragMode(vbAutomatic);
    cmdA.Move(1500, 0, 1500, 450);
    Frame1.Move(0, 1000, 3000, 1500);
    Label1.Move(300, 300, 1200, 300);
    for (Control* c : std::initializer_list<Control*>{&Image1, &cmdA, &Label1}) {
      // x and y are in form units within the target control.
      c->DragDrop = [this, c](Control& source, double x, double y) {
        log.push_back(TargetName(*c) + " <- " + TargetName(source) + " at " +
                      std::to_string(int(x)) + "," + std::to_string(int(y)));
      };
    }
    Image1.MouseDown = [this](int, int, double, double) { log.push_back("Image1 down"); };
    cmdA.MouseDown = [this](int, int, double, double) { log.push_back("cmdA down"); };
  }
  std::string TargetName(const Control& c) const {
    return &c == &Image1 ? "Image1" : &c == &cmdA ? "cmdA" : &c == &Label1 ? "Label1" : "?";
  }
  Image Image1{*this};
  CommandButton cmdA{*this, "A"};
  Frame Frame1{*this};
  // Label1 is placed inside Frame1, not directly on the form.
  Label Label1{Frame1, "in the frame"};
  std::vector<std::string> log;
};

// Presses the left button on `source` and lets it go at `global`, as the mouse does.
void Drag(QWidget* source, QPoint global) {
  QPoint at(4, 4);
  QMouseEvent down(QEvent::MouseButtonPress, at, source->mapToGlobal(at), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(source, &down);
  // With automatic drag the press starts the drag at once and sets the drag cursor. The release
  // must clear it again.
  EXPECT_TRUE(QApplication::overrideCursor());  // the drag icon
  QMouseEvent move(QEvent::MouseMove, source->mapFromGlobal(global), global, Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(source, &move);
  QMouseEvent up(QEvent::MouseButtonRelease, source->mapFromGlobal(global), global,
                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(source, &up);
  EXPECT_FALSE(QApplication::overrideCursor());
}

using DragDropTest = FormsTest;

TEST_F(DragDropTest, TheControlUnderThePointerGetsTheDraggedOne) {
  frmDrag& f = Single<frmDrag>();
  f.Show();
  EXPECT_EQ(f.Image1.DragMode(), vbAutomatic);
  Drag(f.Image1.Widget(), f.cmdA.Widget()->mapToGlobal(QPoint(10, 5)));
  Drag(f.Image1.Widget(), f.Label1.Widget()->mapToGlobal(QPoint(2, 3)));
  Drag(f.Image1.Widget(), f.Image1.Widget()->mapToGlobal(QPoint(6, 6)));  // a click on it
  // Elsewhere nothing: the frame and the window have no handler, and outside any window.
  Drag(f.Image1.Widget(), f.Frame1.Widget()->mapToGlobal(QPoint(180, 80)));
  Drag(f.Image1.Widget(), f.Window()->mapToGlobal(QPoint(250, 180)));
  Drag(f.Image1.Widget(), f.Window()->mapToGlobal(QPoint(-400, -400)));
  // Offsets become form units at 15 per pixel: (10,5) on cmdA is 150,75, (2,3) on Label1 is 30,45,
  // and (6,6) on Image1 is 90,90.
  EXPECT_EQ(f.log, (std::vector<std::string>{"cmdA <- Image1 at 150,75",
                                             "Label1 <- Image1 at 30,45",
                                             "Image1 <- Image1 at 90,90"}));
}

TEST_F(DragDropTest, WithoutAutomaticDragTheMouseIsTheControlsOwn) {
  frmDrag& f = Single<frmDrag>();
  f.Show();
  // cmdA keeps manual drag mode, so a press on it fires MouseDown instead of starting a drag.
  EXPECT_EQ(f.cmdA.DragMode(), vbManual);
  ClickAt(f.cmdA.Widget(), QPoint(5, 5));
  // Set back to manual, Image1's press is a MouseDown too.
  f.Image1.SetDragMode(vbManual);
  ClickAt(f.Image1.Widget(), QPoint(5, 5));
  EXPECT_EQ(f.log, (std::vector<std::string>{"cmdA down", "Image1 down"}));
  // 2 is not a drag mode, so it throws.
  EXPECT_THROW(f.Image1.SetDragMode(2), AppError);
}

}  // namespace
}  // namespace kesrow::test
