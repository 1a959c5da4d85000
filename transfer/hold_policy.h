// When fetched messages held in memory are due to reach the disk together: a store rewrites
// or flushes the index once for all of them, so a check holds them until there are enough
// of them, or enough bytes, or the oldest has waited long enough.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesrow {

class HoldPolicy {
 public:
  constexpr HoldPolicy(size_t count, size_t bytes, int64_t ms) : count_(count), bytes_(bytes), ms_(ms) {}

  // The first of a new batch is held now.
  void Started(int64_t nowMs) { sinceMs_ = nowMs; }
  // So many messages, of so many bytes, are held: the batch is full.
  bool Full(size_t count, size_t bytes = 0) const { return count >= count_ || bytes >= bytes_; }
  // The oldest of a batch of `count` has waited its time.
  bool Old(size_t count, int64_t nowMs) const { return count > 0 && nowMs - sinceMs_ >= ms_; }
  bool Due(size_t count, size_t bytes, int64_t nowMs) const { return Full(count, bytes) || Old(count, nowMs); }

  void SetLimits(size_t count, int64_t ms) {
    count_ = count;
    ms_ = ms;
  }

 private:
  size_t count_;
  size_t bytes_;
  int64_t ms_;
  int64_t sinceMs_ = 0;
};

}  // namespace kesrow
