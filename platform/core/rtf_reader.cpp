/*
 * Reads RTF into a RichDoc in one pass over the bytes. Reader copies the group state on each '{'
 * and drops it on '}', so formatting set inside a group ends with that group. The destination in
 * the state decides whether bytes are text, font names, colour entries or ignored. Text characters
 * go through Put, which starts a new run when the formatting changes, resolving font and colour
 * numbers against the tables read so far. Ended paragraphs collect in doc_ and are normalised by
 * Finish or TakeParagraphs; RtfStream drives the same Reader a slice at a time over its own copy
 * of the text.
 */
#include "platform/core/rtf_reader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/ascii.h"
#include "platform/core/text_charset.h"

namespace kesrow {
namespace {

// Opens past this depth are counted in overflow_, so their closes still balance.
constexpr size_t kMaxDepth = 1000;     // deeper groups share the state of the deepest
constexpr size_t kMaxFontName = 255;   // bytes
constexpr int kMaxUc = 255;

// Text is output; Skip drops everything; the two tables collect font names and colour entries.
enum class Dest : uint8_t { Text, Skip, FontTable, ColorTable };

struct State {
  int font = -1;        // font table number; -1: the default font (\deff)
  int halfPoints = -1;  // -1: the default size
  int color = 0;        // colour table index
  bool bold = false, italic = false, underline = false, hidden = false;
  ParaAlign align = ParaAlign::Left;
  int uc = 1;
  Dest dest = Dest::Text;

