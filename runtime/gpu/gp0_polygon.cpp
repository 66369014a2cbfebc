// GP0 polygon commands 0x20..0x3F: decoding, size rejection, quad splitting,
// the drawing-area test and the sub-pixel and perspective hand-off.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_quad_capture.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/pgxp/pgxp.h"

using Tamarind::gp0::colour15;
using Tamarind::gp0::parse_vertex;

// Texture-correction switch (gpu_texture_correction_set) and its counters:
// calls, applied, correction off, no source address, precision missing.
int s_texture_correction_enabled = 0;
uint64_t s_texcorr[5];

namespace {

struct Tri {
    int32_t x[3], y[3];
};

// Words per vertex of a polygon packet: the position, plus a colour word when
// shaded and a texture word when textured; the first vertex follows the command.
int vertex_stride(uint32_t command) {
    return 1 + static_cast<int>((command >> 26) & 1) + static_cast<int>((command >> 28) & 1);
}

void decode_vertices(const int* word_index, int n, int32_t* xs, int32_t* ys) {
    for (int k = 0; k < n; ++k) parse_vertex(gp0_cmd_buf[word_index[k]], &xs[k], &ys[k]);
}

void add_offset(int32_t* xs, int32_t* ys, int n) {
    for (int k = 0; k < n; ++k) {
        xs[k] += draw_offset_x;
        ys[k] += draw_offset_y;
    }
}

// True when the bounding box of the n vertices misses the drawing area
// (widened into the revealed sides, in the command's form, when the frame is
// presented wide).
bool outside_draw_area(WsDrawRange form, const int32_t* xs, const int32_t* ys, int n) {
    const int32_t min_x = *std::min_element(xs, xs + n), max_x = *std::max_element(xs, xs + n);
    const int32_t min_y = *std::min_element(ys, ys + n), max_y = *std::max_element(ys, ys + n);
    int32_t left = 0, right = 0;
    ws_packet_draw_range(form, &left, &right);
    return max_x < left || min_x > right ||
           max_y < static_cast<int32_t>(draw_area_top) ||
           min_y > static_cast<int32_t>(draw_area_bottom);
}

// Textured polygons carry the texture page into the draw mode, even when the
// polygon is then rejected.
void apply_texture_page(uint32_t page_word) {
    const uint32_t page = page_word >> 16;
    texpage_x = page & 0xF;
    texpage_y = (page >> 4) & 1;
    semi_transparency = (page >> 5) & 3;
    texpage_colors = (page >> 7) & 3;
}

void modulation_from(uint32_t w) {
    gr_set_color_modulation(static_cast<int>(w & 0xFF), static_cast<int>((w >> 8) & 0xFF),
                            static_cast<int>((w >> 16) & 0xFF), Tamarind::gp0::raw_bit(w));
}

void set_semi() {
    gr_set_semi_transparency(Tamarind::gp0::semi_bit(gp0_cmd_buf[0]), static_cast<int>(semi_transparency));
}

int tex_u(uint32_t t) { return static_cast<int>(t & 0xFF); }
int tex_v(uint32_t t) { return static_cast<int>((t >> 8) & 0xFF); }
int page_of(uint32_t t1) { return static_cast<int>((t1 >> 16) & 0x1FF); }

// The rectangle of a quad whose four vertices sit on the four corners of one
// of positive size.
bool axis_aligned_rect(const int32_t* xs, const int32_t* ys, int32_t* x, int32_t* y, int32_t* w,
                       int32_t* h) {
    if (!ws_axis_aligned_quad(xs, ys)) return false;
    const int32_t min_x = *std::min_element(xs, xs + 4), max_x = *std::max_element(xs, xs + 4);
    const int32_t min_y = *std::min_element(ys, ys + 4), max_y = *std::max_element(ys, ys + 4);
    *x = min_x;
    *y = min_y;
    *w = max_x - min_x;
    *h = max_y - min_y;
    return true;
}

// Both halves of a quad: (P0, P1, P2) and (P2, P1, P3).
constexpr int kQuadHalf[2][3] = {{0, 1, 2}, {2, 1, 3}};

// Rejection of each half; returns false when both are rejected.
bool quad_halves(const int32_t* xs, const int32_t* ys, bool draw[2]) {
    draw[0] = !gpu_triangle_rejected(xs, ys, 0, 2);
    draw[1] = !gpu_triangle_rejected(xs, ys, 2, 3);
    return draw[0] || draw[1];
}

// Calls fn(h, xs, ys) with the vertices of each surviving half h.
template <class Fn>
void for_each_half(const int32_t* xs, const int32_t* ys, const bool draw[2], Fn fn) {
    for (int h = 0; h < 2; ++h) {
        if (!draw[h]) continue;
        int32_t hx[3], hy[3];
        for (int k = 0; k < 3; ++k) {
            hx[k] = xs[kQuadHalf[h][k]];
            hy[k] = ys[kQuadHalf[h][k]];
        }
        fn(h, hx, hy);
    }
}

uint32_t source_of(int word_index) {
    return gp0_cmd_source_addr + 4u * static_cast<uint32_t>(word_index);
}

// Native-wide projection correction: the coprocessor saturates screen x at
// the 11-bit limits, so a vertex far into a revealed side arrives at -1024 or
// 1023 and its triangle looks oversized or squashed against the limit. The
// precision layer still holds where the vertex really is.
bool projection_correction_on() {
    return s_native_wide_projection_correction && ws_native_wide_active() && ws_nw_configured_offset() > 0;
}

// Guest 16.16 x values beyond this are not trusted as screen positions.
constexpr int32_t kPreciseMin = -0x0FFFFFFF, kPreciseMax = 0x0FFFFFFE;

// The recorded x of a vertex word, when the record agrees with the word's
// decoded y and lies within the trusted range.
bool recorded_x(int word_index, int32_t y, int32_t* px) {
    int32_t qx = 0, qy = 0;
    uint16_t z = 0;
    const uint32_t word = gp0_cmd_buf[word_index];
    if (!gte_precision_load_word(source_of(word_index), static_cast<int>(word), &qx, &qy, &z)) return false;
    if ((qy >> 16) != y || qx < kPreciseMin || qx > kPreciseMax) return false;
    *px = qx;
    return true;
}

// An oversized triangle whose vertices all have records that explain their
// saturated x: it really spans into the revealed sides, and the OpenGL
// renderer draws it from the precise positions.
bool wide_recovery(const int32_t* xs, const int32_t* ys, const int vertex[3]) {
    if (!projection_correction_on() || gr_backend() != 1 || gp0_cmd_source_addr == Tamarind::gp0::kNoSource)
        return false;
    const int stride = vertex_stride(gp0_cmd_buf[0]);
    for (int k = 0; k < 3; ++k) {
        const int v = vertex[k];
        const int32_t x = xs[v], y = ys[v];
        int32_t px = 0;
        if (y == -1024 || y == 1023 || !recorded_x(stride * v + 1, y, &px)) return false;
        const bool agrees = x == -1024 ? px < -1023 * 65536 : x == 1023 ? px >= 1023 * 65536 : (px >> 16) == x;
        if (!agrees) return false;
    }
    return true;
}

// Decodes a triangle, rejects oversized ones, adds the drawing offset and
// tests the drawing area; false drops the command. Widescreen places it
// first in its own coordinates: a HUD part (shaded textured triangles) is
// narrowed for x-scale, and every triangle takes the native-wide HUD shift.
bool accept_triangle(WsDrawRange form, const int* words, int32_t* xs, int32_t* ys, bool hud = false) {
    decode_vertices(words, 3, xs, ys);
    if (gpu_triangle_rejected(xs, ys, 0, 2)) return false;
    if (hud) ws_auto_ui_transform_part(xs, ys);
    ws_nw_hud_shift_vertices(xs, 3);
    add_offset(xs, ys, 3);
    return !outside_draw_area(form, xs, ys, 3);
}

// The widescreen steps a quad kind takes before its drawing offset.
enum class QuadSteps { kTextured, kGouraud, kShadedTextured };

// A textured quad tagged for reveal edges continues into the revealed sides
// with its first texel, in its own rows.
void textured_reveal_fills(const int32_t* xs, const int32_t* ys, int sides) {
    const uint32_t* b = gp0_cmd_buf;
    WsStrip strips[2];
    const int n = ws_reveal_edge_strips(xs, ys, sides, ws_side_fill_offset(), strips);
    if (n <= 0) return;
    modulation_from(b[0]);
    set_semi();
    const int u = tex_u(b[2]), v = tex_v(b[2]);
    for (int i = 0; i < n; ++i) {
        const WsStrip& st = strips[i];
        if (st.x1 <= st.x0 || st.y1 <= st.y0) continue;
        gr_draw_textured_rect_scaled(st.x0 + draw_offset_x, st.y0 + draw_offset_y, st.x1 - st.x0, st.y1 - st.y0, u,
                                     v, u, v, Tamarind::gp0::palette_x(b[2]), Tamarind::gp0::palette_y(b[2]),
                                     page_of(b[4]));
    }
}

void quad_widescreen(QuadSteps steps, int32_t* xs, int32_t* ys) {
    switch (steps) {
        case QuadSteps::kTextured:
            // The screen tag places the quad first; a HUD item then moves
            // it from where the tag put it.
            ws_screen_transform_quad(xs);
            if (const int sides = ws_nw_reveal_edges(9)) {
                textured_reveal_fills(xs, ys, sides);
                return;
            }
            ws_auto_ui_transform_quad(xs, ys);
            ws_nw_backdrop_stretch_quad(xs, ys);
            ws_nw_hud_shift_vertices(xs, 4);
            return;
        case QuadSteps::kGouraud:
            if (ws_nw_radial_mask_transform(xs, ys)) return;
            ws_screen_transform_quad(xs);
            ws_auto_ui_transform_quad(xs, ys);
            ws_nw_backdrop_stretch_quad(xs, ys);
            ws_nw_hud_shift_vertices(xs, 4);
            return;
        case QuadSteps::kShadedTextured:
            ws_screen_transform_quad(xs);
            ws_auto_ui_transform_quad(xs, ys);
            ws_nw_hud_shift_vertices(xs, 4);
            return;
    }
}

// The same for a quad; draw[] tells which halves survived rejection.
bool accept_quad(WsDrawRange form, const int* words, int32_t* xs, int32_t* ys, bool draw[2], QuadSteps steps) {
    decode_vertices(words, 4, xs, ys);
    if (!quad_halves(xs, ys, draw)) return false;
    quad_widescreen(steps, xs, ys);
    add_offset(xs, ys, 4);
    return !outside_draw_area(form, xs, ys, 4);
}

}  // namespace

