// The GPU's read ports: GPUSTAT composed from the register state, and
// GPUREAD, which returns the information latch or streams VRAM to the CPU.
#include <cstdlib>
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"

#include "psx_irq.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/interrupts/vblank_events.h"

namespace {

int s_poll_fire = -1;  // PSX_POLLHACK_VBLANK, read on the first thousandth poll

bool poll_hack_on() {
    if (s_poll_fire < 0) {
        const char* v = psx_switch(PSX_SW_POLLHACK_VBLANK);
        s_poll_fire = (v && v[0] == '1') ? 1 : 0;
    }
    return s_poll_fire == 1;
}

// Games that spin on GPUSTAT waiting for the vertical blank can be helped
// along: every thousandth read stands in for one.
void poll_hack() {
    if (++gpustat_poll_count < 1000) return;
    gpustat_poll_count = 0;
    if (!poll_hack_on()) return;
    lcf ^= 1;
    ++g_pollhack_vblank_count;
    psx_irq_raise(0, 0);
    psx_diag_event_aux(10, 16, 0xFFFFFFFFu);
}

// Odd/even bit: in 480-line interlaced mode it reads 0 while the beam is in
// the vertical blank.
uint32_t line_bit() {
    const uint32_t l = lcf & 1;
    if (!(vertical_interlace & 1) || !(vres & 1)) return l;
    const uint64_t lines = (video_mode & 1) ? 314 : 263;
    const uint64_t top = v_display_y1 < lines ? v_display_y1 : lines;
    const uint64_t bottom = v_display_y2 < lines ? v_display_y2 : lines;
    const uint64_t blank = top < bottom ? lines - (bottom - top) : lines;
    const uint64_t elapsed = interrupts_get_cycles_since_vblank();
    return elapsed * lines >= static_cast<uint64_t>(g_psx_vblank_cycles) * blank ? l : 0;
}

uint16_t next_read_pixel() {
    return gr_vram_read((vram_read_x + vram_read_col) & 0x3FF, (vram_read_y + vram_read_row) & 0x1FF);
}

void advance_read() {
    if (++vram_read_col < vram_read_w) return;
    if (vram_read_row + 1 >= vram_read_h) {
        vram_read_active = 0;  // column stays past the rectangle
        return;
    }
    ++vram_read_row;
    vram_read_col = 0;
}

}  // namespace

extern "C" {

uint32_t gpuread_data_last;
uint32_t gpustat_poll_count;
uint64_t g_pollhack_vblank_count;

void gpu_status_forget_poll_switch(void) { s_poll_fire = -1; }

uint32_t gpu_read_gpustat(void) {
    poll_hack();
    return (texpage_x & 0xF) | (texpage_y & 1) << 4 | (semi_transparency & 3) << 5 |
           (texpage_colors & 3) << 7 | (dither_enabled & 1) << 9 | (draw_to_display & 1) << 10 |
           (set_mask_bit & 1) << 11 | (check_mask_bit & 1) << 12 | (interlace_field & 1) << 13 |
           (reverse_flag & 1) << 14 | (texture_disable & 1) << 15 | (hres2 & 1) << 16 |
           (hres1 & 3) << 17 | (vres & 1) << 19 | (video_mode & 1) << 20 |
           (display_depth & 1) << 21 | (vertical_interlace & 1) << 22 |
           (display_disabled & 1) << 23 | (irq1_flag & 1) << 24 |
           ((dma_direction & 3) != 0 ? 1u : 0u) << 25 | 1u << 26 | (vram_read_active & 1) << 27 |
           1u << 28 | (dma_direction & 3) << 29 | line_bit() << 31;
}

uint32_t gpu_read_gpuread(void) {
    if (!vram_read_active) return gpuread_latch;
    // The high half is read even when the low half ended the transfer: it is
    // the pixel right of the last one.
    uint32_t word = next_read_pixel();
    advance_read();
    word |= static_cast<uint32_t>(next_read_pixel()) << 16;
    if (vram_read_active) advance_read();
    Tamarind::gp0::readback_capture(word, vram_read_active == 0);
    gpuread_data_last = word;
    return word;
}

}  // extern "C"
