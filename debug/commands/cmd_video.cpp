// Video and renderer commands: the resolution facts, live resolution and
// supersampling changes and the display aspect (through the host controls),
// the check that stepping the internal scale leaves the emulated VRAM as it
// was, texture replacement control and its uploads, and the reports of
// features this program does not have.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/host_controls.h"
#include "debug/reply_text.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/textures/hd_textures.h"

namespace {

// The fold digest over every VRAM word in row order, low byte first.
uint64_t vram_hash() {
    gl_renderer_sync_cpu();
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint32_t y = 0; y < 512; ++y) {
        for (uint32_t x = 0; x < 1024; ++x) {
            const uint16_t w = gpu_vram_peek(x, y);
            h = (h ^ (w & 0xFFu)) * 0x100000001B3ull;
            h = (h ^ (w >> 8)) * 0x100000001B3ull;
        }
    }
    return h;
}

const char* backend_name() {
    switch (gr_backend()) {
        case 1: return "opengl";
        case 2: return "vulkan";
        default: return "software";
    }
}

// -1 when the key is absent.
int optional_switch(const char* line, const char* key) { return json_get_int(line, key, -1); }

std::string escaped(const char* text) {
    std::string out(6 * std::strlen(text ? text : "") + 8, '\0');
    json_escape_string(out.data(), out.size(), text ? text : "");
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

void cmd_dynres_check(uint32_t id, const char* line) {
    char seq[256];
    if (!json_get_str(line, "seq", seq, sizeof seq)) return debug_reply_error(id, "need seq");
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    if (gr_backend() != 1 || st.ceiling <= 1) return debug_reply_error(id, "runtime scale steps are not available");
    const int restore = st.level;
    const uint64_t hash0 = vram_hash();
    int mismatches = 0;
    std::string steps;
    for (char* p = seq; *p;) {
        // Each entry is a step; one that holds no number steps to 0.
        char* end = nullptr;
        const long to = std::strtol(p, &end, 10);
        p = end;
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
        // Past an int's range a step stands at the range's end, never at
        // its low bits ("4294967298" is no step to 2).
        const int ok = gl_renderer_step_internal_scale_now(static_cast<int>(std::clamp<long>(to, INT_MIN, INT_MAX)));
        gl_renderer_dynres_stats(&st);
        int rects = 0;
        gl_renderer_dynres_counts(nullptr, nullptr, &rects);
        const bool same = vram_hash() == hash0;
        if (!same) ++mismatches;
        if (steps.size() > 3935) continue;
        char item[192];
        std::snprintf(item, sizeof item, "%s{\"to\":%ld,\"ok\":%d,\"level\":%d,\"same\":%d,\"ms\":%.3f,\"rects\":%d}",
                      steps.empty() ? "" : ",", to, ok, st.level, same ? 1 : 0, st.last_ms, rects);
        steps += item;
    }
    gl_renderer_step_internal_scale_now(restore);
    if (vram_hash() != hash0) ++mismatches;
    ReplyText(id)
        .add(",\"hash0\":\"%016" PRIx64 "\",\"mismatches\":%d,\"restored\":%d,\"steps\":[%s]}", hash0, mismatches,
             restore, steps.c_str())
        .send();
}

void cmd_hd_textures(uint32_t id, const char* line) {
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    const int replacements = optional_switch(line, "replacements"), dump = optional_switch(line, "dump");
    const int reload = json_get_int(line, "reload", 0);
    if (replacements != -1 || dump != -1 || reload != 0) {
        if (replacements < -1 || replacements > 1 || dump < -1 || dump > 1) {
            return debug_reply_error(id, "replacements and dump must be 0 or 1");
        }
        if (!d.root || !*d.root) {
            return debug_reply_error(id, "no texture pack is configured; enable the mod and click Play");
        }
        char message[512] = {};
        const std::string root = d.root;
        if (replacements == -1) {
            if (dump != -1) gpu_hd_textures_set_dump_enabled(dump);
            if (reload && !gpu_hd_textures_reload(message, sizeof message)) {
                return debug_reply_error(id, message[0] ? message : "reload failed");
            }
        } else if (!gpu_hd_textures_configure(root.c_str(), replacements, dump == -1 ? d.dump : dump, message,
                                              sizeof message)) {
            return debug_reply_error(id, message[0] ? message : "configure failed");
        }
        gpu_hd_textures_get_diag(&d);
    }
    ReplyText(id)
        .add(",\"root\":\"%s\",\"active\":%d,\"replacements\":%s,\"dump\":%s,\"format\":%d,\"backend\":\"%s\","
             "\"replacement_backend_supported\":%s,\"replacement_count\":%" PRIu64 ",\"draw_queries\":%" PRIu64
             ",\"matched_draws\":%" PRIu64 ",\"ready_draws\":%" PRIu64 ",\"applied_draws\":%" PRIu64
             ",\"dumped_textures\":%" PRIu64 ",\"pending_dump_sources\":%" PRIu64 ",\"composition_hits\":%" PRIu64
             ",\"composition_builds\":%" PRIu64 ",\"composition_pixels\":%" PRIu64 ",\"gl_uploads\":%" PRIu64
             ",\"gl_evictions\":%" PRIu64 ",\"decoded_images\":%" PRIu64 ",\"decode_evictions\":%" PRIu64
             ",\"decoded_bytes\":%" PRIu64 ",\"diagnostic\":\"%s\"}",
             escaped(d.root).c_str(), d.active, d.replacements ? "true" : "false", d.dump ? "true" : "false", d.format,
             backend_name(), gr_backend() == 1 ? "true" : "false", d.replacement_count, d.draw_queries,
             d.matched_draws, d.ready_draws, d.applied_draws, d.dumped_textures, d.pending_dump_sources,
             d.composition_hits, d.composition_builds, d.composition_pixels, d.gl_uploads, d.gl_evictions,
             d.decoded_images, d.decode_evictions, d.decoded_bytes, escaped(d.diagnostic).c_str())
        .send();
}

void cmd_hd_uploads(uint32_t id, const char* line) {
    static char text[16384];
    const uint32_t count = gpu_hd_textures_debug_uploads_at(json_get_int(line, "x", 0), json_get_int(line, "y", 0),
                                                            text, sizeof text);
    ReplyText(id).add(",\"count\":%u,\"uploads\":[%s]}", count, text).send();
}

void cmd_frame_gen(uint32_t id, const char*) {
    char fragment[128];
    const int n = gl_renderer_frame_gen_json(fragment, sizeof fragment);
    ReplyText r(id);
    if (n > 0 && n < static_cast<int>(sizeof fragment)) r.add(",%s", fragment);
    r.add("}").send();
}

void cmd_vk_perf(uint32_t id, const char*) { ReplyText(id).add(",\"vk_perf\":[]}").send(); }

void cmd_gl_interp(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"enabled\":0,\"suspended\":0,\"history\":0,\"host_hz\":0.000,\"target_hz\":0.000,\"swaps\":0,"
             "\"source\":\"vblank\",\"flip_period\":0,\"captures\":0,\"duplicates\":0}")
        .send();
}

