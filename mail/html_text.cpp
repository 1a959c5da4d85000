#include "mail/html_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "mail/charset.h"
#include "mail/html_entities.h"
#include "platform/core/ascii.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

constexpr size_t kIndentStep = 4;
constexpr size_t kMaxIndent = 40;          // deeper quotes and lists stop moving right
constexpr size_t kMaxTableDepth = 16;      // tables inside tables beyond it are plain blocks
constexpr size_t kMaxAlignedWidth = 100;   // a wider table's rows are not aligned
constexpr size_t kColumnGap = 2;
constexpr size_t kRuleLength = 40;
constexpr std::string_view kRuleChar = "\xE2\x94\x80";  // U+2500
constexpr size_t kCharsetLookahead = 4096;  // where a <meta> charset is looked for

// The work of the thread's current layout (HtmlToTextSteps): bytes searched or written,
// elements opened, closed and laid out.
thread_local size_t tSteps = 0;
void Step(size_t n = 1) { tSteps += n; }

constexpr std::array<bool, 256> kSpaces = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f'}) t[c] = true;
  return t;
}();
bool IsSpace(char c) { return kSpaces[static_cast<unsigned char>(c)]; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether eight bytes hold no control byte, no two blanks in a row and no blank last but
// one that a letter follows (`ninth`: whether p[8] may be read): text a run of words a
// single blank apart goes on through, whatever comes before it. Eight at a time, because a
// byte-wise test on every blank is a branch a processor mispredicts.
bool WordsSingleBlankApart(const char* p, bool ninth) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  uint64_t x;
  std::memcpy(&x, p, 8);
  // A byte's high bit: set in `controls` below 0x20, in `blanks` for a blank (exact, as no
  // sum carries into the next byte).
  const uint64_t controls = ~(((x & kLow7) + 0x6060606060606060ull) | x) & kHigh;
  const uint64_t y = x ^ 0x2020202020202020ull;
  const uint64_t blanks = ~(((y & kLow7) + kLow7) | y) & kHigh;
  if (controls != 0 || (blanks & (blanks >> 8)) != 0) return false;
  return (blanks >> 63) == 0 || (ninth && !IsSpace(p[8]));
}

// Columns a UTF-8 text takes: one a character; counted no further than `cap`.
size_t Width(std::string_view s, size_t cap = std::string_view::npos) {
  size_t w = 0;
  for (size_t i = 0; i < s.size() && w < cap; ++i)
    w += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
  return w;
}

std::vector<std::string_view> SplitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  if (s.empty()) return lines;
  size_t begin = 0;
  for (;;) {
    size_t nl = s.find('\n', begin);
    lines.push_back(s.substr(begin, nl == std::string_view::npos ? nl : nl - begin));
    if (nl == std::string_view::npos) return lines;
    begin = nl + 1;
  }
}

// The next occurrence of a fixed text at or after a position that only grows: each byte is
// searched once however often it is asked, so the reduction stays linear.
class Finder {
 public:
  Finder(std::string_view text, std::string_view what) : text_(text), what_(what) {}
  size_t Next(size_t from) {
    if (none_) return std::string_view::npos;
    if (!valid_ || found_ < from) {
      found_ = text_.find(what_, from);
      Step(found_ == std::string_view::npos ? text_.size() - std::min(from, text_.size())
                                            : found_ - from + 1);
      valid_ = true;
      none_ = found_ == std::string_view::npos;
    }
    return found_;
  }

 private:
  std::string_view text_, what_;
  size_t found_ = 0;
  bool valid_ = false, none_ = false;
};

// One text being laid out: the document, or one table cell. Line breaks are '\n' here.
class Writer {
 public:
  size_t indent = 0;
  int pre = 0;                 // open pre elements: blanks and line breaks kept
  bool skipNewline = false;    // the line break right after <pre> is no part of its text
  std::string marker;          // a list item's mark, written before its first text

