// Software rasteriser: module state, state slots, the bilinear filter and the
// backend table.
#include "runtime/gpu/sw_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/sw_internal.h"

namespace Tamarind::sw {

uint16_t* g_vram = nullptr;
uint16_t* g_hr = nullptr;
int32_t g_hr_w = kVramW, g_hr_h = kVramH, g_scale = 1;
int32_t g_clip_x1 = 0, g_clip_y1 = 0, g_clip_x2 = 0, g_clip_y2 = 0;
int32_t g_semi_trans_enabled = 0, g_semi_trans_mode = 0;
int32_t g_mask_set_bit = 0, g_mask_check_bit = 0;
uint8_t g_tw_mask_x = 0, g_tw_mask_y = 0, g_tw_off_x = 0, g_tw_off_y = 0;
uint8_t g_mod_r = 0, g_mod_g = 0, g_mod_b = 0;
int32_t g_raw_texture = 0;
int32_t g_texture_filter_req = 0, g_texture_filter = 0, g_faithful_authority = 0;
int32_t g_precise_valid = 0, g_precise_x16[3] = {}, g_precise_y16[3] = {};
int32_t g_perspective_valid = 0;
float g_perspective_q[3] = {};
int32_t g_perspective_triangles = 0;
int32_t g_uv_lim[4] = {0, 0, 255, 255};

int pass_targets(SwRasterTarget out[kMaxPasses]) {
    out[0] = SwRasterTarget{g_vram, kVramW, kVramH, 1, g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2, 0, 0};
    int n = 1;
    if (g_hr) {
        const int s = g_scale;
        out[n++] = SwRasterTarget{g_hr,
                            g_hr_w,
                            g_hr_h,
                            s,
                            s * g_clip_x1,
                            s * g_clip_y1,
                            std::min(s * g_clip_x2 + s - 1, g_hr_w - 1),
                            std::min(s * g_clip_y2 + s - 1, g_hr_h - 1),
                            0,
                            0};
    }
    if (wide_pass_target(&out[n])) ++n;
    return n;
}

namespace {

// One axis of a bilinear sample: the texel, its neighbour and the
// neighbour's weight (0..128, in 1/256 units).
struct BilinearAxis {
    int base, neighbour, weight;
};

BilinearAxis bilinear_axis(float coord) {
    const float fl = std::floor(coord);
    const int base = static_cast<int>(fl);
    const int frac = static_cast<int>((coord - fl) * 256.0f);
    if (frac >= 128) return {base, base + 1, frac - 128};
    return {base, base - 1, 128 - frac};
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

uint16_t texel_fetch_bilinear(float u, float v, int texpage, int clut_x, int clut_y) {
    const BilinearAxis au = bilinear_axis(u), av = bilinear_axis(v);
    int us[2] = {au.base, au.neighbour};
    int vs[2] = {av.base, av.neighbour};
    if (texture_window_active()) {
        for (int& c : us) c &= 0xFF;
        for (int& c : vs) c &= 0xFF;
    } else {
        const int ublock = au.base & ~0xFF, vblock = av.base & ~0xFF;
        for (int& c : us) c = clamp_int(c, ublock + g_uv_lim[0], ublock + g_uv_lim[2]) & 0xFF;
        for (int& c : vs) c = clamp_int(c, vblock + g_uv_lim[1], vblock + g_uv_lim[3]) & 0xFF;
    }
    const uint16_t e = texel_fetch(us[0], vs[0], texpage, clut_x, clut_y);
    if (e == 0) return 0;
    const uint16_t texels[4] = {e, texel_fetch(us[1], vs[0], texpage, clut_x, clut_y),
                                texel_fetch(us[0], vs[1], texpage, clut_x, clut_y),
                                texel_fetch(us[1], vs[1], texpage, clut_x, clut_y)};
    const int wu = au.weight, wv = av.weight;
    const int weights[4] = {(256 - wu) * (256 - wv), wu * (256 - wv), (256 - wu) * wv, wu * wv};
    int n = 0, masked = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        const uint16_t t = texels[i];
        const int w = (i > 0 && t == 0) ? 0 : weights[i];  // transparent neighbours do not darken
        n += w;
        r += w * (t & 31);
        g += w * ((t >> 5) & 31);
        b += w * ((t >> 10) & 31);
        if (t & 0x8000) masked += w;
    }
    uint16_t out = static_cast<uint16_t>((r / n) | ((g / n) << 5) | ((b / n) << 10));
    if (2 * masked >= n) out |= 0x8000;
    return out;
}

}  // namespace Tamarind::sw

using namespace Tamarind::sw;

extern "C" {

void sw_renderer_init(uint16_t* vram) {
    g_vram = vram;
    g_clip_x1 = 0;
    g_clip_y1 = 0;
    g_clip_x2 = kVramW - 1;
    g_clip_y2 = kVramH - 1;
    g_semi_trans_enabled = 0;
    g_semi_trans_mode = 0;
    g_mask_set_bit = 0;
    g_mask_check_bit = 0;
    g_tw_mask_x = g_tw_mask_y = g_tw_off_x = g_tw_off_y = 0;
    g_mod_r = g_mod_g = g_mod_b = 16;
    g_raw_texture = 0;
    // The texture filter is the player's choice, not the guest's: a GPU
    // reset keeps it, as it keeps the scale.
}

void sw_renderer_set_scale(int scale) {
    wide_release_all();
    hr_drop_all();
    std::free(g_hr);
    g_hr = nullptr;
    const int s = scale <= 0 ? 1 : (scale > 4 ? 4 : scale);
    g_scale = s;
    g_hr_w = kVramW;
    g_hr_h = kVramH;
    if (s > 1) {
        const size_t pixels = static_cast<size_t>(kVramW) * s * kVramH * s;
        g_hr = static_cast<uint16_t*>(std::calloc(pixels, sizeof(uint16_t)));
        if (g_hr) {
            g_hr_w = kVramW * s;
            g_hr_h = kVramH * s;
        } else {
            g_scale = 1;
        }
    }
}

int sw_renderer_scale(void) { return g_scale; }

int sw_set_texture_filter(int mode) {
    g_texture_filter_req = mode != 0;
    g_texture_filter = g_texture_filter_req && !g_faithful_authority;
    return g_texture_filter;
}

int sw_texture_filter(void) { return g_texture_filter; }

void sw_set_semi_transparency(int enabled, int mode) {
    g_semi_trans_enabled = enabled;
    g_semi_trans_mode = mode & 3;
}

void sw_set_mask_bits(int set_bit, int check_bit) {
    g_mask_set_bit = set_bit;
    g_mask_check_bit = check_bit;
}

void sw_set_texture_window(uint32_t word) {
    g_tw_mask_x = word & 0x1F;
    g_tw_mask_y = (word >> 5) & 0x1F;
    g_tw_off_x = (word >> 10) & 0x1F;
    g_tw_off_y = (word >> 15) & 0x1F;
}

void sw_set_color_modulation(int r, int g, int b, int raw) {
    g_mod_r = static_cast<uint8_t>((r & 0xFF) >> 3);
    g_mod_g = static_cast<uint8_t>((g & 0xFF) >> 3);
    g_mod_b = static_cast<uint8_t>((b & 0xFF) >> 3);
    g_raw_texture = raw;
}

void sw_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2) {
    // Positions from the precision shadow are clamped well outside the
    // drawable range so the scaled edge arithmetic can neither overflow nor
    // walk an unbounded number of rows.
    constexpr int kLimit = 4096 << 16;
    auto clamp = [](int v) { return v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v); };
    g_precise_x16[0] = clamp(x0);
    g_precise_y16[0] = clamp(y0);
    g_precise_x16[1] = clamp(x1);
    g_precise_y16[1] = clamp(y1);
    g_precise_x16[2] = clamp(x2);
    g_precise_y16[2] = clamp(y2);
    g_precise_valid = valid && !g_faithful_authority;
}

