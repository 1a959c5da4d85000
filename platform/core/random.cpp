/*
 * Supplies random bytes through one replaceable source: OpenSSL's generator by default, a
 * splitmix64 sequence for tests; Next, Below and Bytes all draw through Fill.
 */
#include "platform/core/random.h"

#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace kesrow {
namespace {

// OpenSSL's DRBG is seeded from the system once and reseeds itself.
class CryptoRandom final : public Random {
 public:
  void Fill(void* out, size_t n) override {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
      // RAND_bytes counts in int, so requests above 2^30 bytes go in chunks.
      int chunk = n > (1u << 30) ? (1 << 30) : static_cast<int>(n);
      if (RAND_bytes(p, chunk) != 1) throw std::runtime_error("random source failed");
      p += chunk;
      n -= static_cast<size_t>(chunk);
    }
  }
};

CryptoRandom cryptoRandom;
Random* current = &cryptoRandom;

}  // namespace

uint32_t Random::Next() {
  uint32_t v;
  Fill(&v, sizeof v);
  return v;
}

uint32_t Random::Below(uint32_t n) {
  // Rejection keeps the result unbiased.
  uint32_t limit = UINT32_MAX - UINT32_MAX % n;
  for (;;) {
    uint32_t v = Next();
    if (v < limit) return v % n;
  }
}

std::string Random::Bytes(size_t n) {
  std::string s(n, '\0');
  Fill(s.data(), n);
  return s;
}

Random& random() { return *current; }
void SetRandom(Random* r) { current = r ? r : &cryptoRandom; }

void SequenceRandom::Fill(void* out, size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // A final partial word copies only the bytes still needed and drops the rest.
    size_t k = n < 8 ? n : 8;
    std::memcpy(p, &z, k);
    p += k;
    n -= k;
  }
}

}  // namespace kesrow
