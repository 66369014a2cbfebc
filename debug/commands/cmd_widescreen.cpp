// Widescreen commands: the coprocessor's display aspect, the widening
// margin's override, the primitive census, an aspect-cone site's counters
// and the backdrop widening's margin and event ring. Every switch lasts until it
// is changed again; none is written to a settings file.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/host_controls.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/widescreen/gpu_ws_diag.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/gte/gte.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <cstring>
#include <string>

namespace {

using ull = unsigned long long;

constexpr int kAbsent = INT_MIN;

}  // namespace

void cmd_ws_aspect(uint32_t id, const char* line) {
    const int num = json_get_int(line, "num", 0), den = json_get_int(line, "den", 0);
    if (num <= 0 || den <= 0) return debug_reply_error(id, "need num>0 den>0 (4 3 = squash off)");
    gte_set_display_aspect(num, den);
    ReplyText(id).add(",\"num\":%d,\"den\":%d}", num, den).send();
}

void cmd_ws_margin(uint32_t id, const char* line) {
    const int value = json_get_int(line, "value", kAbsent);
    if (value < -1) return debug_reply_error(id, "missing value (>=0 to force, -1 to clear)");
    gpu_ws_set_margin_override(value);
    GpuWsDebug d;
    gpu_ws_get_debug(&d);
    ReplyText(id)
        .add(",\"override\":%d,\"x_margin\":%d,\"activation_margin\":%d,\"active\":%d}", value, d.x_margin,
             d.activation_margin, d.active)
        .send();
}

void cmd_ws_census(uint32_t id, const char* line) {
    char action[16];
    if (json_get_str(line, "action", action, sizeof action) &&
        (std::strcmp(action, "on") == 0 || std::strcmp(action, "off") == 0)) {
        const int on = gpu_ws_census_set(action[1] == 'n');
        ReplyText(id).add(",\"on\":%d,\"seq\":%llu}", on, (ull)gpu_ws_census_seq()).send();
        return;
    }
    const int start = json_get_int(line, "start", -1), end = json_get_int(line, "end", -1);
    if (start < 0 || end < 0) return debug_reply_error(id, "missing start/end (or action on|off)");
    char out[256];
    if (!json_get_str(line, "out", out, sizeof out)) std::strcpy(out, "psx_census.csv");
    if (const char* why = diag_file_name_error(out)) return debug_reply_error(id, why);
    DiagFile f;
    std::string error;
    if (!f.open(out, &error)) return debug_reply_error(id, "census dump: cannot open file");
    const int rows = gpu_ws_census_dump(static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                                        f.writer_path().c_str());
    // Nothing ever recorded leaves no file behind.
    if (rows < 0 || (gpu_ws_census_seq() > 0 && !f.commit(&error)))
        return debug_reply_error(id, "census dump: cannot open file");
    char path[600];
    json_escape_string(path, sizeof path, out);
    ReplyText(id).add(",\"rows\":%d,\"path\":\"%s\",\"seq\":%llu}", rows, path, (ull)gpu_ws_census_seq()).send();
}

void cmd_ws_aspect_cone_site(uint32_t id, const char* line) {
    uint32_t address = 0;
    if (!debug_request_hex(line, "address", &address)) return debug_reply_error(id, "missing address");
    GpuWsConeSiteDebug d;
    if (!gpu_ws_get_aspect_cone_site_debug(address, &d)) return debug_reply_error(id, "aspect-cone site not configured");
    ReplyText(id)
        .add(",\"address\":\"0x%08X\",\"calls\":%llu,\"identity_43\":%llu,\"vanilla_keep\":%llu,\"visible_keep\":%llu,"
             "\"guard_keep\":%llu,\"hysteresis_keep\":%llu,\"outside_reject\":%llu,\"queue_reject\":%llu}",
             d.address, (ull)d.n.calls, (ull)d.n.identity_43, (ull)d.n.vanilla_keep, (ull)d.n.visible_keep,
             (ull)d.n.guard_keep, (ull)d.n.hysteresis_keep, (ull)d.n.outside_reject, (ull)d.n.queue_reject)
        .send();
}

namespace {

// A reply whose members a widescreen JSON writer fills into a buffer of the
// given size.
void members_reply(uint32_t id, int size, int (*write)(char*, int)) {
    std::unique_ptr<char[]> buf(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!buf) return debug_reply_error(id, "alloc failed");
    buf[0] = 0;
    write(buf.get(), size);
    ReplyText(id).add(",%s}", buf.get()).send();
}

}  // namespace

