// The signature store, read by the signature editor, the composer, its Send and the main
// window's Edit Signatures; only the editor writes it.
//
// Names live in the settings: NSig, the number of signatures, and Sig<i> (i = 0 .. NSig - 1),
// the name of signature i. Texts live in DataFolder, one pair of files per signature: the
// plain text in krsig<i>.sig and the rich text in krsig<i>.rtf, where i is left out for
// signature 0 (krsig.sig, krsig.rtf, krsig1.sig, ...). A signature never saved has no files.
//
// Both files hold one value: a double quote, the text, a double quote and CR LF; quotes
// inside the text are neither doubled nor escaped, so the reader takes everything up to the
// last quote of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesrow {

enum class SignatureForm { Plain, Rich };

// The value of a file that holds one stored value: the text after the first double quote up
// to the last one (quotes and line breaks inside included; to the end when no second quote
// follows); without a double quote, the text up to the first comma or line break.
std::string FirstStoredValue(std::string_view text);
// The file content that stores `value`.
std::string StoredValueText(std::string_view value);

// "krsig.sig", "krsig1.rtf", ...
std::string SignatureFileName(int64_t index, SignatureForm form);
// DataFolder + SignatureFileName.
std::string SignaturePath(int64_t index, SignatureForm form);

// The stored text of signature `index`; nullopt when its file is missing, and when it cannot
// be read (then *err, when given, is the errno value; it is 0 for a missing file).
std::optional<std::string> ReadSignature(int64_t index, SignatureForm form, int* err = nullptr);
// Replaces the file whole and atomically; false (the old file as it was) when refused.
bool WriteSignature(int64_t index, SignatureForm form, std::string_view text, int* err = nullptr);

// The most signatures the store lists.
inline constexpr int64_t kMaxSignatures = 1000;
// NSig as a count: a whole number from 1 to kMaxSignatures, anything else counts as 1.
// Nothing is rewritten.
int64_t SignatureCount();
// When Sig0 or NSig reads empty or "False", stores Sig0 = "Standard" and NSig = "1" (both).
void SeedSignatures();
// Seeds, then the names Sig0 .. Sig<SignatureCount() - 1> as read (a missing one is "False").
std::vector<std::string> SignatureNames();

// Removes signature k of the `count` listed ones (0 < k < count): its two files go, every
// later signature moves down by one (files renamed, a missing one skipped; names copied), the
// name left over at count - 1 is deleted and NSig becomes count - 1. Steps that fail are
// passed over.
void RemoveSignature(int64_t k, int64_t count);

}  // namespace kesrow
