// Display scan-out: which part of VRAM is shown and how large, its pixels as
// 8-bit RGB, and the 24-bit staging that keeps half-uploaded movie frames off
// the screen.
#include "runtime/gpu/gpu_display.h"
#include "runtime/core/switches.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_state.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kNominalWidth[4] = {256, 320, 512, 640};
constexpr uint32_t kDotDivider[4] = {10, 8, 5, 4};

uint32_t s_screen_kind_cfg = 0;
int s_screen_lut_init = 0;
ColorLut* s_screen_lut = nullptr;
uint32_t s_screen_colour_epoch = 0;  // counts changes of the screen kind

// Builds the screen colour table for the configured kind (PSX_SCREEN wins);
// plain expansion is used when there is none.
void ensure_screen_lut() {
    if (s_screen_lut_init) return;
    s_screen_lut_init = 1;
    if (s_screen_lut) {
        color_lut_destroy(s_screen_lut);
        s_screen_lut = nullptr;
    }
    int kind = static_cast<int>(s_screen_kind_cfg);
    int named = 0;
    if (const char* env = psx_switch(PSX_SW_SCREEN); env && screen_kind_from_name(env, &named)) {
        kind = named;
    }
    if (kind == 0) return;
    const PsxScreenDesc desc{kind, -1.0, 0};
    s_screen_lut = color_lut_create(&desc);
    if (s_screen_lut && color_lut_is_passthrough(s_screen_lut)) {
        color_lut_destroy(s_screen_lut);
        s_screen_lut = nullptr;
    }
}

uint8_t widen5(uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }

// Byte k of a 2048-byte VRAM row.
uint8_t row_byte(const uint16_t* row, uint32_t k) {
    return static_cast<uint8_t>(row[k >> 1] >> ((k & 1) * 8));
}

void pixel_rgb(const uint16_t* image, const GpuDisplayInfo* info, uint32_t x, uint32_t y,
               uint8_t* r, uint8_t* g, uint8_t* b) {
    const uint16_t* row = image + static_cast<size_t>((info->display_y + y) & 0x1FF) * 1024;
    if (info->depth24) {
        const uint64_t o = 3ull * x + 2ull * (info->display_x & 0x3FF);
        if (o + 2 > 2047) {
            *r = *g = *b = 0;
            return;
        }
        const auto k = static_cast<uint32_t>(o);
        *r = row_byte(row, k);
        *g = row_byte(row, k + 1);
        *b = row_byte(row, k + 2);
        return;
    }
    const uint16_t v = row[(info->display_x + x) & 0x3FF];
    ensure_screen_lut();
    if (s_screen_lut) {
        color_lut_map555(s_screen_lut, v, r, g, b);
        return;
    }
    *r = widen5(v & 31);
    *g = widen5((v >> 5) & 31);
    *b = widen5((v >> 10) & 31);
}

// Movie streaming: while the decoder is busy, only rows that received an
// upload since streaming began are shown.
bool movie_streaming() {
    if (!mdec_recently_active(10)) {
        s_d24_streaming = 0;
        return false;
    }
    if (!s_d24_streaming) Tamarind::gpu_display::clear_rows();
    s_d24_streaming = 1;
    return true;
}

// First pixel of the right band blanked in staged frames: the requested band,
// or earlier when uploads have not reached further.
uint32_t right_band_start(const GpuDisplayInfo* info, uint32_t width, uint32_t right_band) {
    if (width <= 7 || right_band == 0 || right_band >= width) return width;
    uint32_t start = width - right_band;
    const uint32_t x = info->display_x & 0x3FF;
    if ((display_depth & 1) && s_d24_upload_x1 != 0 && x < s_d24_upload_x1) {
        const uint32_t d = 2 * (s_d24_upload_x1 - x);
        if (d > 2) {
            const uint32_t s = std::min(d / 3, width);
            if (s < width && s < start) start = s;
        }
    }
    return start;
}

}  // namespace

