// Smallest working form of what is left of the mod runtime: no mod
// registered a frame hook. The mod runtime replaces this file.
#include "mods/mod_runtime.h"

extern "C" {

/* No mod registered a frame hook. */
const PsxModFrameHook* mod_frame_hooks(int* count) {
    if (count) *count = 0;
    return nullptr;
}

}  // extern "C"
