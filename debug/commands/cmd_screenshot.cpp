// Screenshot commands: the displayed area at native resolution from the CPU
// copy of VRAM, the widescreen pictures, and a raw 512 x 240 band of VRAM. A request's path is a bare
// name in the diagnostics folder.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/diag_files.h"
#include "debug/host_controls.h"
#include "debug/reply_text.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/present/png_writer.h"

#include <cerrno>

namespace {

std::string request_path(const char* line, const char* fallback) {
    char path[512];
    return json_get_str(line, "path", path, sizeof path) ? std::string(path) : std::string(fallback);
}

// Writes the RGB image; an error text, or empty on success. A name the
// diagnostics folder refuses is answered with the reason.
std::string write_png(const std::string& name, const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h) {
    DiagFile f;
    std::string error;
    if (!f.open(name.c_str(), &error)) return diag_open_failure(name.c_str(), "cannot open file");
    if (!png_write_channels(f.stream(), rgb.data(), w, h)) return diag_png_failure(f.stream(), errno);
    if (!f.commit(&error)) return error;
    return {};
}

void reply_written(uint32_t id, const std::string& path, uint32_t w, uint32_t h) {
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path.c_str());
    ReplyText(id).add(",\"path\":\"%s\",\"width\":%u,\"height\":%u}", escaped, w, h).send();
}

}  // namespace

void cmd_screenshot_file(uint32_t id, const char* line) {
    const std::string path = request_path(line, "psx_screenshot.png");
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.disabled || info.width == 0 || info.height == 0) return debug_reply_error(id, "display disabled");
    if (!info.depth24) gl_renderer_sync_cpu();
    const uint32_t w = info.width < 640 ? info.width : 640, h = info.height < 512 ? info.height : 512;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            gpu_display_pixel_rgb(&info, x, y, &p[0], &p[1], &p[2]);
        }
    }
    const std::string error = write_png(path, rgb, w, h);
    if (!error.empty()) return debug_reply_error(id, error.c_str());
    reply_written(id, path, w, h);
}

// The displayed area at the renderer's internal scale: the OpenGL surface at
// the output scale when it is scaled, else the renderer's own display read,
// else the native display at 1x.
void cmd_screenshot_hires(uint32_t id, const char* line) {
    const std::string path = request_path(line, "psx_screenshot_hires.png");
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.disabled || info.width == 0 || info.height == 0) return debug_reply_error(id, "display disabled");
    if (info.depth24) return debug_reply_error(id, "24bpp scanout (unsupported)");
    const int w = static_cast<int>(info.width < 640 ? info.width : 640);
    const int h = static_cast<int>(info.height < 512 ? info.height : 512);
    const int x = static_cast<int>(info.display_x), y = static_cast<int>(info.display_y);
    int scale = gr_scale() < 1 ? 1 : gr_scale();
    const size_t pixels = static_cast<size_t>(scale * w) * static_cast<size_t>(scale * h);
    std::vector<uint8_t> rgb;
    if (gr_backend() == 1 && scale >= 2) {
        std::vector<uint8_t> bgra(pixels * 4);
        int rw = 0, rh = 0;
        const int got = gl_renderer_read_display_hires(x, y, w, h, bgra.data(), pixels, &rw, &rh);
        if (got > 0 && static_cast<size_t>(rw) * static_cast<size_t>(rh) == pixels && rw == scale * w) {
            rgb.resize(pixels * 3);
            for (size_t i = 0; i < pixels; ++i) {
                rgb[3 * i] = bgra[4 * i + 2];
                rgb[3 * i + 1] = bgra[4 * i + 1];
                rgb[3 * i + 2] = bgra[4 * i];
            }
        }
    }
    const auto from_words = [&rgb](const std::vector<uint32_t>& words) {
        rgb.resize(words.size() * 3);
        for (size_t i = 0; i < words.size(); ++i) {
            rgb[3 * i] = static_cast<uint8_t>(words[i] >> 16);
            rgb[3 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
            rgb[3 * i + 2] = static_cast<uint8_t>(words[i]);
        }
    };
    if (rgb.empty()) {
        std::vector<uint32_t> words(pixels, 0);
        if (gr_render_display_hires(words.data(), 4 * scale * w, x, y, w, h) >= static_cast<int>(pixels)) {
            from_words(words);
        }
    }
    if (rgb.empty()) {
        std::vector<uint32_t> words(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        if (gr_render_display(words.data(), 4 * w, x, y, w, h) < w * h) {
            return debug_reply_error(id, "no display surface");
        }
        scale = 1;
        from_words(words);
    }
    const uint32_t out_w = static_cast<uint32_t>(scale * w), out_h = static_cast<uint32_t>(scale * h);
    const std::string error = write_png(path, rgb, out_w, out_h);
    if (!error.empty()) return debug_reply_error(id, error.c_str());
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path.c_str());
    ReplyText(id)
        .add(",\"path\":\"%s\",\"width\":%u,\"height\":%u,\"scale\":%d}", escaped, out_w, out_h, scale)
        .send();
}