namespace Tamarind::gpu_display {

uint32_t width_now() {
    const uint32_t x1 = h_display_x1, x2 = h_display_x2;
    uint32_t w;
    if (hres2 & 1) {
        w = x1 < x2 ? ((x2 - x1) / 7 + 2) & ~3u : 368;
    } else {
        w = x1 < x2 ? ((x2 - x1) / kDotDivider[hres1 & 3] + 2) & ~3u : kNominalWidth[hres1 & 3];
    }
    if (w == 0) return 4;
    return std::min(w, 640u);
}

void clear_rows() { std::memset(s_d24_rows, 0, sizeof s_d24_rows); }

}  // namespace Tamarind::gpu_display

extern "C" {

uint8_t s_d24_rows[512];
int s_d24_streaming;
uint32_t s_d24_upload_x1;
int s_d24_present_hold;
int s_d24_present_skip;
uint32_t s_d24_prev_disp_h;

void gpu_get_display_info(GpuDisplayInfo* out) {
    if (!out) return;
    const bool pal = video_mode & 1;
    const uint32_t first = pal ? 20 : 16, last = pal ? 308 : 256;
    const int32_t centre = pal ? 326 : 272;
    uint32_t frame = pal ? 288 : 240;
    const uint32_t y1 = v_display_y1, y2 = v_display_y2;
    const bool empty = y1 >= y2;
    bool valid = false;
    uint32_t height = 0, frame_top = 0, skip = 0;
    int32_t offset = 0;
    if (empty) {
        height = 240;
        frame = 240;
    } else {
        const uint32_t top = std::clamp(y1, first, last);
        const uint32_t bottom = std::clamp(y2, first, last);
        if (top < bottom) {
            valid = true;
            height = bottom - top;
            frame_top = top - first;
            skip = y1 < first ? first - y1 : 0;
            offset = (static_cast<int32_t>(top + bottom) - centre) / 2;
        }
    }
    if (vres & 1) {
        height *= 2;
        offset *= 2;
        frame_top *= 2;
        skip *= 2;
        frame = (pal && !empty) ? 576 : 480;
    }
    out->display_x = display_area_x;
    out->display_y = display_area_y;
    out->width = Tamarind::gpu_display::width_now();
    out->depth24 = display_depth & 1;
    out->disabled = display_disabled & 1;
    out->screen_offset_y = valid ? offset : 0;
    if (out->depth24) {
        out->frame_height = frame;
        out->frame_top = std::min(frame_top, frame);
        out->height = out->frame_top == frame ? 0 : std::min(frame - out->frame_top, height);
        out->source_skip = skip;
    } else {
        out->height = out->frame_height = std::min(height, 512u);
        out->frame_top = out->source_skip = 0;
    }
}

uint32_t gpu_display_pixel_argb(const GpuDisplayInfo* info, uint32_t x, uint32_t y) {
    uint8_t r, g, b;
    pixel_rgb(vram, info, x, y, &r, &g, &b);
    return kBlack | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

void gpu_display_pixel_rgb(const GpuDisplayInfo* info, uint32_t x, uint32_t y, uint8_t* r,
                           uint8_t* g, uint8_t* b) {
    pixel_rgb(vram, info, x, y, r, g, b);
}

void gpu_display_pixel_rgb_in(const uint16_t* vram_image, const GpuDisplayInfo* info, uint32_t x,
                              uint32_t y, uint8_t* r, uint8_t* g, uint8_t* b) {
    pixel_rgb(vram_image, info, x, y, r, g, b);
}

void gpu_display_row_argb(const GpuDisplayInfo* info, uint32_t y, uint32_t* out, uint32_t count) {
    if (info->depth24) {
        for (uint32_t x = 0; x < count; ++x) out[x] = gpu_display_pixel_argb(info, x, y);
        return;
    }
    const uint16_t* row = vram + static_cast<size_t>((info->display_y + y) & 0x1FF) * 1024;
    ensure_screen_lut();
    // Columns wrap at 1024: at most two spans of the row.
    uint32_t done = 0;
    uint32_t column = info->display_x & 0x3FF;
    while (done < count) {
        const uint32_t n = std::min(count - done, 1024 - column);
        const uint16_t* in = row + column;
        uint32_t* to = out + done;
        if (s_screen_lut) {
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t r, g, b;
                color_lut_map555(s_screen_lut, in[i], &r, &g, &b);
                to[i] = kBlack | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
            }
        } else {
            for (uint32_t i = 0; i < n; ++i) {
                const uint16_t v = in[i];
                to[i] = kBlack | static_cast<uint32_t>(widen5(v & 31)) << 16 |
                        static_cast<uint32_t>(widen5((v >> 5) & 31)) << 8 | widen5((v >> 10) & 31);
            }
        }
        done += n;
        column = 0;
    }
}

uint32_t gpu_display_colour_epoch(void) { return s_screen_colour_epoch; }

void gpu_set_screen_kind(uint32_t kind) {
    if (kind >= 4) kind = 0;
    if (kind != s_screen_kind_cfg) {
        s_screen_lut_init = 0;
        ++s_screen_colour_epoch;
    }
    s_screen_kind_cfg = kind;
}

int gpu_display_is_depth24(void) { return static_cast<int>(display_depth & 1); }

void gpu_depth24_present_row(const GpuDisplayInfo* info, uint32_t row, uint32_t* out,
                             uint32_t count) {
    const uint32_t vrow = (info->display_y + row) & 0x1FF;
    if (movie_streaming() && !s_d24_rows[vrow]) {
        std::fill_n(out, count, kBlack);
        return;
    }
    const uint16_t* src = vram + static_cast<size_t>(vrow) * 1024;
    const uint32_t x = info->display_x & 0x3FF;
    uint32_t n = 0;
    if (x != 1023) n = std::min((2045 - 2 * x) / 3 + 1, count);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = 2 * x + 3 * i;
        out[i] = kBlack | static_cast<uint32_t>(row_byte(src, k)) << 16 |
                 static_cast<uint32_t>(row_byte(src, k + 1)) << 8 | row_byte(src, k + 2);
    }
    std::fill(out + n, out + count, kBlack);
}

