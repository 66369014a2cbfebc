// Precision-layer and geometry-correction commands: the switches of geometry
// correction, texture correction, the precision layer and exact normal
// clipping, their statistics, the precision shadows and the three
// diagnostic rings (triangles, stores, word misses).
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/gpu/sw_renderer.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using ull = unsigned long long;

// The request's "tolerance" number: after the quoted key, blanks, quotes and
// colons are skipped and a decimal number is read when one starts there and
// a float holds it.
bool request_tolerance(const char* line, float* out) {
    const char* p = std::strstr(line, "\"tolerance\"");
    if (!p) return false;
    p += std::strlen("\"tolerance\"");
    while (*p == ' ' || *p == '"' || *p == ':') ++p;
    if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == '.')) return false;
    // Read wide and taken only when a float holds it: an infinity would be
    // printed into the reply as no JSON number.
    double v = 0;
    const auto [end, ec] = std::from_chars(p, p + std::strlen(p), v);
    if (ec != std::errc() || end == p || !(std::fabs(v) <= FLT_MAX)) return false;
    *out = static_cast<float>(v);
    return true;
}

void add_pgxp_switches(ReplyText& r) {
    r.add("\"enabled\":%u,\"cpu_mode\":%u,\"tolerance\":%.3f,\"position_fallback\":%d,\"preserve_projection\":%d,"
          "\"culling\":%d",
          pgxp_enabled(), pgxp_cpu_mode(), static_cast<double>(pgxp_tolerance()), pgxp_position_fallback(),
          pgxp_preserve_projection(), pgxp_culling());
}

const char* miss_reason(uint8_t r) {
    static const char* const kNames[] = {"?", "untracked", "mismatch", "partial", "no_z"};
    return r >= 1 && r <= 4 ? kNames[r] : "?";
}

bool has_key(const char* line, const char* key) {
    char needle[32];
    std::snprintf(needle, sizeof needle, "\"%s\"", key);
    return std::strstr(line, needle) != nullptr;
}

}  // namespace

void cmd_pgxp(uint32_t id, const char* line) {
    const int geometry = json_get_int(line, "geometry", -1);
    const int texture = json_get_int(line, "texture", -1);
    if (geometry >= 0) {
        gte_geometry_correction_set(geometry);
        gpu_texture_correction_set(texture >= 0 ? texture : gpu_texture_correction_enabled());
    } else if (texture >= 0) {
        gpu_texture_correction_set(texture);
    }
    const struct {
        const char* key;
        int (*set)(int);
    } switches[] = {{"cpu_mode", pgxp_set_cpu_mode},
                    {"position_fallback", pgxp_set_position_fallback},
                    {"preserve_projection", pgxp_set_preserve_projection},
                    {"culling", pgxp_set_culling}};
    for (const auto& s : switches) {
        const int v = json_get_int(line, s.key, -1);
        if (v >= 0) s.set(v);
    }
    float tolerance = 0;
    if (request_tolerance(line, &tolerance)) pgxp_set_tolerance(tolerance);
    // The OpenGL renderer's depth figures (its readers halt the render thread first).
    uint64_t depth_tris = 0, depth_clears = 0, seam_tris = 0, reasons[5] = {};
    gl_renderer_pgxp_render_stats(&depth_tris, &depth_clears, &seam_tris);
    gl_renderer_pgxp_depth_clear_reasons(reasons);
    ReplyText r(id);
    r.add(",");
    add_pgxp_switches(r);
    r.add(",\"suppress\":%d,\"active\":%d,\"depth_buffer\":%d,\"depth_tris\":%llu,\"depth_clears\":%llu,"
          "\"seam_tris\":%llu,\"depth_clear_reasons\":{\"config\":%llu,\"area\":%llu,\"fill\":%llu,"
          "\"threshold\":%llu,\"present\":%llu}}",
          pgxp_test_suppress_depth(), pgxp_test_active(), gl_renderer_get_pgxp_depth(), (ull)depth_tris,
          (ull)depth_clears, (ull)seam_tris, (ull)reasons[0], (ull)reasons[1], (ull)reasons[2], (ull)reasons[3],
          (ull)reasons[4]);
    r.send();
}

