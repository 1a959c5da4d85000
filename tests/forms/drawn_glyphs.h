// Whether a control draws a text's characters as glyphs or as the missing-glyph box, for
// the tests of text that needs a font of its own (emoji, scripts the window font lacks).
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QString>
#include <QTextLayout>
#include <QWidget>

namespace kesrow::test {

// How many glyphs of `text` in `font`, with the fallback fonts Qt reaches from it, are the
// missing-glyph box: glyph 0 of whichever font took the character.
inline int MissingGlyphs(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int missing = 0;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 glyph : run.glyphIndexes()) missing += glyph == 0;
  return missing;
}

// The text with every character past U+FFFF (the emoji) as U+10FFFD, a private character
// no font draws: what the text looks like where the font for them is missing.
inline QString Boxed(const QString& text) {
  QList<uint> chars = text.toUcs4();
  for (uint& c : chars)
    if (c > 0xFFFF) c = 0x10FFFD;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.data()), chars.size());
}

// What the widget draws now, in `area` (the whole widget by default).
inline QImage Drawn(QWidget* w, const QRect& area = QRect(QPoint(0, 0), QSize(-1, -1))) {
  return w->grab(area).toImage();
}

}  // namespace kesrow::test
