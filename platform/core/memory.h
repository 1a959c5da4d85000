// How the program's allocator treats big buffers.
#pragma once

namespace kesrow {

// Big buffers (an index or a message read whole: megabytes, made and freed again by every
// store operation on a big mailbox) come from the heap and stay there for reuse once freed,
// up to 32 MB, instead of being handed back and faulted in afresh each time. Call once, at
// the start of main.
void KeepFreedMemoryForReuse();

}  // namespace kesrow
