#include "transfer/filter_file.h"

#include <optional>

#include "platform/core/ascii.h"
#include "platform/core/profile.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/filter_keys.h"
#include "store/ini_access.h"
#include "transfer/filter_engine.h"

namespace kesrow {
namespace {

std::string FlagText(bool on) { return on ? "1" : "0"; }

// The reader trims blanks and TABs and removes one pair of quote marks: a value that would
// lose a byte that way is stored in one pair of double quotes.
std::string StoredValue(const std::string& value) {
  auto guarded = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
  if (!value.empty() && (guarded(value.front()) || guarded(value.back())))
    return "\"" + value + "\"";
  return value;
}

// The number i of a key named prefix + i (i in decimal without leading zeros), as the readers
// ask for it; nullopt for any other key.
std::optional<size_t> KeywordNumber(std::string_view key, std::string_view prefix) {
  if (key.size() <= prefix.size() || !EqualNoCase(key.substr(0, prefix.size()), prefix))
    return std::nullopt;
  std::string_view digits = key.substr(prefix.size());
  if (!AllDigits(digits) || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  return static_cast<size_t>(LeadingNumber(digits));
}

// The flag and text keys in the order Save writes them, with their place in a FilterDef.
struct FlagKey {
  const char* key;
  bool FilterDef::*field;
};
constexpr FlagKey kFlags[] = {{filter_key::kSoundOn, &FilterDef::playen},
                              {filter_key::kAlertOn, &FilterDef::txtalen},
                              {filter_key::kDelete, &FilterDef::deleteMessage},
                              {filter_key::kMoveOn, &FilterDef::moveen},
                              {filter_key::kCopyOn, &FilterDef::copyen}};
struct TextKey {
  const char* key;
  std::string FilterDef::*field;
};
constexpr TextKey kTexts[] = {{filter_key::kSoundFile, &FilterDef::playfle},
                              {filter_key::kAlertText, &FilterDef::txtaltxt},
                              {filter_key::kMoveTarget, &FilterDef::moveto},
                              {filter_key::kCopyTarget, &FilterDef::copyto}};

// Renames every section named `from` (without regard to case); false when there is none.
bool RenameSections(ProfileDoc& doc, const std::string& from, const std::string& to) {
  bool any = false;
  for (size_t s = 0; s < doc.SectionCount(); ++s) {
    if (!EqualNoCase(doc.SectionName(s), from)) continue;
    doc.RenameSection(s, to);
    any = true;
  }
  return any;
}

}  // namespace

FilterDef LoadFilter(int64_t n) {
  const std::string file = FilterFile(), section = FilterSection(n);
  auto read = [&](const std::string& key) { return ReadIni(section, key, file); };
  FilterDef f;
  for (size_t l = 0; l < kFilterLists; ++l) {
    const std::string prefix = KeywordPrefix(static_cast<FilterList>(l));
    for (size_t i = 0;; ++i) {
      std::string keyword = read(prefix + std::to_string(i));
      if (keyword.empty()) break;
      f.keywords[l].push_back(std::move(keyword));
    }
  }
  for (const FlagKey& k : kFlags) f.*k.field = read(k.key) == "1";
  f.areply = read(filter_key::kReply) == "1";
  f.andMode = LowerCase(read(filter_key::kAndMode)) != "false";  // as the engine reads it
  for (const TextKey& k : kTexts) f.*k.field = read(k.key);
  return f;
}

bool SaveFilter(int64_t n, const FilterDef& filter) {
  const std::string file = FilterFile(), section = FilterSection(n);
  std::shared_ptr<const ProfileDoc> doc = ReadProfile(file);
  std::vector<ProfileEdit> edits;
  for (size_t l = 0; l < kFilterLists; ++l) {
    const std::string prefix = KeywordPrefix(static_cast<FilterList>(l));
    const std::vector<std::string>& words = filter.keywords[l];
    for (size_t i = 0; i < words.size(); ++i)
      edits.push_back({section, prefix + std::to_string(i), StoredValue(words[i])});
    // Keys stored behind the list would read back as its tail once the list ends early.
    for (size_t s = 0; s < doc->SectionCount(); ++s) {
      if (!EqualNoCase(doc->SectionName(s), section)) continue;
      for (size_t k = 0; k < doc->KeyCount(s); ++k) {
        std::optional<size_t> i = KeywordNumber(doc->KeyName(s, k), prefix);
        if (i && *i >= words.size() && !doc->KeyValue(s, k).empty())
          edits.push_back({section, doc->KeyName(s, k), ""});
      }
    }
  }
  doc.reset();
  for (const FlagKey& k : kFlags) edits.push_back({section, k.key, FlagText(filter.*k.field)});
  for (const TextKey& k : kTexts) edits.push_back({section, k.key, StoredValue(filter.*k.field)});
  edits.push_back({section, filter_key::kReply, FlagText(filter.areply)});
  edits.push_back({section, filter_key::kAndMode, filter.andMode ? "True" : "False"});
  return WriteProfileBatch(file, edits);
}

bool DeleteFilter(int64_t n, const FilterDef& shown) {
  const std::string section = FilterSection(n);
  return EditProfile(FilterFile(), [&](ProfileDoc& doc) {
    // The shown filter's keys are emptied first, which also makes its section when it is
    // missing; it stays, emptied, when nothing follows it.
    for (size_t l = 0; l < kFilterLists; ++l)
      for (size_t i = 0; i < shown.keywords[l].size(); ++i)
        doc.Set(section, KeywordPrefix(static_cast<FilterList>(l)) + std::to_string(i), "");
    for (const FlagKey& k : kFlags) doc.Set(section, k.key, "");
    for (const TextKey& k : kTexts) doc.Set(section, k.key, "");
    doc.Set(section, filter_key::kReply, "");
    RenameSections(doc, section, "deleted");
    for (int64_t i = n + 1; RenameSections(doc, FilterSection(i), FilterSection(i - 1)); ++i) {
    }
    for (size_t s = doc.SectionCount(); s-- > 0;)
      if (s + 1 < doc.SectionCount() && EqualNoCase(doc.SectionName(s), "deleted"))
        doc.RemoveSection(s);
  });
}

}  // namespace kesrow