namespace Tamarind::gp0 {

void exec_flat_triangle() {
    static const int kWords[3] = {1, 2, 3};
    int32_t xs[3], ys[3];
    if (!accept_triangle(WS_RANGE_LAYOUT, kWords, xs, ys)) return;
    set_semi();
    prepare_precise_triangle(1, 2, 3, xs, ys);
    gr_draw_flat_triangle(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], colour15(gp0_cmd_buf[0]));
}

void exec_textured_triangle() {
    static const int kWords[3] = {1, 3, 5};
    const uint32_t* b = gp0_cmd_buf;
    int32_t xs[3], ys[3];
    if (native_wide_projective_draw()) return;
    apply_texture_page(b[4]);
    if (!accept_triangle(WS_RANGE_LAYOUT, kWords, xs, ys)) return;
    modulation_from(b[0]);
    set_semi();
    prepare_precise_triangle(1, 3, 5, xs, ys);
    prepare_texture_triangle(1, 3, 5);
    gr_draw_textured_triangle(xs[0], ys[0], tex_u(b[2]), tex_v(b[2]), xs[1], ys[1], tex_u(b[4]),
                              tex_v(b[4]), xs[2], ys[2], tex_u(b[6]), tex_v(b[6]),
                              palette_x(b[2]), palette_y(b[2]), page_of(b[4]));
}