void sw_set_perspective_triangle(int valid, float q0, float q1, float q2) {
    g_perspective_q[0] = q0;
    g_perspective_q[1] = q1;
    g_perspective_q[2] = q2;
    if (valid && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f) {
        ++g_perspective_triangles;
        g_perspective_valid = !g_faithful_authority;
    } else {
        g_perspective_valid = 0;
    }
}

void sw_set_draw_area(int x1, int y1, int x2, int y2) {
    g_clip_x1 = std::clamp(x1, 0, kVramW - 1);
    g_clip_y1 = std::clamp(y1, 0, kVramH - 1);
    g_clip_x2 = std::clamp(x2, 0, kVramW - 1);
    g_clip_y2 = std::clamp(y2, 0, kVramH - 1);
}

void sw_get_draw_area(int* x1, int* y1, int* x2, int* y2) {
    if (x1) *x1 = g_clip_x1;
    if (y1) *y1 = g_clip_y1;
    if (x2) *x2 = g_clip_x2;
    if (y2) *y2 = g_clip_y2;
}

void sw_set_draw_offset(int, int) {}

void sw_renderer_rebind_vram(uint16_t* vram) { g_vram = vram; }

int sw_set_faithful_authority(int on) {
    g_faithful_authority = on != 0;
    if (g_faithful_authority) {
        g_precise_valid = 0;
        g_perspective_valid = 0;
        g_texture_filter = 0;
    } else {
        g_texture_filter = g_texture_filter_req;
    }
    return g_texture_filter;
}

int sw_faithful_authority(void) { return g_faithful_authority; }

int sw_perspective_triangle_count(void) { return g_perspective_triangles; }

const GpuRenderBackend SW_BACKEND = {
    "software",
    sw_renderer_init,
    sw_renderer_set_scale,
    sw_renderer_scale,
    sw_set_texture_filter,
    sw_texture_filter,
    sw_set_semi_transparency,
    sw_set_mask_bits,
    sw_set_texture_window,
    sw_set_color_modulation,
    sw_set_precise_triangle,
    sw_set_perspective_triangle,
    nullptr, /* set_dither: the software backend never dithers */
    sw_fill_rect,
    sw_copy_rect,
    sw_draw_flat_triangle,
    sw_draw_gouraud_triangle,
    sw_draw_textured_triangle,
    sw_draw_shaded_textured_triangle,
    sw_draw_flat_rect,
    sw_draw_textured_rect,
    sw_draw_textured_rect_scaled,
    sw_draw_line,
    sw_draw_shaded_line,
    sw_render_display,
    sw_render_display_hires,
    sw_vram_write,
    sw_vram_read,
    sw_vram_transfer_in,
    sw_vram_transfer_out,
    sw_set_draw_area,
    sw_get_draw_area,
    sw_set_draw_offset,
    sw_wide_configure,
    sw_wide_set_view,
    sw_wide_set_target,
    sw_wide_disable_target,
    sw_wide_clear,
    sw_wide_clear_margins,
    sw_render_wide_display,
    sw_wide_dump_full,
    nullptr, /* set_depth_triangle */
    nullptr, /* hd_texture_note */
    nullptr, /* vram_upload_open */
    sw_wide_feedback_rect,
    nullptr, /* display_mode_changed */
    sw_render_display_hires_rgba,
};

}  // extern "C"
