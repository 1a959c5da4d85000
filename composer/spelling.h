// The spelling checker of the composer: the word file spell.dat, Add and Remove, the check
// of a whole message and the suggestions for one word. No window here: the commands take
// the selected text or the message text and say what the window shows or marks.
//
// The word file is one line, ended by CR LF, of 19 sections separated by single blanks: the
// words of 19 characters first, down to those of one character last. A section's words follow
// one another without separator. Lengths and positions count bytes; letter case folds A-Z only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kesrow {

inline constexpr int kLongestWord = 19;
inline constexpr std::string_view kWordFileName = "spell.dat";
inline constexpr std::string_view kWordFileCreating = "Spell checker database not found, creating...";
inline constexpr std::string_view kWordFileAborting = "Spell checker database not found, aborting...";

// The word file as one command reads it.
class WordFile {
 public:
  WordFile() = default;
  // A copy or move starts without the look-up sets, which point into the original.
  WordFile(const WordFile& o);
  WordFile(WordFile&& o) noexcept;
  WordFile& operator=(const WordFile& o);
  WordFile& operator=(WordFile&& o) noexcept;

  // The file's bytes with every CR LF removed, also a pair that a removal brings together
  // (CR CR LF LF leaves nothing), so that the line holds none and the file written from it
  // reads back as the same line; a CR or LF alone stays. The line is split at single blanks: field i
  // is the section of words of 19 - i characters; what follows the 19th blank is kept as it
  // stands. A line of fewer than 18 blanks lacks the sections behind its last one.
  static WordFile FromLine(std::string line);
  static WordFile FromFileBytes(std::string_view bytes);

  // The section of words of `length` characters as stored; nullptr when missing.
  const std::string* Section(size_t length) const;
  std::string* Section(size_t length);
  // The whole line again, and the file's bytes (the line and CR LF).
  std::string Line() const;
  std::string FileBytes() const;

  // Whether `word` (of 1 to 19 characters) is one of the lower-cased words of its section,
  // compared exactly: a word with a capital letter never is. The sets are made at the first
  // call, one per section.
  bool HoldsLowered(std::string_view word) const;
  // Makes the sets of every section at once (what a check of a long text comes to).
  void BuildLookUp() const;

 private:
  std::vector<std::string> sections_;  // index 0: length 19
  std::string tail_;                   // from the 19th blank on
  mutable std::vector<std::string> lowered_;
  mutable std::vector<std::unordered_set<std::string_view>> sets_;
};

// The position of the first word of `section` (words of word.size() characters) that equals
// `word` byte for byte; npos when none does.
size_t FindWordInSection(std::string_view section, std::string_view word);

// The two word files: the user's in the data folder and the one shipped with the program,
// which the first command copies there when the user's is missing. "" (the default) means
// that the program ships none.
void SetShippedWordFile(std::string path);
const std::string& ShippedWordFile();
std::string WordFilePath();  // DataFolder + "spell.dat"
// Whether the user's word file is there, after copying the shipped one when it is not.
bool EnsureWordFile();
// Reads the user's word file; nullopt when it cannot be read.
std::optional<WordFile> ReadWordFile();
bool WriteWordFile(const WordFile& file);
// The shipped file's writer: the words in the order given, each to the end of its section;
// words that are empty, hold a blank or are longer than 19 characters are left out.
std::string WordFileFromWords(const std::vector<std::string>& words);

// The lines of a list of one word a line (LF or CR LF), as they stand.
std::vector<std::string> WordsOfList(std::string_view list);
// The words of a list (one a line, LF or CR LF) that the shipped file keeps: only a-z and
// the apostrophe, 1 to 19 characters, in list order, each once.
std::vector<std::string> SelectShippedWords(std::string_view list);
// What keeps a file from the conditions the commands rely on (one line and CR LF, 18 blanks,
// every section made of whole words of its length, the sections for 19 to 3 not empty and
// the one for 2 with two words at least); "" when it meets them.
std::string WordFileFault(std::string_view fileBytes);

// --- Add Selected Word and Remove Selected Word
enum class WordEdit {
  Beep,          // the selection cannot be a word
  NoFile,        // Remove: no word file; the window shows kWordFileAborting
  Unchanged,     // nothing to do (present, absent, missing section, unreadable file)
  Changed,       // the file was rewritten (Add: the window takes the selection's mark away)
};
struct AddResult {
  WordEdit edit = WordEdit::Unchanged;
  bool createdFile = false;  // the window shows kWordFileCreating first
};
AddResult AddSelectedWord(std::string_view selText);
WordEdit RemoveSelectedWord(std::string_view selText);

// --- Check Spelling
// Red: the word is marked; Black: it is not; BlackIfRed: too long to look up, it loses a mark.
enum class SpanColor { Black, Red, BlackIfRed };
struct SpellSpan {
  size_t start = 0, length = 0;  // bytes of the message text
  SpanColor color = SpanColor::Black;
  std::string word;  // as looked up
  bool operator==(const SpellSpan&) const = default;
};
struct CheckResult {
  bool noFile = false;   // the window shows kWordFileAborting and changes nothing
  bool nothing = false;  // only blanks: the selection stays as it was
  std::vector<SpellSpan> spans;  // in text order, none empty, none overlapping
};
// The copy of the message with punctuation, smileys and short common words blanked.
std::string BlankForCheck(std::string_view text);
// Whether a word is never looked up (capitalised, abbreviations, numbers, addresses).
bool IsExemptWord(std::string_view word);
CheckResult CheckText(std::string_view text, const WordFile& file);
CheckResult CheckSpelling(std::string_view text);  // reads the word file

// --- Suggestions for Selected Word
struct Suggestion {
  std::string word;     // as the word file spells it, lower case
  int percent = 0;      // rounded, uncapped (at most 117)
  std::string Caption() const;  // "79%" Tab "help"; "99" for anything above 99
  bool operator==(const Suggestion&) const = default;
};
inline constexpr std::string_view kNoTextSelected = "(No Text Selected)";
inline constexpr std::string_view kNoSuggestions = "(No Suggestions)";
struct SuggestResult {
  std::string placeholder;  // the caption of the placeholder item
  bool noFile = false;      // the window shows kWordFileAborting
  std::vector<Suggestion> items;  // best first, at most 15
};
// The candidates for `word` in a read file, best first, at most `limit`.
std::vector<Suggestion> SuggestWords(std::string_view word, const WordFile& file, size_t limit = 15);
SuggestResult SuggestForSelection(std::string_view selText);  // reads the word file
// The part of a selection that a suggestion replaces: without its blanks and line breaks
// at both ends (offset in the selection, length).
std::pair<size_t, size_t> SuggestionTarget(std::string_view selText);

}  // namespace kesrow
