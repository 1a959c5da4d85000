// The INI reader on arbitrary bytes: parsing keeps every byte, every listed key can be found,
// and an edit, an appended section or replaced ones read back the same as a fresh parse of
// the result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "platform/core/profile.h"

using kesrow::ProfileDoc;
using kesrow::ProfileSectionKeys;
using kesrow::TrimBlanksAndTabs;

namespace {

// A name the writers accept, made from some of the input.
std::string NameFrom(std::string_view bytes, bool isKey) {
  std::string out;
  for (char c : bytes)
    if (c != '\r' && c != '\n' && !(isKey && c == '=')) out += c;
  std::string_view t = TrimBlanksAndTabs(out);
  while (isKey && !t.empty() && (t[0] == '[' || t[0] == ' ' || t[0] == '\t')) t.remove_prefix(1);
  return std::string(TrimBlanksAndTabs(t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ProfileDoc doc = ProfileDoc::Parse(text);
  FUZZ_CHECK(doc.Serialize() == text);
  for (size_t s = 0; s < doc.SectionCount(); ++s) {
    auto first = doc.FindSection(doc.SectionName(s));
    FUZZ_CHECK(first && *first <= s);
    for (size_t k = 0; k < doc.KeyCount(s); ++k)
      FUZZ_CHECK(doc.Find(doc.SectionName(s), doc.KeyName(s, k)).has_value());
  }

  // Names and a value from the input itself, so they often hit what is in it.
  size_t a = size / 3, b = 2 * size / 3;
  std::string section = NameFrom(text.substr(0, std::min<size_t>(a, 12)), false);
  std::string key = NameFrom(text.substr(a, std::min<size_t>(b - a, 8)), true);
  std::string value(text.substr(b));

  ProfileDoc edited = doc;
  edited.Set(section, key, value);
  std::string out = edited.Serialize();
  ProfileDoc again = ProfileDoc::Parse(out);
  FUZZ_CHECK(again.Serialize() == out);
  auto wrote = edited.Find(section, key);
  FUZZ_CHECK(wrote.has_value());
  FUZZ_CHECK(again.Find(section, key) == wrote);

  ProfileDoc appended = doc;
  std::vector<std::pair<std::string, std::string>> keys{{key, value}, {"Flag", "U"}};
  std::string tail = appended.AppendSection(section + "x", keys);
  std::string whole = appended.Serialize();
  FUZZ_CHECK(whole.size() >= tail.size() && std::string_view(whole).substr(whole.size() - tail.size()) == tail);
  ProfileDoc reparsed = ProfileDoc::Parse(whole);
  FUZZ_CHECK(reparsed.SectionCount() == appended.SectionCount());
  FUZZ_CHECK(reparsed.Find(section + "x", "Flag") == appended.Find(section + "x", "Flag"));
  FUZZ_CHECK(reparsed.Find(section + "x", key) == appended.Find(section + "x", key));

  // A renamed and a removed section: the edited document reads as a parse of its text.
  if (doc.SectionCount() > 0) {
    ProfileDoc changed = doc;
    FUZZ_CHECK(changed.RenameSection(size % doc.SectionCount(), section));
    changed.RemoveSection((size / 7) % doc.SectionCount());
    std::string c = changed.Serialize();
    ProfileDoc fresh = ProfileDoc::Parse(c);
    FUZZ_CHECK(fresh.Serialize() == c);
    FUZZ_CHECK(fresh.SectionCount() == changed.SectionCount());
    for (size_t s = 0; s < fresh.SectionCount(); ++s) {
      FUZZ_CHECK(fresh.SectionName(s) == changed.SectionName(s));
      const std::string& name = fresh.SectionName(s);
      FUZZ_CHECK(fresh.FindSection(name) == changed.FindSection(name));
      for (size_t k = 0; k < fresh.KeyCount(s); ++k)
        FUZZ_CHECK(fresh.Find(name, fresh.KeyName(s, k)) ==
                   changed.Find(name, fresh.KeyName(s, k)));
    }
  }

  // Sections replaced in one walk read as the same replace made one section at a time, and
  // as a parse of the text: one named by the input, one the file holds, the first again.
  {
    std::vector<ProfileSectionKeys> batch{{section, {{key, value}}}};
    if (doc.SectionCount() > 0) batch.push_back({doc.SectionName(size % doc.SectionCount()), {{"Flag", "R"}}});
    batch.push_back({section, {{"Flag", "U"}}});
    ProfileDoc once = doc, oneByOne = doc;
    once.ReplaceSections(batch);
    for (const ProfileSectionKeys& s : batch) {
      while (std::optional<size_t> old = oneByOne.FindSection(s.section)) oneByOne.RemoveSection(*old);
      oneByOne.AppendSection(s.section, s.keys);
    }
    const std::string r = once.Serialize();
    FUZZ_CHECK(r == oneByOne.Serialize());
    ProfileDoc fresh = ProfileDoc::Parse(r);
    FUZZ_CHECK(fresh.SectionCount() == once.SectionCount());
    for (size_t s = 0; s < fresh.SectionCount(); ++s) {
      const std::string& name = fresh.SectionName(s);
      FUZZ_CHECK(fresh.FindSection(name) == once.FindSection(name));
      for (size_t k = 0; k < fresh.KeyCount(s); ++k)
        FUZZ_CHECK(fresh.Find(name, fresh.KeyName(s, k)) == once.Find(name, fresh.KeyName(s, k)));
    }
  }
  return 0;
}
