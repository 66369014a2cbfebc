// CD-ROM and disc commands over the drive's own histories (register trace,
// command and sector histories, interrupt timing, read bursts), the CD-ROM
// DMA log and the disc tray.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/host_controls.h"
#include "debug/reply_text.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/dma/dma.h"

#include <cstring>
#include <vector>

namespace {

using ull = unsigned long long;

// Disc-tray origins the debug server passes.
constexpr int kOriginDebugSelect = 3;
constexpr int kOriginDebugReinsert = 4;

const char* trace_kind_name(uint8_t kind) {
    switch (kind) {
    case 'A': return "xa_audio";
    case 'C': return "cmd";
    case 'D': return "dma";
    case 'F': return "fire_irq";
    case 'I': return "set_irq";
    case 'N': return "init";
    case 'O': return "overwrite";
    case 'P': return "int1_lost";
    case 'R': return "read";
    case 'S': return "sector";
    case 'W': return "write";
    case 'X': return "xa_unsupported";
    case 'a': return "xa_skip";
    case 'd': return "cdda_sector";
    case 'f': return "irq_masked";
    case 's': return "sector_skip";
    default: return "unknown";
    }
}

bool in_bounds(int64_t v, int lo, int hi) { return !(lo >= 0 && v < lo) && !(hi >= 0 && v > hi); }

void add_hex_bytes(ReplyText& r, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) r.add("%02x", bytes[i]);
}

void add_byte_list(ReplyText& r, const uint8_t* bytes, unsigned n) {
    r.add("[");
    for (unsigned i = 0; i < n && i < 16; ++i) r.add("%s%u", i ? "," : "", bytes[i]);
    r.add("]");
}

// The command and sector histories: records newest first, skipping slots
// that hold another sequence and records keep() refuses, until count entries
// or the text's stop mark (count x per_entry - slack bytes) is reached.
template <typename Entry, typename Keep, typename Emit>
void list_newest_first(uint32_t id, const Entry* ring, uint64_t total, uint64_t capacity, uint64_t count,
                       size_t per_entry, size_t slack, Keep keep, Emit emit) {
    const uint64_t oldest = total >= capacity ? total - capacity : 0;
    const size_t stop = static_cast<size_t>(count * per_entry - slack);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (ull)total, (ull)oldest);
    const size_t head = r.size();
    uint64_t emitted = 0;
    for (uint64_t s = total; ring && s-- > oldest && emitted < count && r.size() - head < stop;) {
        const Entry& e = ring[s % capacity];
        if (e.seq != s || !keep(e)) continue;
        if (emitted++) r.add(",");
        emit(r, e);
    }
    r.add("],\"emitted\":%llu}", (ull)emitted).send();
}

}  // namespace

void cmd_cdrom_state(uint32_t id, const char*) {
    CdromDebugSnapshot s{};
    cdrom_debug_snapshot(&s);
    ReplyText(id)
        .add(",\"seq\":%llu,\"has_disc\":%d,\"index\":%u,\"stat\":%u,\"request\":%u,\"irq_enable\":%u,\"irq_flag\":%u,"
             "\"mode\":\"0x%02X\",\"param_count\":%d,\"response_read\":%d,\"response_count\":%d,"
             "\"sector_available\":%d,\"sector_read_pos\":%d,\"sector_size\":%d,\"reading\":%d,"
             "\"read_msf\":[%d,%d,%d],\"read_cmd\":\"0x%02X\",\"read_delay\":%d,\"read_hold_cycles\":%llu,"
             "\"read_hold_events\":%llu,\"int1_pended\":%llu,\"int1_lost\":%llu,\"int1_pending_now\":%u,"
             "\"accel_consumer_waits\":%llu,\"accel_consumer_wait_cycles\":%llu,\"ring_starved\":%llu,"
             "\"ring_dropped\":%llu,\"filter_file\":%u,\"filter_channel\":%u,\"muted\":%u,\"seek_msf\":[%u,%u,%u],"
             "\"pending\":{\"cmd\":\"0x%02X\",\"active\":%d,\"delay\":%d,\"phase\":%d},"
             "\"last_sector\":{\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u},"
             "\"i_stat\":\"0x%08X\"}",
             (ull)s.trace_seq, s.has_disc, s.index_reg, s.stat_reg, s.request_reg, s.irq_enable, s.irq_flag,
             s.mode_reg, s.param_count, s.response_read, s.response_count, s.fifo_unread, s.fifo_pos, s.fifo_size,
             s.reading, s.read_min, s.read_sec, s.read_sect, s.read_cmd, s.read_delay, (ull)s.read_hold_cycles,
             (ull)s.read_hold_waits, (ull)s.int1_pended, (ull)s.int1_lost, s.dataready_held, (ull)s.accel_waits,
             (ull)s.accel_wait_cycles, (ull)s.ring_starved, (ull)s.ring_dropped, s.filter_file, s.filter_channel,
             s.muted, s.setloc_min, s.setloc_sec, s.setloc_sect, s.pending_cmd, s.pending_active, s.pending_cycles,
             s.pending_phase, s.last_lba, s.last_size, s.last_frame, s.last_mode, s.last_have_raw, s.i_stat)
        .send();
}

