#include "mail/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/core/app_error.h"

namespace kesrow {
namespace {

constexpr uint8_t kSkip = 0x80;  // CR, LF, blank
constexpr uint8_t kPad = 64;     // "="
constexpr uint8_t kBad = 0xFF;
constexpr uint32_t kNotData = 0x80000000u;  // any character but the 64 digits

struct Tables {
  std::array<uint8_t, 256> value{};
  // A digit's value already shifted to its place in a group's 24 bits.
  std::array<uint32_t, 256> at0{}, at1{}, at2{}, at3{};
};

constexpr Tables MakeTables() {
  Tables t;
  for (int c = 0; c < 256; ++c) {
    t.value[c] = kBad;
    t.at0[c] = t.at1[c] = t.at2[c] = t.at3[c] = kNotData;
  }
  for (uint32_t v = 0; v < 64; ++v) {
    auto c = static_cast<unsigned char>(kBase64Alphabet[v]);
    t.value[c] = static_cast<uint8_t>(v);
    t.at0[c] = v << 18;
    t.at1[c] = v << 12;
    t.at2[c] = v << 6;
    t.at3[c] = v;
  }
  t.value['='] = kPad;
  t.value['\r'] = t.value['\n'] = t.value[' '] = kSkip;
  return t;
}

constexpr Tables kTables = MakeTables();

constexpr size_t kFirstLineGroups = 14;  // 56 characters
constexpr size_t kLineGroups = 15;       // 60 characters
constexpr size_t kNoLineEnd = SIZE_MAX;  // unbroken text: no group ends a line

// The two characters of every 12-bit value: a group of three bytes is two lookups.
constexpr std::array<std::array<char, 2>, 4096> MakePairs() {
  std::array<std::array<char, 2>, 4096> t{};
  for (size_t v = 0; v < 4096; ++v) t[v] = {kBase64Alphabet[v >> 6], kBase64Alphabet[v & 63]};
  return t;
}
constexpr auto kPairs = MakePairs();

inline char* EncodeGroup(const unsigned char* in, char* out) {
  uint32_t v = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
  std::memcpy(out, kPairs[v >> 12].data(), 2);
  std::memcpy(out + 2, kPairs[v & 0xFFF].data(), 2);
  return out + 4;
}

// The one or two bytes left over at the end.
inline char* EncodeTail(const unsigned char* in, size_t left, char* out) {
  uint32_t v = uint32_t{in[0]} << 16;
  if (left == 2) v |= uint32_t{in[1]} << 8;
  out[0] = kBase64Alphabet[(v >> 18) & 63];
  out[1] = kBase64Alphabet[(v >> 12) & 63];
  out[2] = left == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
  out[3] = '=';
  return out + 4;
}

// Counts CR, LF and blanks sixteen bytes at a time.
size_t CountSkipped(const unsigned char* p, size_t n) {
  using Bytes16 = unsigned char __attribute__((vector_size(16)));
  size_t skipped = 0, i = 0;
  while (n - i >= 16) {
    Bytes16 lanes = {};
    // Each lane counts at most 255 hits before it is summed.
    size_t blocks = (n - i) / 16;
    if (blocks > 255) blocks = 255;
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      Bytes16 v;
      std::memcpy(&v, p + i, 16);
      lanes -= reinterpret_cast<Bytes16>((v == '\r') | (v == '\n') | (v == ' '));
    }
    for (int k = 0; k < 16; ++k) skipped += lanes[k];
  }
  for (; i < n; ++i) skipped += static_cast<size_t>((p[i] == '\r') | (p[i] == '\n') | (p[i] == ' '));
  return skipped;
}

}  // namespace

size_t Base64Length(size_t n, Base64Lines lines) {
  size_t groups = (n + 2) / 3;
  return 4 * groups + (lines == Base64Lines::Mail ? 2 * (groups / kLineGroups) : 0);
}

Base64Writer::Base64Writer(char* out, size_t total, Base64Lines lines,
                           std::function<void(int)> percent)
    : o_(out),
      total_(total),
      groups_((total + 2) / 3),
      lineEnd_(lines == Base64Lines::Mail ? kFirstLineGroups : kNoLineEnd),
      percent_(std::move(percent)) {}

bool Base64Writer::Feed(std::string_view piece) {
  if (ended_ || fed_ + piece.size() > total_) return false;
  fed_ += piece.size();
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const size_t stop = g_ + piece.size() / 3;
  while (g_ < stop) {
    BreakIfDue();
    const size_t end = lineEnd_ < stop ? lineEnd_ : stop;
    // A line in locals: the writes through char* could otherwise alias the members.
    char* o = o_;
    for (size_t g = g_; g < end; ++g, in += 3) o = EncodeGroup(in, o);
    o_ = o;
    g_ = end;
    if (g_ == lineEnd_ || g_ == groups_) Report();
  }
  if (size_t left = piece.size() % 3) {
    BreakIfDue();
    o_ = EncodeTail(in, left, o_);
    ++g_;
    ended_ = true;
    Report();
  }
  return true;
}

void Base64Writer::BreakIfDue() {
  if (g_ != lineEnd_) return;
  *o_++ = '\r';
  *o_++ = '\n';
  lineEnd_ += kLineGroups;
}

void Base64Writer::Report() {
  if (!percent_) return;
  int p = static_cast<int>(100 * g_ / groups_);
  if (p != shown_) percent_(shown_ = p);
}

