// GP0 command layer internals shared by the GPU core's translation units.
#pragma once

#include <cstdint>

#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"

// Texture correction of textured triangles: the switch and its counters
// (gp0_polygon.cpp; gpu_diag.cpp sets and reads them).
extern int s_texture_correction_enabled;
extern uint64_t s_texcorr[5];

namespace Tamarind::gp0 {

constexpr uint32_t kNoSource = 0xFFFFFFFFu;

inline int32_t sext11(uint32_t v) { return static_cast<int32_t>(v << 21) >> 21; }

// x from bits 0-10, y from bits 16-26, both sign-extended; while the
// widescreen background host area is in use, the commands it marks wide keep
// all 16 bits of x.
inline void parse_vertex(uint32_t word, int32_t* x, int32_t* y) {
    *x = g_bg2d_host_size != 0 && ws_vertex_x_wide() ? static_cast<int16_t>(word & 0xFFFF) : sext11(word & 0x7FF);
    *y = sext11((word >> 16) & 0x7FF);
}

// 15-bit colour from the low 24 bits of a colour word.
inline uint16_t colour15(uint32_t word) {
    return static_cast<uint16_t>(((word & 0xFF) >> 3) | (((word >> 8) & 0xFF) >> 3) << 5 |
                                 (((word >> 16) & 0xFF) >> 3) << 10);
}

inline int semi_bit(uint32_t word) { return (word >> 25) & 1; }
inline int raw_bit(uint32_t word) { return (word >> 24) & 1; }

// Texture page of rectangles, composed from the draw mode.
inline int state_texpage() {
    return static_cast<int>(texpage_x | texpage_y << 4 | semi_transparency << 5 |
                            texpage_colors << 7);
}

inline int palette_x(uint32_t tex_word) { return static_cast<int>(((tex_word >> 16) & 0x3F) * 16); }
inline int palette_y(uint32_t tex_word) { return static_cast<int>((tex_word >> 22) & 0x1FF); }

// Inline handlers of the dispatch.
void exec_flat_triangle();
void exec_textured_triangle();
void exec_gouraud_triangle();
void exec_gouraud_quad();
void exec_line(bool shaded);
void exec_flat_rect_variable();
void exec_fixed_rect(uint8_t opcode);
void exec_fill();
void exec_copy();
void exec_cpu_to_vram_setup();
void exec_vram_to_cpu_setup();

// Word paths of the parser states 2, 3 and 4.
void cpu_to_vram_word(uint32_t word);
void polyline_start(uint32_t word);
void polyline_word(uint32_t word);

// Notes one GPUREAD word of a VRAM-to-CPU transfer in the read-back history;
// ended closes the capture.
void readback_capture(uint32_t word, bool ended);

// Abandons diagnostics capture state of an unfinished transfer (reset).
void transfers_reset();
// Both transfer histories empty again (program start).
void transfer_histories_reset();

// Upload history record (one per early CPU-to-VRAM transfer).
struct UploadRecord {
    uint16_t x, y, w, h;
    uint32_t first_words[4];
    uint32_t word_count;
    uint32_t func;
    uint32_t sp, ra, s1, s2;
    uint32_t a0, a1;
    uint32_t frame;
    uint32_t stack[10];
};
static_assert(sizeof(UploadRecord) == 100, "upload record layout");

// Read-back history record (ring of the newest VRAM-to-CPU set-ups).
struct ReadbackRecord {
    uint16_t x, y, w, h;
    uint32_t func;
    uint32_t sp;
    uint32_t s1;
    uint32_t data[4];
    uint32_t reads;
    uint32_t frame;
};
static_assert(sizeof(ReadbackRecord) == 44, "read-back record layout");

constexpr int kUploadHistory = 128;
constexpr int kReadbackHistory = 256;
const UploadRecord* upload_history();  // null until the first upload
int upload_history_count();
const ReadbackRecord* readback_history();  // null until the first read-back
uint64_t readback_history_total();

}  // namespace Tamarind::gp0
