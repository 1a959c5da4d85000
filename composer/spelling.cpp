/*
 * Keeps the spelling word list as one text line of fixed-width sections, longest words first, and
 * runs Add, Remove, Check Spelling and the suggestions from it. WordFile parses that line into
 * sections and keeps any text after the last expected blank, so the line writes back unchanged. It
 * also builds one lookup set per length, lazily. The commands call EnsureWordFile before reading,
 * which copies the shipped file (path from SetShippedWordFile) when the data folder has none. An
 * edit reads the file, changes one section and rewrites the whole file atomically. CheckText
 * replaces punctuation and line breaks with text of the same length, so span offsets index the
 * original text, then colours each word.
 */
#include "composer/spelling.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/globals.h"

namespace kesrow {
namespace {

// One section per word length from 1 to kSections, so this also bounds the words that can be
// added, looked up or suggested.
constexpr size_t kSections = kLongestWord;

std::string RemoveCrLf(std::string_view text) {
  // Each pair goes where it stands, scanning on from the place of the removal.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A CR kept just before a removed pair joins the next LF: "\r\r\n\n" comes out empty.
    if (c == '\n' && !out.empty() && out.back() == '\r')
      out.pop_back();
    else
      out += c;
  }
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  // Only ASCII a to z change; every other byte, including those of multibyte characters, stays.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool HasBlank(std::string_view text) { return text.find(' ') != std::string_view::npos; }

// The selected text as Add and the suggestions take it: line breaks out, then the blanks at
// both ends.
std::string SelectedWord(std::string_view selText) { return TrimBlanks(RemoveCrLf(selText)); }

std::string RemoveAll(std::string text, std::string_view find) {
  // The search resumes where the erase happened, so text closed up by a removal is searched again:
  // "||||||" loses both "|||".
  for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at))
    text.erase(at, find.size());
  return text;
}

std::string& ShippedPath() {
  // Empty until SetShippedWordFile sets it; while empty, EnsureWordFile cannot create a missing
  // word file.
  static std::string path;
  return path;
}

// 50 q / (3 L) to the nearest whole number, a half to the even neighbour.
int RoundedPercent(int quarters, int length) {
  const int num = 50 * quarters, den = 3 * length;
  // Worked: quarters 16 and length 3 give 800/9 = 88 rest 8; twice 8 is 16 > 9, so 89. Quarters 9
  // and length 4 give 450/12 = 37 rest 6, an exact half with odd 37, so 38.
  int q = num / den;
  const int twice = 2 * (num % den);
  if (twice > den || (twice == den && q % 2 == 1)) ++q;
  return q;
}

}  // namespace

// ---------------------------------------------------------------- the word file

WordFile WordFile::FromLine(std::string line) {
  // The last section ends at the next blank, and that blank and all after it go to tail_ so Line()
  // rebuilds the line. A line with fewer blanks has fewer sections, the shorter lengths missing,
  // and "" yields one empty section.
  WordFile f;
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    if (f.sections_.size() + 1 == kSections || blank == std::string::npos) {
      f.sections_.push_back(line.substr(start, blank == std::string::npos ? std::string::npos
                                                                          : blank - start));
      if (blank != std::string::npos) f.tail_ = line.substr(blank);
      break;
    }
    f.sections_.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  return f;
}

WordFile WordFile::FromFileBytes(std::string_view bytes) { return FromLine(RemoveCrLf(bytes)); }

// Only the words are copied; the lookup caches start empty and HoldsLowered rebuilds them on first
// use.
WordFile::WordFile(const WordFile& o) : sections_(o.sections_), tail_(o.tail_) {}
WordFile::WordFile(WordFile&& o) noexcept
    : sections_(std::move(o.sections_)), tail_(std::move(o.tail_)) {
  // The moved-from words are gone, so caches built from them are dropped.
  o.lowered_.clear();
  o.sets_.clear();
}
WordFile& WordFile::operator=(const WordFile& o) {
  if (this != &o) *this = WordFile(o);
  return *this;
}
WordFile& WordFile::operator=(WordFile&& o) noexcept {
  sections_ = std::move(o.sections_);
  tail_ = std::move(o.tail_);
  // Both sides' caches are cleared: this one's describe words just replaced, the other's words
  // were moved away.
  lowered_.clear();
  sets_.clear();
  o.lowered_.clear();
  o.sets_.clear();
  return *this;
}

