// The user's small text files of any shape, read through what the program adds on top of
// the file reading: the address book (its list, entries, a save and a delete), a signature
// file (what the editor saves reads back as it was) and the spelling word file (its line
// kept whole, a check's coloured ranges, suggestions, Add and Remove of one word).
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "composer/address_book.h"
#include "composer/spelling.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_folder.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "store/globals.h"
#include "store/signature_store.h"

namespace {

using namespace kesrow;

void AddressBook(std::string_view text) {
  const std::string path = AddressBookPath();
  ForgetAllProfiles();
  if (!WriteFileAtomic(path, text)) std::abort();
  const std::vector<std::string> nicks = ReadNicknames();
  std::vector<AddressEntry> before;
  for (size_t n = 0; n < nicks.size(); ++n) {
    before.push_back(ReadEntry(static_cast<int64_t>(n)));
    FUZZ_CHECK(before.back().nick == nicks[n]);
    FUZZ_CHECK(nicks[n] != "" && nicks[n] != "False");
  }
  // A new entry goes after the last one listed and leaves the others as they were.
  const AddressEntry added{"new nick", "New Name", "new@example.org", "a comment", "555"};
  const auto count = static_cast<int64_t>(nicks.size());
  SaveEntry(count, added);
  // Nicknames stored past a gap in the list join it once the gap is filled.
  FUZZ_CHECK(ReadNicknames().size() >= nicks.size() + 1);
  FUZZ_CHECK(ReadEntry(count) == added);
  for (size_t n = 0; n < before.size(); ++n) FUZZ_CHECK(ReadEntry(static_cast<int64_t>(n)) == before[n]);
  // Deleting the first moves every later one down; the list ends one sooner.
  FUZZ_CHECK(DeleteEntry(0, count + 1));
  FUZZ_CHECK(static_cast<int64_t>(ReadNicknames().size()) == count);
  if (count > 0) FUZZ_CHECK(ReadEntry(count - 1) == added);
}

void Signature(std::string_view text) {
  for (SignatureForm form : {SignatureForm::Plain, SignatureForm::Rich}) {
    if (!WriteFileAtomic(SignaturePath(0, form), text)) std::abort();
    std::optional<std::string> read = ReadSignature(0, form);
    FUZZ_CHECK(read.has_value());
    // The editor saves what it shows; that reads back unchanged.
    FUZZ_CHECK(WriteSignature(0, form, *read));
    FUZZ_CHECK(ReadSignature(0, form) == read);
  }
}

// Every CR LF removed, again until none is left: a removal can make a new pair only with the
// character before it.
std::string WithoutCrLf(std::string_view s) {
  std::string out(s);
  for (size_t at = out.find("\r\n"); at != std::string::npos;
       at = out.find("\r\n", at > 0 ? at - 1 : 0))
    out.erase(at, 2);
  return out;
}

void WordFileText(std::string_view text) {
  const WordFile file = WordFile::FromFileBytes(text);
  FUZZ_CHECK(file.Line() == WithoutCrLf(text));
  FUZZ_CHECK(WordFile::FromLine(file.Line()).FileBytes() == file.FileBytes());
  // What a command writes reads back as the line it wrote.
  FUZZ_CHECK(WordFile::FromFileBytes(file.FileBytes()).Line() == file.Line());

  // The input's own text checked against itself.
  const std::string_view sample = text.substr(0, std::min<size_t>(text.size(), 2048));
  const CheckResult r = CheckText(sample, file);
  size_t end = 0;
  for (const SpellSpan& s : r.spans) {
    FUZZ_CHECK(s.length > 0 && s.start >= end && s.start + s.length <= sample.size());
    end = s.start + s.length;
  }
  const std::string_view word = sample.substr(0, std::min<size_t>(sample.size(), 12));
  const std::vector<Suggestion> found = SuggestWords(word, file);
  FUZZ_CHECK(found.size() <= 15);
  for (const Suggestion& s : found) FUZZ_CHECK(s.percent >= 0 && s.percent <= 117);

  // Add, then Remove, one word through the user's file.
  if (!WriteFileAtomic(WordFilePath(), text)) std::abort();
  const std::string w = "zqxjv";
  const bool had = file.HoldsLowered(w);
  const AddResult added = AddSelectedWord(w);
  std::optional<WordFile> after = ReadWordFile();
  FUZZ_CHECK(after.has_value());
  // A section that is not whole words of its length hides a word added after it, as the
  // file's own rule has it; the check holds for sound sections.
  const std::string* section = file.Section(w.size());
  const bool whole = section && section->size() % w.size() == 0;
  if (added.edit == WordEdit::Changed && whole) FUZZ_CHECK(after->HoldsLowered(w));
  if (!had && added.edit != WordEdit::Changed) FUZZ_CHECK(!after->HoldsLowered(w));
  if (RemoveSelectedWord(w) == WordEdit::Changed) {
    after = ReadWordFile();
    FUZZ_CHECK(after.has_value() && !after->HoldsLowered(w));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kesrow::fuzz::FuzzFolder folder("texts", /*asDataFolder=*/true);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  AddressBook(text);
  Signature(text);
  WordFileText(text);
  return 0;
}
