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

}  // namespace kesrow
