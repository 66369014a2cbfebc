// VRAM dirty-row tracking: lets the machine-state writer copy only the rows
// that changed since its last image.
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/core/switches.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRows = 512;
uint64_t s_mask[kRows / 64];
int s_all = 1;  // the first image after switching on must be complete
int s_verify = -1;

void set_everything() {
    s_all = 1;
    std::memset(s_mask, 0xFF, sizeof s_mask);
}

}  // namespace

extern "C" {

int g_psx_vram_dirty_tracking = 0;

void gpu_vram_dirty_set_tracking(int on) {
    if (on) {
        g_psx_vram_dirty_tracking = 1;
        set_everything();
    } else {
        g_psx_vram_dirty_tracking = 0;
        s_all = 0;
        std::memset(s_mask, 0, sizeof s_mask);
    }
}

int gpu_vram_dirty_tracking(void) { return g_psx_vram_dirty_tracking ? 1 : 0; }

void gpu_vram_dirty_mark_row_impl(uint32_t row) {
    row &= kRows - 1;
    s_mask[row >> 6] |= uint64_t{1} << (row & 63);
}

void gpu_vram_dirty_mark_rows(uint32_t first_row, uint32_t count) {
    if (!g_psx_vram_dirty_tracking || count == 0) return;
    if (count >= kRows) {
        set_everything();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) gpu_vram_dirty_mark_row_impl(first_row + i);
}

void gpu_vram_dirty_mark_rect(int32_t x, uint32_t y, int32_t w, int32_t h) {
    (void)x;
    if (!g_psx_vram_dirty_tracking || w <= 0 || h <= 0) return;
    gpu_vram_dirty_mark_rows(y, static_cast<uint32_t>(h));
}

void gpu_vram_dirty_mark_all(void) {
    if (g_psx_vram_dirty_tracking) set_everything();
}

void gpu_vram_dirty_clear(void) {
    if (!g_psx_vram_dirty_tracking) return;
    s_all = 0;
    std::memset(s_mask, 0, sizeof s_mask);
}

int gpu_vram_dirty_any(void) {
    if (!g_psx_vram_dirty_tracking || s_all) return 1;
    for (uint64_t w : s_mask) {
        if (w) return 1;
    }
    return 0;
}

int gpu_vram_dirty_row_count(void) {
    if (!g_psx_vram_dirty_tracking || s_all) return kRows;
    int n = 0;
    for (uint64_t w : s_mask) n += std::popcount(w);
    return n;
}

const uint64_t* gpu_vram_dirty_mask(void) { return s_mask; }

int gpu_vram_dirty_verify_enabled(void) {
    if (s_verify < 0) {
        const char* v = psx_switch(PSX_SW_NET_VRAM_DIRTY_VERIFY);
        s_verify = (v && v[0] != '\0' && v[0] != '0') ? 1 : 0;
    }
    return s_verify;
}

void gpu_vram_dirty_reset_env_for_test(void) { s_verify = -1; }

}  // extern "C"
