#include "fs/process_tuning.h"

#include <malloc.h>

namespace tml::fs {

void tuneAllocatorForPages() {
  // Buffers below 32 MiB come from the heap, and up to 64 MiB of free heap
  // stays mapped; responses are capped well below that by the HTTP client.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace tml::fs
