/*
 * Converts between the rich-text document model and a QTextDocument, and inserts plain text so
 * that no paragraph of the document runs past a length limit. InsertShownText is where shown
 * breaks are made: it cuts long lines with ShownBreakAt and marks each following block with
 * kAfterShownBreak, which AfterShownBreak, ReadShownBreaks and DocFromQTextDocument read back.
 * FillQTextDocument writes paragraphs through InsertParagraphs using QtCharFormat and QtAlignment.
 * DocFromQTextDocument reads blocks back through CharFormatOf and ParaAlignOf, folding blocks
 * after shown breaks into their paragraph and splitting at line separators. Both directions pass
 * through Normalized.
 */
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

bool BreaksParagraph(QChar ch) {
  return ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator;
}

// Where a shown break goes in a long line, at most at `cut` and after `from`: after a blank near the
// limit when there is one, so that a word is not split, and never inside a character.
qsizetype ShownBreakAt(const QString& text, qsizetype from, qsizetype cut, int limit) {
  // The blank is sought only in the last eighth of the limit before cut: with limit 2000, from 500
  // and cut 2500, text[2499] down to text[2250] are checked, and a blank at 2399 gives a break at
  // 2400.
  const qsizetype nearest = std::max(from + 1, cut - limit / 8);
  for (qsizetype k = cut; k > nearest; --k) {
    if (text[k - 1] == u' ' || text[k - 1] == u'\t') return k;
  }
  // With no blank, cut steps back over a low surrogate or combining mark, so a surrogate pair or a
  // base character with its marks stays in one paragraph; it never goes below from + 1.
  qsizetype k = cut;
  while (k > from + 1 && (text[k].isLowSurrogate() || text[k].isMark())) --k;
  return k;
}

}  // namespace

bool AfterShownBreak(const QTextBlock& b) {
  // Position 0 is excluded, so the first block never counts as following a shown break, whatever
  // its char format holds.
  return b.isValid() && b.position() > 0 && b.charFormat().hasProperty(kAfterShownBreak);
}

void ReadShownBreaks(const QTextDocument& doc, int from, int to, std::vector<int>& out) {
  for (QTextBlock b = doc.findBlock(from).next(); b.isValid() && b.position() <= to; b = b.next())
    if (b.position() > from && AfterShownBreak(b)) out.push_back(b.position() - 1);
}

QTextCharFormat WithoutShownBreak(QTextCharFormat f) {
  f.clearProperty(kAfterShownBreak);
  return f;
}

namespace {

// text with the line breaks that join short lines into one paragraph made line separators:
// a line joins the paragraph before it while the paragraph stays within kShownLineMax.
QString PackedLines(QString text, qsizetype run) {
  const qsizetype n = text.size();
  QChar* t = text.data();
  for (qsizetype i = 0; i < n;) {
    qsizetype end = i;
    while (end < n && !BreaksParagraph(t[end])) ++end;
    run += end - i;
    if (end == n) break;
    qsizetype next = end + 1;
    while (next < n && !BreaksParagraph(t[next])) ++next;
    // Only '\n' is packed; a '\r' or U+2029 always ends the run. From run 0 with "abc\ndef": 3 + 1
    // + 3 = 7 fits, so the '\n' becomes U+2028 and run goes on at 4, counting the separator.
    if (t[end] == u'\n' && run + 1 + (next - end - 1) <= kShownLineMax) {
      t[end] = QChar::LineSeparator;
      run += 1;
    } else {
      run = 0;
    }
    i = end + 1;
  }
  return text;
}

}  // namespace

void InsertShownText(QTextCursor& c, const QString& input, const QTextCharFormat& f, bool pack) {
  // run starts at the cursor's column, so text added to an already long paragraph is cut counting
  // what is there; when run already exceeds the limit, the first break falls right at the cursor.
  int run = c.positionInBlock();
  const QString text = pack ? PackedLines(input, run) : input;
  QTextCharFormat mark = f;
  mark.setProperty(kAfterShownBreak, true);
  const qsizetype n = text.size();
  qsizetype done = 0;  // text before this is in the document
  for (qsizetype i = 0; i < n;) {
    qsizetype end = i;
    while (end < n && !BreaksParagraph(text[end])) ++end;
    // The limit is chosen once per line from its whole length, so every piece of a line past
    // kVeryLongLine is at most kVeryLongLineMax units.
    const int limit = run + (end - i) > kVeryLongLine ? kVeryLongLineMax : kShownLineMax;
    while (run + (end - i) > limit) {
      qsizetype cut = ShownBreakAt(text, i, i + std::max(0, limit - run), limit);
      if (cut > done) c.insertText(text.mid(done, cut - done), f);
      // The new block's char format carries the mark that records the shown break; the text itself
      // goes in with f.
      c.insertBlock(c.blockFormat(), mark);
      done = i = cut;
      run = 0;
    }
    run += static_cast<int>(end - i);
    if (end < n) {  // a paragraph break: the next line starts afresh
      run = 0;
      ++end;
    }
    i = end;
  }
  if (done == 0)
    c.insertText(text, f);  // no copy of what is most often the whole text
  else if (n > done)
    c.insertText(text.mid(done), f);
}

