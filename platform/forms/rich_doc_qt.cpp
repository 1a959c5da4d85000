#include "platform/forms/rich_doc_qt.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "platform/core/text_charset.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/units.h"

namespace kesrow::forms {
namespace {

// Run texts are read as the RTF writer reads them (UTF-8 when valid, else Windows-1252), so
// that the box shows what its rich text says.
QString QStringFromDocText(std::string_view bytes) {
  std::u32string cps = DecodeProgramText(bytes);
  return QString::fromUcs4(cps.data(), static_cast<qsizetype>(cps.size()));
}

}  // namespace

QTextCharFormat QtCharFormat(const CharFormat& f, const CharFormat& defaults) {
  QTextCharFormat q;
  const std::string& name = f.fontName.empty() ? defaults.fontName : f.fontName;
  q.setFontFamilies(QStringList{QStringFromDocText(name)});
  q.setFontPointSize(std::clamp(f.halfPoints, 1, kMaxHalfPoints) / 2.0);
  q.setForeground(ColorFromNumber(f.color));
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  return q;
}

CharFormat CharFormatOf(const QTextCharFormat& q, const CharFormat& defaults) {
  CharFormat f = defaults;
  if (q.hasProperty(QTextFormat::FontFamilies)) {
    QStringList families = q.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.front().isEmpty()) {
      f.fontName = FromQString(families.front());
    }
  }
  if (q.hasProperty(QTextFormat::FontPointSize) && q.fontPointSize() > 0) {
    double half = std::round(q.fontPointSize() * 2);
    f.halfPoints = static_cast<int>(std::clamp(half, 1.0, double(kMaxHalfPoints)));
  }
  if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
    f.color = NumberFromColor(q.foreground().color());
  }
  if (q.hasProperty(QTextFormat::FontWeight)) f.bold = q.fontWeight() > QFont::Medium;
  if (q.hasProperty(QTextFormat::FontItalic)) f.italic = q.fontItalic();
  if (q.hasProperty(QTextFormat::TextUnderlineStyle) || q.hasProperty(QTextFormat::FontUnderline)) {
    f.underline = q.fontUnderline();
  }
  return f;
}

Qt::Alignment QtAlignment(ParaAlign align) {
  switch (align) {
    case ParaAlign::Right: return Qt::AlignRight;
    case ParaAlign::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

ParaAlign ParaAlignOf(Qt::Alignment align) {
  if (align & Qt::AlignRight) return ParaAlign::Right;
  if (align & Qt::AlignHCenter) return ParaAlign::Center;
  return ParaAlign::Left;
}

void FillQTextDocument(QTextDocument& qdoc, const RichDoc& in, const CharFormat& defaults) {
  const RichDoc doc = Normalized(in);
  bool undo = qdoc.isUndoRedoEnabled();
  qdoc.setUndoRedoEnabled(false);  // also forgets the old history
  qdoc.clear();
  QTextCursor c(&qdoc);
  c.beginEditBlock();
  for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
    const Paragraph& p = doc.paragraphs[i];
    QTextBlockFormat bf;
    bf.setAlignment(QtAlignment(p.align));
    QTextCharFormat mark = QtCharFormat(p.mark, defaults);
    if (i == 0) {
      c.setBlockFormat(bf);
      c.setBlockCharFormat(mark);
    } else {
      c.insertBlock(bf, mark);
    }
    for (const TextRun& r : p.runs) {
      c.insertText(QStringFromDocText(r.text), QtCharFormat(r.format, defaults));
    }
  }
  c.endEditBlock();
  qdoc.setUndoRedoEnabled(undo);
}

RichDoc DocFromQTextDocument(const QTextDocument& qdoc, const CharFormat& defaults) {
  RichDoc doc;
  for (QTextBlock b = qdoc.begin(); b.isValid(); b = b.next()) {
    Paragraph p;
    p.align = ParaAlignOf(b.blockFormat().alignment());
    p.mark = CharFormatOf(b.charFormat(), defaults);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment frag = it.fragment();
      if (!frag.isValid() || frag.length() == 0) continue;
      p.runs.push_back(
          TextRun{FromQString(frag.text()), CharFormatOf(frag.charFormat(), defaults)});
    }
    doc.paragraphs.push_back(std::move(p));
  }
  return Normalized(std::move(doc));
}

}  // namespace kesrow::forms