const std::string* WordFile::Section(size_t length) const {
  if (length < 1 || length > kSections) return nullptr;
  // Length kSections maps to index 0, length 1 to kSections-1.
  const size_t i = kSections - length;
  return i < sections_.size() ? &sections_[i] : nullptr;
}

std::string* WordFile::Section(size_t length) {
  // The caller may edit the section through the pointer, so the caches built from it are dropped
  // first.
  lowered_.clear();
  sets_.clear();
  return const_cast<std::string*>(std::as_const(*this).Section(length));
}

std::string WordFile::Line() const {
  std::string line;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i) line += ' ';
    line += sections_[i];
  }
  return line + tail_;
}

std::string WordFile::FileBytes() const { return Line() + std::string(kCrLf); }

void WordFile::BuildLookUp() const {
  // A word of blanks never matches, since no section holds a blank; the calls only force every
  // length's set to be built up front.
  for (size_t len = 1; len <= kSections; ++len) HoldsLowered(std::string(len, ' '));
}

bool WordFile::HoldsLowered(std::string_view word) const {
  const std::string* s = Section(word.size());
  if (!s) return false;
  // Caches are sized on first use. A length's set is filled once from the lowered section, cut
  // into chunks of the word's length with a partial last chunk dropped. It lasts until a writable
  // Section call or an assignment clears it. The word is compared as given, so one with upper-case
  // letters finds nothing.
  if (sets_.empty()) {
    lowered_.assign(kSections, {});
    sets_.assign(kSections, {});
  }
  const size_t i = kSections - word.size();
  auto& set = sets_[i];
  if (set.empty() && !s->empty()) {
    lowered_[i] = LowerCase(*s);
    const std::string_view low(lowered_[i]);
    const size_t len = word.size();
    set.reserve(low.size() / len);
    for (size_t k = 0; k + len <= low.size(); k += len) set.insert(low.substr(k, len));
  }
  return set.count(word) != 0;
}

size_t FindWordInSection(std::string_view section, std::string_view word) {
  const size_t len = word.size();
  if (len == 0) return std::string_view::npos;
  // Only offsets that are multiples of the word's length are tried, so a match across two words
  // does not count: "atd" is not found in "catdog".
  for (size_t k = 0; k + len <= section.size(); k += len)
    if (section.substr(k, len) == word) return k;
  return std::string_view::npos;
}

void SetShippedWordFile(std::string path) { ShippedPath() = std::move(path); }
const std::string& ShippedWordFile() { return ShippedPath(); }
std::string WordFilePath() { return DataFolder + std::string(kWordFileName); }

bool EnsureWordFile() {
  const std::string path = WordFilePath();
  if (IsRegularFile(path)) return true;
  // A path that exists but is no regular file is left alone; without a shipped path there is
  // nothing to copy.
  if (FileExists(path) || ShippedPath().empty()) return false;
  std::string bytes;
  if (!ReadWholeFile(ShippedPath(), bytes)) return false;
  return WriteFileAtomic(path, bytes);
}

std::optional<WordFile> ReadWordFile() {
  std::string bytes;
  if (!ReadWholeFile(WordFilePath(), bytes)) return std::nullopt;
  return WordFile::FromFileBytes(bytes);
}

bool WriteWordFile(const WordFile& file) { return WriteFileAtomic(WordFilePath(), file.FileBytes()); }

std::string WordFileFromWords(const std::vector<std::string>& words) {
  // Words go in the given order into their length's section; empty, too long and blank-holding
  // words are skipped, duplicates kept. The line always has kSections-1 blanks, even around empty
  // sections.
  std::vector<std::string> sections(kSections);
  for (const std::string& w : words)
    if (!w.empty() && w.size() <= kSections && !HasBlank(w)) sections[kSections - w.size()] += w;
  std::string line;
  for (size_t i = 0; i < kSections; ++i) {
    if (i) line += ' ';
    line += sections[i];
  }
  return line + std::string(kCrLf);
}

std::vector<std::string> WordsOfList(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  // A final LF adds no empty word, but an empty line inside does: "a\r\n\nb" gives "a", "", "b".
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view w = list.substr(start, end - start);
    if (w.ends_with('\r')) w.remove_suffix(1);
    out.emplace_back(w);
    start = end + 1;
  }
  return out;
}

