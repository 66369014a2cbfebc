// Overlay, shard and data-shard commands over the dynamic layer's overlay
// loader: its status and counters, candidates and lazy manifests, the native
// call ring, the shadow diff, the dispatch probe and native-block list,
// interrupt suppression inside native overlay code, the native-call
// fingerprint file and data shards. Each switch lives in the loader.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/validity/dirty_ram.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ull = unsigned long long;

// An address key parsed as hexadecimal as far as it goes (0 when absent or
// unparsable); false when the key is missing.
bool hex_key(const char* line, const char* key, uint32_t* out) {
    char text[32];
    if (!json_get_str(line, key, text, sizeof text)) return false;
    *out = 0;
    debug_parse_hex_u32_leading(text, out);
    return true;
}

std::string escaped(const char* text, size_t cap) {
    std::vector<char> out(cap);
    json_escape_string(out.data(), cap, text);
    return out.data();
}

// A reply whose one key holds a JSON value an owner writes into a buffer of
// the given size.
template <typename Writer>
void reply_value(uint32_t id, const char* key, size_t size, Writer write) {
    std::vector<char> buf(size, '\0');
    const int n = write(buf.data(), static_cast<int>(size));
    ReplyText(id).add(",\"%s\":%s}", key, n > 0 ? buf.data() : "null").send();
}

}  // namespace

void cmd_overlay_loader_status(uint32_t id, const char*) {
    int active = 0, valid = 0, checked = 0, region_count = 0, file_found = 0;
    char root[512] = "", game[64] = "";
    uint32_t regions[8] = {}, last_crc = 0;
    overlay_loader_get_status(&active, &valid, &checked, root, sizeof root, game, sizeof game, regions, 8,
                              &region_count, &last_crc, &file_found);
    ReplyText r(id);
    r.add(",\"active\":%d,\"registered\":%d,\"regions_checked\":%d,\"last_crc\":\"0x%08X\",\"file_found\":%d,"
          "\"cache_dir\":\"%s\",\"game_id\":\"%s\",\"last_msg\":\"%s\"",
          active, valid, checked, last_crc, file_found, escaped(root, 768).c_str(), escaped(game, 128).c_str(),
          escaped(overlay_loader_last_msg() ? overlay_loader_last_msg() : "", 512).c_str());
    if (checked > 0) {
        r.add(",\"checked\":[");
        for (int i = 0; i < region_count; ++i) r.add("%s\"0x%08X\"", i ? "," : "", regions[i]);
        r.add("]");
    }
    int loaded = 0, loaded_again = 0;
    uint64_t invalidations = 0, no_manifest = 0, native = 0, interpreted = 0, stale = 0, revalidations = 0;
    uint32_t write_pc = 0, write_addr = 0, write_size = 0;
    overlay_loader_get_counters(&loaded, &invalidations, &no_manifest, &native, &interpreted, &stale, &write_pc,
                                &write_addr, &write_size, &loaded_again, &revalidations);
    r.add(",\"regions\":%d,\"loads\":%d,\"invalidations\":%llu,\"revalidations\":%llu,\"unregistered_funcs\":%llu,"
          "\"dispatch_native\":%llu,\"dispatch_interp_fallback\":%llu,\"stale_blocked\":%llu,"
          "\"last_write_pc\":\"0x%08X\",\"last_write_addr\":\"0x%08X\",\"last_write_size\":%u",
          loaded, loaded_again, (ull)invalidations, (ull)revalidations, (ull)no_manifest, (ull)native,
          (ull)interpreted, (ull)stale, write_pc, write_addr, write_size);
    int r0_valid = 0, r0_lo = 0, r0_hi = 0;
    uint64_t self_mods = 0, rehashes = 0, rehash_misses = 0;
    uint32_t crc_live = 0, reval_crc = 0;
    overlay_loader_get_reload_debug(&r0_valid, &self_mods, &r0_lo, &r0_hi, &crc_live, &rehashes, &rehash_misses,
                                    &reval_crc);
    r.add(",\"r0_valid\":%d,\"r0_writes_since_invalid\":%llu,\"r0_fn_lo\":%d,\"r0_fn_hi\":%d,\"r0_crc_live\":\"0x%08X\","
          "\"reval_attempts\":%llu,\"reval_crc_miss\":%llu,\"last_reval_crc\":\"0x%08X\",\"gen_fastpath\":%llu,"
          "\"range_links\":%d,\"range_index_overflow\":%d,\"lazy_manifests\":%d,\"lazy_manifest_overflow\":%d,"
          "\"candidate_overflow\":%llu,\"pair_aliases\":%llu,\"segment_alias_interp\":%llu,\"segment_native\":%llu",
          r0_valid, (ull)self_mods, r0_lo, r0_hi, crc_live, (ull)rehashes, (ull)rehash_misses, reval_crc,
          (ull)overlay_loader_gen_fastpath(), overlay_loader_range_link_count(), overlay_loader_range_index_overflow(),
          overlay_loader_lazy_manifest_count(), overlay_loader_lazy_manifest_overflow(),
          (ull)overlay_loader_candidate_overflow(), (ull)overlay_loader_pair_aliases(),
          (ull)overlay_loader_segment_alias_interp(), (ull)overlay_loader_segment_native());
    uint64_t d[6] = {};
    psx_interrupt_delivery_diag(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5]);
    r.add(",\"irq_need_defer\":%llu,\"irq_need_delivery\":%llu,\"irq_skip_none\":%llu,\"irq_skip_sr\":%llu,"
          "\"irq_skip_cooldown\":%llu,\"irq_skip_nested\":%llu",
          (ull)d[0], (ull)d[1], (ull)d[2], (ull)d[3], (ull)d[4], (ull)d[5]);
    uint64_t ci[6] = {};
    overlay_loader_get_ci_skip_diag(&ci[0], &ci[1], &ci[2], &ci[3], &ci[4], &ci[5]);
    r.add(",\"ci_skip_unit\":%llu,\"ci_skip_supp\":%llu,\"ci_skip_none\":%llu,\"ci_skip_sr\":%llu,"
          "\"ci_skip_deliv\":%llu,\"ci_enter\":%llu,\"call_unit_depth\":%u,\"image_warm_loaded\":%llu,"
          "\"image_warm_pending\":%u}",
          (ull)ci[0], (ull)ci[1], (ull)ci[2], (ull)ci[3], (ull)ci[4], (ull)ci[5], overlay_loader_call_unit_depth(),
          (ull)overlay_loader_image_warm_loaded(), overlay_loader_image_warm_pending());
    r.send();
}

