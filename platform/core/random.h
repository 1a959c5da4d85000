// The random source behind an interface: a CSPRNG seeded once per run in production,
// a fixed sequence in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kesrow {

class Random {
 public:
  virtual ~Random() = default;
  virtual void Fill(void* out, size_t n) = 0;
  uint32_t Next();
  // Uniform in [0, n); n > 0.
  uint32_t Below(uint32_t n);
  std::string Bytes(size_t n);
};

Random& random();
void SetRandom(Random* r);  // nullptr restores the CSPRNG

// A repeatable sequence (splitmix64) for tests.
class SequenceRandom final : public Random {
 public:
  explicit SequenceRandom(uint64_t seed) : state_(seed) {}
  void Fill(void* out, size_t n) override;
 private:
  uint64_t state_;
};

}  // namespace kesrow
