// Which textured triangles may share a batch: the blend key and whether a
// primitive must be drawn alone.
#include "runtime/gpu/gl/gl_renderer.h"

namespace {
uint64_t pack_key(int key, int isolate) {
    return static_cast<uint32_t>(key) | static_cast<uint64_t>(static_cast<uint32_t>(isolate)) << 32;
}
}  // namespace

extern "C" {

// One key per blend mode while the mask bit is checked or the mode
// subtracts; every other primitive shares key 4 (one dual-source pass).
uint64_t gl_batch_policy_lle(int semi_mode, int mask_check, int bank_batchable) {
    const int key = semi_mode < 0 ? -1 : ((mask_check || semi_mode == 2) ? semi_mode : 4);
    const int isolate = (semi_mode >= 0 && !bank_batchable) ? 1 : 0;
    return pack_key(key, isolate);
}

uint64_t gl_batch_policy_hle(int semi_mode, int mask_check, int bank_batchable) {
    if (!mask_check && semi_mode != 2) return pack_key(4, 0);
    return gl_batch_policy_lle(semi_mode, mask_check, bank_batchable);
}

uint64_t gl_batch_classify(int semi_mode, int mask_check, int bank_batchable) {
    return gl_batch_policy_hle(semi_mode, mask_check, bank_batchable);
}

const char* gl_batch_policy_name(void) { return "HLE"; }

}  // extern "C"
