// Smallest working forms of the GPU parts not built yet: GP1, GPUSTAT and
// GPUREAD detail, reset, vertical blank, display scan-out, the linked-list
// node path and the timeline. Each is replaced in place by the real one.
#include <cstdio>
#include <cstring>

#include "debug/psx_fatal.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_least_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vram_dirty.h"

namespace {
char s_gp1_msg[96];
}

extern "C" {

uint64_t s_frame_count = 0;

void gpu_reset_state(int clear_vram) {
    if (clear_vram) {
        std::memset(vram, 0, sizeof vram);
        gpu_vram_dirty_mark_all();
    }
    gr_init(vram);
    gp0_state = 0;
    gp0_words_collected = gp0_words_needed = 0;
    gp0_next_source_addr = gp0_cmd_source_addr = gp0::kNoSource;
    std::memset(gp0_cmd_buf, 0, sizeof gp0_cmd_buf);
    polyline_color = polyline_prev_c = 0;
    polyline_prev_x = polyline_prev_y = 0;
    polyline_semi_trans = polyline_has_prev = 0;
    vram_write_x = vram_write_y = vram_write_w = vram_write_h = 0;
    vram_write_col = vram_write_row = 0;
    vram_write_remaining = 0;
    vram_read_x = vram_read_y = vram_read_w = vram_read_h = vram_read_col = vram_read_row = 0;
    vram_read_active = 0;
    gp0::transfers_reset();
    texpage_x = texpage_y = semi_transparency = texpage_colors = dither_enabled = 0;
    gr_set_dither(0);
    draw_to_display = set_mask_bit = check_mask_bit = interlace_field = reverse_flag = 0;
    texture_disable = 0;
    draw_area_left = draw_area_top = draw_area_right = draw_area_bottom = 0;
    draw_offset_x = draw_offset_y = 0;
    texture_window_value = 0;
    hres2 = hres1 = vres = video_mode = 0;
    display_depth = vertical_interlace = 0;
    display_disabled = 1;
    irq1_flag = dma_direction = lcf = 0;
    display_area_x = display_area_y = 0;
    h_display_x1 = 0x200;
    h_display_x2 = 0xC00;
    v_display_y1 = 0x10;
    v_display_y2 = 0x100;
    gpuread_latch = 0;
    gr_display_mode_changed();
}

void gpu_init(void) { gpu_reset_state(1); }

void gpu_write_gp1(uint32_t word) {
    const uint32_t cmd = (word >> 24) & 0x3F;
    switch (cmd) {
        case 0x00: gpu_reset_state(0); break;
        case 0x01:
            if (gp0_state == 2) gr_vram_upload_set_open(0);
            gp0_state = 0;
            gp0_words_collected = gp0_words_needed = 0;
            vram_write_remaining = 0;
            break;
        case 0x02: irq1_flag = 0; break;
        case 0x03: display_disabled = word & 1; break;
        case 0x04: dma_direction = word & 3; break;
        case 0x05:
            display_area_x = word & 0x3FF;
            display_area_y = (word >> 10) & 0x1FF;
            gpu_timeline_note(2, display_area_x, display_area_y);
            break;
        case 0x06:
            h_display_x1 = word & 0xFFF;
            h_display_x2 = (word >> 12) & 0xFFF;
            break;
        case 0x07:
            v_display_y1 = word & 0x3FF;
            v_display_y2 = (word >> 10) & 0x3FF;
            break;
        case 0x08:
            hres1 = word & 3;
            vres = (word >> 2) & 1;
            video_mode = (word >> 3) & 1;
            display_depth = (word >> 4) & 1;
            vertical_interlace = (word >> 5) & 1;
            if (!vertical_interlace) interlace_field = 0;
            hres2 = (word >> 6) & 1;
            reverse_flag = (word >> 7) & 1;
            gr_display_mode_changed();
            break;
        default:
            if (cmd >= 0x10 && cmd <= 0x1F) {
                switch (word & 0xF) {
                    case 2: gpuread_latch = texture_window_value & 0xFFFFF; break;
                    case 3: gpuread_latch = (draw_area_top << 10) | draw_area_left; break;
                    case 4: gpuread_latch = (draw_area_bottom << 10) | draw_area_right; break;
                    case 5:
                        gpuread_latch = (static_cast<uint32_t>(draw_offset_x) & 0x7FF) |
                                        ((static_cast<uint32_t>(draw_offset_y) << 11) & 0x3FF800);
                        break;
                    case 7: gpuread_latch = 2; break;
                    case 8: gpuread_latch = 0; break;
                    default: break;
                }
                break;
            }
            std::snprintf(s_gp1_msg, sizeof s_gp1_msg,
                          "GPU GP1 unknown command 0x%02X (word 0x%08X)", cmd, word);
            psx_fatal_halt(s_gp1_msg);
    }
}

uint32_t gpu_read_gpustat(void) {
    return (texpage_x & 0xF) | (texpage_y & 1) << 4 | (semi_transparency & 3) << 5 |
           (texpage_colors & 3) << 7 | (dither_enabled & 1) << 9 | (draw_to_display & 1) << 10 |
           (set_mask_bit & 1) << 11 | (check_mask_bit & 1) << 12 | (interlace_field & 1) << 13 |
           (reverse_flag & 1) << 14 | (texture_disable & 1) << 15 | (hres2 & 1) << 16 |
           (hres1 & 3) << 17 | (vres & 1) << 19 | (video_mode & 1) << 20 |
           (display_depth & 1) << 21 | (vertical_interlace & 1) << 22 |
           (display_disabled & 1) << 23 | (irq1_flag & 1) << 24 |
           (dma_direction != 0 ? 1u : 0u) << 25 | 1u << 26 | (vram_read_active & 1) << 27 |
           1u << 28 | (dma_direction & 3) << 29 | (lcf & 1) << 31;
}

uint32_t gpu_read_gpuread(void) {
    if (!vram_read_active) return gpuread_latch;
    uint32_t word = 0;
    for (int half = 0; half < 2; ++half) {
        const uint16_t p = gr_vram_read((vram_read_x + vram_read_col) & 0x3FF,
                                        (vram_read_y + vram_read_row) & 0x1FF);
        word |= static_cast<uint32_t>(p) << (16 * half);
        if (!vram_read_active) continue;
        if (++vram_read_col >= vram_read_w) {
            if (vram_read_row + 1 >= vram_read_h) {
                vram_read_active = 0;
            } else {
                ++vram_read_row;
                vram_read_col = 0;
            }
        }
    }
    return word;
}

void gpu_submit_gp0_node(uint32_t address, uint32_t words, const uint32_t* values) {
    for (uint32_t i = 0; i < words; ++i) {
        gpu_set_gp0_source(address + 4 + 4 * i);
        gpu_write_gp0(values[i]);
    }
}

void gpu_set_gp0_linked_list_node(uint32_t, uint32_t) {}
void gpu_timeline_note(int, uint32_t, uint32_t) {}
void gpu_vblank_tick(void) {}
void gpu_vblank_flush_present(void) {}
void gpu_vblank_clear_deferred_present(void) {}
void gpu_display_note_upload(int, int, int, int) {}

}  // extern "C"
