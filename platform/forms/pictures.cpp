/*
 * Draws the program's pictures with QPainter onto transparent pixmaps. One envelope shape, in
 * paper and edge colours with an optional coloured dot at its top right, serves the logo, the
 * window icon, the tray images, the row icon and several toolbar buttons. ToolbarPicture asks the
 * icon theme first and falls back to DrawnToolbarPicture, which looks the name up in a fixed table
 * of drawing functions; some of those return the current style's standard icons instead. Each call
 * draws a new pixmap, since nothing here is cached. Most small pictures are drawn on a 16-unit
 * grid with the painter scaled, so the same coordinates serve any size.
 */
#include "platform/forms/pictures.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace kesrow {
namespace {

// An envelope filling `size`, in the given paper and edge colours.
QPixmap Envelope(int size, QColor paper, QColor edge, QColor mark = QColor()) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // The body leaves room above it for the mark: at size 32 it is the rectangle x 2.56, y 7.04,
  // 26.88 wide, 18.56 high.
  QRectF body(size * 0.08, size * 0.22, size * 0.84, size * 0.58);
  // The edge thickens with the size but is never under one pixel: size 16 gives 1, size 128 gives
  // 8.
  g.setPen(QPen(edge, std::max(1.0, size / 16.0)));
  g.setBrush(paper);
  g.drawRect(body);
  QPainterPath flap;
  // The flap runs from both top corners to a point 55% down the body at its centre.
  flap.moveTo(body.topLeft());
  flap.lineTo(body.center().x(), body.top() + body.height() * 0.55);
  flap.lineTo(body.topRight());
  // The path is only stroked, so the paper already drawn shows inside the flap.
  g.setBrush(Qt::NoBrush);
  g.drawPath(flap);
  // A default-constructed QColor is invalid, so leaving `mark` out draws no dot; the dot is drawn
  // last so it overlaps the body's corner.
  if (mark.isValid()) {
    g.setPen(Qt::NoPen);
    g.setBrush(mark);
    g.drawEllipse(QRectF(size * 0.62, size * 0.06, size * 0.34, size * 0.34));
  }
  return p;
}

// A rounded square in `back`, inset one pixel, with `text` centred in bold white at three-fifths
// of the size (integer division: size 16 gives 9 pixels).
QPixmap Glyph(int size, const QString& text, QColor back) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(back);
  g.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(size * 3 / 5);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
  return p;
}

const QColor kPaper(250, 248, 235), kEdge(0, 90, 40), kRed(200, 30, 30), kGreen(0, 128, 64);

}  // namespace

QPixmap ProgramLogo() { return Envelope(128, kPaper, kEdge); }

QIcon ProgramIcon() {
  QIcon icon;
  // Three drawn sizes let QIcon pick the nearest one for each use instead of scaling one image.
  for (int s : {16, 32, 48}) icon.addPixmap(Envelope(s, kPaper, kEdge));
  return icon;
}

QPixmap TrayImage(int number) {
  // Any number other than 2, 3 or 4, including 1, gets the plain envelope; 4 is drawn in greys and
  // has no dot.
  switch (number) {
    case 2: return Envelope(32, kPaper, kEdge, QColor(230, 160, 0));
    case 3: return Envelope(32, kPaper, kEdge, kRed);
    case 4: return Envelope(32, QColor(220, 220, 220), QColor(90, 90, 90));
    default: return Envelope(32, kPaper, kEdge);
  }
}

QPixmap MessageRowIcon() { return Envelope(16, kPaper, kEdge); }

namespace {

const QColor kInk(30, 30, 30);

// The transparent square that every toolbar picture below starts from, so only its strokes cover
// the button.
QPixmap Blank(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  return p;
}

// One letter set in its own style, as a format button shows what it does.
QPixmap Letter(int size, const char* text, bool bold, bool italic, bool underline) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::TextAntialiasing);
  QFont f = g.font();
  f.setFamily("serif");
  f.setPixelSize(size * 13 / 16);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  g.setFont(f);
  g.setPen(kInk);
  g.drawText(p.rect(), Qt::AlignCenter, QString::fromLatin1(text));
  return p;
}

// Four lines of text set left, centred or right.
QPixmap Justify(int size, Qt::Alignment side) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  // At size 16 the bars are 2 high and 3 apart, at y 2, 5, 8 and 11. Even rows are 14 long and odd
  // rows are 9. A short row starts at x 6 when set right and at x 3 when centred.
  const int bar = std::max(1, size / 8), step = size * 3 / 16;
  for (int i = 0; i < 4; ++i) {
    int length = i % 2 ? size * 9 / 16 : size - 2;
    int x = side == Qt::AlignLeft    ? 1
            : side == Qt::AlignRight ? size - 1 - length
                                     : (size - length) / 2;
    g.fillRect(x, size / 8 + i * step, length, bar, kInk);
  }
  return p;
}