void cmd_cdrom_sector_dump(uint32_t id, const char* line) {
    int offset = json_get_int(line, "offset", 0);
    if (offset < 0) offset = 0;
    const int len = request_int_clamped(line, "len", 128, 1, 2340);
    std::vector<uint8_t> bytes(static_cast<size_t>(len));
    CdromLastSectorSummary sum{};
    int got = cdrom_debug_copy_last_sector(offset, len, bytes.data(), &sum);
    if (got < 0) got = 0;
    ReplyText r(id);
    r.add(",\"current\":{\"available\":%d,\"read_pos\":%d,\"size\":%d},\"last\":{\"lba\":%d,\"size\":%d,\"frame\":%u,"
          "\"mode\":\"0x%02X\",\"have_raw\":%u},\"offset\":%d,\"len\":%d,\"hex\":\"",
          sum.fifo_unread > 0 ? 1 : 0, sum.fifo_pos, sum.fifo_size, sum.last_lba, sum.last_size, sum.last_frame,
          sum.last_mode, sum.have_raw, offset, got);
    add_hex_bytes(r, bytes.data(), static_cast<size_t>(got));
    r.add("\"}").send();
}

void cmd_cdrom_trace_dump(uint32_t id, const char* line) {
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 256, 1, CDROM_TRACE_SIZE));
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const CdromTraceEntry* ring = nullptr;
    const uint64_t total = cdrom_debug_get_trace(&ring);
    const uint64_t oldest = total >= CDROM_TRACE_SIZE ? total - CDROM_TRACE_SIZE : 0;
    const uint64_t first = count < total && total - count >= oldest ? total - count : oldest;
    const size_t stop = static_cast<size_t>(count * 640 - 384);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (ull)total, (ull)oldest);
    const size_t head = r.size();
    uint32_t emitted = 0;
    for (uint64_t s = first; ring && s < total && r.size() - head < stop; ++s) {
        const CdromTraceEntry& e = ring[s % CDROM_TRACE_SIZE];
        if (e.seq != s || !in_bounds(e.frame, frame_lo, frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"w\":%u,\"func\":\"0x%08X\","
              "\"pc\":\"0x%08X\",\"frame\":%u,\"i_stat\":\"0x%08X\",\"index\":%u,\"stat\":%u,\"request\":%u,"
              "\"irq_enable\":%u,\"irq_flag\":%u,\"mode\":\"0x%02X\",\"param\":%u,\"resp_read\":%u,\"resp_count\":%u,"
              "\"sector_avail\":%u,\"sector_pos\":%d,\"sector_size\":%d,\"pending_cmd\":\"0x%02X\",\"pending\":%u,"
              "\"pending_delay\":%d,\"reading\":%u,\"read_cmd\":\"0x%02X\",\"read_delay\":%d}",
              emitted ? "," : "", (ull)e.seq, trace_kind_name(e.kind), e.argument, e.value, e.detail, e.func_addr,
              e.last_store_pc, e.frame, e.i_stat, e.index_reg, e.stat_reg, e.request_reg, e.irq_enable, e.irq_flag,
              e.mode_reg, e.param_count, e.response_read, e.response_count, e.fifo_unread,
              static_cast<int32_t>(e.fifo_pos), static_cast<int32_t>(e.fifo_size), e.pending_cmd, e.pending_active,
              static_cast<int32_t>(e.pending_cycles), e.reading, e.read_cmd, e.read_delay);
        ++emitted;
    }
    r.add("],\"emitted\":%u}", emitted).send();
}