  void Text(std::string_view s) {
    Step(s.size());
    if (pre > 0) {
      for (char c : s) PreChar(c);
      return;
    }
    // Words a single blank apart are written as they stand, at once: only the first letter
    // of such a run can open a line or pay a space.
    for (size_t i = 0; i < s.size();) {
      if (IsSpace(s[i])) {
        pendingSpace_ = true;
        ++i;
        continue;
      }
      size_t end = i + 1;
      while (end < s.size()) {
        if (end + 8 <= s.size() && WordsSingleBlankApart(s.data() + end, end + 9 <= s.size())) {
          end += 8;
        } else if (!IsSpace(s[end])) {
          ++end;
        } else if (s[end] == ' ' && end + 1 < s.size() && !IsSpace(s[end + 1])) {
          end += 2;
        } else {
          break;
        }
      }
      if (owed_ > 0 || pendingSpace_ || AtLineStart()) BeginContent();
      buf_.append(s.data() + i, end - i);
      trailing_ = 0;
      i = end;
    }
  }

  // The next text begins a new line (1) or stands apart by an empty line (2).
  void Break(int lines) {
    owed_ = std::max(owed_, lines);
    pendingSpace_ = false;
  }

  // <br>: ends the line; on an empty line it makes an empty line.
  void HardBreak() {
    if (!marker.empty()) BeginContent();
    PayOwed();
    buf_ += '\n';
    ++trailing_;
    pendingSpace_ = false;
  }

  void Space() { pendingSpace_ = true; }

  // Lines laid out already (a table), each written as it stands, apart from the text
  // around them by an empty line.
  void Lines(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    Break(2);
    for (size_t i = 0; i < lines.size(); ++i) {
      Step(lines[i].size() + 1);
      if (i > 0) HardBreak();
      if (lines[i].empty()) continue;
      BeginContent();
      buf_ += lines[i];
      trailing_ = 0;
    }
    Break(2);
  }

  void Rule() {
    Break(1);
    BeginContent();
    for (size_t i = 0; i < kRuleLength; ++i) buf_ += kRuleChar;
    trailing_ = 0;
    Break(1);
  }

  // Whether the text ended with an element that keeps an empty line after it.
  bool EndsWithMargin() const { return owed_ >= 2; }

  // The text laid out, without line breaks at its ends.
  std::string Finish() {
    size_t b = buf_.find_first_not_of('\n');
    if (b == std::string::npos) return {};
    size_t e = buf_.find_last_not_of('\n');
    return buf_.substr(b, e + 1 - b);
  }

 private:
  std::string buf_;
  int owed_ = 0;
  size_t trailing_ = 0;  // line breaks at the end of buf_
  bool pendingSpace_ = false;

  bool AtLineStart() const { return buf_.empty() || buf_.back() == '\n'; }

  void PayOwed() {
    if (owed_ > 0 && !buf_.empty() && static_cast<size_t>(owed_) > trailing_) {
      buf_.append(owed_ - trailing_, '\n');
      trailing_ = owed_;
    }
    owed_ = 0;
  }

  void BeginContent() {
    if (owed_ > 0) {
      PayOwed();
      pendingSpace_ = false;
    }
    if (AtLineStart()) {
      size_t ind = std::min(indent, kMaxIndent);
      size_t w = Width(marker);
      buf_.append(ind > w ? ind - w : 0, ' ');
      buf_ += marker;
      marker.clear();
    } else if (pendingSpace_) {
      buf_ += ' ';
    }
    pendingSpace_ = false;
  }

  void PreChar(char c) {
    bool skip = skipNewline;
    skipNewline = false;
    if (c == '\n' || c == '\r') {  // a CR here came from a reference (&#13;)
      if (!skip) HardBreak();
      return;
    }
    pendingSpace_ = false;
    if (owed_ > 0 || AtLineStart()) BeginContent();
    buf_ += c;
    trailing_ = 0;
  }
};