// The native-wide picture when the renderer composes one and native-wide
// presentation adds width, else the native screenshot.
void cmd_screenshot(uint32_t id, const char* line) {
    if (gr_wide_supported() && ws_nw_extra() > 0) return debug_command_dispatch("wide_shot", id, line);
    cmd_screenshot_file(id, line);
}

void cmd_dump_buffer(uint32_t id, const char* line) {
    const std::string path = request_path(line, "psx_buffer.png");
    const int y0 = json_get_int(line, "y", 0);
    gl_renderer_sync_cpu();
    constexpr uint32_t kW = 512, kH = 240;
    // The band as a 15-bit display at (0, y): the display's own colours,
    // the screen kind's included; rows wrap at 512.
    GpuDisplayInfo band{};
    band.display_y = static_cast<uint32_t>(y0) & 511u;
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    for (uint32_t row = 0; row < kH; ++row) {
        for (uint32_t x = 0; x < kW; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(row) * kW + x) * 3];
            gpu_display_pixel_rgb_in(vram, &band, x, row, &p[0], &p[1], &p[2]);
        }
    }
    const std::string error = write_png(path, rgb, kW, kH);
    if (!error.empty()) return debug_reply_error(id, error.c_str());
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path.c_str());
    ReplyText(id).add(",\"path\":\"%s\",\"y\":%d}", escaped, y0).send();
}

// Staged for the presenter, which writes the next presented frame; a tool
// polls present_shot_seq for the result.
void cmd_present_shot(uint32_t id, const char* line) {
    const std::string path = request_path(line, "psx_present_shot.png");
    const DebugHostControls& host = debug_host_controls();
    const unsigned seq = host.present_shot_seq();
    if (!host.present_shot_request(path.c_str())) {
        return debug_reply_error(id, "present_shot unavailable (headless, or the Vulkan backend which has no present "
                                     "readback)");
    }
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path.c_str());
    ReplyText(id).add(",\"path\":\"%s\",\"staged\":true,\"seq\":%u}", escaped, seq).send();
}

void cmd_present_shot_seq(uint32_t id, const char*) {
    const DebugHostControls& host = debug_host_controls();
    ReplyText(id).add(",\"seq\":%u,\"wrote\":%d}", host.present_shot_seq(), host.present_shot_ok() ? 1 : 0).send();
}

void cmd_host_osd_shot(uint32_t id, const char* line) {
    char path[512];
    if (!json_get_str(line, "path", path, sizeof path)) return debug_reply_error(id, "need path");
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    if (!debug_host_controls().osd_image(&pixels, &w, &h) || !pixels || w <= 0 || h <= 0) {
        return debug_reply_error(id, "no host OSD text image");
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    if (!write_png(path, rgb, static_cast<uint32_t>(w), static_cast<uint32_t>(h)).empty()) {
        return debug_reply_error(id, "png write failed");
    }
    ReplyText(id).add(",\"width\":%d,\"height\":%d}", w, h).send();
}

namespace {

// Whole 0x00RRGGBB rows as R, G, B bytes (alpha: its byte as a grey level).
std::vector<uint8_t> rgb_of_words(const uint32_t* words, size_t n, bool alpha = false) {
    std::vector<uint8_t> rgb(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t w = words[i];
        if (alpha) {
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(w >> 24);
        } else {
            rgb[3 * i] = static_cast<uint8_t>(w >> 16);
            rgb[3 * i + 1] = static_cast<uint8_t>(w >> 8);
            rgb[3 * i + 2] = static_cast<uint8_t>(w);
        }
    }
    return rgb;
}

// Uninitialised words: a large buffer costs only the pages the renderer
// writes.
std::unique_ptr<uint32_t[]> words_or_null(size_t n) { return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[n]); }

// The renderer's widescreen composition of the displayed frame; an error
// text, or null with the picture filled.
const char* wide_picture(std::vector<uint8_t>* rgb, uint32_t* out_w, uint32_t* out_h) {
    if (!gr_wide_supported()) return "active backend has no wide compositor";
    const int extra = ws_nw_extra();
    if (extra <= 0) return "native-wide not engaged (extra=0; need a wide game frame)";
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.disabled || info.width == 0 || info.height == 0) return "display disabled";
    const int scale = gr_scale() < 1 ? 1 : gr_scale();
    int src_w = static_cast<int>(info.width) + extra, src_x = static_cast<int>(info.display_x);
    if (gpu_ws_netplay_local_viewport_width() > 0) {
        src_w = gpu_ws_netplay_local_viewport_width();
        src_x = gpu_ws_netplay_local_viewport_base_x();
    }
    const size_t w = static_cast<size_t>(src_w) * static_cast<size_t>(scale);
    const size_t h = static_cast<size_t>(info.height) * static_cast<size_t>(scale);
    // Zeroed: when the display widened since the surface was last sized, the
    // renderer fills fewer columns than the picture has, and the rest must
    // be black, not the buffer's leftover bytes.
    std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[w * h]());
    if (!words) return "alloc failed";
    if (gr_render_wide_display(words.get(), static_cast<int>(w * 4), src_x, static_cast<int>(info.display_y),
                               static_cast<int>(info.height)) <= 0) {
        return "no wide surface for displayed buffer";
    }
    // The colour buffer may fail where the word buffer did not: the same
    // answer, so that a capture mark is still taken without its picture.
    try {
        *rgb = rgb_of_words(words.get(), w * h);
    } catch (const std::bad_alloc&) {
        return "alloc failed";
    }
    *out_w = static_cast<uint32_t>(w);
    *out_h = static_cast<uint32_t>(h);
    return nullptr;
}

