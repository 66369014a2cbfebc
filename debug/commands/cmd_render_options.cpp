// The OpenGL renderer's option switches: a request without the setting key
// (or with a negative value) reports the state; with it, the value is set
// first and the state reported as the renderer now holds it.
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gl_renderer.h"
#include "runtime/gpu/gpu_render.h"

namespace {

int setting(const char* line, const char* key) { return json_get_int(line, key, -1); }

// The number after the colon that follows the quoted key (C locale), or -1.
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
    return ec == std::errc() && end != at ? v : -1.0;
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
    // The fragment leaves a comma for members after it; the reply has none.
    int len = n;
    while (len > 0 && fragment[len - 1] == ',') fragment[--len] = '\0';
    ReplyText(id).add(",%s}", fragment).send();
}