void cmd_cdrom_trace_clear(uint32_t id, const char*) {
    cdrom_debug_clear_trace();
    debug_reply_ok(id);
}

void cmd_cdrom_command_history(uint32_t id, const char* line) {
    const uint64_t count =
        static_cast<uint64_t>(request_int_clamped(line, "count", 128, 1, CDROM_COMMAND_HISTORY_SIZE));
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const CdromCommandEntry* ring = nullptr;
    const uint64_t total = cdrom_debug_get_command_history(&ring);
    list_newest_first(
        id, ring, total, CDROM_COMMAND_HISTORY_SIZE, count, 800, 544,
        [&](const CdromCommandEntry& e) { return in_bounds(e.frame, frame_lo, frame_hi); },
        [](ReplyText& r, const CdromCommandEntry& e) {
            const char* kind = e.kind == 'C' ? "exec" : e.kind == 'Q' ? "queued" : "unknown";
            r.add("{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"kind\":\"%s\",\"cmd\":\"0x%02X\",\"param_count\":%u,"
                  "\"params\":",
                  (ull)e.seq, (ull)e.cycle, e.frame, kind, e.command, e.param_count);
            add_byte_list(r, e.params, e.param_count);
            r.add(",\"stat\":%u,\"request\":%u,\"irq_enable\":%u,\"irq_flag\":%u,\"mode\":\"0x%02X\","
                  "\"seek_msf\":[%u,%u,%u],\"read_msf\":[%u,%u,%u],\"read_cmd\":\"0x%02X\",\"reading\":%u,"
                  "\"pending_cmd\":\"0x%02X\",\"pending\":%u,\"queued_cmd\":\"0x%02X\",\"queued\":%u,"
                  "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"response\":",
                  e.stat, e.request, e.irq_enable, e.irq_flag, e.mode, e.setloc_min, e.setloc_sec, e.setloc_sect,
                  e.read_min, e.read_sec, e.read_sect, e.read_cmd, e.reading, e.pending_cmd, e.pending_active,
                  e.queued_cmd, e.queued, e.func_addr, e.last_store_pc, e.i_stat);
            add_byte_list(r, e.response, e.response_count);
            r.add("}");
        });
}

void cmd_cdrom_command_history_clear(uint32_t id, const char*) {
    cdrom_debug_clear_command_history();
    debug_reply_ok(id);
}

void cmd_cdrom_sector_history(uint32_t id, const char* line) {
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 64, 1, CDROM_SECTOR_HISTORY_SIZE));
    uint32_t lba_filter = 0;
    const bool filtered = debug_request_hex(line, "lba", &lba_filter) != 0;
    const CdromSectorEntry* ring = nullptr;
    const uint64_t total = cdrom_debug_get_sector_history(&ring);
    list_newest_first(
        id, ring, total, CDROM_SECTOR_HISTORY_SIZE, count, 760, 504,
        [&](const CdromSectorEntry& e) { return !filtered || static_cast<uint32_t>(e.lba) == lba_filter; },
        [](ReplyText& r, const CdromSectorEntry& e) {
            const unsigned n = e.bytes_copied < 128 ? e.bytes_copied : 128;
            r.add("{\"seq\":%llu,\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u,"
                  "\"raw_mode\":\"0x%02X\",\"xa_file\":%u,\"xa_channel\":%u,\"xa_submode\":\"0x%02X\","
                  "\"xa_coding\":\"0x%02X\",\"data_delivered\":%u,\"xa_audio_delivered\":%u,\"skip_reason\":%u,"
                  "\"bytes_len\":%u,\"hex\":\"",
                  (ull)e.seq, e.lba, e.length, e.frame, e.mode_reg, e.have_raw, e.raw_mode, e.file, e.channel,
                  e.submode, e.coding, e.stored, e.played, e.not_stored, n);
            add_hex_bytes(r, e.bytes, n);
            r.add("\"}");
        });
}

