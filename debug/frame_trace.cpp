#include "debug/frame_trace.h"

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
#include "runtime/core/switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static_assert(sizeof(PsxFrameTraceRecord) == 40 * 8, "a frame trace record is forty 64-bit words");

namespace {

using ull = unsigned long long;

constexpr uint32_t kDefaultCapacity = 2048;

const char* const kStageNames[PSX_FRAME_TRACE_STAGES] = {
    "guest_sim",     "pair_total",     "eye_begin_l",   "eye_guest_l",   "eye_end_l",     "eye_restore_l",
    "eye_begin_r",   "eye_guest_r",    "eye_end_r",     "eye_restore_r", "xr_wait_frame", "xr_begin_frame",
    "xr_acquire",    "xr_wait_image",  "xr_copy",       "xr_release",    "xr_end_frame",  "pose_age",
    "hud_capture",   "hud_draw",       "hud_readback",  "game_env",      "game_world",    "game_text",
    "game_traverse", "game_icon",      "game_submit",   "game_laser",    "game_select",   "snapshot_extract",
    "snapshot_publish", "xr_locate",   "host_prep"};

const char* const kFlagNames[10] = {"published", "stale", "shed", "failed", "xr_empty",
                                    "scene", "io", "no_telemetry", "baseline_reused", "xr_repeat"};

struct FrameTrace {
    bool configured = false;
    bool enabled = false;
    uint32_t capacity = kDefaultCapacity;
    uint64_t (*clock)(void) = nullptr;
    uint64_t opened = 0, committed = 0, missing = 0;
    uint64_t high_water = 0;
    uint64_t last_publish_ms = 0;
    bool have_publish = false;
    bool open = false;
    char runtime[128] = "";
    uint32_t target_period_us = 0;
    PsxFrameTraceRecord pending{};
};

FrameTrace s_ft;
PsxFrameTraceRecord s_ring[PSX_FRAME_TRACE_MAX];

void configure_once() {
    if (!s_ft.configured) psx_frame_trace_configure_from_env();
}

void copy_text(char* dst, size_t cap, const char* text) { std::snprintf(dst, cap, "%s", text ? text : ""); }

// The export's escaping: quote and backslash escaped, newline as \n, other
// control bytes as \u00xx; stops before an escape that would pass limit.
std::string escaped(const char* text, size_t limit) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        char item[8];
        if (*p == '"' || *p == '\\') {
            std::snprintf(item, sizeof item, "\\%c", *p);
        } else if (*p == '\n') {
            std::snprintf(item, sizeof item, "\\n");
        } else if (*p < 0x20) {
            std::snprintf(item, sizeof item, "\\u%04x", *p);
        } else {
            item[0] = static_cast<char>(*p);
            item[1] = '\0';
        }
        if (out.size() + std::strlen(item) > limit) break;
        out += item;
    }
    return out;
}

std::string flag_list(uint32_t flags) {
    char text[96];
    return psx_frame_trace_flag_names(flags, text, sizeof text);
}

// The export window: the newest min(committed, capacity, max) records.
template <typename Fn>
void for_each_record(int max, Fn fn) {
    uint64_t n = s_ft.committed < s_ft.capacity ? s_ft.committed : s_ft.capacity;
    if (max > 0 && static_cast<uint64_t>(max) < n) n = static_cast<uint64_t>(max);
    for (uint64_t seq = s_ft.committed - n + 1; seq <= s_ft.committed; ++seq) {
        const PsxFrameTraceRecord& r = s_ring[(seq - 1) % s_ft.capacity];
        if (r.seq == seq) fn(r);
    }
}

bool size_refused(char* out, int size) { return size < 0 || (size == 0 && out); }

}  // namespace

