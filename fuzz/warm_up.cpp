// The codec builds its tables on first use, which takes seconds under the
// sanitizers on a busy machine; building them before the first input keeps
// that one-time cost out of the per-input time-out.
#include "text/codec.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  (void)tml::text::utf8ToGbk("\xe4\xb8\xad");
  return 0;
}
