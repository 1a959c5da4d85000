#include "platform/forms/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace kesrow {
namespace {

// An envelope filling `size`, in the given paper and edge colours.
QPixmap Envelope(int size, QColor paper, QColor edge, QColor mark = QColor()) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QRectF body(size * 0.08, size * 0.22, size * 0.84, size * 0.58);
  g.setPen(QPen(edge, std::max(1.0, size / 16.0)));
  g.setBrush(paper);
  g.drawRect(body);
  QPainterPath flap;
  flap.moveTo(body.topLeft());
  flap.lineTo(body.center().x(), body.top() + body.height() * 0.55);
  flap.lineTo(body.topRight());
  g.setBrush(Qt::NoBrush);
  g.drawPath(flap);
  if (mark.isValid()) {
    g.setPen(Qt::NoPen);
    g.setBrush(mark);
    g.drawEllipse(QRectF(size * 0.62, size * 0.06, size * 0.34, size * 0.34));
  }
  return p;
}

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
  for (int s : {16, 32, 48}) icon.addPixmap(Envelope(s, kPaper, kEdge));
  return icon;
}

QPixmap TrayImage(int number) {
  switch (number) {
    case 2: return Envelope(32, kPaper, kEdge, QColor(230, 160, 0));
    case 3: return Envelope(32, kPaper, kEdge, kRed);
    case 4: return Envelope(32, QColor(220, 220, 220), QColor(90, 90, 90));
    default: return Envelope(32, kPaper, kEdge);
  }
}

QPixmap ToolbarImage(const std::string& key) {
  if (key == "Check Mail") return Envelope(24, kPaper, kEdge, kGreen);
  if (key == "Send Mail") return Envelope(24, kPaper, kEdge, QColor(0, 90, 200));
  if (key == "Delete") return Glyph(24, "X", kRed);
  if (key == "Help") return Glyph(24, "?", QColor(0, 90, 200));
  if (key == "Save") return Glyph(24, "S", kEdge);
  if (key == "Play Sound") return Glyph(24, QString::fromUtf8("\xe2\x99\xaa"), QColor(120, 60, 160));
  if (key == "About") return Glyph(24, "i", QColor(0, 120, 140));
  if (key == "Hide") return Glyph(24, "_", QColor(90, 90, 90));
  return Envelope(24, kPaper, kEdge);
}

QPixmap MessageRowIcon() { return Envelope(16, kPaper, kEdge); }

namespace {

// Four lines of text set left, centred or right.
QPixmap Alignment(int size, Qt::Alignment side) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QPen(QColor(60, 60, 60), 2));
  for (int i = 0; i < 4; ++i) {
    int length = i % 2 ? size * 6 / 10 : size - 4;
    int x = side == Qt::AlignLeft ? 2 : side == Qt::AlignRight ? size - 2 - length : (size - length) / 2;
    int y = 3 + i * (size - 6) / 3;
    g.drawLine(x, y, x + length, y);
  }
  return p;
}

}  // namespace

QPixmap StickyToolbarImage(const std::string& key) {
  const QColor ink(90, 70, 0);
  if (key == "Save") return Glyph(16, "S", ink);
  if (key == "Open") return Glyph(16, "O", ink);
  if (key == "Print") return Glyph(16, "P", ink);
  if (key == "Bold") return Glyph(16, "B", QColor(40, 40, 40));
  if (key == "Italic") return Glyph(16, "I", QColor(40, 40, 40));
  if (key == "Underline") return Glyph(16, "U", QColor(40, 40, 40));
  if (key == "Left") return Alignment(16, Qt::AlignLeft);
  if (key == "Center") return Alignment(16, Qt::AlignHCenter);
  if (key == "Right") return Alignment(16, Qt::AlignRight);
  if (key == "Colour") {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor parts[] = {kRed, QColor(0, 90, 200), kGreen};
    for (int i = 0; i < 3; ++i) {
      g.setPen(Qt::NoPen);
      g.setBrush(parts[i]);
      g.drawPie(QRectF(1, 1, 14, 14), i * 120 * 16, 120 * 16);
    }
    return p;
  }
  return Glyph(16, "?", ink);
}

QPixmap StickyCloseBox() {
  QPixmap p(9, 9);
  p.fill(QColor(255, 255, 128));
  QPainter g(&p);
  g.setPen(QPen(QColor(90, 70, 0), 1));
  g.drawLine(2, 2, 6, 6);
  g.drawLine(6, 2, 2, 6);
  return p;
}

}  // namespace kesrow