void cmd_pgxp_shadow(uint32_t id, const char* line) {
    char space[16] = "";
    json_get_str(line, "space", space, sizeof space);
    const int kind = std::strcmp(space, "gpr") == 0 ? 1 : std::strcmp(space, "gte") == 0 ? 2 : 0;
    uint32_t key = 0;
    if (kind == 0) {
        debug_request_hex(line, "addr", &key);
    } else {
        key = static_cast<uint32_t>(json_get_int(line, "index", 0));
    }
    const int count = request_int_clamped(line, "count", 1, 1, 256);
    ReplyText r(id);
    r.add(",\"slots\":[");
    for (int i = 0; i < count && r.size() <= 28671; ++i, key += kind == 0 ? 4 : 1) {
        int32_t live = 0, value = 0, flags = 0, x = 0, y = 0;
        int16_t z = 0;
        if (!pgxp_debug_shadow(kind, key, &live, &value, &flags, &x, &y, &z)) break;
        r.add("%s{\"key\":\"0x%08X\",\"live\":%d,\"value\":\"0x%08X\",\"flags\":%d,\"x16\":%d,\"y16\":%d,\"z\":%d}",
              i ? "," : "", key, live, static_cast<uint32_t>(value), flags, x, y, z);
    }
    r.add("]}").send();
}

void cmd_pgxp_hook_stats(uint32_t id, const char*) {
    PGXPHookStats h{};
    pgxp_get_hook_stats(&h);
    ReplyText(id)
        .add(",\"active_only\":true,\"alu\":%llu,\"load\":%llu,\"store\":%llu,\"cop2\":%llu,\"muldiv\":%llu,"
             "\"plain_batches\":%llu,\"plain_registers\":%llu,\"native_words_captured\":%llu,"
             "\"native_words_published\":%llu,\"native_sxy_imports\":%llu,\"native_clobbers\":%llu,"
             "\"native_gpr_imports\":%llu,\"operations\":%llu,\"operation_refusals\":%llu,\"operation_alu\":%llu,"
             "\"operation_loads\":%llu,\"operation_stores\":%llu}",
             (ull)h.alu, (ull)h.load, (ull)h.store, (ull)h.cop2, (ull)h.muldiv, (ull)h.plain_batches,
             (ull)h.plain_registers, (ull)h.native_words_captured, (ull)h.native_words_published,
             (ull)h.native_sxy_imports, (ull)h.native_clobbers, (ull)h.native_gpr_imports, (ull)h.operations,
             (ull)h.operation_refusals, (ull)h.operation_alu, (ull)h.operation_loads, (ull)h.operation_stores)
        .send();
}

void cmd_geom_correction(uint32_t id, const char*) {
    int32_t lookups = 0, hits = 0, unrecorded = 0, ambiguous = 0;
    gte_geometry_correction_stats(&lookups, &hits, &unrecorded, &ambiguous);
    PGXPStats s{};
    pgxp_get_stats(&s);
    uint64_t tc[5] = {};
    gpu_texture_correction_stats(&tc[0], &tc[1], &tc[2], &tc[3], &tc[4]);
    ReplyText r(id);
    r.add(",\"geometry_correction\":%d,\"texture_correction\":%d,\"geometry_vertex_hits\":%d,"
          "\"perspective_triangles\":%d,\"texcorr\":{\"attempts\":%llu,\"armed\":%llu,\"no_correction\":%llu,"
          "\"no_source\":%llu,\"no_depth\":%llu},\"lookups\":%d,\"miss_unrecorded\":%d,\"miss_ambiguous\":%d,"
          "\"pgxp\":{",
          gte_geometry_correction_enabled(), gpu_texture_correction_enabled(), hits, sw_perspective_triangle_count(),
          (ull)tc[0], (ull)tc[1], (ull)tc[2], (ull)tc[3], (ull)tc[4], lookups, unrecorded, ambiguous);
    add_pgxp_switches(r);
    r.add(",\"lookups\":%llu,\"dataflow_hit\":%llu,\"fallback_hit\":%llu,\"native\":%llu,\"value_mismatch\":%llu,"
          "\"trunc_reject\":%llu,\"tolerance_reject\":%llu,\"depth_only\":%llu,\"w_valid\":%llu,\"produced\":%llu,"
          "\"swc2_stores\":%llu,\"ppp_produced\":%llu,\"ppp_window_fallback\":%llu,\"tri_precise\":%llu,"
          "\"tri_mixed\":%llu,\"tri_native\":%llu,\"rect_bypass\":%llu,\"rect_partial\":%llu,\"nclip_precise\":%llu,"
          "\"nclip_disagree\":%llu,\"nclip_corrected\":%llu,\"word\":{\"lookups\":%llu,\"hit\":%llu,"
          "\"untracked\":%llu,\"mismatch\":%llu,\"partial\":%llu,\"no_z\":%llu}}}",
          (ull)s.lookups, (ull)s.dataflow_hit, (ull)s.fallback_hit, (ull)s.native, (ull)s.value_mismatch,
          (ull)s.trunc_reject, (ull)s.tolerance_reject, (ull)s.depth_only, (ull)s.w_valid, (ull)s.produced,
          (ull)s.swc2_stores, (ull)s.ppp_produced, (ull)s.ppp_window_fallback, (ull)s.tri_precise, (ull)s.tri_mixed,
          (ull)s.tri_native, (ull)s.rect_bypass, (ull)s.rect_partial, (ull)s.nclip_precise, (ull)s.nclip_disagree,
          (ull)s.nclip_corrected, (ull)s.word_lookups, (ull)s.word_hit, (ull)s.word_untracked, (ull)s.word_mismatch,
          (ull)s.word_partial, (ull)s.word_no_z);
    r.send();
}