void exec_gouraud_triangle() {
    static const int kWords[3] = {1, 3, 5};
    const uint32_t* b = gp0_cmd_buf;
    int32_t xs[3], ys[3];
    if (!accept_triangle(WS_RANGE_LAYOUT, kWords, xs, ys)) return;
    set_semi();
    prepare_precise_triangle(1, 3, 5, xs, ys);
    gr_draw_gouraud_triangle(xs[0], ys[0], colour15(b[0]), xs[1], ys[1], colour15(b[2]), xs[2],
                             ys[2], colour15(b[4]));
}

void exec_gouraud_quad() {
    static const int kWords[4] = {1, 3, 5, 7};
    static const int kColours[4] = {0, 2, 4, 6};
    static const int kTriWords[2][3] = {{1, 3, 5}, {5, 3, 7}};
    int32_t xs[4], ys[4];
    bool draw[2];
    if (!accept_quad(WS_RANGE_LAYOUT, kWords, xs, ys, draw, QuadSteps::kGouraud)) return;
    const uint32_t colours[4] = {gp0_cmd_buf[0], gp0_cmd_buf[2], gp0_cmd_buf[4], gp0_cmd_buf[6]};
    gpu_shaded_quad_capture_note(xs, ys, colours);
    set_semi();
    for_each_half(xs, ys, draw, [&](int h, int32_t* hx, int32_t* hy) {
        uint16_t c[3];
        for (int k = 0; k < 3; ++k) c[k] = colour15(gp0_cmd_buf[kColours[kQuadHalf[h][k]]]);
        prepare_precise_triangle(kTriWords[h][0], kTriWords[h][1], kTriWords[h][2], hx, hy);
        gr_draw_gouraud_triangle(hx[0], hy[0], c[0], hx[1], hy[1], c[1], hx[2], hy[2], c[2]);
    });
}

}  // namespace Tamarind::gp0