std::vector<std::string> SelectShippedWords(std::string_view list) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& w : WordsOfList(list)) {
    // Only lower-case ASCII letters and apostrophes fit; the set keeps each word's first
    // occurrence, in list order.
    const bool fits = !w.empty() && w.size() <= kSections &&
                      std::all_of(w.begin(), w.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || c == '\'';
                      });
    if (fits && seen.insert(w).second) out.push_back(w);
  }
  return out;
}

std::string WordFileFault(std::string_view bytes) {
  if (!bytes.ends_with(kCrLf)) return "the file does not end with CR LF";
  const std::string_view line = bytes.substr(0, bytes.size() - 2);
  if (line.find_first_of("\r\n") != std::string_view::npos) return "the file holds more than one line";
  if (std::count(line.begin(), line.end(), ' ') != static_cast<long>(kSections - 1))
    return "the line does not hold 18 blanks";
  // With exactly kSections-1 blanks every section exists and the tail is empty, so Section below
  // never returns nullptr.
  const WordFile f = WordFile::FromLine(std::string(line));
  for (size_t len = kSections; len >= 1; --len) {
    const std::string& s = *f.Section(len);
    const std::string name = "the section of length " + std::to_string(len);
    // Each length must hold whole words; lengths of 3 or more need a word, length 2 needs two,
    // length 1 may be empty. An empty result means the file passed.
    if (s.size() % len != 0) return name + " does not hold whole words";
    if (len >= 3 && s.empty()) return name + " is empty";
    if (len == 2 && s.size() < 4) return name + " holds fewer than two words";
  }
  return {};
}

// ---------------------------------------------------------------- Add and Remove

AddResult AddSelectedWord(std::string_view selText) {
  AddResult r;
  const std::string w = SelectedWord(selText);
  if (w.empty() || HasBlank(w) || w.size() > kSections) {
    r.edit = WordEdit::Beep;
    return r;
  }
  // The fresh file is written whatever the reason EnsureWordFile failed; whether it worked shows
  // only in the read below.
  if (!EnsureWordFile()) {
    // A new file has every section, empty, so that any word can be added.
    r.createdFile = true;
    WriteFileAtomic(WordFilePath(), std::string(kSections - 1, ' ') + std::string(kCrLf));
  }
  std::optional<WordFile> file = ReadWordFile();
  if (!file) return r;
  std::string* section = file->Section(w.size());
  // The duplicate check is exact, case-sensitive and at word boundaries only; a word already
  // present leaves the file untouched.
  if (!section || FindWordInSection(*section, w) != std::string::npos) return r;
  *section += w;
  WriteWordFile(*file);
  r.edit = WordEdit::Changed;  // written or not, the selection loses its mark
  return r;
}

WordEdit RemoveSelectedWord(std::string_view selText) {
  // Blanks are trimmed before line breaks go, the reverse of SelectedWord, which Add uses.
  const std::string w = RemoveCrLf(TrimBlanks(selText));
  if (w.empty() || HasBlank(w)) return WordEdit::Beep;
  if (!EnsureWordFile()) return WordEdit::NoFile;
  std::optional<WordFile> file = ReadWordFile();
  if (!file || w.size() > kSections) return WordEdit::Unchanged;
  std::string* section = file->Section(w.size());
  if (!section) return WordEdit::Unchanged;
  // The lowered section is searched and written back, so removing one word lowers every word of
  // that length. A word with upper-case letters is never found.
  std::string lowered = LowerCase(*section);
  const size_t at = FindWordInSection(lowered, w);
  if (at == std::string::npos) return WordEdit::Unchanged;
  lowered.erase(at, w.size());
  *section = std::move(lowered);
  return WriteWordFile(*file) ? WordEdit::Changed : WordEdit::Unchanged;
}

// ---------------------------------------------------------------- Check Spelling

std::string BlankForCheck(std::string_view text) {
  // Each replacement is as long as what it replaces, so copy offsets are text offsets. Order
  // matters: "-\r\n" goes before "\r\n", so "spell-\r\ning" becomes "spell|||ing", which CheckText
  // joins into "spelling"; "'s " turns "John's " into "John   ".
  static const std::array<std::pair<std::string_view, std::string_view>, 31> kBlanking{{
      {"-\r\n", "|||"}, {"\r\n", "  "}, {"\"", " "},       {"...", "   "},    {"(", " "},
      {")", " "},       {"[", " "},     {"]", " "},        {"/", " "},        {"\\", " "},
      {"=", " "},       {"''", "  "},   {" '", "  "},      {"' ", "  "},      {"``", "  "},
      {"co-", "   "},   {"\t", " "},    {"'s ", "   "},    {"p.m.", "    "}, {"a.m.", "    "},
      {" and ", "     "}, {" the ", "     "}, {" she ", "     "}, {" a ", "   "},
      {" if ", "    "}, {" it ", "    "}, {" is ", "    "}, {":)", "  "}, {";)", "  "},
      {":(", "  "},     {";(", "  "},
  }};
  std::string copy(text);
  for (const auto& [find, blanks] : kBlanking) copy = ReplaceText(copy, find, blanks);
  return copy;
}