// Rows of cells, each cell's text with '\n' line breaks, as lines: columns aligned while
// the table is narrow enough; else a row of one-line cells as one line and any other row
// cell after cell. A row whose cells end with a paragraph keeps the empty line after it.
struct TableRow {
  std::vector<std::string> cells;
  bool margin = false;
};
std::vector<std::string> LayOutTable(const std::vector<TableRow>& rows) {
  std::vector<std::vector<std::vector<std::string_view>>> grid;
  std::vector<size_t> widths;
  for (const TableRow& row : rows) {
    auto& cells = grid.emplace_back();
    for (size_t c = 0; c < row.cells.size(); ++c) {
      Step(row.cells[c].size() + 1);
      cells.push_back(SplitLines(row.cells[c]));
      if (widths.size() <= c) widths.push_back(0);
      // Past the widest aligned table, a width only says the table is not aligned.
      for (std::string_view line : cells.back())
        widths[c] = std::max(widths[c], Width(line, kMaxAlignedWidth + 1));
    }
  }
  size_t total = 0, used = 0;
  for (size_t w : widths)
    if (w > 0) total += w + (used++ > 0 ? kColumnGap : 0);
  const bool aligned = total <= kMaxAlignedWidth;
  // The columns an aligned table shows: a few, however many empty cells a row has, so a
  // tall cell beside them costs its lines, not its lines times the cells.
  std::vector<size_t> shown;
  if (aligned)
    for (size_t c = 0; c < widths.size(); ++c)
      if (widths[c] > 0) shown.push_back(c);

  std::vector<std::string> lines;
  for (size_t r = 0; r < grid.size(); ++r) {
    const auto& cells = grid[r];
    size_t height = 0;
    for (const auto& cell : cells) height = std::max(height, cell.size());
    if (height == 0) continue;  // a spacer row
    const bool tall = height > 1;
    if (aligned || !tall) {
      for (size_t k = 0; k < height; ++k) {
        std::string line;
        size_t lineWidth = 0;
        size_t column = 0;  // where the next cell begins, in columns
        bool first = true;
        const size_t count = aligned ? shown.size() : cells.size();
        for (size_t at = 0; at < count; ++at) {
          Step();
          const size_t c = aligned ? shown[at] : at;
          if (!aligned && cells[c].empty()) continue;
          std::string_view piece = c < cells.size() && k < cells[c].size() ? cells[c][k] : std::string_view();
          if (!first) column += kColumnGap;
          first = false;
          size_t pieceWidth = Width(piece);
          if (!piece.empty()) {
            line.append(column - lineWidth, ' ');
            line += piece;
            lineWidth = column + pieceWidth;
          }
          column += aligned ? widths[c] : pieceWidth;
        }
        lines.push_back(std::move(line));
      }
    } else {
      for (const auto& cell : cells)
        for (std::string_view l : cell) lines.emplace_back(l);
    }
    if (rows[r].margin) lines.emplace_back();
  }
  return lines;
}

enum class Kind { Blockquote, List, Definition, Pre };

inline constexpr size_t kNoOpen = static_cast<size_t>(-1);

struct Open {
  Kind kind;
  size_t writer;  // the writer it was opened in
  bool ordered = false;
  int64_t next = 1;  // an ordered list's next number
  size_t outerSame = kNoOpen;  // the writer's open element of this kind around it
};

// What one writer has open, kept as elements open and close, so that no tag walks the
// stack of open elements (deep nesting must not cost the square of its depth).
struct OpenCounts {
  size_t lists = 0, bulletLists = 0;
  size_t innermost[4] = {kNoOpen, kNoOpen, kNoOpen, kNoOpen};  // by Kind: index in the stack
};

struct Table {
  std::vector<TableRow> rows;
  bool inRow = false, inCell = false;
};

struct RawElement {
  std::string_view name;
  bool hideToEnd;  // without its end tag the rest of the document is its content
};
constexpr RawElement kHidden[] = {{"script", true},  {"style", true},   {"title", false},
                                  {"iframe", true},  {"noembed", true}, {"noframes", true},
                                  {"template", false}};

// What an element does to the text, for its start and its end tag alike.
enum class Element {
  Other, Link, LineBreak, Paragraph, Blockquote, List, Item, Term, Definition, Pre, Rule, Image,
  Table, Row, Cell, LineBlock,
};