  // \plain resets only character formatting, not alignment, uc or destination.
  void PlainChars() {
    font = -1, halfPoints = -1, color = 0;
    bold = italic = underline = hidden = false;
  }
  // Compares only what reaches a CharFormat; hidden, align, uc and dest are left out.
  bool SameChars(const State& o) const {
    return font == o.font && halfPoints == o.halfPoints && color == o.color &&
           bold == o.bold && italic == o.italic && underline == o.underline;
  }
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Destinations whose content is not the document's text.
bool IsSkippedDestination(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "info", "stylesheet", "pict", "object", "objdata", "fldinst", "header", "headerl",
      "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
      "annotation", "atnid", "atnauthor", "listtable", "listoverridetable", "revtbl",
      "rsidtbl", "filetbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
      "datastore", "latentstyles", "pgdsctbl", "private", "template", "docvar", "xe", "tc",
      "txe", "bkmkstart", "bkmkend", "nonshppict", "fontemb", "fontfile", "author",
      "operator", "title", "subject", "keywords", "comment", "doccomm", "company"};
  return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

// Every listed underline style becomes plain underline.
bool IsUnderlineOn(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
      "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
      "ulwave"};
  return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

// 0 means no such word, which lets Word use the result as a condition.
char32_t SpecialChar(std::string_view w) {
  struct Entry {
    std::string_view word;
    char32_t cp;
  };
  static constexpr Entry kChars[] = {
      {"emdash", 0x2014}, {"endash", 0x2013},    {"emspace", 0x2003},   {"enspace", 0x2002},
      {"qmspace", 0x2005}, {"bullet", 0x2022},   {"lquote", 0x2018},    {"rquote", 0x2019},
      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
  for (const Entry& e : kChars) {
    if (e.word == w) return e.cp;
  }
  return 0;
}

class Reader {
 public:
  Reader(std::string_view in, const CharFormat& defaults) : in_(in), defaults_(defaults) {
    // The base state is never popped; text outside every group uses it.
    stack_.emplace_back();  // outside every group
  }

  RichDoc Read() {
    ReadTo(in_.size());
    return Finish();
  }

  // Reads on to `end` at least (a token may reach past it), or to the document's end; true
  // once the document is read.
  bool ReadTo(size_t end) {
    end = std::min(end, in_.size());
    // Once closed_ is set, anything after the outermost group is ignored.
    while (!closed_ && pos_ < end) {
      char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        EndFallback();
        Push();
      } else if (c == '}') {
        ++pos_;
        EndFallback();
        closed_ = Pop();
      } else if (c == '\\') {
        ++pos_;
        ControlToken();
      } else {
        ++pos_;
        // CR and LF do not count as fallback characters.
        if (skip_ > 0) {
          if (c != '\r' && c != '\n') --skip_;
          continue;
        }
        LiteralByte(c);
      }
    }
    return Done();
  }
  bool Done() const { return closed_ || pos_ >= in_.size(); }
  size_t Position() const { return pos_; }
  size_t Size() const { return in_.size(); }

  // The paragraphs ended so far, normalised (each on its own, as Normalized treats them),
  // taken out of the document; once it is read, the last one as well.
  std::vector<Paragraph> TakeParagraphs() {
    if (Done() && !finished_) {
      EndLastParagraph();
      finished_ = true;
    }
    if (doc_.paragraphs.empty()) return {};
    RichDoc taken;
    taken.paragraphs.swap(doc_.paragraphs);
    return Normalized(std::move(taken)).paragraphs;
  }

 private:
  State& Top() { return stack_.back(); }

  // A new group starts from a copy of its parent's state.
  void Push() {
    if (stack_.size() >= kMaxDepth) {
      ++overflow_;
    } else {
      stack_.push_back(stack_.back());
    }
  }

  // True when the document's outermost group has closed.
  bool Pop() {
    if (overflow_ > 0) {
      --overflow_;
      return false;
    }
    if (stack_.size() == 1) return false;  // a stray close outside every group
    // Commits a last font entry that has no ';' before its group closes.
    if (Top().dest == Dest::FontTable) CommitFont();
    // Returning true sets closed_, which stops the reading.
    if (stack_.size() == 2) return true;   // Finish reads the outermost group's state
    stack_.pop_back();
    return false;
  }

  // A group boundary ends a \uN fallback early and any half of a surrogate pair.
  void EndFallback() {
    skip_ = 0;
    FlushSurrogate();
  }

  // Literal bytes are read as Windows-1252; in the font table, ';' ends an entry.
  void LiteralByte(char c) {
    switch (Top().dest) {
      case Dest::Text:
        // Line breaks in RTF are not text; other control bytes are noise, except tab.
        if (static_cast<uint8_t>(c) >= 0x20 || c == '\t') {
          CharOut(CodePointFromCp1252(static_cast<uint8_t>(c)));
        }
        break;
      case Dest::FontTable:
        if (c == ';') {
          CommitFont();
        } else if (static_cast<uint8_t>(c) >= 0x20) {
          CharOut(CodePointFromCp1252(static_cast<uint8_t>(c)));
        }
        break;
      case Dest::ColorTable:
        if (c == ';') CommitColor();
        break;
      case Dest::Skip:
        break;
    }
  }

  void ControlToken() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
    std::string_view word = in_.substr(start, pos_ - start);
    bool neg = false, hasParam = false;
    int64_t value = 0;
    // A '-' counts only when a digit follows; otherwise it stays in the input as text.
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
      neg = true;
      ++pos_;
    }
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      hasParam = true;
      // Once the value passes INT_MAX, further digits are consumed but ignored, so int64 never
      // overflows; the clamp then fits it into an int.
      if (value <= INT_MAX) value = value * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    // One space after a control word is its delimiter, not text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    int param = static_cast<int>(std::clamp<int64_t>(neg ? -value : value, INT_MIN, INT_MAX));
    // \binN skips N raw bytes and counts as one fallback character.
    if (word == "bin") {
      // Binary data: skipped whatever the destination, never past the input.
      size_t n = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
      pos_ += std::min(n, in_.size() - pos_);
      if (skip_ > 0) --skip_;
      return;
    }
    if (skip_ > 0) {  // a control word stands for one fallback character
      --skip_;
      return;
    }
    Word(word, hasParam, param);
  }

