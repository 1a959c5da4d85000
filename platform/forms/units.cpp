/*
 * Converts between the toolkit's pixels, colours, cursors, mouse buttons and modifiers and the
 * program's twips, colour numbers, pointer numbers and button and shift masks, and reads picture
 * files. Screen sizes come from Qt's screens and are scaled by the fixed 15 twips per pixel.
 */
#include "platform/forms/units.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "platform/forms/qt_text.h"

namespace kesrow::forms {

int64_t ScreenWidthTwips() {
  QScreen* s = QGuiApplication::primaryScreen();
  // Without a primary screen the size is 0; a screen 1920 pixels wide gives 28800 twips.
  return s ? TwipsFromPixels(s->geometry().width()) : 0;
}

int64_t ScreenHeightTwips() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? TwipsFromPixels(s->geometry().height()) : 0;
}

std::vector<ScreenArea> ScreenAreas() {
  std::vector<ScreenArea> out;
  // There is one area per screen, in Qt's order, with each position taken from that screen's
  // geometry on the shared desktop.
  for (QScreen* s : QGuiApplication::screens()) {
    QRect g = s->geometry();
    out.push_back({TwipsFromPixels(g.x()), TwipsFromPixels(g.y()), TwipsFromPixels(g.width()),
                   TwipsFromPixels(g.height())});
  }
  return out;
}

QColor ColorFromNumber(uint32_t number) {
  // Only the low byte picks the system colour, so 0x80000008 and 0x80000108 both give the
  // palette's text colour.
  if (number & 0x80000000u) {
    QPalette p = QApplication::palette();
    switch (number & 0xFF) {
      case 1: return p.color(QPalette::Dark);              // desktop
      case 2: case 13: return p.color(QPalette::Highlight); // active caption, highlight
      case 4: case 5: return p.color(QPalette::Base);       // menu, window
      case 6: return p.color(QPalette::Shadow);            // window frame
      case 7: case 8: return p.color(QPalette::Text);      // menu text, window text
      case 9: return p.color(QPalette::HighlightedText);   // caption text
      case 14: return p.color(QPalette::HighlightedText);
      case 16: return p.color(QPalette::Mid);              // button shadow
      case 17: return p.color(QPalette::Disabled, QPalette::Text);
      case 18: return p.color(QPalette::ButtonText);
      case 20: return p.color(QPalette::Light);            // button highlight
      case 23: return p.color(QPalette::ToolTipText);
      case 24: return p.color(QPalette::ToolTipBase);
      default: return p.color(QPalette::Button);           // 15 button face and the rest
    }
  }
  // Plain numbers keep red in the low byte: 0x0000FF80 gives red 128, green 255, blue 0, and the
  // top byte is ignored.
  return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

// Alpha is dropped, and the result is always a plain number, never a system colour number.
uint32_t NumberFromColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

std::optional<QCursor> CursorForPointer(int p) {
  switch (p) {
    case 1: return QCursor(Qt::ArrowCursor);
    case 2: return QCursor(Qt::CrossCursor);
    case 3: return QCursor(Qt::IBeamCursor);
    case 5: case 15: return QCursor(Qt::SizeAllCursor);
    case 6: return QCursor(Qt::SizeBDiagCursor);
    case 7: return QCursor(Qt::SizeVerCursor);
    case 8: return QCursor(Qt::SizeFDiagCursor);
    case 9: return QCursor(Qt::SizeHorCursor);
    case 10: return QCursor(Qt::UpArrowCursor);
    case 11: return QCursor(Qt::WaitCursor);
    case 12: return QCursor(Qt::ForbiddenCursor);
    case 13: return QCursor(Qt::BusyCursor);
    case 14: return QCursor(Qt::WhatsThisCursor);
    // 0, 4 and any other unlisted number give no cursor.
    default: return std::nullopt;
  }
}

int ButtonNumber(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
  }
}

int ButtonsNumber(Qt::MouseButtons b) {
  // Buttons combine as a mask: left and middle held together give 5.
  return (b & Qt::LeftButton ? vbLeftButton : 0) | (b & Qt::RightButton ? vbRightButton : 0) |
         (b & Qt::MiddleButton ? vbMiddleButton : 0);
}

int ShiftNumber(Qt::KeyboardModifiers m) {
  // Other modifiers, such as Meta, add nothing; Shift with Alt gives 5.
  return (m & Qt::ShiftModifier ? vbShiftMask : 0) | (m & Qt::ControlModifier ? vbCtrlMask : 0) |
         (m & Qt::AltModifier ? vbAltMask : 0);
}

std::optional<QPixmap> LoadPicture(const std::string& path) {
  // An empty path gives nullopt without touching the file system; otherwise Qt's loader decides
  // the format from the file.
  if (path.empty()) return std::nullopt;
  QPixmap p;
  if (!p.load(PathToQString(path))) return std::nullopt;
  return p;
}

}  // namespace kesrow::forms