struct ElementName {
  std::string_view name;
  Element kind;
};
constexpr ElementName kElements[] = {
    {"a", Element::Link},           {"br", Element::LineBreak},      {"p", Element::Paragraph},
    {"h1", Element::Paragraph},     {"h2", Element::Paragraph},      {"h3", Element::Paragraph},
    {"h4", Element::Paragraph},     {"h5", Element::Paragraph},      {"h6", Element::Paragraph},
    {"dl", Element::Paragraph},     {"blockquote", Element::Blockquote}, {"ul", Element::List},
    {"ol", Element::List},          {"menu", Element::List},         {"dir", Element::List},
    {"li", Element::Item},          {"dt", Element::Term},           {"dd", Element::Definition},
    {"pre", Element::Pre},          {"listing", Element::Pre},       {"xmp", Element::Pre},
    {"hr", Element::Rule},          {"img", Element::Image},         {"table", Element::Table},
    {"tr", Element::Row},           {"td", Element::Cell},           {"th", Element::Cell},
    {"div", Element::LineBlock},    {"section", Element::LineBlock}, {"article", Element::LineBlock},
    {"header", Element::LineBlock}, {"footer", Element::LineBlock},  {"nav", Element::LineBlock},
    {"main", Element::LineBlock},   {"aside", Element::LineBlock},   {"address", Element::LineBlock},
    {"form", Element::LineBlock},   {"fieldset", Element::LineBlock}, {"figure", Element::LineBlock},
    {"figcaption", Element::LineBlock}, {"center", Element::LineBlock}, {"caption", Element::LineBlock},
    {"details", Element::LineBlock}, {"summary", Element::LineBlock}, {"legend", Element::LineBlock},
    {"hgroup", Element::LineBlock}, {"dialog", Element::LineBlock},  {"option", Element::LineBlock},
    {"body", Element::LineBlock},   {"html", Element::LineBlock},    {"tbody", Element::LineBlock},
    {"thead", Element::LineBlock},  {"tfoot", Element::LineBlock},
};

// Names compared as views: a length that differs settles most comparisons at once.
Element ElementOf(std::string_view name) {
  for (const ElementName& e : kElements)
    if (e.name == name) return e.kind;
  return Element::Other;
}

// The address a link shows: web and mail addresses only (an anchor or a script is no place
// to go), a mail address without "mailto:" and its query, blanks and controls dropped.
std::string LinkAddress(std::string_view href) {
  std::string a;
  for (char c : href)
    if (!IsSpace(c) && !IsControl(c)) a.push_back(c);
  auto startsWith = [&a](std::string_view p) {
    return a.size() >= p.size() && EqualNoCase(std::string_view(a).substr(0, p.size()), p);
  };
  if (startsWith("mailto:")) {
    a.erase(0, 7);
    a = a.substr(0, a.find('?'));
    return a;
  }
  for (std::string_view scheme : {"http://", "https://", "ftp://"})
    if (startsWith(scheme) && a.size() > scheme.size()) return a;
  return {};
}

// The words are the address when they spell it, letter case, blanks, a scheme, a final "/"
// or a "mailto:" aside.
bool SameAddress(std::string_view words, std::string_view address) {
  auto reduce = [](std::string_view t) {
    std::string r;
    for (char c : t)
      if (!IsSpace(c)) r.push_back(LowerChar(c));
    for (std::string_view scheme : {"mailto:", "http://", "https://", "ftp://"})
      if (r.compare(0, scheme.size(), scheme) == 0) {
        r.erase(0, scheme.size());
        break;
      }
    while (!r.empty() && r.back() == '/') r.pop_back();
    return r;
  };
  return reduce(words) == reduce(address);
}

class Layout {
 public:
  explicit Layout(std::string_view s) : s_(s), gt_(s, ">"), commentEnd_(s, "-->"),
                                         dquote_(s, "\""), squote_(s, "'"), lt_(s, "<"),
                                         amp_(s, "&") {
    writers_.emplace_back();
    for (size_t r = 0; r < std::size(kHidden); ++r) rawEnds_.emplace_back(s, "</");
  }

  std::string Run(bool markup) {
    if (!markup) W().pre = 1;
    size_t i = 0;
    while (i < s_.size()) {
      // The nearer of the next "<" and the next "&", each looked for once per byte
      // (find_first_of would ask memchr over "<&" once for every byte).
      size_t next = std::min(lt_.Next(i), amp_.Next(i));
      if (next == std::string_view::npos) {
        Say(s_.substr(i));
        break;
      }
      Say(s_.substr(i, next - i));
      i = s_[next] == '&' ? Entity(next) : Markup(next);
    }
    EndLink();
    while (!tables_.empty()) FinishTable();
    return writers_.front().Finish();
  }