  // Consumes up to two hex digits but outputs a character only when both are valid, so "\'4"
  // consumes the '4' and outputs nothing; either way it counts as one fallback character.
  void ControlSymbol(char c) {
    if (c == '\'') {
      int hi = pos_ < in_.size() ? HexDigitValue(in_[pos_]) : -1;
      int lo = hi >= 0 && pos_ + 1 < in_.size() ? HexDigitValue(in_[pos_ + 1]) : -1;
      pos_ += (hi >= 0) + (lo >= 0);
      if (skip_ > 0) {
        --skip_;
        return;
      }
      if (lo >= 0) Escaped(CodePointFromCp1252(static_cast<uint8_t>(hi * 16 + lo)));
      return;
    }
    if (skip_ > 0) {
      if (c != '\r' && c != '\n') --skip_;
      return;
    }
    switch (c) {
      case '\\': case '{': case '}': Escaped(static_cast<unsigned char>(c)); break;
      case '~': Escaped(0xA0); break;
      case '_': Escaped('-'); break;
      case '*': Top().dest = Dest::Skip; break;
      case '\r': case '\n': ParagraphEnd(); break;  // "\" before a line break is \par
      default: break;  // \- optional hyphen, \| \: and the rest show nothing
    }
  }

  // A character written as an escape: text, or part of a font name.
  void Escaped(char32_t cp) {
    if (Top().dest == Dest::Text) {
      if (cp == '\r' || cp == '\n') return;  // paragraph ends are structure, not text
      CharOut(cp);
    } else if (Top().dest == Dest::FontTable) {
      CharOut(cp);
    }
  }

  void Word(std::string_view w, bool hasParam, int param) {
    State& s = Top();
    // A word with no parameter or a nonzero one turns a flag on: \b is on, \b0 is off.
    bool on = !hasParam || param != 0;
    // Inside a skipped group every word is ignored, destinations included, until the group closes.
    if (s.dest == Dest::Skip) return;
    if (w == "fonttbl") {
      s.dest = Dest::FontTable;
      fontNum_ = -1;
      fontName_.clear();
      return;
    }
    if (w == "colortbl") {
      s.dest = Dest::ColorTable;
      colorSet_ = false;
      red_ = green_ = blue_ = 0;
      return;
    }
    if (IsSkippedDestination(w)) {
      s.dest = Dest::Skip;
      return;
    }
    if (s.dest == Dest::FontTable) {
      if (w == "f" && hasParam) {
        // An \f with a name still pending commits the previous entry, for tables written without
        // ';'.
        if (!fontName_.empty()) CommitFont();
        fontNum_ = param;
      } else if (w == "u" && hasParam) {
        Unicode(param);
      } else if (w == "uc" && hasParam) {
        s.uc = std::clamp(param, 0, kMaxUc);
      }
      return;
    }
    if (s.dest == Dest::ColorTable) {
      // A missing parameter is 0; for example, "\red255\green0\blue0;" stores 255, which is red in
      // 0x00BBGGRR.
      int v = std::clamp(param, 0, 255);
      if (w == "red") red_ = v, colorSet_ = true;
      else if (w == "green") green_ = v, colorSet_ = true;
      else if (w == "blue") blue_ = v, colorSet_ = true;
      return;
    }
    // Text destination.
    if (w == "par" || w == "line" || w == "row") {
      ParagraphEnd();
    } else if (w == "tab" || w == "cell" || w == "nestcell") {
      Escaped('\t');
    } else if (w == "u" && hasParam) {
      Unicode(param);
    } else if (w == "uc" && hasParam) {
      s.uc = std::clamp(param, 0, kMaxUc);
    } else if (w == "b") {
      s.bold = on;
    } else if (w == "i") {
      s.italic = on;
    } else if (w == "ulnone") {
      s.underline = false;
    } else if (IsUnderlineOn(w)) {
      s.underline = on;
    } else if (w == "v") {
      s.hidden = on;
    } else if (w == "plain") {
      s.PlainChars();
    } else if (w == "pard") {
      s.align = ParaAlign::Left;
    } else if (w == "ql" || w == "qj") {
      s.align = ParaAlign::Left;
    } else if (w == "qr") {
      s.align = ParaAlign::Right;
    } else if (w == "qc") {
      s.align = ParaAlign::Center;
    } else if (w == "f") {
      // An out-of-range \fs or a negative \f is ignored and the previous value kept; a negative
      // \cf becomes 0.
      if (hasParam && param >= 0) s.font = param;
    } else if (w == "fs") {
      if (param >= 1 && param <= kMaxHalfPoints) s.halfPoints = param;
    } else if (w == "cf") {
      s.color = std::max(param, 0);
    } else if (w == "deff") {
      if (hasParam && param >= 0) deff_ = param;
    } else if (char32_t cp = SpecialChar(w)) {
      Escaped(cp);
    }
  }