void cmd_cdrom_sector_history_clear(uint32_t id, const char*) {
    cdrom_debug_clear_sector_history();
    debug_reply_ok(id);
}

// The drive writes its statistics as JSON members; they are spliced in.
void cmd_cdrom_timing(uint32_t id, const char* line) {
    if (json_get_int(line, "reset", 0) == 1) cdrom_timing_reset();
    char stats[2048] = "";
    cdrom_timing_stats_json(stats, sizeof stats);
    ReplyText(id).add("%s%s}", stats[0] ? "," : "", stats).send();
}

void cmd_cdrom_timing_dump(uint32_t id, const char* line) {
    const uint64_t tail = static_cast<uint64_t>(request_int_clamped(line, "tail", 1024, 1, CDROM_TIMING_SIZE));
    const int lba_lo = json_get_int(line, "lba_lo", -1);
    const int lba_hi = json_get_int(line, "lba_hi", -1);
    const uint64_t total = cdrom_timing_total();
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entries\":[", (ull)total).line();
    bool first = true;
    for (uint64_t s = total > tail ? total - tail : 0; s < total; ++s) {
        CdromTimingRecord e{};
        if (!cdrom_timing_record(s, &e) || !in_bounds(e.lba, lba_lo, lba_hi)) continue;
        r.add("%s{\"seq\":%llu,\"lba\":%d,\"frame\":%u,\"due\":%llu,\"buffer\":%llu,\"irq_arm\":%llu,\"intc\":%llu,"
              "\"data\":%d,\"dma\":%d,\"pended\":%d,\"lost\":%d,\"irq_armed\":%d,\"intc_seen\":%d}",
              first ? "" : ",", (ull)e.seq, e.lba, e.frame, (ull)e.scheduled, (ull)e.actual, (ull)e.armed,
              (ull)e.raised, (e.flags & CDROM_TIMING_DATA) != 0, (e.flags & CDROM_TIMING_DMA_REFILL) != 0,
              (e.flags & CDROM_TIMING_HELD) != 0, (e.flags & CDROM_TIMING_LOST) != 0,
              (e.flags & CDROM_TIMING_ARMED) != 0, (e.flags & CDROM_TIMING_RAISED) != 0)
            .line();
        first = false;
    }
    r.add("]}").send();
}

void cmd_cdrom_bursts(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 32, 1, CDROM_BURSTS);
    CdromBurst bursts[CDROM_BURSTS];
    const int n = cdrom_get_bursts(bursts, count);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"instant_max_per_frame\":%d,\"bursts\":[", (ull)cdrom_get_burst_total(),
          cdrom_get_instant_rate())
        .line();
    for (int i = 0; i < n; ++i) {
        const CdromBurst& b = bursts[i];
        r.add("%s{\"start_frame\":%u,\"end_frame\":%u,\"frames\":%u,\"ms\":%llu,\"sectors\":%u,\"rate\":%u,"
              "\"divisor\":%u}",
              i ? "," : "", b.first_frame, b.last_frame, b.last_frame - b.first_frame + 1,
              (ull)(b.last_tick - b.start_tick), b.sectors, b.rate, b.divisor)
            .line();
    }
    r.add("]}").send();
}

