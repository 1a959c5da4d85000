/*
 * Converts between plain text and RichDoc and brings documents to their canonical form. Normalized
 * rebuilds a document run by run: it splits runs at CR and LF into new paragraphs, drops empty
 * runs and merges neighbouring runs of equal format. IsNormalized applies the same rules, so a
 * document already in canonical form is returned without being rebuilt.
 */
#include "platform/core/rich_doc.h"

#include <algorithm>

namespace kesrow {

// For example, paragraphs "a" and "b" give "a\r\nb"; an empty paragraph adds only its separator.
std::string PlainText(const RichDoc& doc) {
  std::string out;
  for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
    if (p > 0) out += "\r\n";
    for (const TextRun& run : doc.paragraphs[p].runs) out += run.text;
  }
  return out;
}

// The whole text goes into one run, and Normalized splits it at line breaks: "x\r\ny" gives two
// paragraphs, and "" leaves one paragraph with no runs.
RichDoc DocFromPlainText(std::string_view text, const CharFormat& format, ParaAlign align) {
  Paragraph para;
  para.align = align;
  para.mark = format;
  para.runs.push_back(TextRun{std::string(text), format});
  RichDoc doc;
  doc.paragraphs.push_back(std::move(para));
  return Normalized(std::move(doc));
}

namespace {

// For example, halfPoints 0 becomes 1 and 5000 becomes kMaxHalfPoints; the colour's top byte is
// cleared.
void ClampFormat(CharFormat& f) {
  f.halfPoints = std::clamp(f.halfPoints, 1, kMaxHalfPoints);
  f.color &= 0x00FFFFFFu;
}

// Empty pieces add nothing, so "a\n\nb" gives a middle paragraph with no runs.
void AppendRun(Paragraph& para, std::string_view text, const CharFormat& format) {
  if (text.empty()) return;
  if (!para.runs.empty() && para.runs.back().format == format) {
    para.runs.back().text += text;
  } else {
    para.runs.push_back(TextRun{std::string(text), format});
  }
}

}  // namespace

// An empty document fails, because the canonical form always has a paragraph.
bool IsNormalized(const RichDoc& doc) {
  auto inRange = [](const CharFormat& f) {
    return f.halfPoints >= 1 && f.halfPoints <= kMaxHalfPoints && f.color <= 0x00FFFFFFu;
  };
  if (doc.paragraphs.empty()) return false;
  for (const Paragraph& p : doc.paragraphs) {
    if (!inRange(p.mark)) return false;
    for (size_t i = 0; i < p.runs.size(); ++i) {
      const TextRun& r = p.runs[i];
      if (r.text.empty() || !inRange(r.format) ||
          r.text.find_first_of("\r\n") != std::string::npos ||
          (i > 0 && p.runs[i - 1].format == r.format)) {
        return false;
      }
    }
  }
  return true;
}

RichDoc Normalized(RichDoc doc) {
  if (IsNormalized(doc)) return doc;
  RichDoc out;
  for (Paragraph& in : doc.paragraphs) {
    ClampFormat(in.mark);
    Paragraph cur;
    cur.align = in.align;
    for (TextRun& run : in.runs) {
      ClampFormat(run.format);
      if (run.text.find_first_of("\r\n") == std::string::npos) {
        if (run.text.empty()) continue;
        if (!cur.runs.empty() && cur.runs.back().format == run.format) {
          cur.runs.back().text += run.text;
        } else {
          cur.runs.push_back(std::move(run));
        }
        continue;
      }
      std::string_view t = run.text;
      for (;;) {
        size_t brk = t.find_first_of("\r\n");
        if (brk == std::string_view::npos) {
          AppendRun(cur, t, run.format);
          break;
        }
        AppendRun(cur, t.substr(0, brk), run.format);
        // The broken-off paragraph ends where the break stood, in the run's format.
        cur.mark = run.format;
        out.paragraphs.push_back(std::move(cur));
        cur = Paragraph{};
        cur.align = in.align;
        // CR LF counts as one break, and a lone CR or LF as one each. In "a\r\r\nb", the first CR
        // is followed by CR, so skip is 1; then "\r\nb" gives skip 2, and the paragraphs are "a",
        // "" and "b".
        size_t skip = (t[brk] == '\r' && brk + 1 < t.size() && t[brk + 1] == '\n') ? 2 : 1;
        t.remove_prefix(brk + skip);
      }
    }
    // The last piece of a split paragraph keeps the input paragraph's own mark.
    cur.mark = std::move(in.mark);
    out.paragraphs.push_back(std::move(cur));
  }
  if (out.paragraphs.empty()) out.paragraphs.emplace_back();
  return out;
}

bool IsRtfDocument(std::string_view text) {
  size_t i = text.find_first_not_of(" \t\r\n");
  return i != std::string_view::npos && text.substr(i, 5) == "{\\rtf";
}

}  // namespace kesrow
