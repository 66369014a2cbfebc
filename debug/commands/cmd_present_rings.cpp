// The presentation rings as compact arrays, newest records oldest first: the
// host frame's presents, the OpenGL presentation records and the OpenGL VRAM
// coherence events. A record overwritten while being read is skipped. The
// window itself bounds a reply (n records at most), so even n = 1 lists its
// record; the reservation only sizes the text up front.
#include <SDL.h>

#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/host_frame_reports.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/present/present_records.h"

namespace {

uint64_t first_of_newest(uint64_t total, int n) {
    return total > static_cast<uint64_t>(n) ? total - static_cast<uint64_t>(n) : 0;
}

const char* gl_present_kind_name(int kind) {
    static const char* const names[] = {"vram", "wide", "cpu", "blank", "interp", "stereo", "geometry"};
    return kind >= 0 && kind <= 6 ? names[kind] : "?";
}

const char* coh_kind_name(int kind) {
    static const char* const names[] = {"?",    "flush",  "fill",    "copy_src", "copy",  "draw",
                                        "pack", "ensure", "present", "upload",   "peek",  "diff"};
    return kind >= 1 && kind <= 11 ? names[kind] : "?";
}

int sat16(uint32_t v) { return v > 65535u ? 65535 : static_cast<int>(v); }

}  // namespace

void cmd_present_ring(uint32_t id, const char* line) {
    const int n = request_int_clamped(line, "n", 300, 1, 4096);
    const uint64_t total = present_ring_total();
    ReplyText r(id);
    if (!r.reserve(128u * static_cast<size_t>(n) + 96u, "alloc failed")) return r.send();
    r.add(",\"total\":%" PRIu64 ",\"events\":[", total);
    bool first = true;
    for (uint64_t i = first_of_newest(total, n); i < total; ++i) {
        PresentRingEntry e{};
        if (!present_ring_get(i, &e)) continue;
        const char* kind = present_ring_kind_name(e.kind);
        r.item(first).add("[%" PRIu64 ",%u,\"%s\",%u,%u,%u,%u,%u,0,%d,%u,%d,%d,%u]", i, e.frame,
                          *kind ? kind : "?", e.source_width, e.width, e.height, e.ws_game_mode, e.ws_native43,
                          e.tag_age, e.wide_offset, sat16(e.ws_verts), sat16(e.ws_overhead), e.ws_stable ? 1u : 0u);
    }
    r.add("]}").send();
}

void cmd_gl_present_ring(uint32_t id, const char* line) {
    const int n = request_int_clamped(line, "n", 300, 1, 4096);
    const uint64_t total = gl_renderer_pres_total();
    ReplyText r(id);
    if (!r.reserve(112u * static_cast<size_t>(n) + 96u, "alloc failed")) return r.send();
    r.add(",\"total\":%" PRIu64 ",\"now_ms\":%" PRIu64 ",\"events\":[", total, static_cast<uint64_t>(SDL_GetTicks64()));
    bool first = true;
    for (uint64_t i = first_of_newest(total, n); i < total; ++i) {
        uint8_t raw[36];
        Tamarind::gl::PresEntry e;
        if (!gl_renderer_pres_get(i, raw)) continue;
        std::memcpy(&e, raw, sizeof e);
        const int16_t* rect = reinterpret_cast<const int16_t*>(e.rect);
        r.item(first).add("[%" PRIu64 ",%u,\"%s\",%u,[%d,%d,%d,%d],[%d,%d,%d,%d],[%u,%u,%u],%u,[%u,%u,%u,%u]]", i,
                          e.frame, gl_present_kind_name(e.kind), e.ms, rect[0], rect[1], rect[2], rect[3], rect[4],
                          rect[5], rect[6], rect[7], e.win_rgb[0], e.win_rgb[1], e.win_rgb[2], e.gl_error,
                          e.vram_rgb[0], e.vram_rgb[1], e.vram_rgb[2], e.vram_taken);
    }
    r.add("]}").send();
}

void cmd_gl_coh_ring(uint32_t id, const char* line) {
    const int n = request_int_clamped(line, "n", 200, 1, 8192);
    const int frame_min = json_get_int(line, "frame_min", -1);
    const uint64_t total = gl_renderer_coh_total();
    ReplyText r(id);
    if (!r.reserve(64u * static_cast<size_t>(n) + 64u, "alloc failed")) return r.send();
    r.add(",\"total\":%" PRIu64 ",\"events\":[", total);
    bool first = true;
    for (uint64_t i = first_of_newest(total, n); i < total; ++i) {
        uint32_t frame = 0;
        int kind = 0;
        int16_t c[4] = {};
        if (!gl_renderer_coh_get(i, &frame, &kind, c)) continue;
        if (frame_min >= 0 && frame < static_cast<uint32_t>(frame_min)) continue;
        r.item(first).add("[%" PRIu64 ",%u,\"%s\",%d,%d,%d,%d]", i, frame, coh_kind_name(kind), c[0], c[1], c[2], c[3]);
    }
    r.add("]}").send();
}
