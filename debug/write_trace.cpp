// Every guest store into RAM or the scratchpad passes the hook below. A
// store into a page no armed range touches costs the fingerprint, one
// all-writes record and one byte of the interest set; only stores into
// watched pages scan the range tables.
#include "debug/write_trace.h"
#include "debug/commands/sio_commands.h"

#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/frame_history.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr uint64_t kWtrace = 262144;
constexpr uint64_t kBoot = 262144;
constexpr uint64_t kTrans = 1048576;
constexpr uint64_t kAll = 4194304;
constexpr int kMaxRanges = 64;
constexpr int kEnvRanges = 8;
constexpr uint64_t kHashStart = 0x14650FB0739D0383ull;
constexpr uint64_t kPrime = 0x100000001B3ull;

WtraceEntry* s_wtrace = nullptr;
uint64_t s_wtrace_seq = 0;
WtraceEntry* s_boot = nullptr;
uint64_t s_boot_count = 0, s_boot_total = 0;
WtraceTransEntry* s_trans = nullptr;
uint64_t s_trans_seq = 0;
WtraceAllEntry* s_all = nullptr;
uint64_t s_all_seq = 0;

WriteTraceRange s_ranges[kMaxRanges];
int s_range_count = 0;
WriteTraceRange s_boot_ranges[1 + kEnvRanges];
int s_boot_range_count = 0;
WriteTraceRange s_trans_ranges[1 + kEnvRanges];
int s_trans_range_count = 0;
char s_env_error[96];
int s_env_ranges = 0;

uint8_t s_interest[2049];
uint32_t s_interest_other = 0;
bool s_interest_dirty = true;

// The hash words (wr, pc, mmio, sp) start at the fold digest's start value,
// the counters and the sum at 0; as write_trace_fingerprint_reset.
uint64_t s_fp[9] = {kHashStart, kHashStart, 0, 0, kHashStart, 0, kHashStart, 0, 0};
bool s_initialized = false;

enum { kWr, kPc, kWc, kWs, kMmio, kMc, kSp, kSc, kQc };