void reply_written_scaled(uint32_t id, const std::string& path, uint32_t w, uint32_t h, int scale) {
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path.c_str());
    ReplyText(id)
        .add(",\"path\":\"%s\",\"width\":%u,\"height\":%u,\"scale\":%d}", escaped, w, h, scale)
        .send();
}

}  // namespace

std::string write_wide_png(const std::string& path, uint32_t* width, uint32_t* height) {
    std::vector<uint8_t> rgb;
    uint32_t w = 0, h = 0;
    if (const char* why = wide_picture(&rgb, &w, &h)) return why;
    std::string error = write_png(path, rgb, w, h);
    if (!error.empty()) return error;
    if (width) *width = w;
    if (height) *height = h;
    return {};
}

void cmd_wide_shot(uint32_t id, const char* line) {
    const std::string path = request_path(line, "psx_wide.png");
    gl_renderer_sync_cpu();
    uint32_t w = 0, h = 0;
    const std::string error = write_wide_png(path, &w, &h);
    if (!error.empty()) return debug_reply_error(id, error.c_str());
    reply_written(id, path, w, h);
}

// The display band of the whole wide surface at the internal scale.
void cmd_screenshot_wide_hires(uint32_t id, const char* line) {
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    const int base_x = json_get_int(line, "base_x", static_cast<int>(info.display_x));
    const std::string path = request_path(line, "psx_screenshot_wide_hires.png");
    if (info.disabled || info.height == 0) return debug_reply_error(id, "display disabled");
    const int scale = gr_scale() < 1 ? 1 : gr_scale();
    const uint64_t estimate = static_cast<uint64_t>(scale) * static_cast<uint64_t>(scale) *
                              (info.display_y + info.height) * static_cast<uint64_t>(std::max(0, ws_nw_present_width()));
    const size_t capacity = estimate >= 67108865u && estimate <= 268435455u ? static_cast<size_t>(estimate) : 67108864u;
    std::unique_ptr<uint32_t[]> words = words_or_null(capacity);
    if (!words) return debug_reply_error(id, "alloc failed");
    int sw = 0, sh = 0;
    if (gr_wide_dump_full(words.get(), static_cast<int>(capacity), &sw, &sh, base_x) <= 0 || sw <= 0) {
        return debug_reply_error(id, "no wide surface (native-wide not engaged?)");
    }
    const int top = std::max(0, scale * static_cast<int>(info.display_y));
    const int rows = std::min(scale * static_cast<int>(info.height), sh - top);
    if (rows <= 0) return debug_reply_error(id, "display band outside the surface");
    const std::vector<uint8_t> rgb =
        rgb_of_words(words.get() + static_cast<size_t>(top) * static_cast<size_t>(sw),
                     static_cast<size_t>(rows) * static_cast<size_t>(sw));
    const std::string error = write_png(path, rgb, static_cast<uint32_t>(sw), static_cast<uint32_t>(rows));
    if (!error.empty()) return debug_reply_error(id, error.c_str());
    reply_written_scaled(id, path, static_cast<uint32_t>(sw), static_cast<uint32_t>(rows), scale);
}

void cmd_wide_full(uint32_t id, const char* line) {
    const std::string path = request_path(line, "psx_wide_full.png");
    const int base_x = json_get_int(line, "base_x", 0);
    const bool alpha = json_get_int(line, "alpha", 0) != 0;
    gl_renderer_sync_cpu();
    constexpr size_t kWords = 4194304;
    std::unique_ptr<uint32_t[]> words = words_or_null(kWords);
    if (!words) return debug_reply_error(id, "alloc failed");
    int w = 0, h = 0;
    const int n = gr_wide_dump_full(words.get(), static_cast<int>(kWords), &w, &h, base_x);
    if (n <= 0 || w <= 0 || h <= 0) return debug_reply_error(id, "no wide surface (SW backend? native-wide engaged?)");
    const std::vector<uint8_t> rgb =
        rgb_of_words(words.get(), static_cast<size_t>(w) * static_cast<size_t>(h), alpha);
    const std::string error = write_png(path, rgb, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    if (!error.empty()) return debug_reply_error(id, error.c_str());
    reply_written(id, path, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}