extern "C" {

void psx_frame_trace_configure_from_env(void) {
    s_ft.configured = true;
    const char* on = psx_switch(PSX_SW_FRAME_TRACE);
    s_ft.enabled = on && *on && on[0] != '0';
    const char* cap = psx_switch(PSX_SW_FRAME_TRACE_CAP);
    if (cap && *cap) {
        const long long v = std::strtoll(cap, nullptr, 0);
        if (v >= 64) {
            uint32_t c = 64;
            while (c < v && c < PSX_FRAME_TRACE_MAX) c <<= 1;
            s_ft.capacity = c;
        }
    }
}

int psx_frame_trace_enabled(void) {
    configure_once();
    return s_ft.enabled ? 1 : 0;
}

int psx_frame_trace_set_enabled(int on) {
    configure_once();
    s_ft.enabled = on != 0;
    return s_ft.enabled ? 1 : 0;
}

void psx_frame_trace_set_clock(uint64_t (*clock_ms)(void)) { s_ft.clock = clock_ms; }

void psx_frame_trace_reset(void) {
    std::memset(s_ring, 0, sizeof s_ring);
    s_ft.runtime[0] = '\0';
    s_ft.target_period_us = 0;
    s_ft.high_water = 0;
    s_ft.opened = s_ft.committed = s_ft.missing = 0;
    s_ft.last_publish_ms = 0;
    s_ft.have_publish = false;
    s_ft.open = false;
    s_ft.pending = PsxFrameTraceRecord{};
}

void psx_frame_trace_session(const char* name, uint32_t target_period_us) {
    if (!psx_frame_trace_enabled()) return;
    s_ft.target_period_us = target_period_us;
    if (name && std::strcmp(name, s_ft.runtime) != 0) copy_text(s_ft.runtime, sizeof s_ft.runtime, name);
}

int psx_frame_trace_open(void) {
    if (!psx_frame_trace_enabled() || s_ft.open) return 0;
    s_ft.pending = PsxFrameTraceRecord{};
    s_ft.pending.seq = s_ft.opened + 1;
    ++s_ft.opened;
    s_ft.pending.eye_failed = -1;
    const uint64_t now = s_ft.clock ? s_ft.clock() : 0;
    if (now > s_ft.high_water) s_ft.high_water = now;
    s_ft.pending.open_ms = s_ft.high_water;
    s_ft.open = true;
    return 1;
}

int psx_frame_trace_add(int stage, uint32_t microseconds) {
    if (!s_ft.open) return 0;
    if (stage >= 0 && stage < PSX_FRAME_TRACE_STAGES) {
        const uint64_t sum = static_cast<uint64_t>(s_ft.pending.stages_us[stage]) + microseconds;
        s_ft.pending.stages_us[stage] = sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
    }
    return 1;
}

int psx_frame_trace_ids(uint64_t guest_frame, uint64_t guest_cycle) {
    if (!s_ft.open) return 0;
    s_ft.pending.guest_frame = guest_frame;
    s_ft.pending.guest_cycle = guest_cycle;
    return 1;
}

int psx_frame_trace_attempt(uint64_t attempt, uint32_t shed, uint32_t shed_ms) {
    if (!s_ft.open) return 0;
    s_ft.pending.attempt = attempt;
    s_ft.pending.shed = shed;
    s_ft.pending.shed_ms = shed_ms;
    if (shed) s_ft.pending.flags |= PSX_FT_SHED;
    return 1;
}

int psx_frame_trace_result(int published, uint64_t pair_id, int eye_failed, const char* reason) {
    if (!s_ft.open) return 0;
    PsxFrameTraceRecord& r = s_ft.pending;
    r.pair_id = pair_id;
    r.eye_failed = eye_failed < 0 ? -1 : eye_failed;
    if (published) {
        r.flags |= PSX_FT_PUBLISHED;
        r.source = 1;
    } else {
        r.flags |= PSX_FT_STALE;
        if (reason && *reason) {
            r.flags |= PSX_FT_FAILED;
            copy_text(r.failure, sizeof r.failure, reason);
        }
    }
    return 1;
}

int psx_frame_trace_source(uint8_t source) {
    if (!s_ft.open) return 0;
    if (s_ft.pending.source == 0) s_ft.pending.source = source;
    return 1;
}

int psx_frame_trace_draw(int eye, uint32_t prims, uint32_t tex_prims) {
    if (!s_ft.open) return 0;
    if (eye == 0 || eye == 1) {
        (eye ? s_ft.pending.prims_r : s_ft.pending.prims_l) = prims;
        (eye ? s_ft.pending.tex_prims_r : s_ft.pending.tex_prims_l) = tex_prims;
        s_ft.pending.prims = prims;
        s_ft.pending.tex_prims = tex_prims;
    }
    return 1;
}

int psx_frame_trace_eye_cycles(int eye, uint32_t cycles) {
    if (!s_ft.open) return 0;
    if (eye == 0) s_ft.pending.cycles_l = cycles;
    if (eye == 1) s_ft.pending.cycles_r = cycles;
    return 1;
}

int psx_frame_trace_gpu(uint64_t bytes, uint32_t count) {
    if (!s_ft.open) return 0;
    s_ft.pending.tex_bytes += bytes;
    const uint64_t leaks = static_cast<uint64_t>(s_ft.pending.vram_leaks) + count;
    s_ft.pending.vram_leaks = leaks > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(leaks);
    return 1;
}

int psx_frame_trace_gpu_sample(uint32_t scene_us, uint32_t present_us, uint32_t age_frames) {
    if (!s_ft.open) return 0;
    s_ft.pending.gpu_scene_us = scene_us;
    s_ft.pending.gpu_present_us = present_us;
    s_ft.pending.gpu_sample_age_frames = age_frames;
    return 1;
}

int psx_frame_trace_xr_cadence(uint32_t delta_us, int fresh) {
    if (!s_ft.open) return 0;
    s_ft.pending.xr_display_delta_us = delta_us;
    if (fresh) {
        s_ft.pending.xr_submit_fresh = 1;
    } else {
        s_ft.pending.xr_submit_fresh = 0;
        s_ft.pending.flags |= PSX_FT_XR_REPEAT;
    }
    return 1;
}

int psx_frame_trace_flag(uint32_t bits) {
    if (!s_ft.open) return 0;
    s_ft.pending.flags |= bits;
    return 1;
}

int psx_frame_trace_note(const char* text) {
    if (!s_ft.open) return 0;
    if (text) copy_text(s_ft.pending.note, sizeof s_ft.pending.note, text);
    return 1;
}

int psx_frame_trace_io(const char* text) {
    if (!s_ft.open) return 0;
    s_ft.pending.flags |= PSX_FT_IO;
    if (text) copy_text(s_ft.pending.note, sizeof s_ft.pending.note, text);
    return 1;
}

int psx_frame_trace_commit(void) {
    if (!s_ft.open) return 0;
    PsxFrameTraceRecord& r = s_ft.pending;
    bool any_stage = false;
    for (uint32_t us : r.stages_us) any_stage = any_stage || us != 0;
    if (!any_stage && !(r.flags & PSX_FT_SHED)) {
        ++s_ft.missing;
        r.flags |= PSX_FT_NO_TELEMETRY;
    }
    if (r.flags & PSX_FT_PUBLISHED) {
        s_ft.last_publish_ms = r.open_ms;
        s_ft.have_publish = true;
        r.pair_age_ms = 0;
    } else if (s_ft.have_publish) {
        r.pair_age_ms = r.open_ms - s_ft.last_publish_ms;
    }
    ++s_ft.committed;
    s_ft.open = false;
    s_ring[(r.seq - 1) % s_ft.capacity] = r;
    return 1;
}

uint32_t psx_frame_trace_capacity(void) {
    configure_once();
    return s_ft.capacity;
}
uint64_t psx_frame_trace_committed(void) { return s_ft.committed; }
uint64_t psx_frame_trace_missing(void) { return s_ft.missing; }
uint64_t psx_frame_trace_dropped(void) {
    return s_ft.committed > s_ft.capacity ? s_ft.committed - s_ft.capacity : 0;
}

uint32_t psx_frame_trace_read(PsxFrameTraceRecord* out, uint32_t max) {
    if (!out || max == 0) return 0;
    uint32_t n = 0;
    for_each_record(static_cast<int>(max > 0x7FFFFFFFu ? 0x7FFFFFFFu : max),
                    [&](const PsxFrameTraceRecord& r) { out[n++] = r; });
    return n;
}

const char* psx_frame_trace_stage_name(int index) {
    return index >= 0 && index < PSX_FRAME_TRACE_STAGES ? kStageNames[index] : "?";
}

char* psx_frame_trace_flag_names(uint32_t flags, char* out, int size) {
    static char empty[1] = "";
    if (!out || size <= 0) return empty;
    out[0] = '\0';
    int len = 0;
    for (int bit = 0; bit < 10; ++bit) {
        if (!(flags & (1u << bit))) continue;
        const int n = std::snprintf(out + len, static_cast<size_t>(size - len), "%s%s", len ? "|" : "", kFlagNames[bit]);
        if (n < 0 || n >= size - len) {
            out[len] = '\0';
            break;
        }
        len += n;
    }
    return out;
}

int psx_frame_trace_to_json(char* out, int size, int max) {
    if (size_refused(out, size)) return 0;
    configure_once();
    CountedText o{out, size};
    o.add("{\"enabled\":%d,\"capacity\":%u,\"count\":%llu,\"dropped\":%llu,\"missing\":%llu,\"runtime\":\"%s\","
          "\"target_period_us\":%u,\"records\":[",
          s_ft.enabled ? 1 : 0, s_ft.capacity, (ull)s_ft.committed, (ull)psx_frame_trace_dropped(), (ull)s_ft.missing,
          escaped(s_ft.runtime, 255).c_str(), s_ft.target_period_us);
    bool first = true;
    for_each_record(max, [&](const PsxFrameTraceRecord& r) {
        o.add("%s{\"seq\":%llu,\"open_ms\":%llu,\"guest_frame\":%llu,\"guest_cycle\":%llu,\"attempt\":%llu,"
              "\"pair_id\":%llu,\"pair_age_ms\":%llu,\"source\":%u,\"eye_failed\":%d,\"shed\":%u,\"shed_ms\":%u,"
              "\"prims\":%u,\"tex_prims\":%u,\"prims_l\":%u,\"prims_r\":%u,\"tex_prims_l\":%u,\"tex_prims_r\":%u,"
              "\"cycles_l\":%u,\"cycles_r\":%u,\"vram_leaks\":%u,\"tex_bytes\":%llu,\"flags\":%u,\"gpu_scene_us\":%u,"
              "\"gpu_present_us\":%u,\"gpu_sample_age_frames\":%u,\"xr_display_delta_us\":%u,\"xr_submit_fresh\":%u,"
              "\"failure\":\"%s\",\"note\":\"%s\",\"stages_us\":{",
              first ? "" : ",", (ull)r.seq, (ull)r.open_ms, (ull)r.guest_frame, (ull)r.guest_cycle, (ull)r.attempt,
              (ull)r.pair_id, (ull)r.pair_age_ms, r.source, r.eye_failed, r.shed, r.shed_ms, r.prims, r.tex_prims,
              r.prims_l, r.prims_r, r.tex_prims_l, r.tex_prims_r, r.cycles_l, r.cycles_r, r.vram_leaks,
              (ull)r.tex_bytes, r.flags, r.gpu_scene_us, r.gpu_present_us, r.gpu_sample_age_frames,
              r.xr_display_delta_us, r.xr_submit_fresh, escaped(r.failure, 55).c_str(), escaped(r.note, 55).c_str());
        for (int i = 0; i < PSX_FRAME_TRACE_STAGES; ++i) o.add("%s\"%s\":%u", i ? "," : "", kStageNames[i], r.stages_us[i]);
        o.add("}}");
        first = false;
    });
    o.add("]}");
    return o.len;
}

int psx_frame_trace_to_csv(char* out, int size, int max) {
    if (size_refused(out, size)) return 0;
    CountedText o{out, size};
    o.add("seq,open_ms,guest_frame,guest_cycle,attempt,pair_id,pair_age_ms,source,eye_failed,flags,shed,streak_ms,"
          "prims,tex_prims,prims_l,prims_r,tex_prims_l,tex_prims_r,cycles_l,cycles_r,vram_leaks,tex_bytes,"
          "xr_display_delta_us,xr_submit_fresh,gpu_scene_us,gpu_present_us,gpu_sample_age_frames");
    for (const char* name : kStageNames) o.add(",%s", name);
    o.add(",failure,note\n");
    for_each_record(max, [&](const PsxFrameTraceRecord& r) {
        o.add("%llu,%llu,%llu,%llu,%llu,%llu,%llu,%u,%d,\"%s\",%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%llu,%u,%u,%u,%u,%u",
              (ull)r.seq, (ull)r.open_ms, (ull)r.guest_frame, (ull)r.guest_cycle, (ull)r.attempt, (ull)r.pair_id,
              (ull)r.pair_age_ms, r.source, r.eye_failed, flag_list(r.flags).c_str(), r.shed, r.shed_ms, r.prims,
              r.tex_prims, r.prims_l, r.prims_r, r.tex_prims_l, r.tex_prims_r, r.cycles_l, r.cycles_r, r.vram_leaks,
              (ull)r.tex_bytes, r.xr_display_delta_us, r.xr_submit_fresh, r.gpu_scene_us, r.gpu_present_us,
              r.gpu_sample_age_frames);
        for (uint32_t us : r.stages_us) o.add(",%u", us);
        o.add(",\"%s\",\"%s\"\n", r.failure, r.note);
    });
    return o.len;
}

int psx_frame_trace_to_chrome_json(char* out, int size, int max) {
    if (size_refused(out, size)) return 0;
    CountedText o{out, size};
    o.add("{\"traceEvents\":[");
    bool first = true;
    for_each_record(max, [&](const PsxFrameTraceRecord& r) {
        uint64_t ts = r.open_ms * 1000;
        const std::string flags = flag_list(r.flags);
        for (int i = 0; i < PSX_FRAME_TRACE_STAGES; ++i) {
            const uint32_t dur = r.stages_us[i];
            if (dur == 0) continue;
            o.add("%s{\"name\":\"%s\",\"ph\":\"X\",\"ts\":%llu,\"dur\":%u,\"pid\":1,\"tid\":1,\"args\":{\"seq\":%llu,"
                  "\"attempt\":%llu,\"pair_id\":%llu,\"flags\":\"%s\"}}",
                  first ? "" : ",", kStageNames[i], (ull)ts, dur, (ull)r.seq, (ull)r.attempt, (ull)r.pair_id,
                  flags.c_str());
            first = false;
            ts += dur;
        }
    });
    o.add("]}");
    return o.len;
}

void psx_frame_trace_reset_for_test(void) {
    psx_frame_trace_reset();
    s_ft = FrameTrace{};
}

}  // extern "C"