void cmd_ws_backdrop_ring(uint32_t id, const char*) { members_reply(id, 64 * 1024, psx_ws_backdrop_ring_json); }

void cmd_ws_ui_groups(uint32_t id, const char*) { members_reply(id, 512 * 1024, psx_ws_ui_groups_json); }

void cmd_ws_backdrop_margin(uint32_t id, const char* line) {
    const int m = json_get_int(line, "m", -123456789);
    if (m != -123456789) g_ws_bd_margin = m;
    const int v = g_ws_bd_margin;
    const char* mode = v == -2 ? "adaptive" : v < 0 ? "whole-row" : v > 0 ? "widen-cols" : "off";
    ReplyText(id).add(",\"margin\":%d,\"mode\":\"%s\"}", v, mode).send();
}

void cmd_brin_freshfix(uint32_t id, const char* line) {
    const int on = json_get_int(line, "on", -1);
    if (on >= 0) gpu_ws_brin_set_freshfix(on);
    int total = 0, bad = -1;
    if (json_get_int(line, "validate", 0) > 0) total = gpu_ws_brin_validate(&bad);
    ReplyText(id)
        .add(",\"freshfix\":%d,\"last_refill_cols\":%d,\"validate_total\":%d,\"validate_bad\":%d}",
             gpu_ws_brin_freshfix_get(), gpu_ws_brin_refill_cols(), total, bad)
        .send();
}

// Native-wide mode and its projection correction; -1 (or no key) leaves
// either as it is.
void cmd_ws_nw(uint32_t id, const char* line) {
    const int on = json_get_int(line, "on", -1), correction = json_get_int(line, "projection_correction", -1);
    const DebugHostControls& host = debug_host_controls();
    if (on >= 0) host.set_native_wide(on);
    if (correction >= 0) psx_mod_set_native_wide_projection_correction(correction);
    GpuWsDebug d{};
    gpu_ws_get_debug(&d);
    uint64_t vertices = 0;
    const int corrected = gpu_ws_native_wide_projection_correction(&vertices);
    ReplyText(id)
        .add(",\"native_wide\":%d,\"mode\":%d,\"nw_extra\":%d,\"projection_correction\":%d,\"projection_vertices\":%llu,"
             "\"nclip_rescues\":%u,\"oversize_triangles\":%llu}",
             host.native_wide() ? 1 : 0, d.mode, d.nw_extra, corrected, (ull)vertices,
             gpu_ws_native_wide_nclip_rescues(), (ull)gl_renderer_wide_triangle_recovery_count())
        .send();
}

void cmd_ws_hud_mode(uint32_t id, const char* line) {
    const int v = json_get_int(line, "tag_rects", kAbsent);
    if (v == kAbsent) return debug_reply_error(id, "missing tag_rects (0|1)");
    const int on = gpu_ws_set_nw_hud_tag_rects(v != 0);
    ReplyText(id).add(",\"tag_rects\":%d}", on ? 1 : 0).send();
}

namespace {

void add_tag_stats(ReplyText& r, const char* name, const WsTagStats& s) {
    r.add(",\"%s\":{\"tag_calls\":%llu,\"tag_rejected\":%llu,\"hit\":%llu,\"stale\":%llu,\"guard_mismatch\":%llu,"
          "\"last_tag_frame\":%u,\"last_hit_frame\":%u}",
          name, (ull)s.tag_calls, (ull)s.tag_rejected, (ull)s.hit, (ull)s.stale, (ull)s.guard_mismatch,
          s.last_tag_frame, s.last_hit_frame);
}

}  // namespace

void cmd_ws_tag_stats(uint32_t id, const char*) {
    WsTagStats hud, background, hud_roles, world_roles;
    gpu_ws_get_tag_stats(&hud, &background);
    gpu_ws_get_role_stats(&hud_roles, &world_roles);
    ReplyText r(id);
    r.add(",\"frame\":%llu", (ull)s_frame_count);
    add_tag_stats(r, "hud", hud);
    add_tag_stats(r, "background", background);
    add_tag_stats(r, "hud_roles", hud_roles);
    add_tag_stats(r, "world_roles", world_roles);
    r.add("}").send();
}

void cmd_ws_dome(uint32_t id, const char* line) {
    const int on = json_get_int(line, "on", 1), num = json_get_int(line, "num", 16), den = json_get_int(line, "den", 9);
    gte_ws_set_dome_expand(on, num, den);
    ReplyText(id).add(",\"on\":%d,\"num\":%d,\"den\":%d}", on != 0 ? 1 : 0, num, den).send();
}