uint64_t mix(uint64_t k) {
    uint64_t z = k + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool in_scratchpad(uint32_t a) { return a >= 0x1F800000u && a <= 0x1F8003FFu; }

void interest_add(uint32_t lo, uint32_t hi, uint8_t bit) {
    if (lo >= hi) return;
    if (lo <= 0x7FFFFFu) {
        const uint32_t end = hi < 0x800000u ? hi : 0x800000u;
        for (uint32_t p = lo >> 12; p <= (end - 1) >> 12; ++p) s_interest[p] |= bit;
    }
    if (lo <= 0x1F8003FFu && hi > 0x1F800000u) s_interest[2048] |= bit;
}

void interest_rebuild() {
    std::memset(s_interest, 0, sizeof s_interest);
    s_interest_other = 0;
    const struct {
        bool live;
        const WriteTraceRange* ranges;
        int count;
        uint8_t bit;
    } tables[] = {{s_trans != nullptr, s_trans_ranges, s_trans_range_count, 1},
                  {s_boot != nullptr, s_boot_ranges, s_boot_range_count, 2},
                  {s_wtrace != nullptr, s_ranges, s_range_count, 4}};
    for (const auto& t : tables) {
        if (!t.live || t.count == 0) continue;
        s_interest_other |= t.bit;
        for (int i = 0; i < t.count; ++i) interest_add(t.ranges[i].lo, t.ranges[i].hi, t.bit);
    }
    s_interest_dirty = false;
}

bool matches(const WriteTraceRange* ranges, int count, uint32_t addr) {
    for (int i = 0; i < count; ++i) {
        if (addr >= ranges[i].lo && addr < ranges[i].hi) return true;
    }
    return false;
}

uint32_t reg(int i) { return debug_cpu_ptr ? debug_cpu_ptr->gpr[i] : 0; }

void fill_entry(WtraceEntry& e, uint64_t seq, uint32_t addr, uint32_t old_value, uint32_t new_value, int width) {
    const CPUState* cpu = debug_cpu_ptr;
    e.seq = seq;
    e.addr = addr;
    e.old_value = old_value;
    e.new_value = new_value;
    e.ra = reg(PSX_REG_RA);
    e.func = g_debug_current_func_addr;
    e.pc = g_debug_last_store_pc;
    e.dma_ch = -1;
    if (g_dma_exec_depth > 0) {
        e.pc = g_dma_initiator_pc;
        e.dma_ch = static_cast<int8_t>(g_dma_cur_ch);
    }
    e.cpu_pc = cpu ? cpu->pc : 0;
    e.sp = reg(PSX_REG_SP);
    e.v0 = reg(2);
    e.v1 = reg(3);
    e.a0 = reg(4);
    e.a1 = reg(5);
    e.a2 = reg(6);
    e.a3 = reg(7);
    e.t0 = reg(8);
    e.t1 = reg(9);
    for (int i = 0; i < 6; ++i) e.s[i] = reg(16 + i);
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.width = static_cast<uint8_t>(width);
}

uint32_t trace_read_word(uint32_t addr) {
    const uint32_t p = addr & 0x1FFFFFFFu;
    if (!(p <= g_psx_ram_size - 4 || (p >= 0x1F800000u && p <= 0x1F8003FCu))) return 0;
    ++g_ls_suppress_record;
    const uint32_t v = psx_read_word(addr);
    --g_ls_suppress_record;
    return v;
}

void trace_optional(uint32_t addr, uint32_t old_value, uint32_t new_value, int width, uint32_t bits) {
    if ((bits & 1) && s_trans && old_value != new_value && matches(s_trans_ranges, s_trans_range_count, addr)) {
        WtraceTransEntry& e = s_trans[s_trans_seq % kTrans];
        e.seq = s_trans_seq++;
        e.addr = addr;
        e.old_value = old_value;
        e.new_value = new_value;
        e.pc = g_debug_last_store_pc;
        e.func = g_debug_current_func_addr;
        e.ra = reg(PSX_REG_RA);
        e.sp = reg(PSX_REG_SP);
        e.s0 = reg(16);
        e.s1 = reg(17);
        e.s2 = reg(18);
        e.s3 = reg(19);
        e.stk20 = debug_cpu_ptr && e.sp ? trace_read_word(e.sp + 0x14) : 0;
        e.stk40 = debug_cpu_ptr && e.sp ? trace_read_word(e.sp + 0x28) : 0;
        e.frame = static_cast<uint32_t>(s_frame_count);
        e.width = static_cast<uint8_t>(width);
    }
    if ((bits & 2) && s_boot && matches(s_boot_ranges, s_boot_range_count, addr)) {
        const uint64_t seq = s_boot_total++;
        if (s_boot_count < kBoot) fill_entry(s_boot[s_boot_count++], seq, addr, old_value, new_value, width);
    }
    if ((bits & 4) && s_wtrace && matches(s_ranges, s_range_count, addr)) {
        if (g_capture_freeze_frame && static_cast<uint32_t>(s_frame_count) >= g_capture_freeze_frame) return;
        const uint64_t seq = s_wtrace_seq++;
        fill_entry(s_wtrace[seq % kWtrace], seq, addr, old_value, new_value, width);
    }
}

// PSX_WTRACE_BOOT_RANGES: up to 8 "lo-hi" hexadecimal ranges, commas between.
void parse_env_ranges(const std::string& text) {
    WriteTraceRange parsed[kEnvRanges];
    int n = 0;
    const char* p = text.c_str();
    auto blanks = [&p] {
        while (*p == ' ' || *p == '\t') ++p;
    };
    auto hex = [&p](uint32_t* out) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(p, &end, 16);
        if (end == p || *p == '-' || *p == '+') return false;
        p = end;
        // Read as a 32-bit unsigned number is: a bound past 32 bits stands
        // at the largest one, never at its low bits.
        *out = (v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v)) & 0x1FFFFFFFu;
        return true;
    };
    const char* error = nullptr;
    int error_range = 0;
    for (;;) {
        blanks();
        if (n == kEnvRanges) {
            std::snprintf(s_env_error, sizeof s_env_error, "more than %d ranges", kEnvRanges);
            error = s_env_error;
            break;
        }
        uint32_t lo = 0, hi = 0;
        bool ok = hex(&lo);
        if (ok) {
            blanks();
            ok = *p == '-';
            if (ok) {
                ++p;
                blanks();
                ok = hex(&hi);
            }
        }
        if (!ok) {
            error = "expected";
            error_range = n + 1;
            break;
        }
        if (lo >= hi) {
            error = "order";
            error_range = n + 1;
            break;
        }
        parsed[n++] = {lo, hi};
        blanks();
        if (*p == '\0') break;
        if (*p != ',') {
            error = "expected";
            error_range = n + 1;
            break;
        }
        ++p;
    }
    if (error) {
        if (error_range) {
            std::snprintf(s_env_error, sizeof s_env_error,
                          std::strcmp(error, "order") == 0 ? "range %d: hi must exceed lo (physical)"
                                                           : "range %d: expected hex lo-hi",
                          error_range);
        }
        std::printf("tamarind: PSX_WTRACE_BOOT_RANGES refused (%s); no extra write-ring ranges armed\n", s_env_error);
        std::fflush(stdout);
        return;
    }
    for (int i = 0; i < n; ++i) {
        s_boot_ranges[s_boot_range_count++] = parsed[i];
        s_trans_ranges[s_trans_range_count++] = parsed[i];
    }
    s_env_ranges = n;
    s_interest_dirty = true;
}