  void Unicode(int param) {
    char32_t u = static_cast<char32_t>(static_cast<uint32_t>(param) & 0xFFFF);
    skip_ = static_cast<size_t>(Top().uc);
    if (u >= 0xD800 && u <= 0xDBFF) {
      FlushSurrogate();
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      char32_t high = high_;
      high_ = 0;
      Put(high ? 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00) : 0xFFFD);
    } else {
      FlushSurrogate();
      if (u != '\r' && u != '\n') Put(u);
    }
  }

  // A high surrogate with no low half becomes U+FFFD.
  void FlushSurrogate() {
    if (high_) {
      high_ = 0;
      Put(0xFFFD);
    }
  }

  void CharOut(char32_t cp) {
    FlushSurrogate();
    Put(cp);
  }

  void Put(char32_t cp) {
    State& s = Top();
    if (s.dest == Dest::FontTable) {
      std::string more;
      AppendUtf8(more, cp);
      // A character that would take the name past kMaxFontName bytes is dropped whole, never
      // split.
      if (fontName_.size() + more.size() <= kMaxFontName) fontName_ += more;
      return;
    }
    if (s.dest != Dest::Text || s.hidden) return;
    // The format is resolved again only when the state changes. Different states that resolve to
    // the same format, such as \b0 after \plain, still add to the same run.
    if (!haveRunState_ || !s.SameChars(runState_)) {
      CharFormat f = Resolve(s);
      if (para_.runs.empty() || !(para_.runs.back().format == f)) {
        para_.runs.push_back(TextRun{std::string(), std::move(f)});
      }
      runState_ = s;
      haveRunState_ = true;
    }
    AppendUtf8(para_.runs.back().text, cp);
  }

  // A font below 0 means \deff. A missing or empty font name, an out-of-range colour index or an
  // automatic colour entry keeps the value from defaults_.
  CharFormat Resolve(const State& s) const {
    CharFormat f = defaults_;
    auto it = fonts_.find(s.font < 0 ? deff_ : s.font);
    if (it != fonts_.end() && !it->second.empty()) f.fontName = it->second;
    if (s.halfPoints > 0) f.halfPoints = s.halfPoints;
    if (s.color >= 0 && static_cast<size_t>(s.color) < colors_.size() && colors_[s.color]) {
      f.color = *colors_[s.color];
    }
    f.bold = s.bold;
    f.italic = s.italic;
    f.underline = s.underline;
    return f;
  }

  void ParagraphEnd() {
    // Breaks inside the font or colour table, or in skipped groups, are ignored.
    if (Top().dest != Dest::Text) return;
    FlushSurrogate();
    para_.align = Top().align;
    para_.mark = Resolve(Top());
    doc_.paragraphs.push_back(std::move(para_));
    para_ = Paragraph{};
    haveRunState_ = false;
    closedAny_ = true;
  }

  void CommitFont() {
    // A name read before any \f number is discarded; a later entry with the same number replaces
    // the earlier one.
    if (fontNum_ >= 0) fonts_[fontNum_] = fontName_;
    fontNum_ = -1;
    fontName_.clear();
    // Clearing the run state makes the next character resolve again, since the same number may now
    // name a different font.
    haveRunState_ = false;
  }