uint32_t gpu_depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* out, uint32_t width,
                                   uint32_t right_band) {
    if (!out || !info || width == 0 || info->frame_height == 0) return 0;
    std::fill_n(out, static_cast<size_t>(width) * info->frame_height, kBlack);
    if (info->frame_top >= info->frame_height) return 0;
    const uint32_t rows = std::min(info->frame_height - info->frame_top, info->height);
    if (rows == 0) return 0;
    const uint32_t band = right_band_start(info, width, right_band);
    for (uint32_t i = 0; i < rows; ++i) {
        uint32_t* line = out + static_cast<size_t>(info->frame_top + i) * width;
        gpu_depth24_present_row(info, info->source_skip + i, line, width);
        std::fill(line + band, line + width, kBlack);
    }
    return rows;
}

int gpu_depth24_present_hold_tick(void) { return s_d24_present_skip; }

void gpu_depth24_on_savestate_loaded(void) { s_d24_present_hold = s_d24_present_skip = 0; }

void gpu_depth24_upload_span_reset(void) { s_d24_upload_x1 = 0; }

uint32_t gpu_depth24_rgb_limit(uint32_t x, uint32_t count) {
    if (!(display_depth & 1) || count == 0) return count;
    // The column is taken inside VRAM's width on both sides of the test, so a
    // column past 1023 cannot wrap the distance into a huge span.
    const uint32_t col = x & 0x3FF;
    if (col >= s_d24_upload_x1) return 0;
    const uint32_t d = 2 * (s_d24_upload_x1 - col);
    return d > 2 ? std::min(d / 3, count) : 0;
}

void gpu_display_note_upload(int x, int y, int w, int h) {
    if (!(display_depth & 1)) return;
    if (movie_streaming()) {
        for (int r = 0; r < h; ++r) s_d24_rows[(y + r) & 511] = 1;
    }
    if (w > 0 && s_d24_present_hold <= 0) {
        const uint32_t right = std::min(static_cast<uint32_t>(x) + static_cast<uint32_t>(w), 1024u);
        s_d24_upload_x1 = std::max(s_d24_upload_x1, right);
    }
}

}  // extern "C"