 private:
  std::string_view s_;
  Finder gt_, commentEnd_, dquote_, squote_, lt_, amp_;
  std::vector<Finder> rawEnds_;
  std::vector<bool> rawEndMissing_ = std::vector<bool>(std::size(kHidden), false);
  bool quotesBroken_ = false;  // a tag never closed: later tags end at their first ">"
  // The open link: its address as shown and the words read since its start tag.
  struct Link {
    std::string address, words;
  };
  std::optional<Link> link_;
  static constexpr size_t kMaxLinkWords = 4096;  // longer words are never an address

  void Say(std::string_view text) {
    if (link_ && link_->words.size() < kMaxLinkWords)
      link_->words.append(text.substr(0, kMaxLinkWords - link_->words.size()));
    W().Text(text);
  }

  // A link's address shows after its words, unless the words are the address already, so
  // that the reader sees where "click here" leads.
  void EndLink() {
    if (!link_) return;
    Link link = std::move(*link_);
    link_.reset();
    if (link.address.empty() || SameAddress(link.words, link.address)) return;
    W().Text(link.words.empty() || IsSpace(link.words.back()) ? "<" : " <");
    W().Text(link.address);
    W().Text(">");
  }
  std::vector<Writer> writers_;  // [0] the document, then one per open table cell
  std::vector<Open> open_;
  std::vector<OpenCounts> counts_;  // by writer
  std::vector<Table> tables_;
  size_t plainTables_ = 0;  // tables nested too deep, laid out as blocks

  Writer& W() { return writers_.back(); }
  size_t Current() const { return writers_.size() - 1; }

  size_t Entity(size_t amp) {
    std::string decoded;
    size_t used = DecodeHtmlEntityAt(s_, amp, decoded);
    if (used == 0) {
      Say("&");
      return amp + 1;
    }
    Say(decoded);
    return amp + used;
  }

  size_t Literal(size_t lt) {
    Say("<");
    return lt + 1;
  }

  // A comment or declaration up to its ">"; none: the "<" is text.
  size_t ToGt(size_t lt, size_t from) {
    size_t gt = gt_.Next(from);
    return gt == std::string_view::npos ? Literal(lt) : gt + 1;
  }

  size_t Markup(size_t lt) {
    const size_t n = s_.size();
    char c1 = lt + 1 < n ? s_[lt + 1] : '\0';
    if (IsAlpha(c1)) return StartTag(lt);
    if (c1 == '/') {
      char c2 = lt + 2 < n ? s_[lt + 2] : '\0';
      if (c2 == '>') return lt + 3;
      if (!IsAlpha(c2)) return ToGt(lt, lt + 2);
      size_t e = lt + 2;
      while (e < n && !IsSpace(s_[e]) && s_[e] != '/' && s_[e] != '>') ++e;
      size_t gt = gt_.Next(e);
      if (gt == std::string_view::npos) return Literal(lt);
      EndTag(LowerCase(s_.substr(lt + 2, e - lt - 2)));
      return gt + 1;
    }
    if (c1 == '!') {
      if (s_.substr(lt, 4) == "<!--") {
        size_t from = lt + 4;
        if (s_.substr(from, 1) == ">") return from + 1;
        if (s_.substr(from, 2) == "->") return from + 2;
        size_t end = commentEnd_.Next(from);
        // A comment never closed hides only up to the next ">", not the rest of the text.
        if (end != std::string_view::npos) return end + 3;
      }
      return ToGt(lt, lt + 2);
    }
    if (c1 == '?') return ToGt(lt, lt + 2);
    return Literal(lt);
  }