struct AddrWindow {
    uint32_t lo = 0, hi = 0xFFFFFFFFu;
    explicit AddrWindow(const char* line) {
        if (debug_request_hex(line, "addr_lo", &lo)) lo &= 0x1FFFFFFFu;
        if (debug_request_hex(line, "addr_hi", &hi)) hi &= 0x1FFFFFFFu;
    }
    bool has(uint32_t a) const { return a >= lo && a < hi; }
};

// Oldest-first or newest-first positions of a wrapping ring.
uint64_t ring_slot(uint64_t total, uint64_t capacity, uint64_t i, bool newest) {
    const uint64_t available = total < capacity ? total : capacity;
    const uint64_t first = total - available;
    return (newest ? total - 1 - i : first + i) % capacity;
}

void add_wtrace_entry(ReplyText& r, const WtraceEntry& e, bool first, bool boot) {
    r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"ra\":\"0x%08X\",\"func\":\"0x%08X\","
          "\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\","
          "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\"",
          first ? "" : ",", (ull)e.seq, e.addr, e.old_value, e.new_value, e.ra, e.func, e.pc, e.cpu_pc, e.sp, e.v0,
          e.v1, e.a0, e.a1, e.a2, e.a3, e.t0, e.t1);
    if (!boot) {
        for (int i = 0; i < 6; ++i) r.add(",\"s%d\":\"0x%08X\"", i, e.s[i]);
    }
    r.add(",\"frame\":%u,\"w\":%u", e.frame, e.width);
    if (!boot) r.add(",\"dma_ch\":%d", e.dma_ch);
    r.add("}");
}

void stats_reply(uint32_t id, uint64_t total, uint64_t capacity, const char* tail) {
    ReplyText(id)
        .add(",\"total\":%llu,\"capacity\":%llu,\"oldest_seq\":%llu,\"newest_seq\":%llu%s}", (ull)total, (ull)capacity,
             (ull)(total >= capacity ? total - capacity : 0), (ull)(total ? total - 1 : 0), tail)
        .send();
}

std::string env_tail(int ranges) {
    char escaped[200];
    json_escape_string(escaped, sizeof escaped, s_env_error);
    return ",\"ranges\":" + std::to_string(ranges) + ",\"env_ranges\":" + std::to_string(s_env_ranges) +
           ",\"env_error\":\"" + escaped + "\"";
}

}  // namespace

