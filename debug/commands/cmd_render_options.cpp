// The OpenGL renderer's option switches: a request without the setting key
// (or with a negative value) reports the state; with it, the value is set
// first and the state reported as the renderer now holds it. Also the
// post-effect preset, the present cadence and the per-frame GPU timings.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <string>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_switches.h"
#include "debug/diag_files.h"
#include "debug/reply_text.h"
#include "debug/video_telemetry.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_switches.h"
#include "runtime/gpu/gpu_render.h"

namespace {

int setting(const char* line, const char* key) { return json_get_int(line, key, -1); }

// The number after the colon that follows the quoted key (C locale), or -1;
// also -1 for one no float holds (it would be stored and written as "inf").
double request_decimal(const char* line, const char* key) {
    char quoted[64];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", key);
    const char* at = std::strstr(line, quoted);
    if (!at) return -1.0;
    at = std::strchr(at + std::strlen(quoted), ':');
    if (!at) return -1.0;
    ++at;
    while (*at == ' ' || *at == '\t') ++at;
    double v = -1.0;
    const auto [end, ec] = std::from_chars(at, at + std::strlen(at), v);
    if (ec != std::errc() || end == at || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return -1.0;
    return v;
}

void reply_int(uint32_t id, const char* key, int value) { ReplyText(id).add(",\"%s\":%d}", key, value).send(); }

}  // namespace

void cmd_post_aa(uint32_t id, const char* line) {
    const int mode = setting(line, "mode");
    if (mode >= 0) gl_renderer_set_post_aa(mode);
    ReplyText(id)
        .add(",\"mode\":%d,\"passes\":%" PRIu64 ",\"gpu_us\":%.1f}", gl_renderer_post_aa(),
             gl_renderer_post_aa_passes(), gl_renderer_post_aa_gpu_us())
        .send();
}

void cmd_fmv_chroma(uint32_t id, const char* line) {
    const int on = setting(line, "on");
    if (on >= 0) gl_renderer_set_fmv_chroma_smoothing(on != 0);
    ReplyText(id)
        .add(",\"on\":%d,\"frames\":%" PRIu64 "}", gl_renderer_fmv_chroma_smoothing(), gl_renderer_fmv_chroma_frames())
        .send();
}

void cmd_texture_lod(uint32_t id, const char* line) {
    int mode = setting(line, "mode"), aniso = setting(line, "aniso");
    if (mode >= 0 || aniso >= 0) {
        if (mode < 0) mode = gl_renderer_texture_lod();
        if (aniso < 0) aniso = gl_renderer_anisotropy();
        gl_renderer_set_texture_lod(mode, aniso < 1 ? 1 : (aniso > 16 ? 16 : aniso));
    }
    ReplyText(id).add(",\"mode\":%d,\"aniso\":%d}", gl_renderer_texture_lod(), gl_renderer_anisotropy()).send();
}

void cmd_accurate_blending(uint32_t id, const char* line) {
    const int on = setting(line, "on");
    if (on >= 0) gl_renderer_set_accurate_blending(on != 0);
    reply_int(id, "on", gl_renderer_accurate_blending());
}

void cmd_texture_filter(uint32_t id, const char* line) {
    const int mode = setting(line, "mode");
    if (mode >= 0) gr_set_texture_filter(mode);
    reply_int(id, "mode", gr_texture_filter());
}

void cmd_gl_ws_ablate(uint32_t id, const char* line) {
    const int mode = setting(line, "mode");
    if (mode >= 0) gl_renderer_set_ws_ablate(mode > 3 ? 3 : mode);
    reply_int(id, "mode", gl_renderer_get_ws_ablate());
}

void cmd_gl_wide_fast(uint32_t id, const char* line) {
    const int on = setting(line, "on");
    if (on >= 0) gl_renderer_set_wide_fast(on != 0);
    reply_int(id, "on", gl_renderer_get_wide_fast());
}

void cmd_bloom(uint32_t id, const char* line) {
    GlBloomDebug d{};
    gl_renderer_bloom_debug(static_cast<float>(request_decimal(line, "strength")),
                            static_cast<float>(request_decimal(line, "threshold")), 0, &d);
    ReplyText(id)
        .add(",\"strength\":%.3f,\"threshold\":%.3f,\"passes\":%" PRIu64 ",\"timed\":%" PRIu64
             ",\"us_mean\":%.1f,\"gen_timed\":%" PRIu64 ",\"gen_us_mean\":%.1f,\"reused\":%" PRIu64 "}",
             static_cast<double>(d.strength), static_cast<double>(d.threshold), d.passes, d.timed, d.us_mean,
             d.gen_timed, d.gen_us_mean, d.reused)
        .send();
}

void cmd_render_thread(uint32_t id, const char*) {
    char fragment[4096];
    const int n = gl_renderer_render_thread_json(fragment, sizeof fragment);
    if (n <= 0 || n >= static_cast<int>(sizeof fragment)) return ReplyText(id).add(",\"active\":0}").send();
    // A fragment cut short by its buffer may end in a comma; the reply has none.
    int len = n;
    while (len > 0 && fragment[len - 1] == ',') fragment[--len] = '\0';
    ReplyText(id).add(",%s}", fragment).send();
}

void cmd_dithering(uint32_t id, const char* line) {
    const int mode = setting(line, "mode");
    if (mode >= 0) gl_renderer_set_dithering(mode);
    reply_int(id, "mode", gl_renderer_dithering());
}

void cmd_gl_texwin_batch(uint32_t id, const char* line) {
    const int on = setting(line, "on");
    if (on >= 0) gl_renderer_set_texture_window_batching(on != 0);
    reply_int(id, "on", gl_renderer_get_texture_window_batching());
}

void cmd_post_shader(uint32_t id, const char* line) {
    // A client names a preset file in the diagnostics folder only: a path
    // of its choosing would hand any file on the machine to the compiler.
    char name[512];
    if (json_get_str(line, "path", name, sizeof name)) {
        if (!name[0]) {
            gl_renderer_set_post_shader("");
        } else if (const char* why = diag_file_name_error(name)) {
            return debug_reply_error(id, why);
        } else {
            const auto& top = debug_switches().debug_dir;
            const std::string folder = top && !top->empty() ? *top : std::string(".");
            gl_renderer_set_post_shader((folder + "/" + name).c_str());
        }
    }
    char description[1536];
    if (gl_renderer_post_shader_debug(description, sizeof description) <= 0) {
        return debug_reply_error(id, "post shader diagnostics exceed response capacity");
    }
    ReplyText(id).add(",\"loaded\":%d,%s}", gl_renderer_post_shader_loaded(), description).send();
}

void cmd_perf(uint32_t id, const char* line) {
    char fragment[512];
    const int n = psx_video_telemetry_cadence_json(json_get_int(line, "window_ms", 0), json_get_int(line, "reset", 0),
                                                   fragment, sizeof fragment);
    ReplyText r(id);
    if (n > 0 && n < static_cast<int>(sizeof fragment) - 1) r.add(",%s", fragment);
    r.add("}").send();
}

namespace {

// One aggregate of the present timing: out[0] frames, then the averages
// and maxima in the order the renderer keeps them.
struct PerfAggregate {
    double v[18] = {};
    double n() const { return v[0]; }
    double total_avg() const { return v[1]; }
    double total_max() const { return v[2]; }
    double emu_cpu_avg() const { return v[3]; }
    double present_wall_avg() const { return v[4]; }
    double scene_avg() const { return v[5]; }
    double scene_max() const { return v[6]; }
    double present_avg() const { return v[7]; }
    double present_max() const { return v[8]; }
    double prims_avg() const { return v[9]; }
    double mirror_avg() const { return v[10]; }
    double mirror_max() const { return v[11]; }
    double mirror_passes_avg() const { return v[12]; }
    double flush_avg() const { return v[13]; }
    double wide_avg() const { return v[14]; }
    double batches_avg() const { return v[15]; }
    double wide_sets_avg() const { return v[16]; }
    double fbo_creates_avg() const { return v[17]; }
    double per_prim_us() const { return prims_avg() > 0 ? 1000.0 * scene_avg() / prims_avg() : 0.0; }
};

}  // namespace

void cmd_frame_perf(uint32_t id, const char*) {
    PerfAggregate all, wide, narrow;
    if (gl_renderer_perf_aggregate(-1, all.v) <= 0) {
        return debug_reply_error(id, "no frame_perf samples (GL timer queries unavailable, or no GL frames yet)");
    }
    gl_renderer_perf_aggregate(1, wide.v);
    gl_renderer_perf_aggregate(0, narrow.v);
    double tex_frac = 0.0;
    gl_renderer_perf_prim_split(&tex_frac);
    uint64_t batch[9] = {};
    gl_renderer_batch_diag(batch);
    ReplyText r(id);
    r.add(",\"samples\":%.0f,\"wide_frames\":%.0f,\"frames_4_3\":%.0f,\"tex_frac\":%.3f,\"ws_ablate\":%d,\"batch_diag\":[",
          all.n(), wide.n(), narrow.n(), tex_frac, gl_renderer_get_ws_ablate());
    for (int i = 0; i < 9; ++i) r.add("%s%" PRIu64, i ? "," : "", batch[i]);
    r.add("],\"all\":{\"total_ms_avg\":%.3f,\"total_ms_max\":%.3f,\"emu_cpu_ms_avg\":%.3f,\"present_wall_ms_avg\":%.3f,"
          "\"scene_gpu_ms_avg\":%.3f,\"scene_gpu_ms_max\":%.3f,\"present_gpu_ms_avg\":%.3f,\"present_gpu_ms_max\":%.3f,"
          "\"prims_avg\":%.0f}",
          all.total_avg(), all.total_max(), all.emu_cpu_avg(), all.present_wall_avg(), all.scene_avg(), all.scene_max(),
          all.present_avg(), all.present_max(), all.prims_avg());
    const double mirror_pass_us =
        wide.mirror_passes_avg() > 0 ? 1000.0 * wide.mirror_avg() / wide.mirror_passes_avg() : 0.0;
    r.add(",\"wide_16_9\":{\"n\":%.0f,\"total_ms_avg\":%.3f,\"emu_cpu_ms_avg\":%.3f,\"scene_gpu_ms_avg\":%.3f,"
          "\"scene_gpu_ms_max\":%.3f,\"present_gpu_ms_avg\":%.3f,\"prims_avg\":%.0f,\"per_prim_us\":%.3f,"
          "\"mirror_gpu_ms_avg\":%.3f,\"mirror_gpu_ms_max\":%.3f,\"canon_gpu_ms_avg\":%.3f,\"mirror_passes_avg\":%.1f,"
          "\"mirror_pass_us\":%.3f,\"cpu_flush_ms_avg\":%.3f,\"cpu_wide_ms_avg\":%.3f,\"batches_avg\":%.1f,"
          "\"wide_sets_avg\":%.1f,\"fbo_creates_avg\":%.2f}",
          wide.n(), wide.total_avg(), wide.emu_cpu_avg(), wide.scene_avg(), wide.scene_max(), wide.present_avg(),
          wide.prims_avg(), wide.per_prim_us(), wide.mirror_avg(), wide.mirror_max(),
          std::max(0.0, wide.scene_avg() - wide.mirror_avg()), wide.mirror_passes_avg(), mirror_pass_us,
          wide.flush_avg(), wide.wide_avg(), wide.batches_avg(), wide.wide_sets_avg(), wide.fbo_creates_avg());
    r.add(",\"a4_3\":{\"n\":%.0f,\"total_ms_avg\":%.3f,\"emu_cpu_ms_avg\":%.3f,\"scene_gpu_ms_avg\":%.3f,"
          "\"scene_gpu_ms_max\":%.3f,\"present_gpu_ms_avg\":%.3f,\"prims_avg\":%.0f,\"per_prim_us\":%.3f,"
          "\"cpu_flush_ms_avg\":%.3f,\"batches_avg\":%.1f}}",
          narrow.n(), narrow.total_avg(), narrow.emu_cpu_avg(), narrow.scene_avg(), narrow.scene_max(),
          narrow.present_avg(), narrow.prims_avg(), narrow.per_prim_us(), narrow.flush_avg(), narrow.batches_avg());
    r.send();
}
