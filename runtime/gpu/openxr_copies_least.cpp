// Smallest form of the swapchain copies: no eye image is copied. Nothing
// reaches it while the bridge has no runtime.
#include "runtime/gpu/openxr_copies.h"

extern "C" int openxr_copy_eye(uint64_t, uint32_t, int, int) { return 0; }