QTextCharFormat QtCharFormat(const CharFormat& f, const CharFormat& defaults) {
  QTextCharFormat q;
  const std::string& name = f.fontName.empty() ? defaults.fontName : f.fontName;
  q.setFontFamilies(QStringList{QStringFromDocText(name)});
  // Half points become points: 21 gives 10.5, and a value out of range is clamped first, so 0
  // gives 0.5.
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
    // Points round to the nearest half point: 10.3 gives 20.6, stored as 21.
    double half = std::round(q.fontPointSize() * 2);
    f.halfPoints = static_cast<int>(std::clamp(half, 1.0, double(kMaxHalfPoints)));
  }
  if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
    f.color = NumberFromColor(q.foreground().color());
  }
  // Any weight above Medium, such as DemiBold, reads as bold, while QtCharFormat writes only Bold
  // or Normal.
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
  // Right is tested first, so an alignment holding both right and centre flags reads as right.
  if (align & Qt::AlignRight) return ParaAlign::Right;
  if (align & Qt::AlignHCenter) return ParaAlign::Center;
  return ParaAlign::Left;
}

void InsertParagraphs(QTextCursor& c, const std::vector<Paragraph>& paragraphs,
                      const CharFormat& defaults, bool first) {
  for (const Paragraph& p : paragraphs) {
    QTextBlockFormat bf;
    bf.setAlignment(QtAlignment(p.align));
    QTextCharFormat mark = QtCharFormat(p.mark, defaults);
    // The first paragraph reuses the block the cursor stands in rather than inserting one, so no
    // extra empty paragraph comes before it.
    if (first) {
      c.setBlockFormat(bf);
      c.setBlockCharFormat(mark);
      first = false;
    } else {
      c.insertBlock(bf, mark);
    }
    for (const TextRun& r : p.runs) {
      InsertShownText(c, QStringFromDocText(r.text), QtCharFormat(r.format, defaults));
    }
  }
}

void FillQTextDocument(QTextDocument& qdoc, const RichDoc& in, const CharFormat& defaults) {
  const RichDoc doc = Normalized(in);
  bool undo = qdoc.isUndoRedoEnabled();
  qdoc.setUndoRedoEnabled(false);  // also forgets the old history
  qdoc.clear();
  QTextCursor c(&qdoc);
  c.beginEditBlock();
  InsertParagraphs(c, doc.paragraphs, defaults, true);
  c.endEditBlock();
  qdoc.setUndoRedoEnabled(undo);
}

RichDoc DocFromQTextDocument(const QTextDocument& qdoc, const CharFormat& defaults) {
  RichDoc doc;
  for (QTextBlock b = qdoc.begin(); b.isValid(); b = b.next()) {
    // A block after a shown break continues the previous paragraph, whose alignment and mark
    // stand; the empty check makes back() valid even if the first block carries the mark.
    if (!AfterShownBreak(b) || doc.paragraphs.empty()) {
      Paragraph p;
      p.align = ParaAlignOf(b.blockFormat().alignment());
      p.mark = CharFormatOf(b.charFormat(), defaults);
      doc.paragraphs.push_back(std::move(p));
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment frag = it.fragment();
      if (!frag.isValid() || frag.length() == 0) continue;
      const CharFormat format = CharFormatOf(frag.charFormat(), defaults);
      // A line separator (packed lines) ends a paragraph of the document's model.
      const QString text = frag.text();
      for (qsizetype from = 0;;) {
        qsizetype sep = text.indexOf(QChar::LineSeparator, from);
        QStringView piece = QStringView(text).mid(from, (sep < 0 ? text.size() : sep) - from);
        if (!piece.isEmpty())
          doc.paragraphs.back().runs.push_back(TextRun{FromQString(piece.toString()), format});
        if (sep < 0) break;
        // Each line separator starts a new paragraph that keeps the current alignment and takes
        // the fragment's format as its mark: "ab", U+2028, "cd" gives run "ab", then a paragraph
        // with run "cd".
        Paragraph p;
        p.align = doc.paragraphs.back().align;
        p.mark = format;
        doc.paragraphs.push_back(std::move(p));
        from = sep + 1;
      }
    }
  }
  return Normalized(std::move(doc));
}

}  // namespace kesrow::forms
