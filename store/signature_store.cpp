/*
 * Keeps signature names in the settings and signature texts in per-signature files under
 * DataFolder. Each file holds one quoted value, written by StoredValueText and read back by
 * FirstStoredValue, and every write replaces the file atomically. RemoveSignature shifts later
 * files and names down one place, then deletes the last name and lowers NSig.
 */
#include "store/signature_store.h"

#include "platform/core/file_io.h"
#include "platform/core/value_text.h"
#include "store/globals.h"
#include "store/settings.h"

namespace kesrow {

std::string FirstStoredValue(std::string_view text) {
  size_t open = text.find('"');
  // Without a quote, the value ends at the first comma, CR or LF; for the text abc,def it is abc.
  if (open == std::string_view::npos) return std::string(text.substr(0, text.find_first_of(",\r\n")));
  // The writer does not escape quotes in the text, so only the last one can close it.
  size_t close = text.rfind('"');
  // With only one quote, the value runs from just after it to the end of the text.
  if (close == open) return std::string(text.substr(open + 1));
  return std::string(text.substr(open + 1, close - open - 1));
}

std::string StoredValueText(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 4);
  out += '"';
  out += value;
  out += "\"\r\n";
  return out;
}

std::string SignatureFileName(int64_t index, SignatureForm form) {
  // Index 0 has no number: (0, Plain) gives krsig.sig, and (2, Rich) gives krsig2.rtf.
  return "krsig" + (index == 0 ? std::string() : std::to_string(index)) +
         (form == SignatureForm::Plain ? ".sig" : ".rtf");
}

std::string SignaturePath(int64_t index, SignatureForm form) {
  return DataFolder + SignatureFileName(index, form);
}

std::optional<std::string> ReadSignature(int64_t index, SignatureForm form, int* err) {
  if (err) *err = 0;
  const std::string path = SignaturePath(index, form);
  if (!FileExists(path)) return std::nullopt;
  std::string text;
  if (!ReadWholeFile(path, text, err)) return std::nullopt;
  return FirstStoredValue(text);
}

bool WriteSignature(int64_t index, SignatureForm form, std::string_view text, int* err) {
  return WriteFileAtomic(SignaturePath(index, form), StoredValueText(text), err);
}

int64_t SignatureCount() {
  std::optional<int64_t> n = WholeNumberFromText(ReadSetting("NSig"));
  // An NSig of "3" counts as 3, while "0", "1001", "False" or a non-number counts as 1.
  return n && *n >= 1 && *n <= kMaxSignatures ? *n : 1;
}

void SeedSignatures() {
  if (!IsSet(ReadSetting("Sig0")) || !IsSet(ReadSetting("NSig"))) {
    WriteSetting("Sig0", "Standard");
    WriteSetting("NSig", "1");
  }
}

std::vector<std::string> SignatureNames() {
  SeedSignatures();
  std::vector<std::string> names;
  const int64_t n = SignatureCount();
  names.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) names.push_back(ReadSetting("Sig" + std::to_string(i)));
  return names;
}

void RemoveSignature(int64_t k, int64_t count) {
  // Signature 0 is never removed, and k must name a listed signature.
  if (k <= 0 || k >= count) return;
  for (SignatureForm form : {SignatureForm::Plain, SignatureForm::Rich})
    (void)RemoveFile(SignaturePath(k, form));
  for (int64_t i = k; i <= count - 2; ++i) {
    for (SignatureForm form : {SignatureForm::Plain, SignatureForm::Rich}) {
      const std::string from = SignaturePath(i + 1, form), to = SignaturePath(i, form);
      if (!FileExists(from)) continue;
      // The target went with the removal or with the move before; a rename never lets a
      // crash lose both names.
      if (!RenameNoReplace(from, to)) {
        (void)RemoveFile(to);
        (void)RenameNoReplace(from, to);
      }
    }
    // Names move down with the files: Sig<i> takes the name stored in Sig<i+1>.
    WriteSetting("Sig" + std::to_string(i), ReadSetting("Sig" + std::to_string(i + 1)));
  }
  (void)SyncFolderOf(SignaturePath(0, SignatureForm::Plain));
  // After the loop, Sig<count-1> still holds a copy of the last name, so that value is deleted and
  // the count lowered.
  DeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Sig" + std::to_string(count - 1));
  WriteSetting("NSig", count - 1);
}

}  // namespace kesrow