extern "C" {

int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int i, int j) {
    const int32_t tx[3] = {xs[i], xs[1], xs[j]}, ty[3] = {ys[i], ys[1], ys[j]};
    const int32_t span_x = *std::max_element(tx, tx + 3) - *std::min_element(tx, tx + 3);
    const int32_t span_y = *std::max_element(ty, ty + 3) - *std::min_element(ty, ty + 3);
    if (span_x < 1024 && span_y < 512) return 0;
    // The triangle's own vertices: a quad's second half is 2, 1, 3.
    const int vertex[3] = {i, 1, j};
    return !wide_recovery(xs, ys, vertex);
}

void prepare_precise_triangle(int w0, int w1, int w2, const int32_t* xs, const int32_t* ys) {
    const bool gl = gr_backend() == 1;
    const int words[3] = {w0, w1, w2};
    const bool correction = projection_correction_on();
    if (gl) {
        // Tell the renderer whether this is an oversized triangle let through
        // for its precise positions.
        int32_t dx[3], dy[3];
        decode_vertices(words, 3, dx, dy);
        const int32_t span_x = *std::max_element(dx, dx + 3) - *std::min_element(dx, dx + 3);
        const int32_t span_y = *std::max_element(dy, dy + 3) - *std::min_element(dy, dy + 3);
        gl_renderer_note_wide_triangle_recovery(correction && (span_x > 1023 || span_y > 511));
    }
    gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    const bool want_depth = gl && gl_renderer_pgxp_render_wanted();
    if (want_depth) gr_set_depth_triangle(0, 0.0f, 0.0f, 0.0f);
    const bool geometry = gte_geometry_correction_enabled();
    if (!geometry && !correction) {
        gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
        return;
    }
    int32_t px[3], py[3];
    float depth[3];
    int precise = 0;
    // The outcome for the precision layer's triangle ring.
    PGXPTriangleNote note{};
    note.frame = (uint32_t)s_frame_count;
    note.packet_addr = gp0_cmd_source_addr;
    note.command = gp0_cmd_buf[0];
    const int stride = vertex_stride(gp0_cmd_buf[0]);
    for (int k = 0; k < 3; ++k) {
        const uint32_t word = gp0_cmd_buf[words[k]];
        note.raw[k] = word;
        note.vertex[k] = (uint8_t)((words[k] - 1) / stride);
        int32_t x, y;
        parse_vertex(word, &x, &y);
        px[k] = x * 65536;
        py[k] = y * 65536;
        depth[k] = 0.0f;
        note.nx[k] = x;
        note.ny[k] = y;
        // A vertex counts once, whichever lookups found it.
        bool found = false;
        // A word with no known address can still be found by its value in
        // the coprocessor's geometry cache.
        if (geometry) {
            const uint32_t address =
                gp0_cmd_source_addr == Tamarind::gp0::kNoSource ? Tamarind::gp0::kNoSource : source_of(words[k]);
            int32_t qx = 0, qy = 0;
            uint16_t z = 0;
            const int result = pgxp_get_precise_vertex(address, word, x, y, &qx, &qy, &z);
            note.result[k] = (uint8_t)result;
            note.depth[k] = z;
            if (result) {
                found = true;
                px[k] = qx;
                py[k] = qy;
                depth[k] = static_cast<float>(z);
                if (z == 0xFFFF) {
                    const float unclamped = pgxp_get_unclamped_depth(address, word);
                    if (unclamped > 0.0f) depth[k] = unclamped;
                }
            }
        }
        int32_t wide_x = 0;
        if (correction && (x == -1024 || x == 1023) && gp0_cmd_source_addr != Tamarind::gp0::kNoSource &&
            recorded_x(words[k], y, &wide_x) && (x == -1024 ? wide_x < -1024 * 65536 : wide_x >= 1024 * 65536)) {
            found = true;
            px[k] = wide_x;
            ++s_native_wide_projection_vertices;
        }
        if (found) ++precise;
        note.px[k] = px[k];
        note.py[k] = py[k];
        // Follow the final screen vertex (drawing offset included).
        px[k] += (xs[k] - x) * 65536;
        py[k] += (ys[k] - y) * 65536;
    }
    note.precise = (uint8_t)precise;
    if (geometry) {
        pgxp_note_triangle(precise);
        pgxp_note_triangle_detail(&note);
    }
    if (want_depth && depth[0] != 0.0f && depth[1] != 0.0f && depth[2] != 0.0f) {
        gr_set_precise_triangle(1, px[0], py[0], px[1], py[1], px[2], py[2]);
        gr_set_depth_triangle(1, depth[0], depth[1], depth[2]);
    } else if (precise > 0) {
        gr_set_precise_triangle(1, px[0], py[0], px[1], py[1], px[2], py[2]);
    } else {
        gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    }
}

