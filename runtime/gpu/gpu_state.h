/* GPU register state, the CPU-side VRAM and the GP0 command layer. Every GPU
 * module names these fields directly; the snapshot writes them in this order. */
#ifndef TAMARIND_GPU_STATE_H
#define TAMARIND_GPU_STATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Drawing environment. */
extern uint32_t texpage_x, texpage_y, semi_transparency, texpage_colors;
extern uint32_t dither_enabled, draw_to_display, texture_disable, texture_window_value;
extern uint32_t set_mask_bit, check_mask_bit, interlace_field, reverse_flag;
extern uint32_t draw_area_left, draw_area_top, draw_area_right, draw_area_bottom;
extern int32_t draw_offset_x, draw_offset_y;
/* Display mode and status bits (GP1 and the vertical blank). */
extern uint32_t hres1, hres2, vres, video_mode, display_depth, vertical_interlace;
extern uint32_t display_disabled, irq1_flag, dma_direction, lcf;
extern uint32_t display_area_x, display_area_y;
extern uint32_t h_display_x1, h_display_x2, v_display_y1, v_display_y2;
extern uint32_t gpuread_latch;
/* GP0 parser: 0 idle, 1 collecting, 2 CPU-to-VRAM data, 3/4 flat/shaded polyline. */
extern uint32_t gp0_state;
extern uint32_t gp0_cmd_buf[16];
extern int32_t gp0_words_collected, gp0_words_needed;
extern uint32_t gp0_next_source_addr, gp0_cmd_source_addr; /* 0xFFFFFFFF = unknown */
/* Polyline walker. */
extern uint16_t polyline_color;
extern int32_t polyline_prev_x, polyline_prev_y;
extern uint16_t polyline_prev_c;
extern uint32_t polyline_semi_trans, polyline_has_prev;
/* VRAM transfers. */
extern uint16_t vram_write_x, vram_write_y, vram_write_w, vram_write_h;
extern uint16_t vram_write_col, vram_write_row;
extern uint32_t vram_write_remaining;
extern uint32_t vram_read_active;
extern uint16_t vram_read_x, vram_read_y, vram_read_w, vram_read_h, vram_read_col, vram_read_row;

extern uint16_t gp0_ot_rank;

/* Statistics from power-on; GPU reset does not clear them. */
extern uint32_t gp0_opcode_count[256];
extern uint64_t gp0_write_count, gp0_nop_count, gp0_fill_count, gp0_draw_count, gp0_copy_count,
    gp0_env_count;
/* Per-frame draw-offset statistics, rolled over at the vertical blank. */
extern int32_t g_doff_min_this, g_doff_max_this;
extern uint32_t g_doff_cnt_this;
extern int32_t g_doff_min_last, g_doff_max_last;
extern uint32_t g_doff_cnt_last;

/* CPU-side VRAM: 1024 x 512 pixels, row-major. */
extern uint16_t vram[1024 * 512];
uint16_t* gpu_get_vram(void);
uint16_t* gpu_get_vram_ptr(void);
uint32_t gpu_get_vram_bytes(void);
uint16_t gpu_vram_peek(uint32_t x, uint32_t y);

void gpu_write_gp0_body(uint32_t word);
int gp0_command_word_count(uint8_t opcode);
int gpu_gp0_command_word_count(uint32_t opcode);
void gp0_execute_command(void);
void gp0_dispatch_command(uint8_t opcode);

/* Command handlers with names of their own. */
void gp0_exec_mono_quad(void);
void gp0_exec_textured_quad(void);
void gp0_exec_shaded_textured_tri(void);
void gp0_exec_shaded_textured_quad(void);
void gp0_exec_textured_rect(void);
void gp0_commit_cpu_to_vram(void);
int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int i, int j);
void prepare_precise_triangle(int w0, int w1, int w2, const int32_t* xs, const int32_t* ys);
void prepare_texture_triangle(int w0, int w1, int w2);

/* Full GPU reset (GP1 0x00 without VRAM clearing) and start-up. */
void gpu_reset_state(int clear_vram);
void gpu_init(void);
/* The console's standard at power-on (1 PAL), from the disc's region. */
void gpu_set_power_on_video_mode(int pal);

#ifdef __cplusplus
}
#endif

#endif
