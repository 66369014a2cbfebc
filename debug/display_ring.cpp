// The display ring: a copy of the whole VRAM and the display description of
// each of the last 64 host frames, and the capture mark that freezes it.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/diag_files.h"
#include "debug/frame_history.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_quad_capture.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_timeline.h"
#include "runtime/gpu/present/png_writer.h"
#include "runtime/gpu/present/present_image_ring.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr uint32_t kSlots = 64;
constexpr size_t kVramBytes = 1024 * 512 * 2;

struct Slot {
    uint32_t frame;
    uint8_t valid;
    GpuDisplayInfo info;
    uint8_t* pixels;
};

Slot s_ring[kSlots];
uint8_t* s_pixels = nullptr;
int s_recording = -1;  // -1 not read yet, 0 off, 1 on, 2 while the server listens and no render thread runs
int s_recording_for_test = 0;
uint32_t s_frozen = 0;
uint64_t s_mark_count = 0;
uint64_t s_mark_frame = 0;
std::string s_wide_path;
uint32_t s_wide_ok = 0;

bool recording_on() {
    if (s_recording < 0) {
        const auto& v = debug_switches().display_ring;
        s_recording = !v || v->empty() ? 2 : (*v)[0] == '0' ? 0 : 1;
    }
    // Unset: on while the debug server, the ring's only reader, listens and
    // no OpenGL render thread would be stalled by a read-back every frame. A
    // player's run without the server makes no copy: with OpenGL each is a
    // read-back of the whole surface, which waits for the frame's drawing.
    if (s_recording != 2) return s_recording == 1;
    if (gl_renderer_render_thread_active()) return false;
    int listening = 0;
    debug_server_get_status(&listening, nullptr, nullptr);
    return listening || s_recording_for_test;
}

}  // namespace

extern "C" void debug_display_ring_record_without_server_for_test(int on) { s_recording_for_test = on ? 1 : 0; }

extern "C" void debug_display_ring_forget_for_test(void) {
    for (Slot& s : s_ring) {
        s.valid = 0;
        s.frame = 0;
    }
}

extern "C" void debug_server_record_display_frame(void) {
    if (!recording_on() || s_frozen) return;
    if (!s_pixels) {
        s_pixels = static_cast<uint8_t*>(std::malloc(kVramBytes * kSlots));
        if (!s_pixels) return;
        for (uint32_t i = 0; i < kSlots; ++i) s_ring[i].pixels = s_pixels + kVramBytes * i;
    }
    Slot& slot = s_ring[s_frame_count % kSlots];
    slot.frame = static_cast<uint32_t>(s_frame_count);
    slot.valid = 0;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.disabled || info.width == 0 || info.height == 0) return;
    gpu_timeline_note(8, 0, (info.display_y << 16) | info.display_x);
    slot.info = info;
    // The OpenGL surface holds what was drawn; a 24-bit picture, or a run
    // without that surface, is read from the CPU copy.
    uint16_t* copy = reinterpret_cast<uint16_t*>(slot.pixels);
    if (info.depth24 || !gl_renderer_fbo_peek_deferred(0, 0, 1024, 512, copy)) {
        const uint16_t* vram = gpu_get_vram();
        if (!vram) return;
        std::memcpy(slot.pixels, vram, kVramBytes);
    }
    slot.valid = 1;
}

extern "C" int debug_server_capture_mark(void) {
    if (s_frozen) return 1;
    ++s_mark_count;
    s_mark_frame = s_frame_count;
    char name[64];
    std::snprintf(name, sizeof name, "capture_mark_%llu_wide.png", (ull)s_mark_frame);
    s_wide_path = name;
    gl_renderer_sync_cpu();
    uint32_t w = 0, h = 0;
    s_wide_ok = gr_wide_supported() && write_wide_png(s_wide_path, &w, &h).empty() ? 1 : 0;
    s_frozen = 1;
    gpu_gp0_ring_set_frozen(1);
    gl_renderer_render_thread_sync("capture_mark");
    present_image_ring_set_frozen(1);
    gpu_timeline_set_frozen(1);
    return 0;
}

namespace {

// The valid slots and the lowest and highest frame among them (0, 0 when none).
uint32_t ring_span(uint32_t* lo, uint32_t* hi) {
    uint32_t valid = 0;
    *lo = *hi = 0;
    for (const Slot& s : s_ring) {
        if (!s.valid) continue;
        *lo = valid && *lo < s.frame ? *lo : s.frame;
        *hi = valid && *hi > s.frame ? *hi : s.frame;
        ++valid;
    }
    return valid;
}

// The slot a frame/path request names, or null after replying its error.
const Slot* requested_slot(uint32_t id, const char* line, uint64_t* frame, char* path, size_t path_size) {
    if (!debug_request_u64(line, "frame", frame)) {
        debug_reply_error(id, "missing frame");
        return nullptr;
    }
    if (!json_get_str(line, "path", path, path_size)) {
        debug_reply_error(id, "missing path");
        return nullptr;
    }
    if (!s_pixels) {
        debug_reply_error(id, "display ring not started");
        return nullptr;
    }
    const Slot& slot = s_ring[*frame % kSlots];
    if (!slot.valid || slot.frame != *frame) {
        debug_reply_error(id, "frame not in display ring");
        return nullptr;
    }
    return &slot;
}

bool write_file(uint32_t id, const char* path, const void* bytes, size_t size, bool png, uint32_t w, uint32_t h) {
    DiagFile f;
    std::string error;
    if (!f.open(path, &error)) {
        debug_reply_error(id, diag_open_failure(path, "cannot open file"));
        return false;
    }
    const bool written = png ? png_write_channels(f.stream(), static_cast<const uint8_t*>(bytes), w, h) != 0
                             : std::fwrite(bytes, 1, size, f.stream()) == size;
    if (!written) {
        const int e = errno;
        // A raw copy the disk does not take says why, as a picture does.
        const std::string why =
            png ? diag_png_failure(f.stream(), e) : std::string("write failed: ") + std::strerror(e ? e : EIO);
        debug_reply_error(id, why.c_str());
        return false;
    }
    if (!f.commit(&error)) {
        debug_reply_error(id, error.c_str());
        return false;
    }
    return true;
}

}  // namespace