namespace {

void install_tables() {
    static const WriteTraceRange kDefaults[] = {
        {0x00079EB0, 0x00079EC0}, {0x00079DF0, 0x00079E04}, {0x0000E044, 0x0000E054}, {0x00066940, 0x00066954},
        {0x001B6810, 0x001B6830}, {0x00007514, 0x00007518}, {0x00007528, 0x00007530}, {0x0000755A, 0x0000755C},
        {0x00007520, 0x00007524}, {0x000074A4, 0x000074A8}, {0x000075C0, 0x000075C8}, {0x000074B8, 0x000074C0},
        {0x000072F0, 0x000072F4}, {0x0000B9D0, 0x0000B9F0}, {0x00066BC0, 0x00066BD0}, {0x00097420, 0x00097430},
        {0x000B4E2C, 0x000B4E40}, {0x000B4E50, 0x000B4E68}, {0x000B4ECC, 0x000B4ED4}, {0x000E3880, 0x000E3888},
        {0x0013AF50, 0x0013AF60}, {0x00007260, 0x00007270}};
    s_range_count = 0;
    for (const WriteTraceRange& r : kDefaults) s_ranges[s_range_count++] = r;
    s_boot_ranges[0] = s_trans_ranges[0] = {0x00097420, 0x00097430};
    s_boot_range_count = s_trans_range_count = 1;
    s_env_error[0] = '\0';
    s_env_ranges = 0;
    if (const auto& v = debug_switches().wtrace_boot_ranges; v && !v->empty()) parse_env_ranges(*v);
    s_interest_dirty = true;
}

}  // namespace

void write_trace_init() {
    if (s_initialized) return;
    s_initialized = true;
    s_wtrace = static_cast<WtraceEntry*>(std::calloc(kWtrace, sizeof(WtraceEntry)));
    s_boot = static_cast<WtraceEntry*>(std::calloc(kBoot, sizeof(WtraceEntry)));
    s_trans = static_cast<WtraceTransEntry*>(std::calloc(kTrans, sizeof(WtraceTransEntry)));
    s_all = static_cast<WtraceAllEntry*>(std::calloc(kAll, sizeof(WtraceAllEntry)));
    if (!s_wtrace || !s_boot || !s_trans || !s_all) {
        std::fprintf(stderr, "tamarind: mandatory write/MMIO history allocation failed\n");
        std::abort();
    }
    install_tables();
}

void write_trace_reset_for_test() {
    write_trace_init();
    install_tables();
    s_wtrace_seq = s_boot_count = s_boot_total = s_trans_seq = s_all_seq = 0;
}

void write_trace_fingerprint_mmio(uint32_t addr, uint32_t value) {
    s_fp[kMmio] = (((s_fp[kMmio] ^ addr) * kPrime ^ value) * kPrime ^ g_debug_last_store_pc) * kPrime;
    ++s_fp[kMc];
}

void write_trace_fingerprint_quiet() { ++s_fp[kQc]; }

const uint64_t* write_trace_fingerprint() { return s_fp; }

void write_trace_fingerprint_reset() {
    static constexpr uint64_t kStart[9] = {kHashStart, kHashStart, 0, 0, kHashStart, 0, kHashStart, 0, 0};
    std::memcpy(s_fp, kStart, sizeof s_fp);
}

const WtraceEntry* write_trace_ring(uint64_t* total, uint64_t* capacity) {
    *total = s_wtrace_seq;
    *capacity = kWtrace;
    return s_wtrace;
}

const WtraceAllEntry* write_trace_all_ring(uint64_t* total, uint64_t* capacity) {
    *total = s_all_seq;
    *capacity = kAll;
    return s_all;
}