void prepare_texture_triangle(int w0, int w1, int w2) {
    gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    ++s_texcorr[0];
    if (!s_texture_correction_enabled) {
        ++s_texcorr[2];
        return;
    }
    if (gp0_cmd_source_addr == Tamarind::gp0::kNoSource) {
        ++s_texcorr[3];
        return;
    }
    const int words[3] = {w0, w1, w2};
    float w[3];
    for (int k = 0; k < 3; ++k) {
        const uint32_t word = gp0_cmd_buf[words[k]];
        const uint32_t key = psx_gpu_packet_key(source_of(words[k]));
        uint16_t z = 0;
        if (!gte_precision_load_word(key, word, nullptr, nullptr, &z) || z == 0) {
            ++s_texcorr[4];
            return;
        }
        float depth = static_cast<float>(z);
        if (z == 0xFFFF) {
            const float unclamped = pgxp_get_unclamped_depth(key, word);
            if (unclamped > 0.0f) depth = unclamped;
        }
        w[k] = 1.0f / depth;
    }
    const float m = std::max({w[0], w[1], w[2]});
    if (m <= 0.0f) {
        ++s_texcorr[4];
        return;
    }
    ++s_texcorr[1];
    gr_set_perspective_triangle(1, w[0] / m, w[1] / m, w[2] / m);
}