void cmd_cdrom_instant_rate(uint32_t id, const char* line) {
    const int n = json_get_int(line, "n", 0);
    if (n > 0) cdrom_set_instant_rate(n);
    ReplyText(id).add(",\"instant_max_per_frame\":%d}", cdrom_get_instant_rate()).send();
}

// The drive keeps no interrupt-overwrite counters: every value reads 0.
void cmd_cd_overwrite(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"overwrites\":%u,\"first\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u},"
             "\"last\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u}}",
             g_cd_overwrite_count, g_cd_overwrite_first_prev, g_cd_overwrite_first_new, g_cd_overwrite_first_frame,
             g_cd_overwrite_last_prev, g_cd_overwrite_last_new, g_cd_overwrite_last_frame)
        .send();
}

void cmd_cd_read_log(uint32_t id, const char* line) {
    const uint32_t tail = static_cast<uint32_t>(json_get_int(line, "tail", 256));
    const int lba_lo = json_get_int(line, "lba_lo", -1);
    const int lba_hi = json_get_int(line, "lba_hi", -1);
    const int max_entries = json_get_int(line, "max_entries", 65536);
    const uint32_t total = cd_dma_log_get_total();
    const uint32_t window = total < 65536 ? total : 65536;
    const uint32_t count = tail < window ? tail : window;
    ReplyText r(id);
    r.add(",\"total\":%u,\"count\":%u,\"entries\":[", total, count).line();
    int written = 0;
    for (uint32_t n = total - count; n < total && written < max_entries; ++n) {
        int32_t lba = -1;
        uint32_t dest = 0, size = 0;
        cd_dma_log_get_entry(n, &lba, &dest, &size);
        if (lba < 0 || !in_bounds(lba, lba_lo, lba_hi)) continue;
        r.add("%s{\"lba\":%d,\"dest\":\"0x%08X\",\"size\":%u}", written ? "," : "", lba, dest, size).line();
        ++written;
    }
    r.add("]}").send();
}

void cmd_cd_reinsert(uint32_t id, const char*) {
    const int result = debug_host_controls().disc_tray_cycle(0, kOriginDebugReinsert);
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"has_disc\":%s}", static_cast<int>(id), result == 0 ? "true" : "false",
                          cdrom_has_disc() ? "true" : "false");
}

void cmd_disc_select(uint32_t id, const char* line) {
    const int count = cdrom_disc_roster_count();
    if (count <= 0) return debug_reply_error(id, "no multi-disc roster registered");
    const int n = json_get_int(line, "n", 0);
    const bool ok = n == 0 || debug_host_controls().disc_tray_cycle(n, kOriginDebugSelect) == 0;
    std::string text = "{\"id\":" + std::to_string(static_cast<int>(id)) + ",\"ok\":" + (ok ? "true" : "false") +
                       ",\"count\":" + std::to_string(count) + ",\"selected\":" +
                       std::to_string(cdrom_disc_selected()) + ",\"discs\":[";
    for (int i = 1; i <= count && text.size() <= 32767; ++i) {
        const char* path = cdrom_disc_roster_path(i);
        char escaped[2048];
        json_escape_string(escaped, sizeof escaped, path ? path : "");
        text += (i > 1 ? ",\"" : "\"") + std::string(escaped) + "\"";
    }
    char tail[160];
    std::snprintf(tail, sizeof tail, "],\"has_disc\":%s,\"sectors\":%u,\"tracks\":%d}", cdrom_has_disc() ? "true" : "false",
                  cdrom_mounted_sector_count(), cdrom_mounted_track_count());
    text += tail;
    debug_server_send_line(text.c_str());
}

void cmd_warm_cd_route(uint32_t id, const char* line) {
    const int enable = json_get_int(line, "enable", -1);
    if (enable == 0 || enable == 1) cdrom_warm_route_set_enabled(enable);
    char stats[512] = "";
    cdrom_warm_route_stats_json(stats, sizeof stats);
    ReplyText(id).add("%s%s}", stats[0] ? "," : "", stats).send();
}