  size_t StartTag(size_t lt) {
    const size_t n = s_.size();
    if (gt_.Next(lt + 1) == std::string_view::npos) return Literal(lt);
    size_t i = lt + 1;
    while (i < n && !IsSpace(s_[i]) && s_[i] != '/' && s_[i] != '>') ++i;
    const std::string lowerName = LowerCase(s_.substr(lt + 1, i - lt - 1));
    const std::string_view name = lowerName;
    std::optional<std::string> alt, href;
    int64_t start = 1;  // an ordered list's first number
    bool closed = false;
    while (!closed) {
      Step();
      while (i < n && (IsSpace(s_[i]) || s_[i] == '/')) ++i;
      if (i >= n) break;
      if (s_[i] == '>') {
        ++i;
        closed = true;
        break;
      }
      size_t a = i++;  // a name may begin with "="
      while (i < n && !IsSpace(s_[i]) && s_[i] != '/' && s_[i] != '>' && s_[i] != '=') ++i;
      std::string_view attr = s_.substr(a, i - a);
      while (i < n && IsSpace(s_[i])) ++i;
      if (i >= n || s_[i] != '=') continue;
      ++i;
      while (i < n && IsSpace(s_[i])) ++i;
      std::string_view value;
      if (i < n && (s_[i] == '"' || s_[i] == '\'') && !quotesBroken_) {
        size_t close = (s_[i] == '"' ? dquote_ : squote_).Next(i + 1);
        if (close == std::string_view::npos) {
          quotesBroken_ = true;
          break;
        }
        value = s_.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        size_t v = i;
        while (i < n && !IsSpace(s_[i]) && s_[i] != '>') ++i;
        value = s_.substr(v, i - v);
      }
      if (EqualNoCase(attr, "alt")) alt = AttributeText(value);
      if (EqualNoCase(attr, "href")) href = AttributeText(value);
      if (EqualNoCase(attr, "start")) start = WholeNumberFromText(TrimBlanks(value)).value_or(1);
    }
    if (!closed) {
      // No ">" where the tag's own syntax ends it: it ends at the first ">" after its "<",
      // its attributes unread, and so does every later tag, so that no text is read twice.
      quotesBroken_ = true;
      i = gt_.Next(lt + 1) + 1;
      alt.reset();
      href.reset();
      start = 1;
    }
    for (size_t r = 0; r < std::size(kHidden); ++r)
      if (name == kHidden[r].name) return SkipRaw(r, i);
    if (name == "a") {
      EndLink();
      if (href) link_ = Link{LinkAddress(*href), {}};
    }
    StartElement(name, alt, start);
    return i;
  }

  static std::string AttributeText(std::string_view value) {
    std::string out;
    for (size_t k = 0; k < value.size();) {
      size_t used = value[k] == '&' ? DecodeHtmlEntityAt(value, k, out, true) : 0;
      if (used == 0) out += value[k++];
      else k += used;
    }
    return out;
  }

  // The content of a hidden element, up to and past its end tag.
  size_t SkipRaw(size_t r, size_t from) {
    std::string_view name = kHidden[r].name;
    if (!rawEndMissing_[r]) {
      for (size_t p = from; (p = rawEnds_[r].Next(p)) != std::string_view::npos; p += 2) {
        Step();
        size_t after = p + 2 + name.size();
        if (!EqualNoCase(s_.substr(p + 2, name.size()), name)) continue;
        if (after < s_.size() && !IsSpace(s_[after]) && s_[after] != '/' && s_[after] != '>')
          continue;
        size_t gt = gt_.Next(after);
        return gt == std::string_view::npos ? s_.size() : gt + 1;
      }
      rawEndMissing_[r] = true;
    }
    return kHidden[r].hideToEnd ? s_.size() : from;
  }

  // The current writer's counts. A writer's open elements are the top of the stack while
  // it is current: a cell's end closes what the cell opened.
  OpenCounts& Counts() {
    if (counts_.size() < writers_.size()) counts_.resize(writers_.size());
    return counts_[Current()];
  }

  bool InList() { return Counts().lists > 0; }

  Open* Innermost(Kind kind) {
    size_t k = Counts().innermost[static_cast<int>(kind)];
    return k == kNoOpen ? nullptr : &open_[k];
  }

  void Push(Kind kind, bool ordered = false, int64_t next = 1) {
    OpenCounts& c = Counts();
    size_t& innermost = c.innermost[static_cast<int>(kind)];
    open_.push_back({kind, Current(), ordered, next, innermost});
    innermost = open_.size() - 1;
    if (kind == Kind::List) {
      ++c.lists;
      if (!ordered) ++c.bulletLists;
    }
    if (kind == Kind::Pre) {
      ++W().pre;
      W().skipNewline = true;
    } else {
      W().indent += kIndentStep;
    }
  }

  // Closes the innermost open element of `kind` of the current writer and what was opened
  // inside it; false when there is none (a stray end tag).
  bool Close(Kind kind) {
    if (Innermost(kind) == nullptr) return false;
    for (;;) {
      Open o = PopOpen();
      if (o.kind == Kind::Pre) --W().pre;
      else W().indent -= kIndentStep;
      if (o.kind == kind) return true;
    }
  }

