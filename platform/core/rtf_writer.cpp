/*
 * Turns a rich-text document into RTF text in one pass of a Writer. Write first registers every
 * font name and colour used by runs and paragraph marks, in order of first use, then writes the
 * font and colour tables and one line group per paragraph. FontIndex and ColorIndex search those
 * same lists, so registration must come before any paragraph is written. Control words, escapes
 * and plain characters share needSpace_ (a control word still wants a blank delimiter) and
 * lineStart_ (where the current output line begins), which drives line breaking.
 */
#include "platform/core/rtf_writer.h"

#include <algorithm>

#include "platform/core/ascii.h"
#include "platform/core/text_charset.h"

namespace kesrow {
namespace {

// Lines are broken at the next token boundary past kSoftLine bytes, and anywhere past
// kHardLine (a long word of plain letters).
constexpr size_t kSoftLine = 200;
constexpr size_t kHardLine = 900;

const char* AlignWord(ParaAlign a) {
  switch (a) {
    case ParaAlign::Right: return "\\qr";
    case ParaAlign::Center: return "\\qc";
    default: return "\\ql";
  }
}

void AppendHexEscape(std::string& out, unsigned byte) {
  out += "\\'";
  out.push_back(LowerHexDigit(byte >> 4));
  out.push_back(LowerHexDigit(byte));
}

// \uN? for each UTF-16 unit of cp; N is the signed 16-bit value RTF uses.
void AppendUnicodeEscape(std::string& out, char32_t cp) {
  auto unit = [&](unsigned u) {
    out += "\\u";
    out += std::to_string(u > 32767 ? static_cast<int>(u) - 65536 : static_cast<int>(u));
    out += '?';
  };
  // For U+1F600: 0xF600 remains, the high unit is 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 +
  // 0x200 = 0xDE00.
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    unit(0xD800 + (cp >> 10));
    unit(0xDC00 + (cp & 0x3FF));
  } else {
    unit(cp);
  }
}

class Writer {
 public:
  std::string Write(const RichDoc& doc) {
    for (const Paragraph& p : doc.paragraphs) {
      for (const TextRun& r : p.runs) Register(r.format);
      Register(p.mark);
    }
    out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      out_ += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
      AppendFontName(fonts_[i]);
      out_ += ";}";
      TableLineBreak();
    }
    out_ += "}\r\n";
    lineStart_ = out_.size();
    // The empty first entry is the automatic colour, which is why ColorIndex adds 1.
    out_ += "{\\colortbl ;";
    for (uint32_t c : colors_) {
      // The colour holds red in its low byte, then green, then blue: 0x00FF8000 gives
      // \red0\green128\blue255.
      out_ += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
              "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
      TableLineBreak();
    }
    out_ += "}\r\n";
    lineStart_ = out_.size();
    for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
      WriteParagraph(doc.paragraphs[i], i + 1 == doc.paragraphs.size());
    }
    return std::move(out_);
  }

 private:
  void Register(const CharFormat& f) {
    // Each name and colour gets one slot, and the order of first use fixes the indices, so the
    // same document always gives the same tables.
    if (std::find(fonts_.begin(), fonts_.end(), f.fontName) == fonts_.end()) {
      fonts_.push_back(f.fontName);
    }
    if (std::find(colors_.begin(), colors_.end(), f.color) == colors_.end()) {
      colors_.push_back(f.color);
    }
  }
  size_t FontIndex(const std::string& name) const {
    // Write registered every format it writes, so the name is always found.
    return std::find(fonts_.begin(), fonts_.end(), name) - fonts_.begin();
  }
  size_t ColorIndex(uint32_t c) const {
    return std::find(colors_.begin(), colors_.end(), c) - colors_.begin() + 1;
  }

  void TableLineBreak() {
    // Table lines break only between entries, after a line reaches kSoftLine bytes.
    if (out_.size() - lineStart_ >= kSoftLine) {
      out_ += "\r\n";
      lineStart_ = out_.size();
    }
  }

  // A font name ends at ';' and the tables must never hold "\par": anything but plain
  // characters is written as an escape.
  void AppendFontName(const std::string& name) {
    for (char32_t cp : DecodeProgramText(name)) {
      if (cp >= 0x20 && cp < 0x7F && cp != '\\' && cp != '{' && cp != '}' && cp != ';' &&
          cp != '"') {
        out_.push_back(static_cast<char>(cp));
      } else if (int b = Cp1252FromCodePoint(cp); b >= 0) {
        AppendHexEscape(out_, static_cast<unsigned>(b));
      } else {
        AppendUnicodeEscape(out_, cp);
      }
    }
  }

  void MaybeBreak(bool safePoint) {
    size_t len = out_.size() - lineStart_;
    // A safe point lets a line break after kSoftLine; past kHardLine it breaks even inside a word,
    // which RTF readers rejoin since they ignore CR LF.
    if ((safePoint && len >= kSoftLine) || len >= kHardLine) {
      out_ += "\r\n";
      lineStart_ = out_.size();
      needSpace_ = false;  // the line break ends a control word as well as a blank does
    }
  }

  void Control(const std::string& word) {
    MaybeBreak(true);
    out_ += word;
    // The next plain character must then be preceded by a blank, else \b followed by "old" would
    // read as \bold.
    needSpace_ = true;
  }

  // An escape starts with a backslash, which itself ends a preceding control word.
  template <typename Fn>
  void Escape(Fn append) {
    MaybeBreak(true);
    append();
    needSpace_ = false;
  }

  void Char(char32_t cp) {
    // A backslash or brace is written with a backslash before it.
    if (cp == '\\' || cp == '{' || cp == '}') {
      Escape([&] {
        out_.push_back('\\');
        out_.push_back(static_cast<char>(cp));
      });
    } else if (cp == '\t') {
      Control("\\tab");
    } else if (cp == ' ' && prevSpace_) {
      // Some readers fold runs of blanks as HTML does; an escaped blank they keep.
      Escape([&] { AppendHexEscape(out_, ' '); });
    } else if (cp >= 0x20 && cp < 0x7F && cp != '"') {
      // A blank is a safe break point, so long text breaks before a blank; the blank stays after
      // the break.
      MaybeBreak(cp == ' ');
      if (needSpace_) out_.push_back(' ');
      needSpace_ = false;
      out_.push_back(static_cast<char>(cp));
    } else if (int b = Cp1252FromCodePoint(cp); b >= 0) {
      Escape([&] { AppendHexEscape(out_, static_cast<unsigned>(b)); });
    } else {
      Escape([&] { AppendUnicodeEscape(out_, cp); });
    }
  }

  // \plain has just turned bold, italic and underline off, so only those that are on are written.
  void FullFormat(const CharFormat& f) {
    Control("\\f" + std::to_string(FontIndex(f.fontName)));
    Control("\\fs" + std::to_string(f.halfPoints));
    Control("\\cf" + std::to_string(ColorIndex(f.color)));
    if (f.bold) Control("\\b");
    if (f.italic) Control("\\i");
    if (f.underline) Control("\\ul");
  }

  void FormatChange(const CharFormat& from, const CharFormat& to) {
    if (from.fontName != to.fontName) Control("\\f" + std::to_string(FontIndex(to.fontName)));
    if (from.halfPoints != to.halfPoints) Control("\\fs" + std::to_string(to.halfPoints));
    if (from.color != to.color) Control("\\cf" + std::to_string(ColorIndex(to.color)));
    if (from.bold != to.bold) Control(to.bold ? "\\b" : "\\b0");
    if (from.italic != to.italic) Control(to.italic ? "\\i" : "\\i0");
    if (from.underline != to.underline) Control(to.underline ? "\\ul" : "\\ulnone");
  }

  void WriteParagraph(const Paragraph& p, bool last) {
    Control("\\pard");
    Control("\\plain");
    Control(AlignWord(p.align));
    // An empty paragraph opens in its mark's format.
    CharFormat cur = p.runs.empty() ? p.mark : p.runs.front().format;
    FullFormat(cur);
    for (const TextRun& r : p.runs) {
      FormatChange(cur, r.format);
      cur = r.format;
      for (char32_t cp : DecodeProgramText(r.text)) {
        Char(cp);
        // prevSpace_ carries across runs, so a blank opening a run after a run ending in a blank
        // is still escaped.
        prevSpace_ = cp == ' ';
      }
    }
    // The mark's format is set just before \par so the paragraph mark carries it.
    FormatChange(cur, p.mark);
    // A paragraph's first blank is never escaped.
    prevSpace_ = false;
    Control("\\par");
    out_ += last ? " }\r\n" : "\r\n";
    lineStart_ = out_.size();
    // The CR LF has already ended \par, so the next token needs no blank.
    needSpace_ = false;
  }

  std::string out_;
  size_t lineStart_ = 0;
  bool needSpace_ = false;
  bool prevSpace_ = false;  // the last character written was a blank
  std::vector<std::string> fonts_;
  std::vector<uint32_t> colors_;
};

}  // namespace

std::string WriteRtf(const RichDoc& doc) {
  // An already normalised document is written as it stands.
  return IsNormalized(doc) ? Writer().Write(doc) : Writer().Write(Normalized(doc));
}

}  // namespace kesrow