// Four colours in four squares.
QPixmap Swatch(int size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  // At size 16 each square is 7 wide, at x or y 1 and 8, which leaves a pixel between the squares
  // and at the border.
  const int h = size / 2 - 1;
  g.fillRect(1, 1, h, h, QColor(220, 0, 0));
  g.fillRect(size / 2, 1, h, h, QColor(0, 170, 0));
  g.fillRect(1, size / 2, h, h, QColor(0, 60, 220));
  g.fillRect(size / 2, size / 2, h, h, QColor(240, 200, 0));
  return p;
}

// "Aa" in two colours: text that carries formatting.
QPixmap RichText(int size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::TextAntialiasing);
  QFont f = g.font();
  f.setFamily("serif");
  f.setBold(true);
  f.setPixelSize(size * 12 / 16);
  g.setFont(f);
  g.setPen(QColor(190, 0, 0));
  // "A" is set right in the left 9/16 and "a" is set left in the rest, so the two letters meet at
  // the split; italic is switched on only after the first letter.
  g.drawText(QRect(0, 0, size * 9 / 16, size), Qt::AlignRight | Qt::AlignVCenter, "A");
  f.setItalic(true);
  g.setFont(f);
  g.setPen(QColor(0, 60, 200));
  g.drawText(QRect(size * 9 / 16, 0, size * 7 / 16, size), Qt::AlignLeft | Qt::AlignVCenter, "a");
  return p;
}

// A hand-written stroke over a line.
QPixmap Handwriting(int size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // The pen width is scaled along with the grid, so the stroke stays 1.4/16 of the size.
  g.scale(size / 16.0, size / 16.0);
  g.setPen(QPen(QColor(0, 40, 140), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath s;
  s.moveTo(1, 10);
  s.cubicTo(3, 1, 6, 3, 5, 10);
  s.cubicTo(5, 13, 8, 4, 10, 8);
  s.cubicTo(11, 11, 13, 6, 15, 7);
  g.drawPath(s);
  g.setPen(QPen(kInk, 1));
  // Half-unit coordinates put a one-unit line on a whole pixel row at size 16 instead of blurring
  // it over two.
  g.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
  return p;
}

// A printer with a sheet coming out of it.
QPixmap Printer(int size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(size / 16.0, size / 16.0);
  g.setPen(QPen(QColor(60, 60, 60), 1));
  g.setBrush(Qt::white);
  // The sheet on top, the body and the sheet coming out are drawn in that order, so the lower
  // sheet overlaps the body.
  g.drawRect(QRectF(4.5, 1.5, 7, 5));
  g.setBrush(QColor(170, 170, 170));
  g.drawRoundedRect(QRectF(1.5, 6.5, 13, 5), 1, 1);
  g.setBrush(Qt::white);
  g.drawRect(QRectF(4.5, 10.5, 7, 4));
  g.setPen(QPen(QColor(0, 140, 0), 1));
  g.drawPoint(QPointF(12.5, 8.5));
  return p;
}

// A paper clip: three wires joined by two bends.
QPixmap Clip(int size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(size / 16.0, size / 16.0);
  g.setPen(QPen(QColor(70, 70, 90), 1.4, Qt::SolidLine, Qt::RoundCap));
  g.setBrush(Qt::NoBrush);
  QPainterPath c;
  c.moveTo(7.5, 10);
  c.lineTo(7.5, 4);
  // The first bend is the top half of a circle centred at (9.5, 3.5), drawn clockwise from its
  // left to its right, which carries the wire from x 7.5 over to x 11.5.
  c.arcTo(QRectF(7.5, 1.5, 4, 4), 180, -180);
  c.lineTo(11.5, 11.5);
  // The second bend is the bottom half of a circle of radius 4 centred at (7.5, 11.5), carrying
  // the wire from x 11.5 back to x 3.5, where the outer wire rises.
  c.arcTo(QRectF(3.5, 7.5, 8, 8), 0, -180);
  c.lineTo(3.5, 3);
  g.drawPath(c);
  return p;
}

// A person with a plus: a new contact.
QPixmap NewPerson(int size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(size / 16.0, size / 16.0);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(60, 90, 150));
  g.drawEllipse(QRectF(2.5, 1.5, 6, 6));
  // drawChord takes angles in sixteenths of a degree; 180 * 16 keeps the upper half of the
  // ellipse, flat at y 14, as the shoulders.
  g.drawChord(QRectF(0.5, 8, 10, 12), 0, 180 * 16);
  g.setBrush(QColor(0, 140, 0));
  // The plus is two overlapping bars crossing at (13, 11); the horizontal bar reaches x 17 and is
  // cut off at the picture's edge.
  g.drawRect(QRectF(12, 7, 2, 8));
  g.drawRect(QRectF(9, 10, 8, 2));
  return p;
}

QPixmap Standard(QStyle::StandardPixmap which, int size) {
  // The icon comes from the application's current style, so its look follows that style.
  return QApplication::style()->standardIcon(which).pixmap(size, size);
}

// An envelope with an arrow: mail that leaves.
QPixmap SendEnvelope(int size) {
  QPixmap p = Envelope(size, kPaper, kEdge);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0, 90, 200));
  const double s = size / 16.0;
  // The arrow uses the 16-unit grid multiplied by `s`, with a shaft from x 8 to 12 and a head
  // whose tip lies on the right edge at (16, 11).
  QPolygonF arrow({{8 * s, 9 * s}, {12 * s, 9 * s}, {12 * s, 7 * s}, {16 * s, 11 * s},
                   {12 * s, 15 * s}, {12 * s, 13 * s}, {8 * s, 13 * s}});
  g.drawPolygon(arrow);
  return p;
}

}  // namespace