bool IsExemptWord(std::string_view w) {
  if (w == UpperCase(w)) return true;  // no lower-case letter, the empty word too
  if (NumberFromText(w)) return true;
  if (w.starts_with("$") || w.starts_with("www.") || w.starts_with("http://")) return true;
  // A plural of capitals such as "CDs" is exempt.
  if (w.ends_with("s") && w.substr(0, w.size() - 1) == UpperCase(w.substr(0, w.size() - 1)))
    return true;
  // A first character that is no lower-case letter, followed by no upper-case letter, exempts the
  // word: "Paris", also "1st".
  if (UpperCase(w.substr(0, 1)) == w.substr(0, 1) && LowerCase(w.substr(1)) == w.substr(1))
    return true;
  if (w.find('.') != std::string_view::npos) return true;
  for (std::string_view s : {"http", "ftp", "and", "is", "a"})
    if (EqualNoCase(w, s)) return true;
  return false;
}

CheckResult CheckText(std::string_view text, const WordFile& file) {
  CheckResult r;
  const std::string copy = BlankForCheck(text);
  // Text that blanks out entirely, or is empty, reports nothing and has no spans.
  if (copy.find_first_not_of(' ') == std::string::npos) {
    r.nothing = true;
    return r;
  }
  // Positions as the walk counts them: p is the blank before the word (0 at the start), the
  // word is copy[p .. e-2] and e the next blank, both counted from 1.
  const size_t n = copy.size();
  auto blankFrom = [&](size_t from1) {  // the first blank at or after position from1
    const size_t at = copy.find(' ', from1 - 1);
    return at == std::string::npos ? n + 1 : at + 1;
  };
  auto at1 = [&](size_t pos1) { return pos1 >= 1 && pos1 <= n ? copy[pos1 - 1] : '\0'; };
  // Each step takes the text up to the next blank; runs of blanks give empty words, which are
  // skipped: "a  b" gives spans at 0 and 3. The walk ends when no blank is left (n+1).
  for (size_t p = 0; p != n + 1;) {
    size_t e = blankFrom(p + 1);
    // A word ending in '-' before two blanks runs on to the blank after them: in "re-  enter more"
    // the word is "re-  enter".
    if (e > 1 && at1(e - 1) == '-' && at1(e) == ' ' && at1(e + 1) == ' ') e = blankFrom(e + 2);
    std::string w = RemoveAll(TrimBlanks(std::string_view(copy).substr(p, e - 1 - p)), "|||");
    // Only one closing mark goes. The span starts at the word's offset in the original text but
    // has the cleaned word's length, so it can be shorter than its stretch.
    if (!w.empty() && std::string_view(";:!.?,").find(w.back()) != std::string_view::npos)
      w.pop_back();
    if (!w.empty()) {
      SpellSpan span{p, w.size(), SpanColor::Black, w};
      // Words longer than any section cannot be looked up and get BlackIfRed; the others are
      // looked up as written.
      if (IsExemptWord(w))
        span.color = SpanColor::Black;
      else if (w.size() > kSections)
        span.color = SpanColor::BlackIfRed;
      else
        span.color = file.HoldsLowered(w) ? SpanColor::Black : SpanColor::Red;
      r.spans.push_back(span);
    }
    p = e;
  }
  return r;
}

CheckResult CheckSpelling(std::string_view text) {
  CheckResult r;
  if (!EnsureWordFile()) {
    r.noFile = true;
    return r;
  }
  std::optional<WordFile> file = ReadWordFile();
  // A file that cannot be read holds no section: every word looked up is red.
  return CheckText(text, file ? *file : WordFile::FromLine(""));
}

// ---------------------------------------------------------------- suggestions

std::string Suggestion::Caption() const {
  // A one-letter word matching itself scores 7 quarters, 117 percent, shown as 99%.
  return std::to_string(std::min(percent, 99)) + "%\t" + word;
}

