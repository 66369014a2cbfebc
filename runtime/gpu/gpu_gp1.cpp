// GP1, the GPU's control port: reset, display configuration and the GPU
// information latch; plus the start-up initialisation and the power-on video
// standard.
#include <cstdio>
#include <cstring>

#include "runtime/core/fatal.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_quad_capture.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/core/ring_clear.h"

namespace {

int s_power_on_video_mode = 0;
char s_gp1_msg[96];

void remember_display_buffer(uint32_t x) {
    for (uint32_t i = 0; i < ws_fb_n; ++i) {
        if (ws_fb_base[i] == x) return;
    }
    if (ws_fb_n < 4) {
        ws_fb_base[ws_fb_n++] = x;
        return;
    }
    ws_fb_base[0] = ws_fb_base[1];
    ws_fb_base[1] = ws_fb_base[2];
    ws_fb_base[2] = ws_fb_base[3];
    ws_fb_base[3] = x;
}

void set_display_enable(uint32_t word) {
    const uint32_t off = word & 1;
    // Turning the display off in native-wide mode leaves stale pictures in the
    // wide margins of every known display buffer; clear them before they show.
    if (off && display_disabled == 0 && ws_clear_reveal && ws_mode == 2 && ws_fb_n > 0) {
        for (uint32_t i = 0; i < ws_fb_n; ++i) {
            gr_wide_clear_margins(static_cast<int>(ws_fb_base[i]), 0, 512, 0, 3);
        }
    }
    display_disabled = off;
}

void restart_depth24_span() {
    s_d24_upload_x1 = 0;
    s_d24_present_hold = 3;
}

void set_vertical_range(uint32_t word) {
    const uint32_t y1 = word & 0x3FF;
    const uint32_t y2 = (word >> 10) & 0x3FF;
    const bool depth24_known = (display_depth & 1) && s_d24_prev_disp_h != 0;
    if (y1 < y2) {
        if (depth24_known && s_d24_prev_disp_h != y2 - y1) restart_depth24_span();
        s_d24_prev_disp_h = y2 - y1;
    } else if (depth24_known) {
        restart_depth24_span();
    }
    v_display_y1 = y1;
    v_display_y2 = y2;
}

void set_display_mode(uint32_t word) {
    hres1 = word & 3;
    vres = (word >> 2) & 1;
    video_mode = (word >> 3) & 1;
    psx_video_timing_set_pal(static_cast<int>(video_mode));
    const uint32_t depth = (word >> 4) & 1;
    if (depth != display_depth) {
        s_d24_upload_x1 = 0;
        s_d24_streaming = 0;
        Tamarind::gpu_display::clear_rows();
    }
    display_depth = depth;
    vertical_interlace = (word >> 5) & 1;
    if (!vertical_interlace) interlace_field = 0;
    reverse_flag = (word >> 7) & 1;
    hres2 = (word >> 6) & 1;
    gr_display_mode_changed();
}

void latch_information(uint32_t index) {
    const uint32_t prev = gpuread_data_last;
    uint32_t value;
    switch (index) {
        case 2: value = (prev & 0xFFF00000u) | (texture_window_value & 0xFFFFFu); break;
        case 3: value = (prev & 0xFFF00000u) | (draw_area_top << 10) | draw_area_left; break;
        case 4: value = (prev & 0xFFF00000u) | (draw_area_bottom << 10) | draw_area_right; break;
        case 5:
            value = (prev & 0xFFC00000u) | (static_cast<uint32_t>(draw_offset_x) & 0x7FFu) |
                    ((static_cast<uint32_t>(draw_offset_y) << 11) & 0x3FF800u);
            break;
        case 7: value = 2; break;
        case 8: value = 0; break;
        default: return;  // 0, 1, 6, 9..15: the latch keeps its value
    }
    gpuread_latch = gpuread_data_last = value;
}

[[noreturn]] void fatal_unknown(uint32_t cmd, uint32_t word) {
    std::snprintf(s_gp1_msg, sizeof s_gp1_msg, "GPU GP1 unknown command 0x%02X (word 0x%08X)", cmd,
                  word);
    psx_fatal_halt(s_gp1_msg);
}

}  // namespace