  Open PopOpen() {
    Step();
    Open o = open_.back();
    open_.pop_back();
    OpenCounts& c = counts_[o.writer];
    c.innermost[static_cast<int>(o.kind)] = o.outerSame;
    if (o.kind == Kind::List) {
      --c.lists;
      if (!o.ordered) --c.bulletLists;
    }
    return o;
  }

  std::string ListMarker() {
    Open* list = Innermost(Kind::List);
    if (list != nullptr && list->ordered) {
      // A number the page asks for, however large, never runs past what it can hold.
      if (list->next == INT64_MAX) return std::to_string(list->next) + ". ";
      return std::to_string(list->next++) + ". ";
    }
    const size_t level = Counts().bulletLists;
    static constexpr std::string_view kBullets[] = {"\xE2\x80\xA2 ", "\xE2\x97\xA6 ",
                                                    "\xE2\x96\xAA "};  // • ◦ ▪
    return std::string(kBullets[std::min<size_t>(level > 0 ? level - 1 : 0, 2)]);
  }

  void StartElement(std::string_view name, const std::optional<std::string>& alt,
                    int64_t start) {
    Writer& w = W();
    switch (ElementOf(name)) {
      case Element::LineBreak:
        w.HardBreak();
        break;
      case Element::Paragraph:
        w.Break(2);
        break;
      case Element::Blockquote:
        w.Break(2);
        Push(Kind::Blockquote);
        break;
      case Element::List:
        w.Break(InList() ? 1 : 2);
        Push(Kind::List, name == "ol", start);
        break;
      case Element::Item:
        w.Break(1);
        W().marker = ListMarker();
        break;
      case Element::Term:
      case Element::Definition:
        if (Open* top = open_.empty() ? nullptr : &open_.back();
            top && top->writer == Current() && top->kind == Kind::Definition)
          Close(Kind::Definition);
        W().Break(1);
        if (name == "dd") Push(Kind::Definition);
        break;
      case Element::Pre:
        w.Break(2);
        Push(Kind::Pre);
        break;
      case Element::Rule:
        w.Rule();
        break;
      case Element::Image:
        if (alt && !alt->empty()) Say(*alt);
        break;
      case Element::Table:
        if (tables_.size() < kMaxTableDepth && plainTables_ == 0) {
          tables_.emplace_back();
        } else {
          ++plainTables_;
          w.Break(1);
        }
        break;
      case Element::Row:
        if (InTable()) {
          CloseCell();
          EndRow();
          StartRow();
        } else {
          w.Break(1);
        }
        break;
      case Element::Cell:
        if (InTable()) {
          CloseCell();
          if (!tables_.back().inRow) StartRow();
          tables_.back().inCell = true;
          writers_.emplace_back();
        } else {
          w.Space();
        }
        break;
      case Element::LineBlock:
        w.Break(1);
        break;
      case Element::Link:
      case Element::Other:
        break;
    }
  }

  void EndTag(std::string_view name) {
    switch (ElementOf(name)) {
      case Element::Link:
        EndLink();
        break;
      case Element::LineBreak:
        W().HardBreak();
        break;
      case Element::Paragraph:
        W().Break(2);
        break;
      case Element::Blockquote:
        if (Close(Kind::Blockquote)) W().Break(2);
        break;
      case Element::List:
        if (Close(Kind::List)) W().Break(InList() ? 1 : 2);
        break;
      case Element::Item:
        W().Break(1);
        break;
      case Element::Definition:
        Close(Kind::Definition);
        W().Break(1);
        break;
      case Element::Pre:
        if (Close(Kind::Pre)) W().Break(2);
        break;
      case Element::Table:
        if (plainTables_ > 0) {
          --plainTables_;
          W().Break(1);
        } else if (!tables_.empty()) {
          FinishTable();
        }
        break;
      case Element::Row:
        if (InTable()) {
          CloseCell();
          EndRow();
        } else {
          W().Break(1);
        }
        break;
      case Element::Cell:
        if (InTable()) CloseCell();
        break;
      case Element::Term:  // ends as a line block: only its start closes a definition
      case Element::LineBlock:
        W().Break(1);
        break;
      case Element::Rule:
      case Element::Image:
      case Element::Other:
        break;
    }
  }