std::vector<Suggestion> SuggestWords(std::string_view word, const WordFile& file, size_t limit) {
  const size_t len = word.size();
  if (len == 0 || len > kSections) return {};
  // Counters for the codes 97 ("a") to 123 ("{").
  using Counts = std::array<uint8_t, 27>;
  auto count = [](std::string_view s) {
    Counts c{};
    for (char ch : s) {
      const unsigned char u = static_cast<unsigned char>(ch);
      if (u >= 97 && u <= 123) ++c[u - 97];
    }
    return c;
  };
  const Counts wordCounts = count(word);
  // Candidates must start with the word's first two characters (its only one for a one-letter
  // word), searched in the lowered section.
  const std::string prefix(word.substr(0, len == 1 ? 1 : 2));

  struct Accepted {
    std::string key;  // the percentage in three digits, a blank, the discovery number
    Suggestion s;
  };
  std::vector<Accepted> accepted;
  auto pass = [&](size_t m, const std::string& section, bool samelength) {
    const std::string s = LowerCase(section);
    for (size_t at = s.find(prefix); at != std::string::npos; at = s.find(prefix, at + 1)) {
      // Keeps only matches that begin a word of the section.
      if (at % m != 0) continue;
      const std::string c = s.substr(at, m);
      const Counts cc = count(c);
      // Quarters: 1 for the same length, 4 per character code with equal nonzero counts, 2 per
      // agreeing position. Against "cat": "cast" scores 12+4 = 16, 89 percent; "cat" scores 1+12+6
      // = 19, 106.
      int quarters = samelength ? 1 : 0;
      for (size_t i = 0; i < cc.size(); ++i)
        if (cc[i] != 0 && cc[i] == wordCounts[i]) quarters += 4;
      for (size_t k = 0; k < c.size() && k < len; ++k)
        if (word[k] == c[k]) quarters += 2;
      if (quarters <= 0) continue;
      const int pct = RoundedPercent(quarters, static_cast<int>(len));
      std::string key = std::to_string(pct);
      // Three digits make text order follow the percentage. The discovery number keeps keys unique
      // but sorts as text: "089 9" comes before "089 10".
      key.insert(0, 3 - std::min<size_t>(3, key.size()), '0');
      key += ' ' + std::to_string(accepted.size());
      accepted.push_back({std::move(key), {c, pct}});
    }
  };
  const std::string* same = file.Section(len);
  if (!same) return {};
  pass(len, *same, true);
  // Neighbouring lengths are searched only below kSections, the shorter only when the longer
  // exists; length 1 has no shorter section.
  if (len < kSections) {
    if (const std::string* longer = file.Section(len + 1)) {
      pass(len + 1, *longer, false);
      if (const std::string* shorter = file.Section(len - 1)) pass(len - 1, *shorter, false);
    }
  }
  // The keys are compared as text, the greatest first.
  std::sort(accepted.begin(), accepted.end(),
            [](const Accepted& a, const Accepted& b) { return a.key > b.key; });
  std::vector<Suggestion> out;
  for (size_t i = 0; i < accepted.size() && i < limit; ++i) out.push_back(accepted[i].s);
  return out;
}

SuggestResult SuggestForSelection(std::string_view selText) {
  SuggestResult r;
  if (selText.empty()) {
    r.placeholder = kNoTextSelected;
    return r;
  }
  // Set before the checks, so every later exit, including a too-long word, a missing file or an
  // unreadable one, shows it with no items.
  r.placeholder = kNoSuggestions;
  const std::string w = SelectedWord(selText);
  if (w.empty() || HasBlank(w) || w.size() > kSections) return r;
  if (!EnsureWordFile()) {
    r.noFile = true;
    return r;
  }
  if (std::optional<WordFile> file = ReadWordFile()) r.items = SuggestWords(w, *file);
  return r;
}

std::pair<size_t, size_t> SuggestionTarget(std::string_view selText) {
  constexpr std::string_view kEdge = " \r\n";
  // " word\r\n" gives {1, 4}; a selection of only blanks, CR and LF gives the whole selection.
  const size_t first = selText.find_first_not_of(kEdge);
  if (first == std::string_view::npos) return {0, selText.size()};
  const size_t last = selText.find_last_not_of(kEdge);
  return {first, last + 1 - first};
}

}  // namespace kesrow
