#include "debug/interp_report.h"

#include "runtime/dynamic/overlay_loader.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kKernelEnd = 0x10000u;
constexpr int kHottest = 32;
char s_buffer[16384];
PsxInterpReportInput s_input;

int place_of(uint32_t pc, const PsxInterpReportInput& rec) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    if (p < rec.kernel_end) return 0;
    if (p >= rec.text_lo && p < rec.text_hi) return 1;
    return 2;
}

const char* const kPlaces[3] = {"kernel", "text", "overlay"};

void put_totals(SafeText& t, const char* key, const uint64_t v[5]) {
    t.s("    \"").s(key).s("\": {\"blocks_run\": ").u(v[0]).s(", \"insns_run\": ").u(v[1]).s(", \"aborts\": ").u(v[2]);
    t.s(", \"guard_yields\": ").u(v[3]).s(", \"native_handoffs\": ").u(v[4]).s("},\n");
}

void put_misses(SafeText& t, const char* key, const uint64_t v[20], bool last) {
    t.s("    \"").s(key).s("\": {");
    for (int block = 0; block < 2; ++block) {
        t.s(block ? ", \"kernel\": {" : "\"above_kernel\": {");
        for (uint32_t r = 0; r < 10; ++r) {
            t.s(r ? ", \"" : "\"").s(psx_interp_miss_reason_name(r)).s("\": ").u(v[block * 10 + r]);
        }
        t.c('}');
    }
    t.s(last ? "}" : "},\n");
}

}  // namespace

const char* psx_interp_miss_reason_name(uint32_t code) {
    static const char* const kNames[] = {"miss_cached", "no_unit",  "stale_bytes", "outside_window", "device_touch",
                                         "native_off",  "diff_gate", "rank",       "bad_entry",      "mod_entry_hook"};
    return code < 10 ? kNames[code] : "unknown";
}

uint64_t psx_interp_after_entry(uint64_t total, uint64_t at_entry, int started) {
    return started && total >= at_entry ? total - at_entry : 0;
}

void interp_report_dispatch_split(uint64_t interpreted, uint64_t* preload, uint64_t* after) {
    DirtyPreloadRecord pre{};
    dirty_ram_pc_table_preload(&pre);
    const bool started = pre.v[0] != 0;
    uint64_t then = 0;
    for (int i = 0; i < 20; ++i) then += pre.v[DIRTY_PRELOAD_MISSES + i];
    *preload = started ? then : interpreted;
    *after = psx_interp_after_entry(interpreted, then, started);
}

