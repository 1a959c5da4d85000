// How the program's allocator treats big buffers.
#pragma once

namespace kesrow {

// Big buffers (an index or a message read whole: megabytes, made and freed again by every
// store operation on a big mailbox) come from the heap, blocks up to 32 MB, and freed memory
// at the top of the heap is handed back only once more than 32 MB is free there, so the
// next operation reuses it instead of faulting in fresh pages. Call once, at the start of
// main.
void KeepFreedMemoryForReuse();

}  // namespace kesrow