namespace {

// A fragment of members without braces, its trailing commas dropped.
void reply_fragment(uint32_t id, char* fragment) {
    size_t len = std::strlen(fragment);
    while (len > 0 && fragment[len - 1] == ',') fragment[--len] = '\0';
    ReplyText r(id);
    if (len) r.add(",%s", fragment);
    r.add("}").send();
}

}  // namespace

void cmd_dynres(uint32_t id, const char*) {
    char fragment[2048] = "";
    debug_host_controls().dynres_status_json(fragment, sizeof fragment);
    reply_fragment(id, fragment);
}

void cmd_display_timing(uint32_t id, const char*) {
    char fragment[4096] = "";
    // A fragment that fills the buffer may have been cut mid-value.
    const int n = debug_host_controls().display_timing_json(fragment, sizeof fragment);
    if (n <= 0 || n >= static_cast<int>(sizeof fragment) - 1) fragment[0] = '\0';
    reply_fragment(id, fragment);
}

void cmd_dynres_force(uint32_t id, const char* line) {
    const int scale = json_get_int(line, "scale", -1);
    if (scale < 0) return debug_reply_error(id, "need scale (0 releases)");
    const int level = debug_host_controls().dynres_force(scale);
    if (level < 0) return debug_reply_error(id, "dynamic resolution is not on");
    ReplyText(id).add(",\"level\":%d,\"forced\":%d}", level, scale > 0 ? 1 : 0).send();
}

void cmd_scanline(uint32_t id, const char* line) {
    const DebugHostControls& host = debug_host_controls();
    float strength = 0.0f;
    int on = host.scanlines(&strength);
    const int want = json_get_int(line, "on", -1), pct = json_get_int(line, "pct", -1);
    if (want >= 0 || (pct >= 0 && pct <= 100)) {
        if (want >= 0) on = want != 0;
        // A strength outside 0..1 keeps the current one.
        host.set_scanlines(on, pct >= 0 && pct <= 100 ? static_cast<float>(pct) / 100.0f : -1.0f);
        on = host.scanlines(&strength);
    }
    ReplyText(id)
        .add(",\"scanlines\":%d,\"strength_pct\":%d}", on ? 1 : 0, static_cast<int>(std::lround(strength * 100.0f)))
        .send();
}