void cmd_frame_trace(uint32_t id, const char* line) {
    int max = json_get_int(line, "max", 240);
    if (max < 0) max = 0;
    char format[16] = "json";
    json_get_str(line, "format", format, sizeof format);
    const bool chrome = std::strcmp(format, "chrome") == 0;
    const int need = chrome ? psx_frame_trace_to_chrome_json(nullptr, 0, max) : psx_frame_trace_to_json(nullptr, 0, max);
    if (need <= 0) return debug_reply_error(id, "frame trace export failed");
    std::vector<char> text;
    try {
        text.resize(static_cast<size_t>(need) + 1);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "out of memory");
    }
    if (chrome) {
        psx_frame_trace_to_chrome_json(text.data(), need + 1, max);
    } else {
        psx_frame_trace_to_json(text.data(), need + 1, max);
    }
    char escaped_format[40];
    json_escape_string(escaped_format, sizeof escaped_format, format);
    std::string reply = "{\"id\":" + std::to_string(static_cast<int>(id)) + ",\"ok\":true";
    char head[256];
    std::snprintf(head, sizeof head,
                  ",\"enabled\":%d,\"capacity\":%u,\"count\":%llu,\"dropped\":%llu,\"missing\":%llu,\"format\":\"%s\","
                  "\"max\":%d,\"trace\":",
                  psx_frame_trace_enabled(), psx_frame_trace_capacity(), (ull)psx_frame_trace_committed(),
                  (ull)psx_frame_trace_dropped(), (ull)psx_frame_trace_missing(), escaped_format, max);
    reply += head;
    reply += text.data();
    reply += "}";
    debug_server_send_line(reply.c_str());
}