void cmd_ws_dome_probe(uint32_t id, const char* line) {
    const int on = json_get_int(line, "on", -1), thr = json_get_int(line, "thr", -1);
    if (on >= 0) gte_dome_probe(on, thr);
    constexpr int kMax = 48;
    int32_t sites[kMax], counts[kMax], depths[kMax];
    const int n = std::clamp(gte_dome_probe_dump(sites, counts, depths, kMax), 0, kMax);
    int order[kMax];
    for (int i = 0; i < n; i++) order[i] = i;
    std::stable_sort(order, order + n, [&](int a, int b) { return counts[a] > counts[b]; });
    ReplyText r(id);
    r.add(",\"n\":%d,\"funcs\":[", n);
    for (int i = 0; i < n && r.size() < 4016; i++) {
        const int k = order[i];
        r.add("%s{\"ra\":\"0x%08X\",\"n\":%d,\"max_sz\":%d}", i ? "," : "", static_cast<uint32_t>(sites[k]), counts[k],
              depths[k]);
    }
    r.add("]}").send();
}

void cmd_ws_far_threshold(uint32_t id, const char* line) {
    const int t = json_get_int(line, "t", -123456789);
    if (t != -123456789) gte_ws_set_far_threshold(t);
    int32_t lo = 0, hi = 0, n = 0, far = 0;
    gte_ws_get_sz_stats(&lo, &hi, &n, &far);
    ReplyText(id)
        .add(",\"threshold\":%d,\"sz_min\":%d,\"sz_max\":%d,\"sz_n\":%d,\"sz_far\":%d}", gte_ws_get_far_threshold(), lo,
             hi, n, far)
        .send();
}

namespace {

// A hex request value of at most 39 characters, optional 0x.
bool hex_key(const char* line, const char* key, uint32_t* out) {
    return debug_request_hex_within(line, key, 39, out) != 0;
}

}  // namespace

void cmd_ws_dbg_stretch(uint32_t id, const char* line) {
    int mode = 0;
    uint32_t lo = 0, hi = 0, clut = 0;
    gpu_ws_get_backdrop_debug_gate(&mode, &lo, &hi, &clut);
    if (const int m = json_get_int(line, "mode", -1); m >= 0) {
        mode = m;
        g_ws_bd_stretch_on = 1;
        g_ws_bd_phase_mode = 1;
    }
    if (const int pct = json_get_int(line, "pct", -1); pct >= 0) g_ws_bd_stretch_pct = pct;
    hex_key(line, "lo", &lo);
    hex_key(line, "hi", &hi);
    hex_key(line, "clut", &clut);
    gpu_ws_set_backdrop_debug_gate(mode, lo, hi, clut);
    gpu_ws_get_backdrop_debug_gate(&mode, &lo, &hi, &clut);
    ReplyText(id)
        .add(",\"mode\":%d,\"on\":%d,\"pct\":%d,\"lo\":\"%08x\",\"hi\":\"%08x\",\"clut\":\"%04x\",\"matched\":%u,"
             "\"matched_tagged\":%u,\"applied\":%u}",
             mode, g_ws_bd_stretch_on, g_ws_bd_stretch_pct, lo, hi, clut & 0xFFFFu, g_dbg_match_n, g_dbg_match_tagged,
             g_bdg_applied)
        .send();
}

void cmd_ws_backdrop_stretch(uint32_t id, const char* line) {
    if (const int v = json_get_int(line, "on", -1); v >= 0) g_ws_bd_stretch_on = v;
    if (const int v = json_get_int(line, "pct", -1); v >= 0) g_ws_bd_stretch_pct = v;
    if (const int v = json_get_int(line, "thresh", -1); v >= 0) g_ws_bd_phase_thresh = v;
    if (const int v = json_get_int(line, "mode", -1); v >= 0) g_ws_bd_phase_mode = v;
    ReplyText(id)
        .add(",\"on\":%d,\"pct\":%d,\"thresh\":%d,\"mode\":%d,\"dbg\":{\"applied\":%u,\"prims\":%u,\"wide_cur\":%u,"
             "\"base\":%u,\"wide_w\":%u,\"off\":%u,\"bd_lo\":\"%08x\",\"bd_hi\":\"%08x\",\"src_lo\":\"%08x\","
             "\"src_hi\":\"%08x\"}}",
             g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_ws_bd_phase_thresh, g_ws_bd_phase_mode, g_bdg_applied,
             g_bdg_prims, g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off, g_ws_backdrop_lo, g_ws_backdrop_hi, g_bdg_src_lo,
             g_bdg_src_hi)
        .send();
}