std::string EncodeBase64(std::string_view bytes, Base64Lines lines,
                         const std::function<void(int)>& percent) {
  std::string out(Base64Length(bytes.size(), lines), '\0');
  Base64Writer(out.data(), bytes.size(), lines, percent).Feed(bytes);
  return out;
}

bool DecodeBase64Into(std::string_view in, std::string& out, const PercentDone& percent,
                      size_t* badOffset) {
  const auto* src = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  const size_t kept = n - CountSkipped(src, n);
  const size_t groups = (kept + 3) / 4;
  if (groups == 0) return true;

  // Three bytes per group, and one spare so that a group can be stored as four.
  const size_t base = out.size();
  out.resize(base + groups * 3 + 1);
  auto* dst = reinterpret_cast<unsigned char*>(out.data()) + base;

  size_t pos = 0;
  size_t done = 0;
  int shown = -1;
  while (done < groups) {
    // Decode up to the group at which the shown percentage changes next.
    size_t limit = groups;
    if (percent) {
      size_t nextValue = static_cast<size_t>(shown + 1);
      limit = (nextValue * groups + 99) / 100;
      if (limit <= done) limit = done + 1;
      if (limit > groups) limit = groups;
    }
    while (done < limit) {
      // Whole groups of four digits, straight from the tables.
      size_t fast = limit - done;
      if (fast > (n - pos) / 4) fast = (n - pos) / 4;
      size_t k = 0;
      for (; k < fast; ++k) {
        const unsigned char* g = src + pos;
        uint32_t x = kTables.at0[g[0]] | kTables.at1[g[1]] | kTables.at2[g[2]] | kTables.at3[g[3]];
        if (x & kNotData) break;
        uint32_t be = __builtin_bswap32(x << 8);
        std::memcpy(dst, &be, 4);
        dst += 3;
        pos += 4;
      }
      done += k;
      if (done >= limit) break;
      if (pos + 2 <= n && src[pos] == '\r' && src[pos + 1] == '\n') {
        pos += 2;  // the usual line break between whole groups
        continue;
      }

      // One group that holds a line break, a blank, a "=" or a bad character.
      uint8_t v[4] = {0, 0, 0, 0};
      int got = 0, digits = -1;
      while (got < 4 && pos < n) {
        uint8_t t = kTables.value[src[pos]];
        if (t == kSkip) {
          ++pos;
          continue;
        }
        if (t == kBad) {
          if (badOffset) *badOffset = pos;
          out.resize(static_cast<size_t>(reinterpret_cast<char*>(dst) - out.data()));
          return false;
        }
        if (t == kPad) {
          if (digits < 0) digits = got;
        } else if (digits < 0) {
          v[got] = t;
        }
        ++got;
        ++pos;
      }
      if (digits < 0) digits = got;
      uint32_t x = (uint32_t{v[0]} << 18) | (uint32_t{v[1]} << 12) | (uint32_t{v[2]} << 6) | v[3];
      const unsigned char bytes[3] = {static_cast<unsigned char>(x >> 16),
                                      static_cast<unsigned char>(x >> 8),
                                      static_cast<unsigned char>(x)};
      size_t count = static_cast<size_t>(digits) * 6 / 8;
      std::memcpy(dst, bytes, count);
      dst += count;
      ++done;
    }
    if (percent) {
      int value = static_cast<int>(done * 100 / groups);
      if (value != shown) {
        shown = value;
        percent(value);
      }
    }
  }
  out.resize(static_cast<size_t>(reinterpret_cast<char*>(dst) - out.data()));
  return true;
}

std::string Base64Decode(std::string_view text, const PercentDone& percent) {
  std::string out;
  if (!DecodeBase64Into(text, out, percent))
    throw AppError(err::kInvalidProcedureCall, "Invalid procedure call or argument");
  return out;
}

std::string DecodeBase64Lenient(std::string_view text, const PercentDone& percent) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  // The strict decoder reads what remains once the characters to skip are gone and the
  // text is cut at its padding; it gets the digits in slices of whole groups.
  char digits[1 << 14];
  size_t n = 0;
  int shownPercent = -1;
  for (size_t i = 0; i < text.size();) {
    // A run of digits (a line, mostly) is copied at once.
    size_t end = i;
    while (end < text.size() && kTables.value[static_cast<unsigned char>(text[end])] < kPad) ++end;
    while (i < end) {
      const size_t take = std::min(end - i, sizeof digits - n);
      std::memcpy(digits + n, text.data() + i, take);
      n += take;
      i += take;
      if (n < sizeof digits) continue;
      DecodeBase64Into(std::string_view(digits, n), out);
      n = 0;
      int done = static_cast<int>(i * 100 / text.size());
      if (percent && done != shownPercent) percent(shownPercent = done);
    }
    if (i >= text.size() || kTables.value[static_cast<unsigned char>(text[i])] == kPad) break;
    ++i;  // CR, LF, blanks and every other byte outside the alphabet
  }
  DecodeBase64Into(std::string_view(digits, n), out);
  if (percent) percent(100);
  return out;
}

uint64_t LenientBase64DecodedSize(std::string_view text) {
  uint64_t n = 0;
  for (unsigned char c : text) {
    uint8_t v = kTables.value[c];
    if (v == kPad) break;
    if (v < kPad) ++n;
  }
  return n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1);
}

}  // namespace kesrow
