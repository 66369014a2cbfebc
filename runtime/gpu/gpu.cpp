// GPU register state, CPU-side VRAM and the GP0 word intake: every GP0 word
// from the bus, DMA or mods passes through gpu_write_gp0.
#include <cstdio>
#include <cstring>

#include "runtime/core/fatal.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

extern "C" {

uint32_t texpage_x, texpage_y, semi_transparency, texpage_colors;
uint32_t dither_enabled, draw_to_display, texture_disable, texture_window_value;
uint32_t set_mask_bit, check_mask_bit, interlace_field, reverse_flag;
uint32_t draw_area_left, draw_area_top, draw_area_right, draw_area_bottom;
int32_t draw_offset_x, draw_offset_y;
uint32_t hres1, hres2, vres, video_mode, display_depth, vertical_interlace;
uint32_t display_disabled = 1, irq1_flag, dma_direction, lcf;
uint32_t display_area_x, display_area_y;
uint32_t h_display_x1 = 0x200, h_display_x2 = 0xC00, v_display_y1 = 0x10, v_display_y2 = 0x100;
uint32_t gpuread_latch;
uint32_t gp0_state;
uint32_t gp0_cmd_buf[16];
int32_t gp0_words_collected, gp0_words_needed;
uint32_t gp0_next_source_addr = Tamarind::gp0::kNoSource, gp0_cmd_source_addr = Tamarind::gp0::kNoSource;
uint16_t polyline_color;
int32_t polyline_prev_x, polyline_prev_y;
uint16_t polyline_prev_c;
uint32_t polyline_semi_trans, polyline_has_prev;
uint16_t vram_write_x, vram_write_y, vram_write_w, vram_write_h;
uint16_t vram_write_col, vram_write_row;
uint32_t vram_write_remaining;
uint32_t vram_read_active;
uint16_t vram_read_x, vram_read_y, vram_read_w, vram_read_h, vram_read_col, vram_read_row;
uint16_t gp0_ot_rank;

uint32_t gp0_opcode_count[256];
uint64_t gp0_write_count, gp0_nop_count, gp0_fill_count, gp0_draw_count, gp0_copy_count,
    gp0_env_count;
int32_t g_doff_min_this = 0x7FFFFFFF, g_doff_max_this = -2147483647;
uint32_t g_doff_cnt_this;

uint16_t vram[1024 * 512];

}  // extern "C"

namespace {

char s_unknown_msg[96];
char s_unimplemented_msg[96];

// Word counts including the first word; -1 polyline, 0 not a command.
int word_count(uint8_t op) {
    if (op <= 0x01) return 1;
    if (op == 0x02) return 3;
    if (op <= 0x1F) return 1;
    if (op <= 0x3F) {
        static const int kPolygon[8] = {4, 7, 5, 9, 6, 9, 8, 12};
        return kPolygon[(op - 0x20) >> 2];
    }
    if (op <= 0x47) return 3;
    if (op <= 0x4F) return -1;
    if (op <= 0x57) return 4;
    if (op <= 0x5F) return -1;
    if (op <= 0x63) return 3;
    if (op <= 0x67) return 4;
    if (op <= 0x7F) return (op & 0x04) ? 3 : 2;
    if (op <= 0x9F) return 4;
    if (op <= 0xDF) return 3;
    if (op <= 0xEF) return 1;
    if (op <= 0xFE) return 0;
    return 1;
}

[[noreturn]] void fatal_unimplemented(uint8_t opcode) {
    std::snprintf(s_unimplemented_msg, sizeof s_unimplemented_msg,
                  "GPU GP0 unimplemented command 0x%02X (word 0x%08X)", opcode, gp0_cmd_buf[0]);
    psx_fatal_halt(s_unimplemented_msg);
}

void exec_draw_mode(uint32_t w) {
    texpage_x = w & 0xF;
    texpage_y = (w >> 4) & 1;
    semi_transparency = (w >> 5) & 3;
    texpage_colors = (w >> 7) & 3;
    dither_enabled = (w >> 9) & 1;
    gr_set_dither(static_cast<int>(dither_enabled));
    draw_to_display = (w >> 10) & 1;
    texture_disable = 0;
}

// The renderer clips to the new area, and its wide target follows it: after
// a buffer flip the revealed sides belong to the buffer now drawn. Without a
// native-wide picture there is no target to move (turning it off disables
// the target once), so a 4:3 frame makes no renderer calls for it.
void push_draw_area() {
    gr_set_draw_area(static_cast<int>(draw_area_left), static_cast<int>(draw_area_top),
                     static_cast<int>(draw_area_right), static_cast<int>(draw_area_bottom));
    if (ws_native_wide_active()) ws_nw_sync_target();
}

void exec_draw_offset(uint32_t w) {
    draw_offset_x = Tamarind::gp0::sext11(w & 0x7FF);
    draw_offset_y = Tamarind::gp0::sext11((w >> 11) & 0x7FF);
    if (g_doff_cnt_this == 0 || draw_offset_y < g_doff_min_this) g_doff_min_this = draw_offset_y;
    if (g_doff_cnt_this == 0 || draw_offset_y > g_doff_max_this) g_doff_max_this = draw_offset_y;
    ++g_doff_cnt_this;
    gr_set_draw_offset(draw_offset_x, draw_offset_y);
}

}  // namespace