namespace {

bool rect_pattern(const int32_t* xs, const int32_t* ys) {
    return xs[0] == xs[2] && xs[1] == xs[3] && ys[0] == ys[1] && ys[2] == ys[3];
}

void fill_strips(const WsStrip* strips, int n, uint16_t colour) {
    for (int i = 0; i < n; ++i) {
        const WsStrip& s = strips[i];
        if (s.x1 <= s.x0 || s.y1 <= s.y0) continue;
        gr_draw_flat_rect(s.x0 + draw_offset_x, s.y0 + draw_offset_y, s.x1 - s.x0, s.y1 - s.y0, colour);
    }
}

// Widescreen placement of a flat quad in its own coordinates: masks and
// reveal edges continue into the revealed sides, a quad covering the whole
// display is drawn as one rectangle over the widened width (true: the
// command ends here), anything else is a HUD item, a backdrop or a plain
// quad.
bool flat_quad_widescreen(int32_t* xs, int32_t* ys, uint16_t colour) {
    const bool radial = ws_nw_radial_mask_transform(xs, ys) != 0;
    WsStrip strips[2];
    bool check = false, placed = true;
    if (ws_native_wide_active() && gp0_cmd_source_addr != 0xFFFFFFFFu && ws_screen_mask_tagged()) {
        set_semi();
        fill_strips(strips, ws_screen_mask_strips(xs, ys, ws_side_fill_offset(), strips), colour);
        ws_screen_transform_quad(xs);
        check = ws_axis_aligned_quad(xs, ys) != 0;
    } else if (radial) {
        ws_screen_transform_quad(xs);
        check = ws_axis_aligned_quad(xs, ys) != 0;
    } else if (const int sides = ws_nw_reveal_edges(5)) {
        set_semi();
        fill_strips(strips, ws_reveal_edge_strips(xs, ys, sides, ws_side_fill_offset(), strips), colour);
        ws_screen_transform_quad(xs);
        check = xs[0] == xs[2];
    } else {
        ws_auto_ui_transform_quad(xs, ys);
        ws_screen_transform_quad(xs);
        check = ws_axis_aligned_quad(xs, ys) != 0;
        placed = false;
    }
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const int32_t H = d.height ? static_cast<int32_t>(d.height) : 240;
    // Full screen from the display's left edge; a quad over the right half
    // of a split alone goes on to the backdrop stretch, which measures from
    // that half.
    if (check && rect_pattern(xs, ys) && xs[0] < xs[1] && ys[0] < ys[2] && xs[0] <= 0 && xs[1] >= ws_disp_w() &&
        ys[0] <= 0 && ys[2] >= H) {
        int32_t x = xs[0], w = xs[1] - xs[0];
        ws_expand_fullscreen_rect(&x, ys[0], &w, ys[2] - ys[0]);
        set_semi();
        gr_draw_flat_rect(x + draw_offset_x, ys[0] + draw_offset_y, w, ys[2] - ys[0], colour);
        return true;
    }
    if (!placed) {
        ws_nw_backdrop_stretch_quad(xs, ys);
        ws_nw_hud_shift_vertices(xs, 4);
    }
    return false;
}

}  // namespace

void gp0_exec_mono_quad(void) {
    static const int kWords[4] = {1, 2, 3, 4};
    static const int kTriWords[2][3] = {{1, 2, 3}, {3, 2, 4}};
    int32_t xs[4], ys[4];
    bool draw[2];
    const uint16_t colour = colour15(gp0_cmd_buf[0]);
    decode_vertices(kWords, 4, xs, ys);
    if (rect_pattern(xs, ys) &&
        ws_draw_split_divider(xs[0], ys[0], xs[1], ys[2], colour, Tamarind::gp0::semi_bit(gp0_cmd_buf[0])))
        return;
    if (!quad_halves(xs, ys, draw)) return;
    if (ws_mode != 0 && flat_quad_widescreen(xs, ys, colour)) return;
    add_offset(xs, ys, 4);
    if (outside_draw_area(WS_RANGE_TARGET, xs, ys, 4)) return;
    set_semi();
    int32_t rx, ry, rw, rh;
    // A blended rectangle drawn as two triangles would not blend its
    // diagonal twice anyway, but one rectangle is cheaper and exact.
    if (Tamarind::gp0::semi_bit(gp0_cmd_buf[0]) && axis_aligned_rect(xs, ys, &rx, &ry, &rw, &rh)) {
        gr_draw_flat_rect(rx, ry, rw, rh, colour);
        return;
    }
    for_each_half(xs, ys, draw, [&](int h, int32_t* hx, int32_t* hy) {
        prepare_precise_triangle(kTriWords[h][0], kTriWords[h][1], kTriWords[h][2], hx, hy);
        gr_draw_flat_triangle(hx[0], hy[0], hx[1], hy[1], hx[2], hy[2], colour);
    });
}