void cmd_overlay_candidates(uint32_t id, const char* line) {
    uint32_t pc = 0;
    const bool at = hex_key(line, "pc", &pc);
    const bool lazy = json_get_int(line, "lazy", 0) != 0;
    reply_value(id, "candidates", 64 * 1024, [&](char* b, int size) {
        if (!at) return overlay_loader_dump_candidates(b, size);
        return lazy ? overlay_loader_dump_lazy_at(pc, b, size) : overlay_loader_dump_candidates_at(pc, b, size);
    });
}

void cmd_overlay_native_ring(uint32_t id, const char*) {
    reply_value(id, "ring", 2u << 20, [](char* b, int size) { return overlay_loader_dump_native_ring(b, size); });
}

void cmd_overlay_shadow_dump(uint32_t id, const char*) {
    reply_value(id, "shadow", 256 * 1024, [](char* b, int size) { return overlay_loader_dump_shadow(b, size); });
}

void cmd_overlay_shadow_detail(uint32_t id, const char*) {
    reply_value(id, "detail", 8192, [](char* b, int size) { return overlay_loader_dump_shadow_detail(b, size); });
}

void cmd_overlay_native_on(uint32_t id, const char*) {
    overlay_loader_set_native_exec(1);
    ReplyText(id).add(",\"native_exec\":%d}", overlay_loader_get_native_exec() ? 1 : 0).send();
}

void cmd_overlay_native_off(uint32_t id, const char*) {
    overlay_loader_set_native_exec(0);
    ReplyText(id).add(",\"native_exec\":%d}", overlay_loader_get_native_exec() ? 1 : 0).send();
}

void cmd_overlay_diff_on(uint32_t id, const char*) {
    ReplyText(id).add(",\"diff_mode\":%d}", overlay_loader_set_diff_mode(1) ? 1 : 0).send();
}

void cmd_overlay_diff_off(uint32_t id, const char*) {
    ReplyText(id).add(",\"diff_mode\":%d}", overlay_loader_set_diff_mode(0) ? 1 : 0).send();
}

void cmd_overlay_native_block(uint32_t id, const char* line) {
    if (json_get_int(line, "clear", 0) != 0) overlay_loader_native_block_clear();
    uint32_t addr = 0;
    if (hex_key(line, "addr", &addr)) overlay_loader_native_block_add(addr & 0x1FFFFFFFu);
    uint32_t list[64];
    const int n = overlay_loader_native_block_list(list, 64);
    ReplyText r(id);
    r.add(",\"count\":%d,\"hits\":%llu,\"blocked\":[", n, (ull)overlay_loader_native_block_hits());
    for (int i = 0; i < n; ++i) r.add("%s\"0x%08X\"", i ? "," : "", list[i]);
    r.add("]}").send();
}

void cmd_overlay_cps_probe(uint32_t id, const char* line) {
    uint32_t addr = 0;
    if (hex_key(line, "addr", &addr)) overlay_loader_cps_probe_set(addr);
    uint32_t pc = 0, chosen = 0;
    uint64_t count = 0;
    int ci = 0, nranges = 0, matched = 0, outcome = 0, in_range = 0;
    overlay_loader_cps_probe_get(&pc, &count, &chosen, &ci, &nranges, &matched, &outcome, &in_range);
    ReplyText(id)
        .add(",\"probe_pc\":\"0x%08X\",\"count\":%llu,\"chosen_addr\":\"0x%08X\",\"ci\":%d,\"chosen_nranges\":%d,"
             "\"cands_in_range\":%d,\"crc_matched\":%d,\"outcome\":%d}",
             pc, (ull)count, chosen, ci, nranges, in_range, matched, outcome)
        .send();
}

