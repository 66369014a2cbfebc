// Screenshot commands: the displayed area at native resolution from the CPU
// copy of VRAM, and a raw 512 x 240 band of VRAM. A request's path is a bare
// name in the diagnostics folder.
#include <cstdint>
#include <string>
#include <vector>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/diag_files.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl_presentation.h"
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