  void CommitColor() {
    if (colorSet_) {
      colors_.push_back(static_cast<uint32_t>(red_) | (static_cast<uint32_t>(green_) << 8) |
                        (static_cast<uint32_t>(blue_) << 16));
    } else {
      colors_.push_back(std::nullopt);  // the automatic colour
    }
    colorSet_ = false;
    red_ = green_ = blue_ = 0;
    haveRunState_ = false;
  }

  RichDoc Finish() {
    EndLastParagraph();
    return Normalized(std::move(doc_));
  }

  // Text after the last \par is a last paragraph; a \par just before the end is not
  // followed by an empty one. A document so always has a paragraph.
  void EndLastParagraph() {
    FlushSurrogate();
    // "a\par" gives one paragraph, "a\par b" gives two, and input with no text and no \par gives
    // one empty paragraph.
    if (!para_.runs.empty() || !closedAny_) {
      para_.align = Top().align;
      para_.mark = Resolve(Top());
      doc_.paragraphs.push_back(std::move(para_));
    }
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool closed_ = false;    // the outermost group has closed: the rest is no document
  bool finished_ = false;  // the last paragraph is ended
  CharFormat defaults_;
  std::vector<State> stack_;
  size_t overflow_ = 0;
  size_t skip_ = 0;      // \uN fallback characters still to skip
  char32_t high_ = 0;    // a high surrogate waiting for its low half

  std::map<int, std::string> fonts_;
  int deff_ = 0;
  int fontNum_ = -1;
  std::string fontName_;
  std::vector<std::optional<uint32_t>> colors_;
  bool colorSet_ = false;
  int red_ = 0, green_ = 0, blue_ = 0;

  RichDoc doc_;
  Paragraph para_;
  bool closedAny_ = false;
  State runState_;
  bool haveRunState_ = false;
};

}  // namespace

RichDoc ReadRtf(std::string_view rtf, const CharFormat& defaults) {
  return Reader(rtf, defaults).Read();
}

namespace {
// Blank lines before an RTF document's opening brace are not part of it.
std::string_view WithoutLeadingBlanks(std::string_view rtf) {
  size_t at = rtf.find_first_not_of(" \t\r\n");
  return at == std::string_view::npos ? std::string_view() : rtf.substr(at);
}
}  // namespace

RichDoc ReadRichText(std::string_view text, const CharFormat& defaults) {
  // Leading blanks are removed because the Reader would otherwise output them as text outside
  // every group.
  if (IsRtfDocument(text)) return ReadRtf(WithoutLeadingBlanks(text), defaults);
  return DocFromPlainText(text, defaults);
}

struct RtfStream::Impl {
  // text is declared before reader, so it is built first and the reader's view points into the
  // string this object owns.
  Impl(std::string rtf, const CharFormat& defaults)
      : text(std::move(rtf)), reader(WithoutLeadingBlanks(text), defaults) {}
  std::string text;
  Reader reader;
};

RtfStream::RtfStream(std::string rtf, const CharFormat& defaults)
    : impl_(std::make_unique<Impl>(std::move(rtf), defaults)) {}
RtfStream::~RtfStream() = default;

std::vector<Paragraph> RtfStream::Read(size_t bytes) {
  Reader& r = impl_->reader;
  // Reading at least one byte makes each call advance; the result may be empty when no paragraph
  // has ended yet.
  if (!r.Done()) r.ReadTo(r.Position() + std::max<size_t>(bytes, 1));
  return r.TakeParagraphs();
}

bool RtfStream::Done() const { return impl_->reader.Done(); }
// May exceed the bytes requested, since a token is never split.
size_t RtfStream::BytesRead() const { return impl_->reader.Position(); }
size_t RtfStream::Size() const { return impl_->reader.Size(); }

}  // namespace kesrow