extern "C" void debug_server_trace_write_check(uint32_t addr, uint32_t old_value, uint32_t new_value, int width) {
    if (g_psx_render_pass_active) return;
    const bool scratch = in_scratchpad(addr);
    const bool in_ram = addr < g_psx_ram_size;
    if (debug_server_fmv_quiet()) {
        if (in_ram || scratch) ++s_fp[kQc];
        return;
    }
    if (scratch) {
        s_fp[kSp] = (((s_fp[kSp] ^ addr) * kPrime ^ new_value) * kPrime ^ g_debug_last_store_pc) * kPrime;
        ++s_fp[kSc];
    } else if (in_ram) {
        s_fp[kWr] = ((s_fp[kWr] ^ addr) * kPrime ^ new_value) * kPrime;
        s_fp[kPc] = (s_fp[kPc] ^ g_debug_last_store_pc) * kPrime;
        ++s_fp[kWc];
        s_fp[kWs] += mix(uint64_t(addr) << 32 | new_value);
    }
    if ((in_ram || scratch) && debug_recorder_armed_now()) {
        debug_recorder_add({static_cast<uint8_t>(scratch ? 1 : 0), addr, new_value, g_debug_last_store_pc,
                            reg(PSX_REG_RA), psx_get_cycle_count()});
    }
    if (in_ram && card_trace_window(addr)) card_trace_record(addr, old_value, new_value, static_cast<uint32_t>(width));
    if (s_all) {
        WtraceAllEntry& e = s_all[s_all_seq % kAll];
        e.seq = s_all_seq++;
        e.addr = addr;
        e.new_value = new_value;
        e.pc = g_debug_last_store_pc;
        e.ra = reg(PSX_REG_RA);
        e.frame = static_cast<uint32_t>(s_frame_count);
        e.width = static_cast<uint8_t>(width);
    }
    if (s_interest_dirty) interest_rebuild();
    uint32_t bits = addr <= 0x7FFFFFu ? s_interest[addr >> 12] : scratch ? s_interest[2048] : s_interest_other;
    if (old_value == new_value) bits &= ~1u;
    if (bits) trace_optional(addr, old_value, new_value, width, bits);
}

// ---- write-trace ring commands ---------------------------------------------

void cmd_wtrace_add(uint32_t id, const char* line) {
    uint32_t lo = 0, hi = 0;
    if (!debug_request_hex(line, "lo", &lo)) return debug_reply_error(id, "missing lo");
    if (!debug_request_hex(line, "hi", &hi)) return debug_reply_error(id, "missing hi");
    if (s_range_count >= kMaxRanges) return debug_reply_error(id, "max ranges (64) reached");
    const int slot = s_range_count;
    s_ranges[s_range_count++] = {lo & 0x1FFFFFFFu, hi & 0x1FFFFFFFu};
    s_interest_dirty = true;
    ReplyText(id).add(",\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", slot, s_ranges[slot].lo, s_ranges[slot].hi).send();
}

void cmd_wtrace_del(uint32_t id, const char* line) {
    const int slot = json_get_int(line, "slot", -1);
    if (slot < 0 || slot >= s_range_count) return debug_reply_error(id, "invalid slot");
    for (int i = slot; i + 1 < s_range_count; ++i) s_ranges[i] = s_ranges[i + 1];
    --s_range_count;
    s_interest_dirty = true;
    debug_reply_ok(id);
}

void cmd_wtrace_disarm_all(uint32_t id, const char*) {
    s_range_count = 0;
    s_interest_dirty = true;
    debug_reply_ok(id);
}

void cmd_wtrace_range(uint32_t id, const char* line) {
    uint32_t lo = 0, hi = 0;
    if (!debug_request_hex(line, "lo", &lo)) return debug_reply_error(id, "missing lo");
    if (!debug_request_hex(line, "hi", &hi)) return debug_reply_error(id, "missing hi");
    lo &= 0x1FFFFFFFu;
    hi &= 0x1FFFFFFFu;
    s_range_count = 0;
    if (lo != hi) s_ranges[s_range_count++] = {lo, hi};
    s_interest_dirty = true;
    ReplyText(id).add(",\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", lo, hi).send();
}

