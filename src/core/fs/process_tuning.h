#pragma once

namespace tml::fs {

// Rule programs decode, match and free page-sized buffers (hundreds of KB)
// over and over. With glibc's defaults each such free gives the memory back to
// the system and the next page faults it in again, which costs more than the
// matching itself. Programs call this once at start to keep freed memory for
// reuse (up to a generous bound).
void tuneAllocatorForPages();

}  // namespace tml::fs