extern "C" {

uint32_t ws_fb_base[4];
uint32_t ws_fb_n;

void gpu_reset_state(int clear_vram) {
    ws_reset_classification();
    if (clear_vram) {
        psx_clear_pages(vram, sizeof vram);
        gpu_vram_dirty_mark_all();
    }
    gr_init(vram);
    gp0_state = 0;
    gp0_words_collected = gp0_words_needed = 0;
    gp0_next_source_addr = gp0_cmd_source_addr = Tamarind::gp0::kNoSource;
    std::memset(gp0_cmd_buf, 0, sizeof gp0_cmd_buf);
    polyline_color = polyline_prev_c = 0;
    polyline_prev_x = polyline_prev_y = 0;
    polyline_semi_trans = polyline_has_prev = 0;
    vram_write_x = vram_write_y = vram_write_w = vram_write_h = 0;
    vram_write_col = vram_write_row = 0;
    vram_write_remaining = 0;
    vram_read_x = vram_read_y = vram_read_w = vram_read_h = vram_read_col = vram_read_row = 0;
    vram_read_active = 0;
    Tamarind::gp0::transfers_reset();
    texpage_x = texpage_y = semi_transparency = texpage_colors = dither_enabled = 0;
    gr_set_dither(0);
    split_trace_reset();
    draw_to_display = set_mask_bit = check_mask_bit = interlace_field = reverse_flag = 0;
    texture_disable = 0;
    draw_area_left = draw_area_top = draw_area_right = draw_area_bottom = 0;
    draw_offset_x = draw_offset_y = 0;
    texture_window_value = 0;
    hres2 = hres1 = vres = video_mode = 0;
    psx_video_timing_set_pal(0);
    display_depth = vertical_interlace = 0;
    display_disabled = 1;
    irq1_flag = 0;
    Tamarind::gpu_display::clear_rows();
    dma_direction = lcf = 0;
    display_area_x = display_area_y = 0;
    h_display_x1 = 0x200;
    h_display_x2 = 0xC00;
    v_display_y1 = 0x10;
    v_display_y2 = 0x100;
    gpuread_latch = gpuread_data_last = 0;
    gpustat_poll_count = 0;
    s_d24_upload_x1 = 0;
    s_d24_present_hold = s_d24_present_skip = 0;
    s_d24_prev_disp_h = 0;
    s_d24_streaming = 0;
    gr_display_mode_changed();
}

void gpu_init(void) {
    gpu_reset_state(1);
    gr_vram_change_count_reset();
    gpu_quad_capture_reset();
    Tamarind::gp0::transfer_histories_reset();
    // The command census counts this run's commands, not an earlier one's.
    std::memset(gp0_opcode_count, 0, sizeof gp0_opcode_count);
    gpu_pass_checkpoint_reset();
    // Row tracking is off until a raw capture asks for it.
    gpu_vram_dirty_set_tracking(0);
    video_mode = static_cast<uint32_t>(s_power_on_video_mode);
    psx_video_timing_set_pal(s_power_on_video_mode);
}

void gpu_set_power_on_video_mode(int pal) {
    s_power_on_video_mode = pal != 0 ? 1 : 0;
    video_mode = static_cast<uint32_t>(s_power_on_video_mode);
    psx_video_timing_set_pal(s_power_on_video_mode);
}

void gpu_write_gp1(uint32_t word) {
    const uint32_t cmd = (word >> 24) & 0x3F;
    switch (cmd) {
        case 0x00:
            gpu_reset_state(0);
            return;
        case 0x01:
            if (gp0_state == 2) gr_vram_upload_set_open(0);
            gp0_state = 0;
            gp0_words_collected = gp0_words_needed = 0;
            vram_write_remaining = 0;
            return;
        case 0x02:
            irq1_flag = 0;
            return;
        case 0x03:
            set_display_enable(word);
            return;
        case 0x04:
            dma_direction = word & 3;
            return;
        case 0x05:
            display_area_x = word & 0x3FF;
            display_area_y = (word >> 10) & 0x1FF;
            remember_display_buffer(display_area_x);
            gpu_timeline_note(2, display_area_x, display_area_y);
            return;
        case 0x06:
            h_display_x1 = word & 0xFFF;
            h_display_x2 = (word >> 12) & 0xFFF;
            return;
        case 0x07:
            set_vertical_range(word);
            return;
        case 0x08:
            set_display_mode(word);
            return;
        default:
            break;
    }
    if (cmd >= 0x10 && cmd <= 0x1F) {
        latch_information(word & 0xF);
        return;
    }
    fatal_unknown(cmd, word);
}

}  // extern "C"
