// GPU inspection: the display, drawing and widescreen state, GP0 opcode
// counters, the GP0 word ring (not kept), the GPU event timeline, VRAM words
// through the active renderer or the OpenGL surface, the OpenGL VRAM against
// the CPU copy, and the batching sites.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_timeline.h"

namespace {

constexpr int kTimelineEvents = 4096;
constexpr size_t kTimelineText = 327807;
constexpr size_t kTimelineBuffer = 327936;

// The optional integer key, or def when absent.
int64_t request_i64_or(const char* line, const char* key, int64_t def) {
    int64_t v = 0;
    return debug_request_i64(line, key, &v) ? v : def;
}

struct PeekRect {
    int x, y, w, h;
};

PeekRect peek_rect(const char* line) {
    return {json_get_int(line, "x", 0), json_get_int(line, "y", 0), request_int_clamped(line, "w", 8, 1, 128),
            request_int_clamped(line, "h", 1, 1, 128)};
}

bool reserve_words(std::vector<uint16_t>& words, size_t n) {
    try {
        words.reserve(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void add_hex_words(ReplyText& r, const uint16_t* words, size_t n) {
    r.add(",\"hex\":\"");
    for (size_t i = 0; i < n; ++i) r.add("%04x", words[i]);
    r.add("\"}");
}

}  // namespace

// The reply keeps to a 4,096-byte line: an opcode whose entry would not fit
// is left out.
void cmd_gpu_opcodes(uint32_t id, const char*) {
    constexpr size_t kLineBytes = 4096;  // the line and its end
    ReplyText r(id);
    r.add(",\"opcodes\":{");
    bool first = true;
    for (int op = 0; op < 256; ++op) {
        const uint32_t n = gpu_get_opcode_count(static_cast<uint8_t>(op));
        if (!n) continue;
        char entry[32];
        const int len = std::snprintf(entry, sizeof entry, "%s\"0x%02X\":%u", first ? "" : ",", op, n);
        // Room is kept for the closing braces and the line's end.
        if (len < 0 || r.size() + static_cast<size_t>(len) + 3 > kLineBytes) continue;
        r.add("%s", entry);
        first = false;
    }
    r.add("}}").send();
}

void cmd_gpu_ring_stats(uint32_t id, const char*) {
    int oldest = 0, newest = 0;
    gpu_gp0_ring_frame_span(&oldest, &newest);
    ReplyText(id)
        .add(",\"total\":%" PRIu64 ",\"capacity\":%u,\"max_words\":%u,\"oldest_frame\":%d,\"newest_frame\":%d}",
             gpu_gp0_ring_total(), gpu_gp0_ring_capacity(), gpu_gp0_ring_max_words(), oldest, newest)
        .send();
}

// No GP0 word ring is kept, so a frame's dump is always empty.
void cmd_gpu_frame_dump(uint32_t id, const char* line) {
    const int64_t frame = request_i64_or(line, "frame", -1);
    if (frame < 0) return debug_reply_error(id, "missing frame");
    ReplyText(id)
        .add(",\"frame\":%" PRId64 ",\"count\":0,\"max_words\":%u,\"entries\":[]}", frame, gpu_gp0_ring_max_words())
        .send();
}

void cmd_gpu_timeline(uint32_t id, const char* line) {
    const uint64_t total = gpu_timeline_total();
    const uint64_t first = total > GPU_TIMELINE_CAPACITY ? total - GPU_TIMELINE_CAPACITY : 0;
    GpuTimelineEntry oldest{}, newest{};
    const bool any = total > 0 && gpu_timeline_get(first, &oldest) && gpu_timeline_get(total - 1, &newest);
    const int64_t to = request_i64_or(line, "to", any ? newest.frame : 0);
    // Seven frames before to, where a negative start is 0 (and to - 7 is
    // never taken below the lowest integer).
    int64_t from = request_i64_or(line, "from", to > 7 ? to - 7 : 0);
    if (from < 0) from = 0;
    if (to < from) return debug_reply_error(id, "to < from");
    ReplyText r(id);
    if (!r.reserve(kTimelineBuffer, "alloc failed")) return r.send();
    r.add(",\"total\":%" PRIu64 ",\"frames\":[%u,%u],\"events\":[", total, any ? oldest.frame : 0u,
          any ? newest.frame : 0u);
    bool first_item = true, truncated = false;
    int written = 0;
    for (uint64_t i = first; i < total; ++i) {
        GpuTimelineEntry e{};
        if (!gpu_timeline_get(i, &e) || e.frame < from || e.frame > to) continue;
        if (r.size() > kTimelineText) break;
        r.item(first_item)
            .add("[%" PRIu64 ",%" PRIu64 ",%u,\"%s\",%u,%u]", i, e.cycle, e.frame, gpu_timeline_kind_name(e.kind), e.a,
                 e.b);
        // The list holds at most this many events; a full list says so even
        // when no further event matched.
        if (++written == kTimelineEvents) {
            truncated = true;
            break;
        }
    }
    r.add("],\"truncated\":%s}", truncated ? "true" : "false").send();
}

void cmd_vram_peek(uint32_t id, const char* line) {
    const PeekRect p = peek_rect(line);
    std::vector<uint16_t> words;
    if (!reserve_words(words, static_cast<size_t>(p.w) * static_cast<size_t>(p.h))) {
        return debug_reply_error(id, "alloc failed");
    }
    // Unsigned steps from the corner: a corner near the integer range wraps
    // to a place outside VRAM (a zero word), never to undefined arithmetic.
    const uint32_t x0 = static_cast<uint32_t>(p.x), y0 = static_cast<uint32_t>(p.y);
    for (uint32_t row = 0; row < static_cast<uint32_t>(p.h); ++row) {
        for (uint32_t col = 0; col < static_cast<uint32_t>(p.w); ++col) {
            words.push_back(gpu_vram_peek(x0 + col, y0 + row));
        }
    }
    ReplyText r(id);
    if (!r.reserve(4 * words.size() + 128, "alloc failed")) return r.send();
    r.add(",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d", p.x, p.y, p.w, p.h);
    add_hex_words(r, words.data(), words.size());
    r.send();
}

void cmd_gl_fbo_peek(uint32_t id, const char* line) {
    const PeekRect p = peek_rect(line);
    std::vector<uint16_t> words;
    if (!reserve_words(words, static_cast<size_t>(p.w) * static_cast<size_t>(p.h))) {
        return debug_reply_error(id, "alloc failed");
    }
    words.resize(static_cast<size_t>(p.w) * static_cast<size_t>(p.h));
    if (!gl_renderer_fbo_peek(p.x, p.y, p.w, p.h, words.data())) {
        return debug_reply_error(id, "GL pipeline inactive or rect out of range");
    }
    int gpu_dirty = 0, pending[5] = {}, pack[5] = {};
    gl_renderer_diag(&gpu_dirty, pending, pack);
    ReplyText r(id);
    if (!r.reserve(4 * words.size() + 256, "alloc failed")) return r.send();
    r.add(",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"gpu_dirty\":%d,\"pending\":[%d,%d,%d,%d,%d],"
          "\"pack\":[%d,%d,%d,%d,%d]",
          p.x, p.y, p.w, p.h, gpu_dirty, pending[0], pending[1], pending[2], pending[3], pending[4], pack[0], pack[1],
          pack[2], pack[3], pack[4]);
    add_hex_words(r, words.data(), words.size());
    r.send();
}

// What the OpenGL renderer has done since start-up, with the host frame it
// was read at: two readings a number of frames apart give the work of a
// frame (draw calls, clears, copies, uploads, read-backs, waits, batches
// flushed and presents made or skipped).
void cmd_gl_work(uint32_t id, const char*) {
    if (!gl_renderer_ready()) return debug_reply_error(id, "GL pipeline inactive");
    GlWorkCounts w{};
    gl_renderer_work_counts(&w);
    uint64_t reasons[8] = {}, textured = 0, flat = 0;
    int flat_vertices = 0, textured_vertices = 0;
    gl_renderer_batch_counts(reasons, &textured, &flat, &flat_vertices, &textured_vertices);
    const uint64_t up_calls = [] {
        uint64_t d[6] = {};
        gl_renderer_runtime_diag(d);
        return d[0];
    }();
    ReplyText r(id);
    r.add(",\"frame\":%" PRIu64 ",\"draws\":%" PRIu64 ",\"clears\":%" PRIu64 ",\"copies\":%" PRIu64
          ",\"state_changes\":%" PRIu64 ",\"uploads\":%" PRIu64 ",\"upload_texels\":%" PRIu64
          ",\"buffer_uploads\":%" PRIu64 ",\"buffer_bytes\":%" PRIu64,
          static_cast<uint64_t>(s_frame_count), w.draws, w.clears, w.copies, w.state_changes, w.uploads,
          w.upload_texels, w.buffer_uploads, w.buffer_bytes);
    r.add(",\"readbacks\":%" PRIu64 ",\"readback_pixels\":%" PRIu64 ",\"finishes\":%" PRIu64
          ",\"textured_flushes\":%" PRIu64 ",\"flat_flushes\":%" PRIu64 ",\"cpu_upload_calls\":%" PRIu64
          ",\"presents\":%" PRIu64 ",\"presents_skipped\":%" PRIu64 "}",
          w.readbacks, w.readback_pixels, w.finishes, textured, flat, up_calls, gl_renderer_swaps_total(),
          gl_renderer_present_skips_total());
    r.send();
}

void cmd_gl_vram_diff(uint32_t id, const char*) {
    int count = 0, bbox[4] = {1024, 512, -1, -1};
    uint32_t items[8] = {}, values[8] = {};
    const int answered = gl_renderer_vram_diff(&count, bbox, items, values);
    if (answered <= 0) return debug_reply_error(id, "GL pipeline inactive");
    int gpu_dirty = 0, pending[5] = {}, pack[5] = {};
    gl_renderer_diag(&gpu_dirty, pending, pack);
    ReplyText r(id);
    r.add(",\"mismatches\":%d,\"bbox\":[%d,%d,%d,%d],\"gpu_dirty\":%d,\"samples_xy_fbo_cpu\":[", count, bbox[0],
          bbox[1], bbox[2], bbox[3], gpu_dirty);
    bool first = true;
    const int samples = answered - 1 > 8 ? 8 : answered - 1;
    for (int i = 0; i < samples; ++i) {
        r.item(first).add("[%u,%u,\"0x%04X\",\"0x%04X\"]", items[i] & 0xFFFFu, items[i] >> 16, values[i] & 0xFFFFu,
                          values[i] >> 16);
    }
    r.add("]}").send();
}

void cmd_batch_sites(uint32_t id, const char*) {
    constexpr int kMax = 128;
    constexpr size_t kText = 8127;
    ReplyText r(id);
    for (int flat = 0; flat < 2; ++flat) {
        int sites[kMax] = {};
        uint64_t counts[kMax] = {};
        const int n = gl_renderer_batch_sites(flat, sites, counts, kMax);
        r.add(flat ? ",\"flat\":[" : ",\"tex\":[");
        bool first = true;
        for (int i = 0; i < n && i < kMax; ++i) {
            char entry[48];
            const int len =
                std::snprintf(entry, sizeof entry, "%s[%d,%" PRIu64 "]", first ? "" : ",", sites[i], counts[i]);
            // An entry goes in while the text stays within its limit; the
            // closing brackets and the line's end still fit the line after it.
            if (len < 0 || r.size() + static_cast<size_t>(len) > kText) break;
            r.add("%s", entry);
            first = false;
        }
        r.add("]");
    }
    r.add("}").send();
}

namespace {

// The widescreen debug record as the "ws" member, its sub-records nested.
void add_ws_debug(ReplyText& r, const GpuWsDebug& ws) {
    r.add(",\"ws\":{\"configured\":%d,\"active\":%d,\"game_mode\":%d,\"present_native_43\":%d,\"x_margin\":%d,"
          "\"activation_margin\":%d,\"squash\":[%d,%d],\"mode\":%d,\"nw_extra\":%d,\"view_anchor\":%d,"
          "\"view_left\":%d,\"view_right\":%d,\"view_shift\":%d,\"view_padding\":[%d,%d]",
          ws.configured, ws.active, ws.game_mode, ws.present_native_43, ws.x_margin, ws.activation_margin, ws.xnum,
          ws.xden, ws.mode, ws.nw_extra, ws.view_anchor, ws.view_left, ws.view_right, ws.view_shift, ws.view_padding[0],
          ws.view_padding[1]);
    r.add(",\"bg2d_generations\":%u,\"cur_frame\":%" PRIu64 ",\"last_tag_frame\":%u,\"last_3d_frame\":%u,"
          "\"gte_verts\":%d,\"last_world3d_frame\":%d,\"ovh_prims\":%d,\"last_ovh_frame\":%d",
          ws.bg2d_generations, ws.cur_frame, ws.last_tag_frame, ws.last_3d_frame, ws.gte_verts, ws.last_world3d_frame,
          ws.ovh_prims, ws.last_ovh_frame);
    r.add(",\"auto_ui\":{\"configured\":%d,\"in_place\":%d,\"dense\":%d,\"ot_rank\":%d,\"candidates\":%" PRIu64
          ",\"transforms\":%" PRIu64 "}",
          ws.auto_ui.configured, ws.auto_ui.in_place, ws.auto_ui.dense, ws.auto_ui.ot_rank, ws.auto_ui.candidates,
          ws.auto_ui.transforms);
    const GpuWsConeCounters& c = ws.aspect_cone.n;
    r.add(",\"aspect_cone\":{\"calls\":%" PRIu64 ",\"identity_43\":%" PRIu64 ",\"vanilla_keep\":%" PRIu64
          ",\"visible_keep\":%" PRIu64 ",\"guard_keep\":%" PRIu64 ",\"hysteresis_keep\":%" PRIu64
          ",\"outside_reject\":%" PRIu64 ",\"queue_reject\":%" PRIu64 ",\"queue_highwater\":[%u,%u,%u]}",
          c.calls, c.identity_43, c.vanilla_keep, c.visible_keep, c.guard_keep, c.hysteresis_keep, c.outside_reject,
          c.queue_reject, ws.aspect_cone.queue_highwater[0], ws.aspect_cone.queue_highwater[1],
          ws.aspect_cone.queue_highwater[2]);
    r.add(",\"terrain_angle\":{\"calls\":%" PRIu64 ",\"identity_43\":%" PRIu64 ",\"max_vanilla\":%d,"
          "\"max_widened\":%d}",
          ws.terrain_angle.calls, ws.terrain_angle.identity_43, ws.terrain_angle.max_vanilla,
          ws.terrain_angle.max_widened);
    const auto& b = ws.backdrop;
    r.add(",\"backdrop\":{\"veto\":%d,\"eval_frame\":%u,\"rects\":%u,\"full\":%u,\"short\":%u,\"x\":[%d,%d],"
          "\"reveal\":%d,\"canon_pct\":%u,\"left_pct\":%u,\"right_pct\":%u,\"last_short\":%u,"
          "\"evaluations\":%" PRIu64 ",\"short_frames\":%" PRIu64 "}}",
          b.veto, b.eval_frame, b.rects, b.full, b.short_frame, b.x[0], b.x[1], b.reveal, b.canon_pct, b.left_pct,
          b.right_pct, b.last_short, b.evaluations, b.short_frames);
}

}  // namespace

void cmd_gpu_state(uint32_t id, const char*) {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    uint32_t hx1 = 0, hx2 = 0;
    int32_t vy1 = 0, vy2 = 0, hres1 = 0, hres2 = 0;
    gpu_get_crtc_debug(&hx1, &hx2, &vy1, &vy2, &hres1, &hres2);
    uint64_t nop = 0, fill = 0, draw = 0, env = 0, copy = 0;
    gpu_get_gp0_stats(&nop, &fill, &draw, &env, &copy);
    int32_t area[6] = {};
    gpu_get_draw_area(area);
    int32_t split = 0, left_age = 0, right_age = 0;
    gpu_vertical_split_debug(&split, &left_age, &right_age);
    GpuWsDebug ws{};
    gpu_ws_get_debug(&ws);
    ReplyText r(id);
    r.add(",\"display_x\":%u,\"display_y\":%u,\"width\":%u,\"height\":%u,\"screen_offset_y\":%d,\"depth\":%d,"
             "\"depth24\":%u,\"disabled\":%u",
             d.display_x, d.display_y, d.width, d.height, d.screen_offset_y, d.depth24 ? 24 : 15, d.depth24 ? 1u : 0u,
             d.disabled ? 1u : 0u)
        .add(",\"h_display\":[%u,%u],\"v_display\":[%d,%d],\"hres1\":%d,\"hres2\":%d,\"gpustat\":\"0x%08X\"", hx1, hx2,
             vy1, vy2, hres1, hres2, gpu_read_gpustat())
        .add(",\"gp0_writes\":%" PRIu64 ",\"gp0_nop\":%" PRIu64 ",\"gp0_fill\":%" PRIu64 ",\"gp0_draw\":%" PRIu64
             ",\"gp0_env\":%" PRIu64 ",\"gp0_copy\":%" PRIu64,
             gpu_get_gp0_count(), nop, fill, draw, env, copy)
        .add(",\"draw_area\":[%d,%d,%d,%d],\"draw_offset\":[%d,%d]", area[0], area[1], area[2], area[3], area[4],
             area[5])
        .add(",\"vertical_split\":{\"active\":%d,\"left_age\":%d,\"right_age\":%d}", split ? 1 : 0, left_age,
             right_age);
    add_ws_debug(r, ws);
    r.add("}").send();
}
