// Screenshot commands: the displayed area at native resolution from the CPU
// copy of VRAM, and a raw 512 x 240 band of VRAM. A request's path is a bare
// name in the diagnostics folder.
#include <cstdint>
#include <string>
#include <vector>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/diag_files.h"
#include "debug/host_controls.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gl_renderer.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/png_writer.h"

namespace {

std::string request_path(const char* line, const char* fallback) {
    char path[512];
    return json_get_str(line, "path", path, sizeof path) ? std::string(path) : std::string(fallback);
}

uint8_t widen5(uint32_t c) { return static_cast<uint8_t>(c << 3 | c >> 2); }

// Writes the RGB image; an error text, or empty on success.
std::string write_png(const std::string& name, const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h) {
    DiagFile f;
    std::string error;
    if (!f.open(name.c_str(), &error)) return error.empty() ? "cannot open file" : error;
    if (!png_write_channels(f.stream(), rgb.data(), w, h)) return "png encode failed";
    if (!f.commit(&error)) return error.empty() ? "png encode failed" : error;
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
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    for (uint32_t row = 0; row < kH; ++row) {
        const uint32_t vy = static_cast<uint32_t>(y0 + static_cast<int>(row)) & 511u;
        for (uint32_t x = 0; x < kW; ++x) {
            const uint16_t px = vram[vy * 1024u + x];
            uint8_t* p = &rgb[(static_cast<size_t>(row) * kW + x) * 3];
            for (int c = 0; c < 3; ++c) p[c] = widen5((px >> (5 * c)) & 31u);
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