namespace {

void write_report(SafeText& t, const PsxInterpReportInput* rec) {
    const DirtyPreloadRecord& pre = rec->preload;
    const bool started = pre.v[0] != 0;
    const uint64_t* totals_then = &pre.v[DIRTY_PRELOAD_TOTALS];
    const uint64_t* now = rec->totals;
    const uint64_t* misses = rec->misses;
    const uint64_t* misses_then = started ? &pre.v[DIRTY_PRELOAD_MISSES] : misses;
    uint64_t misses_after[20];
    for (int i = 0; i < 20; ++i) misses_after[i] = psx_interp_after_entry(misses[i], misses_then[i], started);
    const uint32_t* last = rec->last_mismatch;
    t.s("{\n    \"text_guard\": {\"armed\": ").u(rec->guard_armed ? 1 : 0).s(", \"lo\": ").q_hex8(rec->guard_lo);
    t.s(", \"hi\": ").q_hex8(rec->guard_hi).s(", \"native_blocked\": ").u(rec->native_blocked);
    t.s(", \"diverged_pages\": ").u(rec->diverged_pages).s(", \"exact_mismatches\": ").u(rec->exact_mismatches);
    t.s(", \"last_mismatch\": {\"range\": ").q_hex8(last[0]).s(", \"len\": ").u(last[1]).s(", \"at\": ").q_hex8(last[2]);
    t.s(", \"live_byte\": ").u(last[3]).s(", \"image_byte\": ").u(last[4]).s("}},\n");
    t.s("    \"ranges\": {\"kernel_end\": ").q_hex8(rec->kernel_end).s(", \"text_lo\": ").q_hex8(rec->text_lo);
    t.s(", \"text_hi\": ").q_hex8(rec->text_hi).s("},\n");
    put_totals(t, "interpreter", now);
    uint64_t after[5];
    for (int i = 0; i < 5; ++i) after[i] = psx_interp_after_entry(now[i], totals_then[i], started);
    put_totals(t, "interpreter_after_game_entry", after);
    uint64_t addresses = 0, place_addr[3] = {}, place_hits[3] = {}, place_entries[3] = {};
    const DirtyPcEntry* table = rec->table;
    const uint32_t table_size = table ? rec->table_size : 0;
    uint32_t hot[kHottest];
    int hot_count = 0;
    for (uint32_t i = 0; i < table_size; ++i) {
        const DirtyPcEntry& e = table[i];
        if (!e.key || !e.dispatches) continue;
        ++addresses;
        const int p = place_of(e.key, *rec);
        ++place_addr[p];
        place_hits[p] += e.dispatches;
        place_entries[p] += e.fresh_entries;
        // Keep the 32 most hit, most hits first, ties by lower pc.
        auto better = [](const DirtyPcEntry& a, const DirtyPcEntry& b) {
            return a.dispatches > b.dispatches || (a.dispatches == b.dispatches && a.key < b.key);
        };
        int at = hot_count;
        while (at > 0 && better(e, table[hot[at - 1]])) --at;
        if (at >= kHottest) continue;
        if (hot_count < kHottest) ++hot_count;
        for (int k = hot_count - 1; k > at; --k) hot[k] = hot[k - 1];
        hot[at] = i;
    }
    t.s("    \"per_address\": {\"table_size\": ").u(rec->table_size).s(", \"addresses\": ").u(addresses);
    t.s(", \"by_place\": {");
    for (int p = 0; p < 3; ++p) {
        t.s(p ? ", \"" : "\"").s(kPlaces[p]).s("\": {\"addresses\": ").u(place_addr[p]).s(", \"hits\": ");
        t.u(place_hits[p]).s(", \"entries\": ").u(place_entries[p]).c('}');
    }
    uint64_t preload_addresses = 0;
    for (int p = 0; p < 3; ++p) preload_addresses += psx_interp_preload_addresses(&pre, p);
    t.s("}, \"preload\": {\"game_started\": ").u(started ? 1 : 0).s(", \"frame\": ").u(pre.v[1]);
    t.s(", \"addresses\": ").u(preload_addresses).s(", \"by_place\": {");
    for (int p = 0; p < 3; ++p) {
        t.s(p ? ", \"" : "\"").s(kPlaces[p]).s("\": {\"addresses\": ").u(psx_interp_preload_addresses(&pre, p));
        t.s(", \"hits\": ").u(pre.v[4 + p]).s(", \"entries\": ").u(pre.v[7 + p]).c('}');
    }
    const uint64_t* at_entry = started ? totals_then : now;
    t.s("}, \"interpreter\": {\"blocks_run\": ").u(at_entry[0]).s(", \"insns_run\": ").u(at_entry[1]);
    t.s(", \"aborts\": ").u(at_entry[2]).s(", \"guard_yields\": ").u(at_entry[3]).s(", \"native_handoffs\": ");
    t.u(at_entry[4]).s("}}, \"hottest_max\": ").u(kHottest).s(", \"hottest\": [");
    for (int k = 0; k < hot_count; ++k) {
        const DirtyPcEntry& e = table[hot[k]];
        t.s(k ? ",\n      " : "\n      ").s("{\"pc\": ").q_hex8(e.key).s(", \"place\": \"");
        t.s(kPlaces[place_of(e.key, *rec)]).s("\", \"hits\": ").u(e.dispatches).s(", \"entries\": ").u(e.fresh_entries);
        t.s(", \"insns\": ").u(e.instructions).s(", \"last_caller_ra\": ").u(e.return_address);
        t.s(", \"unit_crc\": ").q_hex8(e.resident_crc).s(", \"unit_valid\": ").u(e.resident_flag).c('}');
    }
    t.s("]},\n");
    put_misses(t, "loader_miss", misses, false);
    put_misses(t, "loader_miss_after_game_entry", misses_after, false);
    put_misses(t, "loader_miss_preload", misses_then, true);
    t.s("\n  }");
}

}  // namespace

int psx_interp_report_json(char* buf, int size, const PsxInterpReportInput* rec) {
    if (!buf || size <= 0 || !rec) return -1;
    SafeText t(buf, static_cast<size_t>(size));
    write_report(t, rec);
    // A report cut short would be no JSON at all: all of it or nothing.
    if (!t.ok()) {
        buf[0] = '\0';
        return -1;
    }
    return static_cast<int>(t.size());
}

void interp_report_append(SafeText& out) {
    PsxInterpReportInput& rec = s_input;
    rec = PsxInterpReportInput{};
    uint32_t lo = 0, hi = 0;
    rec.guard_armed = dirty_ram_text_image_range(&lo, &hi) ? 1 : 0;
    rec.guard_lo = lo;
    rec.guard_hi = hi;
    rec.native_blocked = dirty_ram_text_native_blocked();
    rec.diverged_pages = dirty_ram_text_diverged_pages();
    dirty_ram_text_exact_mismatch_stats(&rec.exact_mismatches, rec.last_mismatch);
    rec.kernel_end = kKernelEnd;
    rec.text_lo = g_text_image_lo;
    rec.text_hi = g_overlay_region_floor;
    rec.totals[0] = g_dirty_ram_blocks_run;
    rec.totals[1] = g_dirty_ram_insns_run;
    rec.totals[2] = g_dirty_ram_aborts;
    rec.totals[3] = g_dirty_ram_guard_yields;
    rec.totals[4] = g_dirty_ram_native_handoffs;
    rec.table = g_dirty_ram_pc_table;
    rec.table_size = DIRTY_PC_TABLE_SIZE;
    overlay_loader_get_miss_reasons(rec.misses, rec.misses + 10);
    dirty_ram_pc_table_preload(&rec.preload);
    SafeText t(s_buffer, sizeof s_buffer);
    write_report(t, &rec);
    out.piece(t);
}
