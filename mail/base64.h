// Base64 both ways: the encoder for attachment lines and encoded-words, the strict decoder
// of enciphered message bodies, and the lenient one the reader decodes parts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kesrow {

// How far a long decoding has come, 0 to 100, told to the caller, which shows it as it likes.
using PercentDone = std::function<void(int)>;

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// ---- encoding ---------------------------------------------------------------------------

// How the encoded text is broken: not at all (an encoded-word), or in the composer's lines
// of 56 characters, then 60, with CR LF between them and none after the last.
enum class Base64Lines { None, Mail };

// The length the encoder gives for `n` bytes.
size_t Base64Length(size_t n, Base64Lines lines);

// Writes the base64 ("=" padding) of `total` bytes into a buffer of Base64Length(total,
// lines), fed in pieces whose lengths are multiples of 3 (the last one excepted), so a file
// can be encoded as it is read. `percent`, when given, is called with 100 * groups done /
// groups each time that value changes (never with the same value twice; the last call, for
// a non-empty text, is 100).
class Base64Writer {
 public:
  Base64Writer(char* out, size_t total, Base64Lines lines,
               std::function<void(int)> percent = {});

  // False (and nothing written) when the piece does not fit what was announced.
  bool Feed(std::string_view piece);
  bool Complete() const { return fed_ == total_; }

 private:
  void BreakIfDue();
  void Report();

  char* o_;
  size_t total_, groups_, fed_ = 0, g_ = 0, lineEnd_;
  bool ended_ = false;
  int shown_ = 0;
  std::function<void(int)> percent_;
};

// The base64 of the bytes, allocated once at its final size; the empty text gives "".
// `percent` as Base64Writer calls it.
std::string EncodeBase64(std::string_view bytes, Base64Lines lines,
                         const std::function<void(int)>& percent = {});

// ---- strict decoding --------------------------------------------------------------------

// Appends the bytes of `in` to `out`. CR, LF and blanks anywhere are passed over; the rest
// is read in groups of four characters of "A-Za-z0-9+/=". A group gives the bytes of the
// characters before its first "=": 4 give 3 bytes, 3 give 2, 2 give 1, fewer give none
// (a short last group the same way). `percent`, when given, is called with 100 * groups
// done / groups each time that value changes. A character outside the alphabet stops the
// decoding: the result is false, *badOffset (when given) is its offset in `in`, and `out`
// holds the bytes of the groups before its group.
bool DecodeBase64Into(std::string_view in, std::string& out, const PercentDone& percent = {},
                      size_t* badOffset = nullptr);

// The decoded bytes of the text, `percent` as DecodeBase64Into calls it. A character
// outside the alphabet throws AppError.
std::string Base64Decode(std::string_view text, const PercentDone& percent = {});

// ---- lenient decoding -------------------------------------------------------------------

// Attachment base64 as mail carries it: characters outside the alphabet are skipped,
// decoding stops at the first "=", and a short last group yields only its whole bytes.
// `percent`, when given, follows the share of the text done and ends with 100.
std::string DecodeBase64Lenient(std::string_view text, const PercentDone& percent = {});
// The number of bytes DecodeBase64Lenient yields for the text, without decoding it.
uint64_t LenientBase64DecodedSize(std::string_view text);

}  // namespace kesrow
