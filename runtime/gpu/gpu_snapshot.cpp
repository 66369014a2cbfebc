// The GPU register block: one field list drives writing, reading, checking and
// the co-simulation dump, so the four cannot drift apart.
#include "runtime/gpu/gpu_snapshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"

namespace {

// The block's fields as plain values, in block order. Reading fills one of
// these first, so a block is checked whole before any live field changes.
struct Fields {
    uint32_t texpage_x, texpage_y, semi_transparency, texpage_colors;
    uint32_t dither_enabled, draw_to_display, texture_disable, texture_window_value;
    uint32_t set_mask_bit, check_mask_bit, interlace_field, reverse_flag;
    uint32_t draw_area_left, draw_area_top, draw_area_right, draw_area_bottom;
    uint32_t draw_offset_x, draw_offset_y;
    uint32_t hres1, hres2, vres, video_mode, display_depth, vertical_interlace;
    uint32_t display_disabled, irq1_flag, dma_direction, lcf;
    uint32_t display_area_x, display_area_y;
    uint32_t h_display_x1, h_display_x2, v_display_y1, v_display_y2;
    uint32_t gpuread_latch;
    uint32_t gp0_state;
    uint32_t gp0_cmd_buf[16];
    uint32_t gp0_words_collected, gp0_words_needed;
    uint32_t gp0_next_source_addr, gp0_cmd_source_addr;
    uint16_t polyline_color;
    uint32_t polyline_prev_x, polyline_prev_y;
    uint16_t polyline_prev_c;
    uint32_t polyline_semi_trans, polyline_has_prev;
    uint16_t vram_write_x, vram_write_y, vram_write_w, vram_write_h, vram_write_col, vram_write_row;
    uint32_t vram_write_remaining;
    uint32_t vram_read_active;
    uint16_t vram_read_x, vram_read_y, vram_read_w, vram_read_h, vram_read_col, vram_read_row;
    // Display staging; not part of the co-simulation dump.
    uint32_t d24_upload_x1;
    uint32_t d24_hold_word;
    uint32_t d24_prev_disp_h;
    uint32_t gpuread_data_last;
    uint32_t d24_streaming;
    uint32_t d24_rows[16];
};

// Calls f(name, field) for every field in block order; `dumped` is false for
// the staging fields the dump leaves out.
template <class S, class F>
void each_field(S& s, F&& f) {
#define TAMARIND_GPU_FIELD(name) f(#name, s.name, true)
    TAMARIND_GPU_FIELD(texpage_x);
    TAMARIND_GPU_FIELD(texpage_y);
    TAMARIND_GPU_FIELD(semi_transparency);
    TAMARIND_GPU_FIELD(texpage_colors);
    TAMARIND_GPU_FIELD(dither_enabled);
    TAMARIND_GPU_FIELD(draw_to_display);
    TAMARIND_GPU_FIELD(texture_disable);
    TAMARIND_GPU_FIELD(texture_window_value);
    TAMARIND_GPU_FIELD(set_mask_bit);
    TAMARIND_GPU_FIELD(check_mask_bit);
    TAMARIND_GPU_FIELD(interlace_field);
    TAMARIND_GPU_FIELD(reverse_flag);
    TAMARIND_GPU_FIELD(draw_area_left);
    TAMARIND_GPU_FIELD(draw_area_top);
    TAMARIND_GPU_FIELD(draw_area_right);
    TAMARIND_GPU_FIELD(draw_area_bottom);
    TAMARIND_GPU_FIELD(draw_offset_x);
    TAMARIND_GPU_FIELD(draw_offset_y);
    TAMARIND_GPU_FIELD(hres1);
    TAMARIND_GPU_FIELD(hres2);
    TAMARIND_GPU_FIELD(vres);
    TAMARIND_GPU_FIELD(video_mode);
    TAMARIND_GPU_FIELD(display_depth);
    TAMARIND_GPU_FIELD(vertical_interlace);
    TAMARIND_GPU_FIELD(display_disabled);
    TAMARIND_GPU_FIELD(irq1_flag);
    TAMARIND_GPU_FIELD(dma_direction);
    TAMARIND_GPU_FIELD(lcf);
    TAMARIND_GPU_FIELD(display_area_x);
    TAMARIND_GPU_FIELD(display_area_y);
    TAMARIND_GPU_FIELD(h_display_x1);
    TAMARIND_GPU_FIELD(h_display_x2);
    TAMARIND_GPU_FIELD(v_display_y1);
    TAMARIND_GPU_FIELD(v_display_y2);
    TAMARIND_GPU_FIELD(gpuread_latch);
    TAMARIND_GPU_FIELD(gp0_state);
    for (int i = 0; i < 16; ++i) f(nullptr, s.gp0_cmd_buf[i], true);
    TAMARIND_GPU_FIELD(gp0_words_collected);
    TAMARIND_GPU_FIELD(gp0_words_needed);
    TAMARIND_GPU_FIELD(gp0_next_source_addr);
    TAMARIND_GPU_FIELD(gp0_cmd_source_addr);
    TAMARIND_GPU_FIELD(polyline_color);
    TAMARIND_GPU_FIELD(polyline_prev_x);
    TAMARIND_GPU_FIELD(polyline_prev_y);
    TAMARIND_GPU_FIELD(polyline_prev_c);
    TAMARIND_GPU_FIELD(polyline_semi_trans);
    TAMARIND_GPU_FIELD(polyline_has_prev);
    TAMARIND_GPU_FIELD(vram_write_x);
    TAMARIND_GPU_FIELD(vram_write_y);
    TAMARIND_GPU_FIELD(vram_write_w);
    TAMARIND_GPU_FIELD(vram_write_h);
    TAMARIND_GPU_FIELD(vram_write_col);
    TAMARIND_GPU_FIELD(vram_write_row);
    TAMARIND_GPU_FIELD(vram_write_remaining);
    TAMARIND_GPU_FIELD(vram_read_active);
    TAMARIND_GPU_FIELD(vram_read_x);
    TAMARIND_GPU_FIELD(vram_read_y);
    TAMARIND_GPU_FIELD(vram_read_w);
    TAMARIND_GPU_FIELD(vram_read_h);
    TAMARIND_GPU_FIELD(vram_read_col);
    TAMARIND_GPU_FIELD(vram_read_row);
#undef TAMARIND_GPU_FIELD
    f("s_d24_upload_x1", s.d24_upload_x1, false);
    f("s_d24_present_hold", s.d24_hold_word, false);
    f("s_d24_prev_disp_h", s.d24_prev_disp_h, false);
    f("gpuread_data_last", s.gpuread_data_last, false);
    f("s_d24_streaming", s.d24_streaming, false);
    for (int i = 0; i < 16; ++i) f(nullptr, s.d24_rows[i], false);
}

// Little-endian cursor over a block: the writer counts when there is no
// buffer and stops at the first field that does not fit; the reader refuses
// a field longer than what remains.
struct Cursor {
    uint8_t* out = nullptr;
    const uint8_t* in = nullptr;
    size_t pos = 0, end = 0;
    bool ok = true;
};

void pst_w_bytes(Cursor& c, const uint8_t* bytes, size_t n) {
    if (c.out) {
        if (!c.ok || c.pos + n > c.end) {
            c.ok = false;
            return;
        }
        std::memcpy(c.out + c.pos, bytes, n);
    }
    c.pos += n;
}

void pst_w_u32(Cursor& c, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    pst_w_bytes(c, b, 4);
}

bool pst_r_fits(Cursor& c, size_t n) {
    if (!c.ok || c.pos + n > c.end) c.ok = false;
    return c.ok;
}

void pst_r_u32(Cursor& c, uint32_t& v) {
    if (!pst_r_fits(c, 4)) return;
    const uint8_t* b = c.in + c.pos;
    v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
        static_cast<uint32_t>(b[3]) << 24;
    c.pos += 4;
}

void pst_r_u16(Cursor& c, uint16_t& v) {
    if (!pst_r_fits(c, 2)) return;
    v = static_cast<uint16_t>(c.in[c.pos] | c.in[c.pos + 1] << 8);
    c.pos += 2;
}

void pst_w(Cursor& c, uint32_t v) { pst_w_u32(c, v); }
// The 16-bit fields go out as their two bytes, low first.
void pst_w(Cursor& c, uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    pst_w_bytes(c, b, 2);
}
void pst_r(Cursor& c, uint32_t& v) { pst_r_u32(c, v); }
void pst_r(Cursor& c, uint16_t& v) { pst_r_u16(c, v); }

void capture(Fields& f) {
    f.texpage_x = texpage_x, f.texpage_y = texpage_y, f.semi_transparency = semi_transparency;
    f.texpage_colors = texpage_colors, f.dither_enabled = dither_enabled, f.draw_to_display = draw_to_display;
    f.texture_disable = texture_disable, f.texture_window_value = texture_window_value;
    f.set_mask_bit = set_mask_bit, f.check_mask_bit = check_mask_bit, f.interlace_field = interlace_field;
    f.reverse_flag = reverse_flag;
    f.draw_area_left = draw_area_left, f.draw_area_top = draw_area_top;
    f.draw_area_right = draw_area_right, f.draw_area_bottom = draw_area_bottom;
    f.draw_offset_x = static_cast<uint32_t>(draw_offset_x), f.draw_offset_y = static_cast<uint32_t>(draw_offset_y);
    f.hres1 = hres1, f.hres2 = hres2, f.vres = vres, f.video_mode = video_mode, f.display_depth = display_depth;
    f.vertical_interlace = vertical_interlace, f.display_disabled = display_disabled, f.irq1_flag = irq1_flag;
    f.dma_direction = dma_direction, f.lcf = lcf;
    f.display_area_x = display_area_x, f.display_area_y = display_area_y;
    f.h_display_x1 = h_display_x1, f.h_display_x2 = h_display_x2;
    f.v_display_y1 = v_display_y1, f.v_display_y2 = v_display_y2;
    f.gpuread_latch = gpuread_latch, f.gp0_state = gp0_state;
    std::memcpy(f.gp0_cmd_buf, gp0_cmd_buf, sizeof f.gp0_cmd_buf);
    f.gp0_words_collected = static_cast<uint32_t>(gp0_words_collected);
    f.gp0_words_needed = static_cast<uint32_t>(gp0_words_needed);
    f.gp0_next_source_addr = gp0_next_source_addr, f.gp0_cmd_source_addr = gp0_cmd_source_addr;
    f.polyline_color = polyline_color;
    f.polyline_prev_x = static_cast<uint32_t>(polyline_prev_x);
    f.polyline_prev_y = static_cast<uint32_t>(polyline_prev_y);
    f.polyline_prev_c = polyline_prev_c, f.polyline_semi_trans = polyline_semi_trans;
    f.polyline_has_prev = polyline_has_prev;
    f.vram_write_x = vram_write_x, f.vram_write_y = vram_write_y, f.vram_write_w = vram_write_w;
    f.vram_write_h = vram_write_h, f.vram_write_col = vram_write_col, f.vram_write_row = vram_write_row;
    f.vram_write_remaining = vram_write_remaining, f.vram_read_active = vram_read_active;
    f.vram_read_x = vram_read_x, f.vram_read_y = vram_read_y, f.vram_read_w = vram_read_w;
    f.vram_read_h = vram_read_h, f.vram_read_col = vram_read_col, f.vram_read_row = vram_read_row;
    f.d24_upload_x1 = s_d24_upload_x1;
    // Bit 9 marks the form that stores the skip flag itself.
    f.d24_hold_word = (static_cast<uint32_t>(s_d24_present_hold) & 0xFFu) | (s_d24_present_skip ? 1u << 8 : 0u) |
                      1u << 9;
    f.d24_prev_disp_h = s_d24_prev_disp_h;
    f.gpuread_data_last = gpuread_data_last;
    f.d24_streaming = static_cast<uint32_t>(s_d24_streaming);
    std::memset(f.d24_rows, 0, sizeof f.d24_rows);
    for (uint32_t row = 0; row < 512; ++row) {
        if (s_d24_rows[row]) f.d24_rows[row >> 5] |= 1u << (row & 31);
    }
}

void apply(const Fields& f) {
    texpage_x = f.texpage_x, texpage_y = f.texpage_y, semi_transparency = f.semi_transparency;
    texpage_colors = f.texpage_colors, dither_enabled = f.dither_enabled, draw_to_display = f.draw_to_display;
    texture_disable = f.texture_disable, texture_window_value = f.texture_window_value;
    set_mask_bit = f.set_mask_bit, check_mask_bit = f.check_mask_bit, interlace_field = f.interlace_field;
    reverse_flag = f.reverse_flag;
    draw_area_left = f.draw_area_left, draw_area_top = f.draw_area_top;
    draw_area_right = f.draw_area_right, draw_area_bottom = f.draw_area_bottom;
    draw_offset_x = static_cast<int32_t>(f.draw_offset_x), draw_offset_y = static_cast<int32_t>(f.draw_offset_y);
    hres1 = f.hres1, hres2 = f.hres2, vres = f.vres, video_mode = f.video_mode, display_depth = f.display_depth;
    vertical_interlace = f.vertical_interlace, display_disabled = f.display_disabled, irq1_flag = f.irq1_flag;
    dma_direction = f.dma_direction, lcf = f.lcf;
    display_area_x = f.display_area_x, display_area_y = f.display_area_y;
    h_display_x1 = f.h_display_x1, h_display_x2 = f.h_display_x2;
    v_display_y1 = f.v_display_y1, v_display_y2 = f.v_display_y2;
    gpuread_latch = f.gpuread_latch, gp0_state = f.gp0_state;
    std::memcpy(gp0_cmd_buf, f.gp0_cmd_buf, sizeof gp0_cmd_buf);
    gp0_words_collected = static_cast<int32_t>(f.gp0_words_collected);
    gp0_words_needed = static_cast<int32_t>(f.gp0_words_needed);
    gp0_next_source_addr = f.gp0_next_source_addr, gp0_cmd_source_addr = f.gp0_cmd_source_addr;
    polyline_color = f.polyline_color;
    polyline_prev_x = static_cast<int32_t>(f.polyline_prev_x);
    polyline_prev_y = static_cast<int32_t>(f.polyline_prev_y);
    polyline_prev_c = f.polyline_prev_c, polyline_semi_trans = f.polyline_semi_trans;
    polyline_has_prev = f.polyline_has_prev;
    vram_write_x = f.vram_write_x, vram_write_y = f.vram_write_y, vram_write_w = f.vram_write_w;
    vram_write_h = f.vram_write_h, vram_write_col = f.vram_write_col, vram_write_row = f.vram_write_row;
    vram_write_remaining = f.vram_write_remaining, vram_read_active = f.vram_read_active;
    vram_read_x = f.vram_read_x, vram_read_y = f.vram_read_y, vram_read_w = f.vram_read_w;
    vram_read_h = f.vram_read_h, vram_read_col = f.vram_read_col, vram_read_row = f.vram_read_row;
    s_d24_upload_x1 = f.d24_upload_x1;
    const uint32_t hold = f.d24_hold_word;
    s_d24_present_hold = static_cast<int>(hold & 0xFFu);
    // Blocks without bit 9 derive the skip flag from the hold.
    s_d24_present_skip = (hold & (1u << 9)) ? static_cast<int>((hold >> 8) & 1u) : ((hold & 0x1FFu) != 0);
    s_d24_prev_disp_h = f.d24_prev_disp_h;
    gpuread_data_last = f.gpuread_data_last;
    s_d24_streaming = f.d24_streaming != 0;
    for (uint32_t row = 0; row < 512; ++row) s_d24_rows[row] = (f.d24_rows[row >> 5] >> (row & 31)) & 1u;
}

// Every value a running GPU can give the field: GP0 and GP1 mask what they
// store, a command being collected stays inside the 16-word buffer and a
// transfer inside VRAM's 1024 x 512 and the upload staging buffer.
bool fields_valid(const Fields& f) {
    auto at_most = [](uint32_t v, uint32_t max) { return v <= max; };
    auto offset_ok = [](uint32_t v) {
        const auto s = static_cast<int32_t>(v);
        return s >= -1024 && s <= 1023;
    };
    const bool flags = at_most(f.texpage_y, 1) && at_most(f.dither_enabled, 1) && at_most(f.draw_to_display, 1) &&
                       at_most(f.texture_disable, 1) && at_most(f.set_mask_bit, 1) && at_most(f.check_mask_bit, 1) &&
                       at_most(f.interlace_field, 1) && at_most(f.reverse_flag, 1) && at_most(f.hres2, 1) &&
                       at_most(f.vres, 1) && at_most(f.video_mode, 1) && at_most(f.display_depth, 1) &&
                       at_most(f.vertical_interlace, 1) && at_most(f.display_disabled, 1) &&
                       at_most(f.irq1_flag, 1) && at_most(f.lcf, 1) && at_most(f.polyline_semi_trans, 1) &&
                       at_most(f.vram_read_active, 1);
    if (!flags) return false;
    if (!at_most(f.texpage_x, 15) || !at_most(f.semi_transparency, 3) || !at_most(f.texpage_colors, 3) ||
        !at_most(f.texture_window_value, 0xFFFFF) || !at_most(f.hres1, 3) || !at_most(f.dma_direction, 3)) {
        return false;
    }
    if (!at_most(f.draw_area_left, 0x3FF) || !at_most(f.draw_area_top, 0x3FF) ||
        !at_most(f.draw_area_right, 0x3FF) || !at_most(f.draw_area_bottom, 0x3FF) ||
        !offset_ok(f.draw_offset_x) || !offset_ok(f.draw_offset_y)) {
        return false;
    }
    if (!at_most(f.display_area_x, 0x3FF) || !at_most(f.display_area_y, 0x1FF) ||
        !at_most(f.h_display_x1, 0xFFF) || !at_most(f.h_display_x2, 0xFFF) || !at_most(f.v_display_y1, 0x3FF) ||
        !at_most(f.v_display_y2, 0x3FF)) {
        return false;
    }
    if (!at_most(f.gp0_state, 4) || !at_most(f.gp0_words_collected, 16) || !at_most(f.gp0_words_needed, 16)) {
        return false;
    }
    if (f.gp0_state == 1) {
        // A command being collected is one that takes that many words.
        const int words = gp0_command_word_count(static_cast<uint8_t>(f.gp0_cmd_buf[0] >> 24));
        if (words < 2 || f.gp0_words_needed != static_cast<uint32_t>(words) || f.gp0_words_collected == 0 ||
            f.gp0_words_collected >= f.gp0_words_needed) {
            return false;
        }
    }
    if (!at_most(f.polyline_has_prev, 3)) return false;
    const bool write_rect = at_most(f.vram_write_x, 1023) && at_most(f.vram_write_y, 511) &&
                            at_most(f.vram_write_w, 1024) && at_most(f.vram_write_h, 512);
    const bool read_rect = at_most(f.vram_read_x, 1023) && at_most(f.vram_read_y, 511) &&
                           at_most(f.vram_read_w, 1024) && at_most(f.vram_read_h, 512) &&
                           at_most(f.vram_read_col, 1024) && at_most(f.vram_read_row, 512);
    if (!write_rect || !read_rect) return false;
    if (f.gp0_state == 2) {
        const uint32_t pixels = static_cast<uint32_t>(f.vram_write_w) * f.vram_write_h;
        if (f.vram_write_w == 0 || f.vram_write_h == 0 || f.vram_write_col >= f.vram_write_w ||
            f.vram_write_row >= f.vram_write_h || f.vram_write_remaining == 0 ||
            f.vram_write_remaining > (pixels + 1) / 2) {
            return false;
        }
    }
    return at_most(f.d24_upload_x1, 1024);
}

size_t gpu_snap_emit(const Fields& f, uint8_t* out, size_t size) {
    Cursor c;
    c.out = out;
    c.end = size;
    each_field(f, [&](const char*, auto v, bool) { pst_w(c, v); });
    return c.ok ? c.pos : 0;
}

bool gpu_snap_parse(const uint8_t* in, size_t size, Fields& f) {
    Cursor c;
    c.in = in;
    c.end = size;
    each_field(f, [&](const char*, auto& v, bool) { pst_r(c, v); });
    return c.ok && c.pos == size;
}

size_t block_bytes() {
    static const size_t n = [] {
        Fields f{};
        return gpu_snap_emit(f, nullptr, 0);
    }();
    return n;
}

// The renderer and the host side follow the restored registers.
void resync_after_read() {
    psx_video_timing_set_pal(static_cast<int>(video_mode & 1));
    ws_reset_classification_keep_fmv();
    gr_set_draw_area(static_cast<int>(draw_area_left), static_cast<int>(draw_area_top),
                     static_cast<int>(draw_area_right), static_cast<int>(draw_area_bottom));
    gr_set_dither(static_cast<int>(dither_enabled));
    gr_vram_upload_set_open(gp0_state == 2);
    ws_nw_sync_target();
}

// Render-pass checkpoint storage.
constexpr size_t kPassCapacity = 512;
uint8_t s_pass_regs[kPassCapacity];
size_t s_pass_regs_len = 0;
uint32_t s_pass_poll_count = 0;
uint32_t s_pass_doff_cnt = 0;
int32_t s_pass_doff_min = 0, s_pass_doff_max = 0;
SplitTraceRecord s_pass_split_this{};
std::vector<uint8_t> s_pass_presentation;

}  // namespace