// Captureless lambdas convert to plain function pointers, which lets them sit in the static table
// beside named functions; the first exact name match draws the picture, and an unknown name gives
// a null pixmap.
QPixmap DrawnToolbarPicture(const std::string& name, int size) {
  using S = QStyle;
  struct Drawn {
    const char* name;
    QPixmap (*draw)(int size);
  };
  static const Drawn kDrawn[] = {
      {"format-text-bold", [](int s) { return Letter(s, "B", true, false, false); }},
      {"format-text-italic", [](int s) { return Letter(s, "I", false, true, false); }},
      {"format-text-underline", [](int s) { return Letter(s, "U", false, false, true); }},
      {"format-justify-left", [](int s) { return Justify(s, Qt::AlignLeft); }},
      {"format-justify-center", [](int s) { return Justify(s, Qt::AlignHCenter); }},
      {"format-justify-right", [](int s) { return Justify(s, Qt::AlignRight); }},
      {"format-text-color", Swatch},
      {"kesrow-rich-text", RichText},
      {"kesrow-handwriting", Handwriting},
      {"document-print", Printer},
      {"mail-attachment", Clip},
      {"contact-new", NewPerson},
      {"mail-send", SendEnvelope},
      {"mail-send-receive", [](int s) { return Envelope(s, kPaper, kEdge, kGreen); }},
      {"mail-message-new", [](int s) { return Envelope(s, kPaper, kEdge, QColor(0, 90, 200)); }},
      {"edit-delete", [](int s) { return Glyph(s, "X", kRed); }},
      {"help-contents", [](int s) { return Glyph(s, "?", QColor(0, 90, 200)); }},
      {"help-about", [](int s) { return Glyph(s, "i", QColor(0, 120, 140)); }},
      {"media-playback-start",
       [](int s) { return Glyph(s, QString::fromUtf8("\xe2\x99\xaa"), QColor(120, 60, 160)); }},
      {"kesrow-hide", [](int s) { return Glyph(s, "_", QColor(90, 90, 90)); }},
      // The style's own pictures where one says the same.
      {"document-save", [](int s) { return Standard(S::SP_DialogSaveButton, s); }},
      {"document-open", [](int s) { return Standard(S::SP_DialogOpenButton, s); }},
      {"document-properties", [](int s) { return Standard(S::SP_FileDialogDetailedView, s); }},
      {"edit-clear", [](int s) { return Standard(S::SP_TrashIcon, s); }},
      {"mail-reply-sender", [](int s) { return Standard(S::SP_ArrowBack, s); }},
      {"mail-forward", [](int s) { return Standard(S::SP_ArrowForward, s); }},
      {"go-up", [](int s) { return Standard(S::SP_ArrowUp, s); }},
      {"go-down", [](int s) { return Standard(S::SP_ArrowDown, s); }},
      {"go-previous", [](int s) { return Standard(S::SP_ArrowLeft, s); }},
      {"go-next", [](int s) { return Standard(S::SP_ArrowRight, s); }},
      {"process-stop", [](int s) { return Standard(S::SP_BrowserStop, s); }},
      {"go-home", [](int s) { return Standard(S::SP_DirHomeIcon, s); }},
  };
  for (const Drawn& d : kDrawn)
    if (name == d.name) return d.draw(size);
  return {};
}

QPixmap ToolbarPicture(const std::string& name, int size) {
  const QString n = QString::fromStdString(name);
  if (QIcon::hasThemeIcon(n)) {
    // A theme can know a name and still give a null pixmap, and then the drawn picture is used.
    QPixmap themed = QIcon::fromTheme(n).pixmap(size, size);
    if (!themed.isNull()) return themed;
  }
  return DrawnToolbarPicture(name, size);
}

QPixmap QuestionPicture(int size) { return Standard(QStyle::SP_MessageBoxQuestion, size); }
QPixmap HelpPicture(int size) { return Standard(QStyle::SP_DialogHelpButton, size); }

QPixmap CloseBoxPicture() {
  // The close box is opaque, unlike the other pictures; its cross runs from pixel 2 to 6, leaving
  // a two-pixel margin on each side.
  QPixmap p(9, 9);
  p.fill(QColor(255, 255, 128));
  QPainter g(&p);
  g.setPen(QPen(QColor(90, 70, 0), 1));
  g.drawLine(2, 2, 6, 6);
  g.drawLine(6, 2, 2, 6);
  return p;
}

}  // namespace kesrow