namespace {

// Draws an axis-aligned textured quad as a sprite; false sends it to the
// triangle path.
bool textured_quad_as_sprite(const int32_t* xs, const int32_t* ys) {
    const uint32_t* b = gp0_cmd_buf;
    const int u[4] = {tex_u(b[2]), tex_u(b[4]), tex_u(b[6]), tex_u(b[8])};
    const int v[4] = {tex_v(b[2]), tex_v(b[4]), tex_v(b[6]), tex_v(b[8])};
    if (!(ys[1] == ys[0] && ys[3] == ys[2] && xs[2] == xs[0] && xs[3] == xs[1])) return false;
    if (!(v[1] == v[0] && v[3] == v[2] && u[2] == u[0] && u[3] == u[1])) return false;
    if ((gte_geometry_correction_enabled() || s_texture_correction_enabled) &&
        gp0_cmd_source_addr != Tamarind::gp0::kNoSource) {
        static const int kWords[4] = {1, 3, 5, 7};
        int precise = 0;
        for (int idx : kWords) {
            int32_t x, y;
            parse_vertex(b[idx], &x, &y);
            if (pgxp_probe_precise_vertex(source_of(idx), b[idx], x, y) == 2) ++precise;
        }
        if (precise == 4) {
            pgxp_note_rect_bypass(1);
            return false;
        }
        if (precise > 0) pgxp_note_rect_bypass(0);
    }
    const int width = std::abs(xs[1] - xs[0]);
    const int height = std::abs(ys[2] - ys[0]);
    if (width < 1 || height < 1) return false;
    const bool mirrored_x = xs[0] > xs[1];
    const bool mirrored_y = ys[0] > ys[2];
    const int left = std::min(xs[0], xs[1]), top = std::min(ys[0], ys[2]);
    const int u_left = mirrored_x ? u[1] : u[0], u_right = mirrored_x ? u[0] : u[1];
    const int v_top = mirrored_y ? v[2] : v[0], v_bottom = mirrored_y ? v[0] : v[2];
    if (u_right - u_left == width && v_bottom - v_top == height) {
        gr_draw_textured_rect(left, top, width, height, u_left, v_top, Tamarind::gp0::palette_x(b[2]),
                              Tamarind::gp0::palette_y(b[2]), page_of(b[4]));
    } else {
        gr_draw_textured_rect_scaled(left, top, width, height, u_left, v_top, u_right, v_bottom,
                                     Tamarind::gp0::palette_x(b[2]), Tamarind::gp0::palette_y(b[2]), page_of(b[4]));
    }
    return true;
}

}  // namespace

void gp0_exec_textured_quad(void) {
    static const int kWords[4] = {1, 3, 5, 7};
    static const int kTex[4] = {2, 4, 6, 8};
    static const int kTriWords[2][3] = {{1, 3, 5}, {5, 3, 7}};
    const uint32_t* b = gp0_cmd_buf;
    if (native_wide_projective_draw()) return;
    apply_texture_page(b[4]);
    int32_t xs[4], ys[4];
    bool draw[2];
    if (!accept_quad(WS_RANGE_TARGET, kWords, xs, ys, draw, QuadSteps::kTextured)) return;
    modulation_from(b[0]);
    set_semi();
    if (textured_quad_as_sprite(xs, ys)) return;
    for_each_half(xs, ys, draw, [&](int h, int32_t* hx, int32_t* hy) {
        int u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t t = b[kTex[kQuadHalf[h][k]]];
            u[k] = tex_u(t);
            v[k] = tex_v(t);
        }
        prepare_precise_triangle(kTriWords[h][0], kTriWords[h][1], kTriWords[h][2], hx, hy);
        prepare_texture_triangle(kTriWords[h][0], kTriWords[h][1], kTriWords[h][2]);
        gr_draw_textured_triangle(hx[0], hy[0], u[0], v[0], hx[1], hy[1], u[1], v[1], hx[2], hy[2],
                                  u[2], v[2], Tamarind::gp0::palette_x(b[2]), Tamarind::gp0::palette_y(b[2]),
                                  page_of(b[4]));
    });
}