extern "C" {

uint32_t gpu_snapshot_bytes(void) { return static_cast<uint32_t>(block_bytes()); }

int gpu_snapshot_write(void* out) {
    if (!out) return 1;
    Fields f{};
    capture(f);
    return gpu_snap_emit(f, static_cast<uint8_t*>(out), block_bytes()) == block_bytes();
}

int gpu_snapshot_validate(const void* in, uint32_t size) {
    Fields f{};
    return in && size == block_bytes() && gpu_snap_parse(static_cast<const uint8_t*>(in), size, f) && fields_valid(f);
}

int gpu_snapshot_read(const void* in, uint32_t size) {
    Fields f{};
    if (!in || size != block_bytes() || !gpu_snap_parse(static_cast<const uint8_t*>(in), size, f) || !fields_valid(f)) {
        return 0;
    }
    apply(f);
    resync_after_read();
    return 1;
}

uint32_t gpu_cosim_snapshot_bytes(void) { return gpu_snapshot_bytes(); }
int gpu_cosim_snapshot_write(void* out) { return gpu_snapshot_write(out); }

void gpu_cosim_dump(char* buf, int size) {
    if (!buf || size < 2) return;
    buf[0] = '\0';
    Fields f{};
    capture(f);
    size_t used = 0;
    bool cut = false, failed = false;
    int cmd_index = 0;
    auto append = [&](const char* fmt, auto... args) {
        if (cut || failed) return;
        const size_t room = static_cast<size_t>(size) - used;
        int n;
        if constexpr (sizeof...(args) == 0) {
            n = std::snprintf(buf + used, room, "%s", fmt);  // a plain text is not a format
        } else {
            n = std::snprintf(buf + used, room, fmt, args...);
        }
        if (n < 0) {
            failed = true;
        } else if (static_cast<size_t>(n) >= room) {
            used = static_cast<size_t>(size) - 1;
            cut = true;
        } else {
            used += static_cast<size_t>(n);
        }
    };
    each_field(f, [&](const char* name, auto v, bool dumped) {
        if (!dumped) return;
        if (name) {
            append(" %s %llx", name, static_cast<unsigned long long>(v));
        } else {
            append(" gp0_cmd_buf%d %08x", cmd_index++, static_cast<unsigned>(v));
        }
    });
    append("\n");
    if (failed) buf[0] = '\0';
}

int gpu_pass_checkpoint_save(void) {
    const size_t n = block_bytes();
    if (n > kPassCapacity) return 0;
    Fields f{};
    capture(f);
    if (gpu_snap_emit(f, s_pass_regs, n) != n) return 0;
    s_pass_regs_len = n;
    s_pass_poll_count = gpustat_poll_count;
    s_pass_doff_cnt = g_doff_cnt_this;
    s_pass_doff_min = g_doff_min_this;
    s_pass_doff_max = g_doff_max_this;
    s_pass_split_this = split_trace_this;
    s_pass_presentation.assign(ws_frame_state_bytes(), 0);
    ws_frame_state_save(s_pass_presentation.data());
    return 1;
}

int gpu_pass_checkpoint_restore(void) {
    if (s_pass_regs_len == 0) return 0;
    Fields f{};
    // The block was written by this process from live state, so it parses.
    gpu_snap_parse(s_pass_regs, s_pass_regs_len, f);
    apply(f);
    gpustat_poll_count = s_pass_poll_count;
    g_doff_cnt_this = s_pass_doff_cnt;
    g_doff_min_this = s_pass_doff_min;
    g_doff_max_this = s_pass_doff_max;
    split_trace_this = s_pass_split_this;
    if (!s_pass_presentation.empty()) ws_frame_state_restore(s_pass_presentation.data());
    gpu_pass_scene_transfer();
    gr_set_texture_window(texture_window_value);
    gr_set_draw_area(static_cast<int>(draw_area_left), static_cast<int>(draw_area_top),
                     static_cast<int>(draw_area_right), static_cast<int>(draw_area_bottom));
    gr_set_draw_offset(draw_offset_x, draw_offset_y);
    gr_set_mask_bits(static_cast<int>(set_mask_bit), static_cast<int>(check_mask_bit));
    gr_set_dither(static_cast<int>(dither_enabled));
    ws_nw_sync_target();
    // The target sync may have moved the scene part again.
    gpu_pass_scene_transfer();
    s_pass_regs_len = 0;
    return 1;
}

void gpu_pass_checkpoint_reset(void) {
    std::memset(s_pass_regs, 0, sizeof s_pass_regs);
    s_pass_regs_len = 0;
    s_pass_poll_count = s_pass_doff_cnt = 0;
    s_pass_doff_min = s_pass_doff_max = 0;
    s_pass_split_this = SplitTraceRecord{};
    std::vector<uint8_t>().swap(s_pass_presentation);
}

uint64_t gpu_pass_state_hash(void) {
    uint8_t block[kPassCapacity];
    const size_t n = block_bytes();
    if (n > sizeof block) return 0;
    Fields f{};
    capture(f);
    gpu_snap_emit(f, block, n);
    constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t h = 0x14650FB0739D0383ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ block[i]) * kPrime;
    return (h ^ gpustat_poll_count) * kPrime;
}

}  // extern "C"