// "path" names a bare file in the diagnostics folder.
void cmd_overlay_fp_dump(uint32_t id, const char* line) {
    char path[512];
    if (!json_get_str(line, "path", path, sizeof path)) std::strcpy(path, "overlay_fp.json");
    if (const char* why = diag_file_name_error(path)) return debug_reply_error(id, why);
    DiagFile f;
    std::string error;
    int entries = -1;
    if (f.open(path, &error)) {
        entries = overlay_loader_write_fp_file(f.writer_path().c_str());
        if (entries < 0 || !f.commit(&error)) entries = -1;
    }
    ReplyText(id).add(",\"file\":\"%s\",\"entries\":%d}", escaped(path, 1100).c_str(), entries).send();
}

void cmd_overlay_irq_suppress_on(uint32_t id, const char*) {
    overlay_loader_set_irq_suppress(1, 0);
    ReplyText(id).add(",\"irq_suppress\":1}").send();
}

void cmd_overlay_irq_ratelimit(uint32_t id, const char* line) {
    int n = json_get_int(line, "n", 1);
    if (n < 1) n = 1;
    overlay_loader_set_irq_suppress(1, static_cast<uint32_t>(n));
    ReplyText(id).add(",\"irq_suppress\":1,\"ratelimit\":%d}", n).send();
}

void cmd_overlay_irq_suppress_off(uint32_t id, const char*) {
    int on = 0;
    uint32_t rate = 0;
    uint64_t suppressed = 0;
    overlay_loader_get_irq_suppress(&on, &rate, &suppressed);
    overlay_loader_set_irq_suppress(0, 0);
    ReplyText(id).add(",\"irq_suppress\":0,\"was_suppressed\":%llu}", (ull)suppressed).send();
}

void cmd_overlay_native_event_granularity(uint32_t id, const char* line) {
    char mode[32];
    if (!json_get_str(line, "mode", mode, sizeof mode)) {
        return debug_reply_error(id, "missing mode (conservative|normal)");
    }
    g_event_step_conservative = std::strcmp(mode, "conservative") == 0 ? 1u : 0u;
    ReplyText(id)
        .add(",\"event_granularity\":\"%s\"}", g_event_step_conservative ? "conservative" : "normal")
        .send();
}

void cmd_overlay_static_entries(uint32_t id, const char*) {
    debug_reply_error(id, "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)");
}

void cmd_overlay_rescan(uint32_t id, const char*) {
    overlay_loader_rescan();
    debug_reply_ok(id);
}

void cmd_data_shards(uint32_t id, const char* line) {
    const int enable = json_get_int(line, "enable", -1);
    if (enable == 0 || enable == 1) ds_set_enabled(enable);
    char members[1024];
    const int n = ds_stats_json(members, sizeof members);
    ReplyText r(id);
    if (n > 0 && n < static_cast<int>(sizeof members)) r.add(",%s", members);
    r.add("}").send();
}

// Every run of written RAM pages from the start page on, saved as
// "<crc32>.bin" in the subfolder "dir" (a bare name) of the diagnostics
// folder. A file that cannot be written is skipped; its region is listed.
void cmd_overlay_dump(uint32_t id, const char* line) {
    char text[32];
    // Read as the C library's unsigned reader does: text with no number is
    // 0; a negative one or one past 32 bits lies past the end of RAM.
    uint64_t lo = 0x98000u;
    if (json_get_str(line, "lo", text, sizeof text)) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(text, &end, 0);
        lo = end == text ? 0 : errno == ERANGE ? ~0ull : v;
    }
    char dir[512];
    if (!json_get_str(line, "dir", dir, sizeof dir)) std::strcpy(dir, "overlays");
    if (const char* why = diag_file_name_error(dir)) return debug_reply_error(id, (std::string("dir: ") + why).c_str());
    const uint32_t pages = g_psx_ram_size / 4096u;
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    const auto dirty = [&](uint32_t page) {
        return page / 32u < words && ((dirty_ram_get_bitmap_word(page / 32u) >> (page % 32u)) & 1u) != 0;
    };
    ReplyText r(id);
    r.add(",\"regions\":[");
    bool first = true;
    const uint32_t start_page = lo / 4096u < pages ? static_cast<uint32_t>(lo / 4096u) : pages;
    for (uint32_t page = start_page; page < pages && r.size() < 65000;) {
        if (!dirty(page)) {
            ++page;
            continue;
        }
        const uint32_t start = page;
        while (page < pages && dirty(page)) ++page;
        const uint32_t offset = start * 4096u, size = (page - start) * 4096u;
        const uint32_t crc = crc32_compute(g_psx_ram + offset, size);
        char name[16];
        std::snprintf(name, sizeof name, "%08X.bin", crc);
        DiagFile f;
        std::string error;
        if (f.open_in(dir, name, &error)) {
            std::fwrite(g_psx_ram + offset, 1, size, f.stream());
            f.commit(&error);
        }
        r.item(first).add("{\"addr\":\"0x%08X\",\"size\":%u,\"crc32\":\"0x%08X\",\"file\":\"%s\"}", offset, size, crc,
                          name);
    }
    r.add("]}").send();
}