void cmd_video_info(uint32_t id, const char*) {
    const DebugHostControls& host = debug_host_controls();
    int dynamic = 0, level = 0, floor = 0, ceiling = 0;
    host.dynres_summary(&dynamic, &level, &floor, &ceiling);
    int res[8] = {};  // code, reference lines, requested scale, high DPI, window, drawable
    host.video_resolution_info(res);
    // The OpenGL report, when the OpenGL renderer draws with rasterisation.
    GlScaleInfo s{};
    const bool gl = gr_backend() == 1 && gl_renderer_scale_info(&s) != 0;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const int effective = gr_scale();
    ReplyText(id)
        .add(",\"dynamic\":%d,\"level\":%d,\"floor\":%d,\"alloc_scale\":%d,\"backend\":\"%s\"", dynamic, level,
             dynamic ? floor : 0, gl ? (s.dyn_alloc > 0 ? s.dyn_alloc : s.surface_w / 1024) : 0, backend_name())
        .add(",\"preset\":%d,\"reference_lines\":%d,\"requested_scale\":%d,\"effective_scale\":%d,"
             "\"texture_filter\":%d,\"internal_lines\":%d",
             res[0] == -2 ? -1 : res[0], res[1], res[2], effective, gr_texture_filter(),
             (effective > 1 ? effective : 1) * static_cast<int>(d.height))
        .add(",\"gl\":%d,\"gl_max_dim\":%d,\"gl_max_scale\":%d,\"gl_swap_interval\":%d,\"gl_clamp_reason\":%d,"
             "\"gl_alloc_retries\":%d,\"gl_budget_mib\":%d,\"fbo_w\":%d,\"fbo_h\":%d",
             gl ? 1 : 0, s.max_dim, s.largest_usable, gl_renderer_get_swap_interval(), s.clamp_reason,
             s.alloc_retries, s.budget_mb, s.surface_w, s.surface_h)
        .add(",\"hidpi_window\":%d,\"window_w\":%d,\"window_h\":%d,\"drawable_w\":%d,\"drawable_h\":%d", res[3],
             res[4], res[5], res[6], res[7])
        .add(",\"display_x\":%u,\"display_y\":%u,\"display_w\":%u,\"display_h\":%u", d.display_x, d.display_y,
             d.width, d.height)
        .add(",\"hr_scale\":%d,\"windowed\":%d,\"hires_window_x\":%d,\"hires_window_w\":%d,\"hires_fbo_w\":%d,"
             "\"hires_fbo_h\":%d,\"hires_window_grows\":%d,\"hires_window_tiles\":%d,\"hires_window_mib\":%d}",
             s.live, s.tiles_on, s.tile_col0, s.tile_cols, s.tile_w, s.tile_h, s.tile_growths, s.tiles, s.tile_mb)
        .send();
}

void cmd_video_set(uint32_t id, const char* line) {
    const int ir = json_get_int(line, "internal_resolution", kDebugVideoKeep);
    const int ss = json_get_int(line, "supersample", kDebugVideoKeep);
    if (ir == kDebugVideoKeep && ss == kDebugVideoKeep) {
        return debug_reply_error(id, "video_set needs internal_resolution and/or supersample");
    }
    if (ir != kDebugVideoKeep && ir != 1 && ir != -1 && ir != -2 && (ir < 2 || ir > 8640)) {
        return debug_reply_error(id, "invalid internal_resolution (1 native, -1 match display, -2 auto, 2..8640 lines)");
    }
    if (ss != kDebugVideoKeep && (ss < 1000 || ss > 4000)) {
        return debug_reply_error(id, "invalid supersample (1000..4000 thousandths)");
    }
    int out[7] = {};
    debug_host_controls().video_set_live(ir, ss, out);
    ReplyText(id)
        .add(",\"restart\":%d,\"internal_resolution\":%d,\"supersample\":%d,\"applied_internal_resolution\":%d,"
             "\"applied_supersample\":%d,\"live_capable\":%d,\"restart_pending\":%d}\n",
             out[0], out[1], out[2], out[3], out[4], out[5], out[6])
        .send();
}

void cmd_display_aspect(uint32_t id, const char* line) {
    const int num = json_get_int(line, "num", -1), den = json_get_int(line, "den", -1);
    const int adaptive = json_get_int(line, "adaptive", 0) != 0 ? 1 : 0;
    // Negative terms are never an aspect; they reach the host as refusals.
    const unsigned n = num < 0 ? 0xFFFFFFFFu : static_cast<unsigned>(num);
    const unsigned d = den < 0 ? 0xFFFFFFFFu : static_cast<unsigned>(den);
    if (!debug_host_controls().display_aspect(n, d, adaptive)) {
        return debug_reply_error(id, "invalid display aspect (4:3 or wider, terms 1..99)");
    }
    ReplyText(id).add(",\"num\":%d,\"den\":%d,\"adaptive\":%d}", num, den, adaptive).send();
}