namespace {

// Word layout of a Gouraud textured vertex k: colour, position, texture.
struct ShadedTexVertex {
    int colour, pos, tex;
};

// A mod's packet drawn from a texture bank may carry precise geometry behind
// it; its positions and weights replace what the precision layer gave.
void apply_bank_precision() {
    float weights[3], positions[6];
    if (!mod_texture_packet_precision(gp0_cmd_source_addr, weights, positions)) return;
    int32_t p[6];
    for (int k = 0; k < 3; ++k) {
        p[2 * k] = static_cast<int32_t>((static_cast<double>(positions[2 * k]) + draw_offset_x) * 65536.0);
        p[2 * k + 1] = static_cast<int32_t>((static_cast<double>(positions[2 * k + 1]) + draw_offset_y) * 65536.0);
    }
    gr_set_precise_triangle(1, p[0], p[1], p[2], p[3], p[4], p[5]);
    gr_set_perspective_triangle(1, weights[0], weights[1], weights[2]);
}

void draw_shaded_textured(const int32_t* xs, const int32_t* ys, const ShadedTexVertex* v, bool bank = false) {
    const uint32_t* b = gp0_cmd_buf;
    uint32_t c[3];
    int u[3], tv[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = b[v[k].colour] & 0xFFFFFF;
        u[k] = tex_u(b[v[k].tex]);
        tv[k] = tex_v(b[v[k].tex]);
    }
    prepare_precise_triangle(v[0].pos, v[1].pos, v[2].pos, xs, ys);
    prepare_texture_triangle(v[0].pos, v[1].pos, v[2].pos);
    if (bank) apply_bank_precision();
    gr_draw_shaded_textured_triangle(xs[0], ys[0], u[0], tv[0], c[0], xs[1], ys[1], u[1], tv[1],
                                     c[1], xs[2], ys[2], u[2], tv[2], c[2], Tamarind::gp0::palette_x(b[2]),
                                     Tamarind::gp0::palette_y(b[2]), page_of(b[5]), Tamarind::gp0::raw_bit(b[0]));
}

constexpr ShadedTexVertex kShadedTexVertex[4] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}};

}  // namespace

void gp0_exec_shaded_textured_tri(void) {
    static const int kWords[3] = {1, 4, 7};
    int32_t xs[3], ys[3];
    if (native_wide_projective_draw()) return;
    apply_texture_page(gp0_cmd_buf[5]);
    if (!accept_triangle(WS_RANGE_TARGET, kWords, xs, ys, true)) return;
    // Mod texture banks exist only on the OpenGL backend.
    bool bank = false;
    if (gr_backend() == 1) {
        const uint16_t id = mod_texture_packet_bank(gp0_cmd_source_addr, gp0_cmd_buf, 9);
        bank = id != 0 && gl_renderer_select_texture_bank(id);
    }
    set_semi();
    draw_shaded_textured(xs, ys, kShadedTexVertex, bank);
    if (bank) gl_renderer_select_texture_bank(0);
}

void gp0_exec_shaded_textured_quad(void) {
    static const int kWords[4] = {1, 4, 7, 10};
    int32_t xs[4], ys[4];
    if (native_wide_projective_draw()) return;
    apply_texture_page(gp0_cmd_buf[5]);
    bool draw[2];
    if (!accept_quad(WS_RANGE_TARGET, kWords, xs, ys, draw, QuadSteps::kShadedTextured)) return;
    set_semi();
    for_each_half(xs, ys, draw, [&](int h, int32_t* hx, int32_t* hy) {
        const ShadedTexVertex v[3] = {kShadedTexVertex[kQuadHalf[h][0]],
                                      kShadedTexVertex[kQuadHalf[h][1]],
                                      kShadedTexVertex[kQuadHalf[h][2]]};
        draw_shaded_textured(hx, hy, v);
    });
}

}  // extern "C"