void cmd_display_ring_stats(uint32_t id, const char*) {
    gl_renderer_render_thread_sync("display_ring");
    uint32_t lo = 0, hi = 0;
    const uint32_t valid = ring_span(&lo, &hi);
    ReplyText(id)
        .add(",\"capacity\":%u,\"valid\":%u,\"oldest_frame\":%u,\"newest_frame\":%u}", kSlots, valid, lo, hi)
        .send();
}

void cmd_display_ring_get(uint32_t id, const char* line) {
    gl_renderer_render_thread_sync("display_ring");
    uint64_t frame = 0;
    char path[512];
    const Slot* slot = requested_slot(id, line, &frame, path, sizeof path);
    if (!slot) return;
    const uint32_t w = slot->info.width < 640 ? slot->info.width : 640;
    const uint32_t h = slot->info.height < 512 ? slot->info.height : 512;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    const uint16_t* words = reinterpret_cast<const uint16_t*>(slot->pixels);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            gpu_display_pixel_rgb_in(words, &slot->info, x, y, &p[0], &p[1], &p[2]);
        }
    }
    if (!write_file(id, path, rgb.data(), rgb.size(), true, w, h)) return;
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path);
    ReplyText(id)
        .add(",\"frame\":%llu,\"path\":\"%s\",\"width\":%u,\"height\":%u,\"depth24\":%u}", (ull)frame, escaped, w,
             h, slot->info.depth24 ? 1u : 0u)
        .send();
}

// The slot's VRAM copy as little-endian 16-bit words.
void cmd_display_ring_aux(uint32_t id, const char* line) {
    gl_renderer_render_thread_sync("display_ring");
    uint64_t frame = 0;
    char path[512];
    const Slot* slot = requested_slot(id, line, &frame, path, sizeof path);
    if (!slot) return;
    std::vector<uint8_t> le(kVramBytes);
    const uint16_t* words = reinterpret_cast<const uint16_t*>(slot->pixels);
    for (size_t i = 0; i < kVramBytes / 2; ++i) {
        le[2 * i] = static_cast<uint8_t>(words[i]);
        le[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    if (!write_file(id, path, le.data(), le.size(), false, 0, 0)) return;
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path);
    ReplyText(id)
        .add(",\"frame\":%llu,\"path\":\"%s\",\"vram_words\":%zu}", (ull)frame, escaped, kVramBytes / 2)
        .send();
}

void cmd_capture_mark(uint32_t id, const char* line) {
    char op[16];
    if (!json_get_str(line, "op", op, sizeof op)) std::strcpy(op, "status");
    if (std::strcmp(op, "mark") == 0) {
        debug_server_capture_mark();
    } else if (std::strcmp(op, "release") == 0) {
        s_frozen = 0;
        gpu_gp0_ring_set_frozen(0);
        present_image_ring_set_frozen(0);
        gpu_timeline_set_frozen(0);
    } else if (std::strcmp(op, "status") != 0) {
        return debug_reply_error(id, "op must be status|mark|release");
    }
    // Deferred read-backs land before the span is read.
    gl_renderer_render_thread_sync("display_ring");
    uint32_t lo = 0, hi = 0;
    ring_span(&lo, &hi);
    int gp0_first = 0, gp0_last = 0;
    gpu_gp0_ring_frame_span(&gp0_first, &gp0_last);
    char path[600];
    json_escape_string(path, sizeof path, s_wide_path.c_str());
    ReplyText(id)
        .add(",\"frozen\":%u,\"mark_frame\":%llu,\"count\":%llu,\"wide_path\":\"%s\",\"wide_ok\":%u,\"display_ring\":[%u,%u],"
             "\"gp0_ring\":[%d,%d],\"frame\":%llu}",
             s_frozen, (ull)s_mark_frame, (ull)s_mark_count, path, s_wide_ok, lo, hi, gp0_first, gp0_last,
             (ull)s_frame_count)
        .send();
}

void cmd_capture_quads(uint32_t id, const char*) {
    gpu_arm_shaded_quad_capture();
    debug_reply_ok(id);
}

void cmd_get_quads(uint32_t id, const char*) {
    const GpuShadedQuad* quads = nullptr;
    const uint32_t count = gpu_get_shaded_quad_capture(&quads);
    ReplyText r(id);
    r.add(",\"count\":%u,\"quads\":[", count);
    for (uint32_t i = 0; i < count && r.size() < 7935; ++i) {
        const GpuShadedQuad& q = quads[i];
        r.add("%s{\"v\":[%d,%d,%d,%d,%d,%d,%d,%d],\"c\":[\"0x%06X\",\"0x%06X\",\"0x%06X\",\"0x%06X\"]}", i ? "," : "",
              q.v[0], q.v[1], q.v[2], q.v[3], q.v[4], q.v[5], q.v[6], q.v[7], q.c[0], q.c[1], q.c[2], q.c[3]);
    }
    r.add("]}").send();
}