  bool InTable() const { return !tables_.empty() && plainTables_ == 0; }

  void StartRow() {
    tables_.back().rows.emplace_back();
    tables_.back().inRow = true;
  }

  void EndRow() { tables_.back().inRow = false; }

  void CloseCell() {
    if (!tables_.back().inCell) return;
    tables_.back().inCell = false;
    // What the cell opened ends with it.
    while (!open_.empty() && open_.back().writer >= Current()) PopOpen();
    bool margin = W().EndsWithMargin();
    std::string text = W().Finish();
    writers_.pop_back();
    if (!tables_.back().inRow) StartRow();
    TableRow& row = tables_.back().rows.back();
    row.cells.push_back(std::move(text));
    row.margin = row.margin || margin;
  }

  void FinishTable() {
    CloseCell();
    EndRow();
    std::vector<std::string> lines = LayOutTable(tables_.back().rows);
    tables_.pop_back();
    W().Lines(lines);
  }
};

// A <meta> charset near the document's start: <meta charset="..."> or the http-equiv form.
std::string_view MetaCharset(std::string_view html) {
  std::string_view head = html.substr(0, kCharsetLookahead);
  for (size_t p = FindNoCase(head, "<meta"); p != std::string_view::npos;
       p = FindNoCase(head, "<meta", p + 5)) {
    size_t end = head.find('>', p);
    std::string_view tag = head.substr(p, end == std::string_view::npos ? end : end - p);
    size_t c = FindNoCase(tag, "charset");
    if (c == std::string_view::npos) continue;
    size_t i = c + 7;
    while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '=' || tag[i] == '"' || tag[i] == '\''))
      ++i;
    size_t b = i;
    while (i < tag.size() && (IsAlnum(tag[i]) || tag[i] == '-' || tag[i] == '_')) ++i;
    if (i > b) return tag.substr(b, i - b);
  }
  return {};
}

// The bytes as UTF-8, line breaks as '\n' (a CR LF or lone CR is one line break in HTML).
std::string ReadText(std::string_view html, std::string_view charset) {
  std::string utf8;
  utf8.reserve(html.size());
  // The part's label, else the <meta> one: a label that cannot describe the bytes loses
  // (utf-8 in a part labelled us-ascii); when neither fits, the bytes are read as unlabelled.
  bool read = false;
  for (std::string_view label : {charset, MetaCharset(html)}) {
    if (AppendLabelledAsUtf8(utf8, html, label) == LabelFit::Fits) {
      read = true;
      break;
    }
    utf8.clear();
  }
  if (!read) AppendProgramTextAsUtf8(utf8, html);
  // Line breaks as '\n': CR LF loses its CR, a lone CR becomes '\n'.
  size_t cr = utf8.find('\r');
  if (cr == std::string::npos) return utf8;
  std::string out;
  out.reserve(utf8.size());
  size_t from = 0;
  for (; cr != std::string::npos; cr = utf8.find('\r', from)) {
    out.append(utf8, from, cr - from);
    if (cr + 1 >= utf8.size() || utf8[cr + 1] != '\n') out += '\n';
    from = cr + 1;
  }
  out.append(utf8, from, std::string::npos);
  return out;
}

// Whether anything in the text begins a tag, a comment or a declaration.
bool HasMarkup(std::string_view s) {
  for (size_t p = s.find('<'); p != std::string_view::npos && p + 1 < s.size();
       p = s.find('<', p + 1)) {
    char c = s[p + 1];
    if (IsAlpha(c) || c == '/' || c == '!' || c == '?') return true;
  }
  return false;
}

}  // namespace

std::string HtmlToText(std::string_view html, std::string_view charset) {
  tSteps = 0;
  const std::string text = ReadText(html, charset);
  std::string laid = Layout(text).Run(HasMarkup(text));
  std::string out;
  out.reserve(laid.size() + laid.size() / 16);
  size_t from = 0;
  for (size_t nl = laid.find('\n'); nl != std::string::npos; nl = laid.find('\n', from)) {
    out.append(laid, from, nl - from);
    out += "\r\n";
    from = nl + 1;
  }
  out.append(laid, from, std::string::npos);
  return out;
}

size_t HtmlToTextSteps() { return tSteps; }

}  // namespace kesrow
