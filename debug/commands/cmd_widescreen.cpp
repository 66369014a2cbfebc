// Widescreen commands: the coprocessor's display aspect, the widening
// margin's override, the primitive census, an aspect-cone site's counters
// and the backdrop widening's margin and event ring. Every switch lasts until it
// is changed again; none is written to a settings file.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gpu_ws_adaptive.h"
#include "runtime/gpu/gpu_ws_config.h"
#include "runtime/gpu/gpu_ws_diag.h"
#include "runtime/gpu/gpu_ws_sites.h"
#include "runtime/gpu/gte/gte.h"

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
    if (rows < 0 || !f.commit(&error)) return debug_reply_error(id, "census dump: cannot open file");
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

void cmd_ws_backdrop_ring(uint32_t id, const char*) {
    std::unique_ptr<char[]> buf(new (std::nothrow) char[64 * 1024]);
    if (!buf) return debug_reply_error(id, "alloc failed");
    psx_ws_backdrop_ring_json(buf.get(), 64 * 1024);
    ReplyText(id).add(",%s}", buf.get()).send();
}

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