// The reply shows the state before "reset" and "exact" are applied.
void cmd_nclip_stats(uint32_t id, const char* line) {
    uint64_t hits = 0, fallbacks = 0, disagreements = 0;
    gte_nclip_precise_stats(&hits, &fallbacks, &disagreements);
    std::vector<GTENclipStatEntry> rows;
    ReplyText r(id);
    try {
        rows.resize(256);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    // Two tables of at most 256 rows.
    if (!r.reserve(2 * 256 * 72 + 256, "alloc failed")) return r.send();
    r.add(",\"enabled\":%d,\"exact\":%d,\"hits\":%llu,\"fallbacks\":%llu,\"disagreements\":%llu",
          gpu_ws_precise_nclip_enabled(), gte_nclip_exact_enabled(), (ull)hits, (ull)fallbacks, (ull)disagreements);
    for (int table = 0; table < 2; ++table) {
        const int n = table == 0 ? gte_nclip_func_stats(rows.data(), 256) : gte_nclip_site_stats(rows.data(), 256);
        r.add(",\"%s\":[", table == 0 ? "funcs" : "sites");
        for (int i = 0; i < n; ++i) {
            const GTENclipStatEntry& e = rows[static_cast<size_t>(i)];
            r.add("%s[\"0x%08X\",%u,%u,%u,%u]", i ? "," : "", e.key, e.calls, e.second, e.third, e.last_frame);
        }
        r.add("]");
    }
    r.add("}").send();
    // A reply that could not be built changes nothing.
    if (r.failed()) return;
    if (json_get_int(line, "reset", 0) != 0) gte_nclip_stats_reset();
    const int exact = json_get_int(line, "exact", -1);
    if (exact >= 0) gte_nclip_exact_set_enabled(exact);
}

void cmd_pgxp_tri_ring(uint32_t id, const char* line) {
    const int frame = json_get_int(line, "frame", -1);
    const int pass = json_get_int(line, "pass", -1);
    const bool window = has_key(line, "x0");
    const int x0 = json_get_int(line, "x0", -2048), y0 = json_get_int(line, "y0", -2048);
    const int x1 = json_get_int(line, "x1", 2047), y1 = json_get_int(line, "y1", 2047);
    const int count = request_int_clamped(line, "count", 4096, 1, 16384);
    PGXPTriangleNote* ring = nullptr;
    uint32_t cap = 0;
    const uint64_t total = pgxp_tri_ring(&ring, &cap);
    const uint64_t held = total < cap ? total : cap;
    std::vector<const PGXPTriangleNote*> picked;
    for (uint64_t k = 0; k < held && static_cast<int>(picked.size()) < count; ++k) {
        const PGXPTriangleNote& t = ring[(total - 1 - k) % cap];
        if (frame >= 0 && t.frame != static_cast<uint32_t>(frame)) continue;
        if (pass >= 0 && t.pass != (pass & 0xFF)) continue;
        if (window) {
            bool inside = false;
            for (int v = 0; v < 3; ++v) inside = inside || (t.nx[v] >= x0 && t.nx[v] <= x1 && t.ny[v] >= y0 && t.ny[v] <= y1);
            if (!inside) continue;
        }
        picked.push_back(&t);
    }
    ReplyText r(id);
    r.add(",\"total\":%llu,\"count\":%zu,\"tris\":[", (ull)total, picked.size());
    for (size_t i = picked.size(); i-- > 0;) {
        const PGXPTriangleNote& t = *picked[i];
        r.add("%s{\"seq\":%llu,\"f\":%u,\"a\":\"0x%08X\",\"op\":\"0x%02X\",\"pass\":%u,\"v\":[",
              i + 1 == picked.size() ? "" : ",", (ull)t.seq, t.frame, t.packet_addr, (t.command >> 24) & 0xFFu, t.pass);
        for (int v = 0; v < 3; ++v) {
            r.add("%s[%d,\"0x%08X\",%d,%d,%d,%d,%u,%u]", v ? "," : "", t.result[v] != 0, t.raw[v], t.nx[v], t.ny[v],
                  t.px[v], t.py[v], t.vertex[v], t.depth[v]);
        }
        r.add("]}");
    }
    r.add("]}").send();
}

void cmd_pgxp_store_ring(uint32_t id, const char* line) {
    PGXPStoreNote* ring = nullptr;
    uint32_t cap = 0;
    const uint64_t total = pgxp_store_ring(&ring, &cap);
    if (!ring || cap == 0) return debug_reply_error(id, "pgxp store ring not allocated (engine never armed)");
    uint32_t lo = 0, hi = 0xFFFFFFFFu, pc = 0;
    debug_request_hex(line, "addr_lo", &lo);
    debug_request_hex(line, "addr_hi", &hi);
    const bool has_pc = debug_request_hex(line, "pc", &pc) != 0;
    const int frame = json_get_int(line, "frame", -1);
    const int count = request_int_clamped(line, "count", 1024, 1, 65536);
    const uint64_t held = total < cap ? total : cap;
    std::vector<const PGXPStoreNote*> picked;
    for (uint64_t k = 0; k < held && static_cast<int>(picked.size()) < count; ++k) {
        const PGXPStoreNote& e = ring[(total - 1 - k) % cap];
        if (e.addr < lo || e.addr >= hi || (has_pc && e.pc != pc) || (frame >= 0 && e.frame != static_cast<uint32_t>(frame))) {
            continue;
        }
        picked.push_back(&e);
    }
    ReplyText r(id);
    r.add(",\"total\":%llu,\"count\":%zu,\"stores\":[", (ull)total, picked.size());
    for (size_t i = picked.size(); i-- > 0;) {
        const PGXPStoreNote& e = *picked[i];
        r.add("%s{\"seq\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"a\":\"0x%08X\",\"v\":\"0x%08X\",\"op\":\"0x%02X\",\"reg\":%u,"
              "\"src_live\":%u,\"src_flags\":%u,\"dst_flags\":%u,\"x16\":%d,\"y16\":%d}",
              i + 1 == picked.size() ? "" : ",", (ull)e.seq, e.frame, e.pc, e.addr, e.v, e.op, e.reg, e.src_live,
              e.src_flags, e.dst_flags, e.x16, e.y16);
    }
    r.add("]}").send();
}

void cmd_pgxp_miss_ring(uint32_t id, const char* line) {
    const int count = json_get_int(line, "count", 256);
    PGXPWordMiss* ring = nullptr;
    uint32_t cap = 0;
    const uint64_t total = pgxp_word_miss_ring(&ring, &cap);
    uint64_t n = total < cap ? total : cap;
    if (count < 0) n = 0;
    else if (static_cast<uint64_t>(count) < n) n = static_cast<uint64_t>(count);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entries\":[", (ull)total);
    for (uint64_t i = 0; i < n; ++i) {
        const PGXPWordMiss& e = ring[(total - n + i) % cap];
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"packet\":\"0x%08X\",\"shadow\":\"0x%08X\",\"flags\":%u,\"live\":%u,"
              "\"reason\":\"%s\"}",
              i ? "," : "", (ull)e.seq, e.addr, e.packet, e.shadow, e.flags, e.live, miss_reason(e.reason));
    }
    r.add("]}").send();
}
