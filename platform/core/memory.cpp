#include "platform/core/memory.h"

#include <malloc.h>

namespace kesrow {

void KeepFreedMemoryForReuse() {
  // Page faults on fresh memory cost more than the copies they serve on some machines
  // (virtual ones above all); 32 MB is the largest block the heap may serve.
  constexpr int kKeep = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, kKeep);
  mallopt(M_TRIM_THRESHOLD, kKeep);
}

}  // namespace kesrow