void cmd_wtrace_ranges(uint32_t id, const char*) {
    ReplyText r(id);
    r.add(",\"count\":%d,\"ranges\":[", s_range_count);
    for (int i = 0; i < s_range_count; ++i) {
        r.add("%s{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i ? "," : "", i, s_ranges[i].lo, s_ranges[i].hi);
    }
    r.add("]}");
    r.send();
}

void cmd_wtrace_clear(uint32_t id, const char*) {
    s_wtrace_seq = 0;
    if (s_wtrace) std::memset(s_wtrace, 0, kWtrace * sizeof(WtraceEntry));
    debug_reply_ok(id);
}

void cmd_wtrace_stats(uint32_t id, const char*) {
    stats_reply(id, s_wtrace_seq, kWtrace, (",\"ranges\":" + std::to_string(s_range_count)).c_str());
}

void cmd_wtrace_dump(uint32_t id, const char* line) {
    if (!s_wtrace) return debug_reply_error(id, "trace not initialized");
    const AddrWindow win(line);
    uint32_t pc_lo = 0, pc_hi = 0xFFFFFFFFu;
    const bool have_lo = debug_request_hex(line, "pc_lo", &pc_lo);
    const bool have_hi = debug_request_hex(line, "pc_hi", &pc_hi);
    const bool pc_filter = have_lo || have_hi;
    const uint32_t mlo = have_lo ? pc_lo & 0x1FFFFFFFu : 0;
    const uint32_t mhi = have_hi ? pc_hi & 0x1FFFFFFFu : 0x20000000u;
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const int count = request_int_clamped(line, "count", 256, 1, 2048);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const uint64_t available = s_wtrace_seq < kWtrace ? s_wtrace_seq : kWtrace;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"pc_lo\":\"0x%08X\",\"pc_hi\":\"0x%08X\",\"entries\":[", (ull)s_wtrace_seq,
          (ull)available, pc_lo, pc_hi);
    int emitted = 0;
    for (uint64_t i = 0; i < available && emitted < count; ++i) {
        const WtraceEntry& e = s_wtrace[ring_slot(s_wtrace_seq, kWtrace, i, newest)];
        if (!win.has(e.addr)) continue;
        if (pc_filter && (e.pc == 0 || (e.pc & 0x1FFFFFFFu) < mlo || (e.pc & 0x1FFFFFFFu) >= mhi)) continue;
        if (frame_lo >= 0 && e.frame < static_cast<uint32_t>(frame_lo)) continue;
        if (frame_hi >= 0 && e.frame > static_cast<uint32_t>(frame_hi)) continue;
        add_wtrace_entry(r, e, emitted == 0, false);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

// ---- boot, all-writes and transition rings ------------------------------------

void cmd_wtrace_boot_dump(uint32_t id, const char* line) {
    if (!s_boot) return debug_reply_error(id, "boot trace not initialized");
    const AddrWindow win(line);
    const int count = request_int_clamped(line, "count", 256, 1, 1024);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"stored\":%llu,\"entries\":[", (ull)s_boot_total, (ull)s_boot_count);
    int emitted = 0;
    for (uint64_t i = 0; i < s_boot_count && emitted < count; ++i) {
        const WtraceEntry& e = s_boot[newest ? s_boot_count - 1 - i : i];
        if (!win.has(e.addr)) continue;
        add_wtrace_entry(r, e, emitted == 0, true);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

void cmd_wtrace_boot_summary(uint32_t id, const char* line) {
    if (!s_boot) return debug_reply_error(id, "boot trace not initialized");
    const AddrWindow win(line);
    const size_t max_addrs = static_cast<size_t>(request_int_clamped(line, "max_addrs", 256, 1, 1024));
    struct Summary {
        const WtraceEntry* first;
        const WtraceEntry* last;
        uint64_t writes = 0, nonzero = 0;
        uint32_t min_new, max_new, or_new;
        bool has_ff = false, has_ffff = false;
        const WtraceEntry* first_nonzero = nullptr;
        uint32_t transitions[8];
        int stored_transitions = 0;
        uint64_t transition_count = 0;
    };
    // The table and the reply are had in full before the walk, so that
    // running out of memory answers "oom" and changes nothing.
    std::vector<Summary> sums;
    ReplyText r(id);
    try {
        sums.reserve(max_addrs);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "oom");
    }
    if (!r.reserve(max_addrs * 900 + 256, "oom")) return r.send();
    bool overflow = false;
    for (uint64_t i = 0; i < s_boot_count; ++i) {
        const WtraceEntry& e = s_boot[i];
        if (!win.has(e.addr)) continue;
        Summary* s = nullptr;
        for (Summary& c : sums) {
            if (c.first->addr == e.addr) {
                s = &c;
                break;
            }
        }
        if (!s) {
            if (sums.size() >= max_addrs) {
                overflow = true;
                continue;
            }
            sums.emplace_back();
            s = &sums.back();
            s->first = &e;
            s->min_new = s->max_new = s->or_new = e.new_value;
            s->transitions[s->stored_transitions++] = e.new_value;
            s->transition_count = 1;
        } else if (e.new_value != s->last->new_value) {
            if (s->stored_transitions < 8) s->transitions[s->stored_transitions++] = e.new_value;
            ++s->transition_count;
        }
        ++s->writes;
        s->last = &e;
        s->min_new = e.new_value < s->min_new ? e.new_value : s->min_new;
        s->max_new = e.new_value > s->max_new ? e.new_value : s->max_new;
        s->or_new |= e.new_value;
        s->has_ff = s->has_ff || e.new_value == 0xFF;
        s->has_ffff = s->has_ffff || e.new_value == 0xFFFF;
        if (e.new_value) {
            if (!s->first_nonzero) s->first_nonzero = &e;
            ++s->nonzero;
        }
    }
    r.add(",\"total\":%llu,\"stored\":%llu,\"distinct\":%zu,\"overflow\":%s,\"entries\":[", (ull)s_boot_total,
          (ull)s_boot_count, sums.size(), overflow ? "true" : "false");
    for (size_t k = 0; k < sums.size(); ++k) {
        const Summary& s = sums[k];
        const WtraceEntry& f = *s.first;
        const WtraceEntry& l = *s.last;
        r.add("%s{\"addr\":\"0x%08X\",\"writes\":%llu,\"first_seq\":%llu,\"last_seq\":%llu,\"first_new\":\"0x%08X\","
              "\"last_new\":\"0x%08X\",\"first_pc\":\"0x%08X\",\"last_pc\":\"0x%08X\",\"first_ra\":\"0x%08X\","
              "\"last_ra\":\"0x%08X\",\"first_func\":\"0x%08X\",\"last_func\":\"0x%08X\",\"first_frame\":%u,"
              "\"last_frame\":%u,\"first_w\":%u,\"last_w\":%u,\"nonzero_writes\":%llu,\"min_new\":\"0x%08X\","
              "\"max_new\":\"0x%08X\",\"or_new\":\"0x%08X\",\"has_ff\":%s,\"has_ffff\":%s",
              k ? "," : "", f.addr, (ull)s.writes, (ull)f.seq, (ull)l.seq, f.new_value, l.new_value, f.pc, l.pc, f.ra,
              l.ra, f.func, l.func, f.frame, l.frame, f.width, l.width, (ull)s.nonzero, s.min_new, s.max_new, s.or_new,
              s.has_ff ? "true" : "false", s.has_ffff ? "true" : "false");
        if (s.nonzero) {
            const WtraceEntry& n = *s.first_nonzero;
            r.add(",\"first_nonzero_seq\":%llu,\"first_nonzero_new\":\"0x%08X\",\"first_nonzero_pc\":\"0x%08X\","
                  "\"first_nonzero_frame\":%u",
                  (ull)n.seq, n.new_value, n.pc, n.frame);
        }
        r.add(",\"transitions\":[");
        for (int t = 0; t < s.stored_transitions; ++t) r.add("%s\"0x%08X\"", t ? "," : "", s.transitions[t]);
        r.add("],\"transition_count\":%llu}", (ull)s.transition_count);
    }
    r.add("]}");
    r.send();
}

void cmd_wtrace_boot_stats(uint32_t id, const char*) {
    char escaped[200];
    json_escape_string(escaped, sizeof escaped, s_env_error);
    ReplyText(id)
        .add(",\"total\":%llu,\"stored\":%llu,\"capacity\":%llu,\"newest_seq\":%llu,\"ranges\":%d,\"full\":%s,"
             "\"env_ranges\":%d,\"env_error\":\"%s\"}",
             (ull)s_boot_total, (ull)s_boot_count, (ull)kBoot, (ull)(s_boot_total ? s_boot_total - 1 : 0),
             s_boot_range_count, s_boot_count >= kBoot ? "true" : "false", s_env_ranges, escaped)
        .send();
}

void cmd_wtrace_boot_reset(uint32_t id, const char*) {
    s_boot_total = s_boot_count = 0;
    if (s_boot) std::memset(s_boot, 0, kBoot * sizeof(WtraceEntry));
    debug_reply_ok(id);
}

void cmd_wtrace_all_dump(uint32_t id, const char* line) {
    if (!s_all) return debug_reply_error(id, "wtrace_all not initialized");
    const AddrWindow win(line);
    const int count = request_int_clamped(line, "count", 256, 1, 2048);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const uint64_t available = s_all_seq < kAll ? s_all_seq : kAll;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)s_all_seq, (ull)available);
    int emitted = 0;
    for (uint64_t i = 0; i < available && emitted < count; ++i) {
        const WtraceAllEntry& e = s_all[ring_slot(s_all_seq, kAll, i, newest)];
        if (!win.has(e.addr)) continue;
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"frame\":%u,"
              "\"w\":%u}",
              emitted ? "," : "", (ull)e.seq, e.addr, e.new_value, e.pc, e.ra, e.frame, e.width);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

void cmd_wtrace_all_stats(uint32_t id, const char*) { stats_reply(id, s_all_seq, kAll, ""); }

void cmd_wtrace_all_reset(uint32_t id, const char*) {
    s_all_seq = 0;
    if (s_all) std::memset(s_all, 0, kAll * sizeof(WtraceAllEntry));
    debug_reply_ok(id);
}

void cmd_wtrace_trans_dump(uint32_t id, const char* line) {
    if (!s_trans) return debug_reply_error(id, "wtrace_trans not initialized");
    const AddrWindow win(line);
    const int count = request_int_clamped(line, "count", 256, 1, 2048);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const uint64_t total = s_trans_seq;
    const uint64_t available = total < kTrans ? total : kTrans;
    uint64_t start = total - available;
    uint64_t given = 0;
    if (!newest && debug_request_u64(line, "seq_lo", &given)) start = given < start ? start : given > total ? total : given;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available);
    int emitted = 0;
    for (uint64_t k = 0; emitted < count; ++k) {
        uint64_t s;
        if (newest) {
            if (k >= available) break;
            s = total - 1 - k;
        } else {
            s = start + k;
            if (s >= total) break;
        }
        const WtraceTransEntry& e = s_trans[s % kTrans];
        if (!win.has(e.addr)) continue;
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\","
              "\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\","
              "\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"stk20\":\"0x%08X\",\"stk40\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
              emitted ? "," : "", (ull)e.seq, e.addr, e.old_value, e.new_value, e.pc, e.func, e.ra, e.sp, e.s0, e.s1,
              e.s2, e.s3, e.stk20, e.stk40, e.frame, e.width);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

void cmd_wtrace_trans_stats(uint32_t id, const char*) {
    stats_reply(id, s_trans_seq, kTrans, env_tail(s_trans_range_count).c_str());
}

void cmd_wtrace_trans_reset(uint32_t id, const char*) {
    s_trans_seq = 0;
    if (s_trans) std::memset(s_trans, 0, kTrans * sizeof(WtraceTransEntry));
    debug_reply_ok(id);
}