extern "C" {

uint16_t* gpu_get_vram(void) { return vram; }
uint16_t* gpu_get_vram_ptr(void) { return vram; }
uint32_t gpu_get_vram_bytes(void) { return 0x100000; }

uint16_t gpu_vram_peek(uint32_t x, uint32_t y) {
    if (x >= 1024 || y >= 512) return 0;
    return gr_vram_read(static_cast<int>(x), static_cast<int>(y));
}

int gp0_command_word_count(uint8_t opcode) { return word_count(opcode); }
int gpu_gp0_command_word_count(uint32_t opcode) { return word_count(opcode & 0xFF); }

void gpu_set_gp0_source(uint32_t address) { gp0_next_source_addr = address; }

void gpu_write_gp0(uint32_t word) {
    const uint32_t saved = g_exec_phase;
    g_exec_phase = 4;
    gpu_write_gp0_body(word);
    g_exec_phase = saved;
}

void gpu_write_gp0_body(uint32_t word) {
    ++gp0_write_count;
    switch (gp0_state) {
        case 2:
            Tamarind::gp0::cpu_to_vram_word(word);
            return;
        case 3:
        case 4:
            Tamarind::gp0::polyline_word(word);
            return;
        case 1:
            gp0_cmd_buf[gp0_words_collected++] = word;
            if (gp0_words_collected >= gp0_words_needed) {
                gp0_state = 0;
                gp0_execute_command();
            }
            return;
        default:
            break;
    }
    const uint8_t opcode = static_cast<uint8_t>(word >> 24);
    const int n = word_count(opcode);
    if (n == 0) {
        std::snprintf(s_unknown_msg, sizeof s_unknown_msg,
                      "GPU GP0 unknown command 0x%02X (word 0x%08X)", opcode, word);
        psx_fatal_halt(s_unknown_msg);
    }
    if (n < 0) {
        Tamarind::gp0::polyline_start(word);
        return;
    }
    gp0_cmd_buf[0] = word;
    gp0_cmd_source_addr = gp0_next_source_addr;
    if (n == 1) {
        gp0_words_collected = gp0_words_needed = 1;
        gp0_execute_command();
    } else {
        gp0_state = 1;
        gp0_words_collected = 1;
        gp0_words_needed = n;
    }
}

void gp0_execute_command(void) {
    const uint8_t opcode = static_cast<uint8_t>(gp0_cmd_buf[0] >> 24);
    ++gp0_opcode_count[opcode];
    if (opcode >= 0x20 && opcode <= 0x7F) {
        ++gp0_draw_count;
    } else if (opcode <= 0x01) {
        ++gp0_nop_count;
    } else if (opcode == 0x02) {
        ++gp0_fill_count;
    } else if (opcode >= 0x80 && opcode <= 0xDF) {
        ++gp0_copy_count;
    } else if (opcode >= 0xE1 && opcode <= 0xE6) {
        ++gp0_env_count;
    }
    // Everything a frame draws before its first shaded polygon is its
    // background phase.
    ws_bg_phase_note(opcode);
    ws_gp0_before_command(opcode);
    if (ws_gp0_copies(opcode) == 2) {
        ws_shared_ui_copy = 0;
        gp0_dispatch_command(opcode);
        ws_shared_ui_copy = 1;
        gp0_dispatch_command(opcode);
        ws_shared_ui_copy = -1;
        return;
    }
    gp0_dispatch_command(opcode);
}

void gp0_dispatch_command(uint8_t opcode) {
    const uint32_t w = gp0_cmd_buf[0];
    if (opcode >= 0x48 && opcode <= 0x4F) fatal_unimplemented(opcode);
    if (opcode >= 0x58 && opcode <= 0x5F) fatal_unimplemented(opcode);
    if (opcode >= 0xF0 && opcode <= 0xFE) fatal_unimplemented(opcode);
    if (opcode == 0x1F) fatal_unimplemented(opcode);
    if (opcode == 0x02) return Tamarind::gp0::exec_fill();
    if (opcode < 0x20) return;  // no-ops and ignored codes
    if (opcode <= 0x23) return Tamarind::gp0::exec_flat_triangle();
    if (opcode <= 0x27) return Tamarind::gp0::exec_textured_triangle();
    if (opcode <= 0x2B) return gp0_exec_mono_quad();
    if (opcode <= 0x2F) return gp0_exec_textured_quad();
    if (opcode <= 0x33) return Tamarind::gp0::exec_gouraud_triangle();
    if (opcode <= 0x37) return gp0_exec_shaded_textured_tri();
    if (opcode <= 0x3B) return Tamarind::gp0::exec_gouraud_quad();
    if (opcode <= 0x3F) return gp0_exec_shaded_textured_quad();
    if (opcode <= 0x47) return Tamarind::gp0::exec_line(false);
    if (opcode <= 0x57) return Tamarind::gp0::exec_line(true);
    if (opcode <= 0x63) return Tamarind::gp0::exec_flat_rect_variable();
    if (opcode <= 0x67) return gp0_exec_textured_rect();
    if (opcode <= 0x7F) return Tamarind::gp0::exec_fixed_rect(opcode);
    if (opcode <= 0x9F) return Tamarind::gp0::exec_copy();
    if (opcode <= 0xBF) return Tamarind::gp0::exec_cpu_to_vram_setup();
    if (opcode <= 0xDF) return Tamarind::gp0::exec_vram_to_cpu_setup();
    switch (opcode) {
        case 0xE1:
            exec_draw_mode(w);
            break;
        case 0xE2:
            texture_window_value = w & 0xFFFFF;
            gr_set_texture_window(w & 0xFFFFF);
            break;
        case 0xE3:
            draw_area_left = w & 0x3FF;
            draw_area_top = (w >> 10) & 0x3FF;
            split_trace_note_draw_area();
            push_draw_area();
            gpu_timeline_note(3, draw_area_left, draw_area_top);
            break;
        case 0xE4:
            draw_area_right = w & 0x3FF;
            draw_area_bottom = (w >> 10) & 0x3FF;
            split_trace_note_draw_area();
            push_draw_area();
            break;
        case 0xE5:
            exec_draw_offset(w);
            break;
        case 0xE6:
            set_mask_bit = w & 1;
            check_mask_bit = (w >> 1) & 1;
            gr_set_mask_bits(static_cast<int>(set_mask_bit), static_cast<int>(check_mask_bit));
            break;
        default:
            break;  // 0xE0, 0xE7..0xEF, 0xFF: accepted, nothing to do
    }
}

}  // extern "C"
