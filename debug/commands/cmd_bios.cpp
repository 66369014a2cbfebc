// BIOS, kernel-call and guest-state commands: the BIOS image in use, the
// kernel-code validation counters, the kernel-call ring kept here, the
// native kernel's call ring, the guest's console output, the kernel's event
// control blocks and the freeze report.
#include "debug/commands/bios_commands.h"
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/fn_trace.h"
#include "debug/guest_tty.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/precise.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_diag.h"
#include "runtime/validity/kernel_bless.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr uint32_t kCallRing = 65536;
constexpr uint32_t kCallCounts = 2048;
constexpr uint32_t kEvcbRing = 4096;
constexpr uint32_t kEvcbMaxEntries = 32;

struct BiosCallRecord {
    uint64_t seq;
    uint32_t table, index, func, a0, a1, a2, a3, ra, current_func, frame;
    uint8_t in_exc;
};

BiosCallRecord s_bioscall_ring[kCallRing];
uint64_t s_bioscall_seq;
BiosCallCount s_bioscall_unique[kCallCounts];
uint32_t s_bioscall_unique_count;

struct EvcbBlock {
    uint32_t w[7];  // class, status, event kind, mode, handler, two more
};

struct EvcbSnapshot {
    uint64_t seq, fn_entry_seq;
    uint32_t tag, evcb_base, evcb_total_bytes, entry_count;
    uint32_t a0, a1, v0, counter_7514, flag_755a, flag_75c0, frame;
    EvcbBlock blocks[kEvcbMaxEntries];
};

EvcbSnapshot* s_evcb_ring;  // exists once the server started
uint64_t s_evcb_ring_seq, s_evcb_ring_entry_count, s_evcb_ring_exit_count, s_evcb_unwound_count;
uint32_t s_evcb_pending_active;

uint32_t guest_word(uint32_t address) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(psx_read_byte(address + static_cast<uint32_t>(i))) << (8 * i);
    return v;
}

bool table_passes(uint32_t table, int index, uint32_t rec_table, uint32_t rec_index, bool has_table) {
    return (index < 0 || rec_index == static_cast<uint32_t>(index)) && (!has_table || rec_table == table);
}

void add_snapshot(ReplyText& r, const EvcbSnapshot& s) {
    r.add("{\"seq\":%llu,\"fn_entry_seq\":%llu,\"tag\":\"%s\",\"evcb_base\":\"0x%08X\",\"evcb_total_bytes\":%u,"
          "\"entry_count\":%u,\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"v0\":\"0x%08X\",\"counter_7514\":\"0x%08X\","
          "\"flag_755A\":\"0x%08X\",\"flag_75C0\":\"0x%08X\",\"frame\":%u,\"entries\":[",
          (ull)s.seq, (ull)s.fn_entry_seq, s.tag ? "exit" : "entry", s.evcb_base, s.evcb_total_bytes, s.entry_count,
          s.a0, s.a1, s.v0, s.counter_7514, s.flag_755a, s.flag_75c0, s.frame)
        .line();
    for (uint32_t i = 0; i < s.entry_count && i < kEvcbMaxEntries; ++i) {
        if (i) r.add(",").line();
        const EvcbBlock& b = s.blocks[i];
        r.add("{\"i\":%u,\"class\":\"0x%08X\",\"status\":\"0x%08X\",\"spec\":\"0x%08X\",\"mode\":\"0x%08X\","
              "\"fhandler\":\"0x%08X\"}",
              i, b.w[0], b.w[1], b.w[2], b.w[3], b.w[4])
            .line();
    }
    r.add("]}");
}

}  // namespace

extern "C" BiosCallCount* psx_bioscall_record(uint32_t table, uint32_t index, uint32_t func, uint32_t a0, uint32_t a1,
                                              uint32_t a2, uint32_t a3, uint32_t ra) {
    BiosCallRecord& e = s_bioscall_ring[s_bioscall_seq % kCallRing];
    e.seq = s_bioscall_seq++;
    e.table = table;
    e.index = index;
    e.func = func;
    e.a0 = a0;
    e.a1 = a1;
    e.a2 = a2;
    e.a3 = a3;
    e.ra = ra;
    e.current_func = g_debug_current_func_addr;
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.in_exc = psx_get_in_exception() ? 1 : 0;
    const uint32_t home = (index * 0x9E3779B1u) ^ (table >> 2);
    BiosCallCount* slot = nullptr;
    for (uint32_t k = 0; k < kCallCounts; ++k) {
        slot = &s_bioscall_unique[(home + k) % kCallCounts];
        if (slot->count == 0) {
            *slot = {table, index, 1};
            ++s_bioscall_unique_count;
            return slot;
        }
        if (slot->table == table && slot->index == index) {
            ++slot->count;
            return slot;
        }
    }
    return slot;
}

void bios_commands_init() {
    if (!s_evcb_ring) s_evcb_ring = static_cast<EvcbSnapshot*>(std::calloc(kEvcbRing, sizeof(EvcbSnapshot)));
    s_evcb_ring_seq = s_evcb_ring_entry_count = s_evcb_ring_exit_count = s_evcb_unwound_count = 0;
    s_evcb_pending_active = 0;
}

void bios_commands_reset_for_test() {
    std::memset(s_bioscall_ring, 0, sizeof s_bioscall_ring);
    std::memset(s_bioscall_unique, 0, sizeof s_bioscall_unique);
    s_bioscall_seq = 0;
    s_bioscall_unique_count = 0;
}

std::vector<std::pair<uint32_t, uint32_t>> freeze_function_histogram(const std::vector<uint32_t>& functions) {
    std::vector<std::pair<uint32_t, uint32_t>> slots;  // (function, count), at most 16
    for (uint32_t f : functions) {
        auto it = std::find_if(slots.begin(), slots.end(), [f](const auto& s) { return s.first == f; });
        if (it != slots.end()) {
            ++it->second;
        } else if (slots.size() < 16) {
            slots.push_back({f, 1});
        } else {
            auto low = std::min_element(slots.begin(), slots.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
            if (low->second <= 1) *low = {f, 1};
        }
    }
    std::stable_sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return slots;
}

void cmd_bios_info(uint32_t id, const char*) {
    const PsxBiosImage& im = psx_bios_image;
    const uint32_t loaded = memory_get_bios_checksum();
    char image_id[128], sha[160];
    json_escape_string(image_id, sizeof image_id, im.image_id ? im.image_id : "");
    json_escape_string(sha, sizeof sha, im.sha256 ? im.sha256 : "");
    ReplyText(id)
        .add(",\"image_id\":\"%s\",\"sha256\":\"%s\",\"crc32\":\"%08X\",\"size\":%u,\"bundled\":%u,"
             "\"kbless_ram_lo\":\"0x%X\",\"kbless_ram_hi\":\"0x%X\",\"kbless_rom_off\":\"0x%X\","
             "\"shell_entry_phys\":\"0x%X\",\"deliver_event_ret\":\"0x%X\",\"image_wordsum\":\"%08X\","
             "\"loaded_wordsum\":\"%08X\",\"match\":%d}",
             image_id, sha, im.crc32, im.size, im.bundled, im.kbless_ram_lo, im.kbless_ram_hi, im.kbless_rom_off,
             im.shell_entry_phys, im.deliver_event_ret, im.image_wordsum, loaded, im.image_wordsum == loaded ? 1 : 0)
        .send();
}

void cmd_kernel_bless(uint32_t id, const char*) {
    uint64_t s[8] = {};
    psx_kernel_bless_stats(s);
    ReplyText(id)
        .add(",\"entries\":%llu,\"clean\":%llu,\"mismatch\":%llu,\"native_hits\":%llu,\"verifies\":%llu,"
             "\"invalidations\":%llu,\"patch_ranges\":%llu,\"patch_skips\":%llu}",
             (ull)s[0], (ull)s[1], (ull)s[2], (ull)s[3], (ull)s[4], (ull)s[5], (ull)s[6], (ull)s[7])
        .send();
}

void cmd_bioscall_dump(uint32_t id, const char* line) {
    const int tail = json_get_int(line, "tail", 0);
    const int index = json_get_int(line, "index", -1);
    uint32_t table = 0;
    const bool has_table = debug_request_auto_u32(line, "table", &table) != 0;
    ReplyText r(id);
    if (!r.reserve(2u << 20, "oom")) return r.send();
    if (tail <= 0) {
        r.add(",\"total\":%llu,\"unique\":%u,\"counts\":[", (ull)s_bioscall_seq, s_bioscall_unique_count);
        bool first = true;
        for (const BiosCallCount& c : s_bioscall_unique) {
            if (r.size() > 2096896) break;
            if (!c.count || !table_passes(table, index, c.table, c.index, has_table)) continue;
            r.item(first).add("{\"table\":\"0x%08X\",\"index\":%u,\"count\":%llu}", c.table, c.index, (ull)c.count);
        }
        r.add("]}").send();
        return;
    }
    const uint64_t held = std::min<uint64_t>(s_bioscall_seq, kCallRing);
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(tail), held);
    r.add(",\"total\":%llu,\"tail\":%llu,\"entries\":[", (ull)s_bioscall_seq, (ull)n);
    bool first = true;
    for (uint64_t s = s_bioscall_seq - n; s < s_bioscall_seq && r.size() <= 2096640; ++s) {
        const BiosCallRecord& e = s_bioscall_ring[s % kCallRing];
        if (!table_passes(table, index, e.table, e.index, has_table)) continue;
        r.item(first).add("{\"seq\":%llu,\"table\":\"0x%08X\",\"index\":%u,\"func\":\"0x%08X\",\"a0\":\"0x%08X\","
                          "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\","
                          "\"current_func\":\"0x%08X\",\"in_exc\":%u,\"frame\":%u}",
                          (ull)e.seq, e.table, e.index, e.func, e.a0, e.a1, e.a2, e.a3, e.ra, e.current_func,
                          e.in_exc, e.frame);
    }
    r.add("]}").send();
}

void cmd_hle_dump(uint32_t id, const char* line) {
    const int tail = json_get_int(line, "tail", 0);
    const uint64_t total = psx_hle_ring_seq();
    if (tail <= 0) {
        ReplyText(id)
            .add(",\"backend\":\"%s\",\"boot_skip\":%d,\"boot_turbo_active\":%d,\"total\":%llu}",
                 psx_bios_hle_backend_name(), psx_bios_hle_boot_skip_enabled(), psx_bios_hle_boot_turbo_active(),
                 (ull)total)
            .send();
        return;
    }
    const int since = json_get_int(line, "since", -1);
    const int fn = json_get_int(line, "fn", -1);
    const int route = json_get_int(line, "route", -1);
    uint64_t start;
    if (since < 0) {
        start = total - std::min<uint64_t>({total, PSX_HLE_RING_SIZE, static_cast<uint64_t>(tail)});
    } else {
        start = static_cast<uint64_t>(since);
        if (start + PSX_HLE_RING_SIZE < total) start = total - PSX_HLE_RING_SIZE;
    }
    ReplyText r(id);
    if (!r.reserve(8u << 20, "oom")) return r.send();
    r.add(",\"total\":%llu,\"start\":%llu,\"entries\":[", (ull)total, (ull)start);
    bool first = true, truncated = false;
    for (uint64_t s = start; s < total; ++s) {
        if (r.size() > 8388096) {
            truncated = true;
            break;
        }
        const PsxHleRecord* e = psx_hle_ring_entry(s);
        if (!e || (fn >= 0 && e->fn != static_cast<uint32_t>(fn)) || (route >= 0 && e->route != route)) continue;
        r.item(first).add("{\"seq\":%llu,\"cycle\":%llu,\"cycle_last\":%llu,\"vec\":\"0x%X\",\"fn\":\"0x%02X\","
                          "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\","
                          "\"v0\":\"0x%08X\",\"repeat\":%u,\"tcb\":\"0x%08X\",\"exc\":%u,\"route\":%u}",
                          (ull)e->seq, (ull)e->cycle, (ull)e->cycle_last, e->vec, e->fn & 0xFFu, e->a0, e->a1, e->a2,
                          e->a3, e->ra, e->v0, e->repeat, e->tcb, e->exc, e->route);
    }
    r.add("],\"truncated\":%d}", truncated ? 1 : 0).send();
}

void cmd_guest_tty_dump(uint32_t id, const char* line) {
    int tail = json_get_int(line, "tail", 4096);
    if (tail < 0) tail = 0;
    if (tail > 65536) tail = 65536;
    std::vector<char> bytes(static_cast<size_t>(tail) + 1);
    uint64_t total = 0;
    const size_t n = tail ? psx_guest_tty_snapshot(bytes.data(), static_cast<size_t>(tail), &total)
                          : (psx_guest_tty_snapshot(nullptr, 0, &total), 0);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"tail\":%zu,\"hex\":\"", (ull)total, n);
    for (size_t i = 0; i < n; ++i) r.add("%02x", static_cast<unsigned char>(bytes[i]));
    r.add("\"}").send();
}

void cmd_evcb_snapshot(uint32_t id, const char*) {
    const CPUState* cpu = debug_cpu_ptr;
    if (!cpu) return debug_reply_error(id, "no cpu ptr");
    EvcbSnapshot s{};
    s.seq = s.fn_entry_seq = ~0ull;
    s.tag = 0;
    s.evcb_base = guest_word(0x120);
    s.evcb_total_bytes = guest_word(0x124);
    s.a0 = cpu->gpr[4];
    s.a1 = cpu->gpr[5];
    s.v0 = cpu->gpr[2];
    s.counter_7514 = guest_word(0x7514);
    s.flag_755a = psx_read_byte(0x755A);
    s.flag_75c0 = guest_word(0x75C0);
    s.frame = static_cast<uint32_t>(s_frame_count);
    s.entry_count = s.evcb_total_bytes > 923 ? kEvcbMaxEntries : s.evcb_total_bytes / 28;
    const uint32_t base = s.evcb_base & g_psx_ram_mask & 0x7FFFFFu;
    for (uint32_t j = 0; j < s.entry_count; ++j) {
        const uint32_t at = base + 28 * j;
        if (at + 28 > g_psx_ram_size) break;
        for (int w = 0; w < 5; ++w) s.blocks[j].w[w] = guest_word(at + 4u * static_cast<uint32_t>(w));
    }
    ReplyText r(id);
    r.add(",\"snapshot\":").line();
    add_snapshot(r, s);
    r.add("}").send();
}

void cmd_evcb_walk_dump(uint32_t id, const char* line) {
    if (!s_evcb_ring) return debug_reply_error(id, "evcb ring not allocated");
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 8, 1, kEvcbRing));
    const uint64_t shown = std::min<uint64_t>({s_evcb_ring_seq, kEvcbRing, count});
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entry_count\":%llu,\"exit_count\":%llu,\"shown\":%llu,\"snapshots\":[",
          (ull)s_evcb_ring_seq, (ull)s_evcb_ring_entry_count, (ull)s_evcb_ring_exit_count, (ull)shown)
        .line();
    for (uint64_t s = s_evcb_ring_seq - shown; s < s_evcb_ring_seq; ++s) {
        if (s + shown != s_evcb_ring_seq) r.add(",").line();
        add_snapshot(r, s_evcb_ring[s % kEvcbRing]);
        r.line();
    }
    r.add("]}").send();
}

void cmd_evcb_walk_stats(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"total\":%llu,\"entry_count\":%llu,\"exit_count\":%llu,\"unwound_count\":%llu,\"pending_active\":%u,"
             "\"ring_cap\":%u,\"max_entries\":%u}",
             (ull)s_evcb_ring_seq, (ull)s_evcb_ring_entry_count, (ull)s_evcb_ring_exit_count,
             (ull)s_evcb_unwound_count, s_evcb_pending_active, kEvcbRing, kEvcbMaxEntries)
        .send();
}

void cmd_freeze_check(uint32_t id, const char* line) {
    const int window = request_int_clamped(line, "window", 256, 1, 65536);
    int irq_pending = 0, countdown = 0, card_active = 0;
    uint16_t stat = 0, ctrl = 0;
    sio_get_freeze_diag(&irq_pending, &countdown, &stat, &ctrl, &card_active);
    const SioIrqRecord* irq_ring = nullptr;
    const uint32_t sio_irq_total = sio_get_irq_ring(&irq_ring, nullptr);
    // The newest records of the function-entry trace, oldest first.
    std::vector<uint32_t> recent;
    uint64_t entries_total = 0;
    if (const FnEntryRecord* ring = fn_trace_entries(&entries_total)) {
        const uint64_t n = std::min<uint64_t>({static_cast<uint64_t>(window), entries_total, kFnTraceCapacity});
        recent.reserve(n);
        for (uint64_t s = entries_total - n; s < entries_total; ++s) recent.push_back(ring[s % kFnTraceCapacity].func);
    }
    uint32_t cooldown = 0;
    psx_get_freeze_diag(nullptr, nullptr, nullptr, &cooldown, nullptr, nullptr);
    const auto hist = freeze_function_histogram(recent);
    uint32_t lo = 0, hi = 0;
    if (!recent.empty()) {
        lo = *std::min_element(recent.begin(), recent.end());
        hi = *std::max_element(recent.begin(), recent.end());
    }
    ReplyText r(id);
    r.add(",\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"total_checks\":%llu,\"dispatch_count\":%u,"
          "\"in_exception\":%d,\"post_exception_cooldown\":%u,\"exception_entries\":%llu,"
          "\"exception_reentry_blocks\":%llu,\"sio_irq_pending\":%d,\"sio_irq_countdown\":%d,\"sio_stat\":\"0x%04X\","
          "\"sio_ctrl\":\"0x%04X\",\"sio_card_active\":%d,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",",
          g_debug_current_func_addr, g_debug_last_store_pc, (ull)total_checks, dispatch_count, psx_get_in_exception(),
          cooldown, (ull)exception_entries_total, (ull)exception_reentry_blocks, irq_pending, countdown, stat, ctrl, card_active,
          i_stat, i_mask);
    // The runtime keeps no count of asynchronous exception-return PCs set
    // (nothing sets one), so async_rfe_set and pczero_async_rfe read 0.
    r.add("\"async_rfe_resume_pc\":\"0x%08X\",\"dirty_safe_resume_pc\":\"0x%08X\",\"async_rfe_set\":0,"
          "\"async_rfe_fire\":%llu,\"reach_dirty\":%llu,\"reach_traps\":%llu,\"reach_async\":\"0x%08X\","
          "\"dirty_ram_blocks\":%llu,\"dirty_ram_insns\":%llu,\"dirty_ram_aborts\":%llu,"
          "\"dirty_ram_guard_yields\":%llu,\"slice_fired\":%llu,\"slice_irq_taken\":%llu,\"slice_block\":\"0x%08X\","
          "\"slice_first_pc\":\"0x%08X\",\"slice_first_insn\":\"0x%08X\",\"slice_committed\":\"0x%08X\","
          "\"slice_istat\":\"0x%08X\",\"slice_imask\":\"0x%08X\",\"slice_sr\":\"0x%08X\","
          "\"slice_entry_deliverable\":%u,\"fn_entry_total\":%llu,",
          g_async_rfe_resume_pc, g_dirty_safe_resume_pc, (ull)g_async_rfe_fire_count, (ull)g_sentinel_reach_dirty,
          (ull)g_sentinel_reach_traps, g_sentinel_reach_async, (ull)g_dirty_ram_blocks_run, (ull)g_dirty_ram_insns_run,
          (ull)g_dirty_ram_aborts, (ull)g_dirty_ram_guard_yields, (ull)g_slice_fired, (ull)g_slice_irq_taken,
          g_slice_last_block, g_slice_last_first_pc, g_slice_last_first_insn, g_slice_last_committed,
          g_slice_last_istat, g_slice_last_imask, g_slice_last_sr, g_slice_entry_deliverable, (ull)entries_total);
    r.add("\"sio_irq_total\":%u,\"sio_byte_seq\":%u,\"mc_max_state\":%u,\"mc_aborts\":%u,\"mc_read_done\":%u,"
          "\"tx_writes\":%u,\"psx_cycle_count\":%llu,\"frame_count\":%llu,\"paused\":0,\"step_count\":0,\"run_to\":0,"
          "\"client_connected\":%d,\"window\":%d,\"recent_func_min\":\"0x%08X\",\"recent_func_max\":\"0x%08X\","
          "\"recent_total\":%zu,\"pczero_count\":%llu,\"pczero_addr\":\"0x%08X\",\"pczero_ra\":\"0x%08X\","
          "\"pczero_in_exc\":%u,\"pczero_async_rfe\":\"0x%08X\",\"pczero_dirty_safe\":\"0x%08X\","
          "\"nestgate_depth\":%llu,\"nestgate_rfepend\":%llu,\"nestgate_escreason\":%llu,\"nestgate_iec\":%llu,"
          "\"hist\":[",
          sio_irq_total, sio_get_seq(), sio_get_mc_max_state(), sio_get_mc_abort_count(), sio_get_mc_read_done(),
          sio_get_tx_writes(), (ull)psx_cycle_count, (ull)s_frame_count, debug_server_is_connected(), window, lo, hi,
          recent.size(), (ull)g_pczero_count, g_pczero_addr, g_pczero_ra, g_pczero_in_exc, 0u, g_pczero_dirty_safe, (ull)g_nestgate_depth, (ull)g_nestgate_rfepend, (ull)g_nestgate_escreason,
          (ull)g_nestgate_iec);
    bool first = true;
    for (const auto& [f, c] : hist) {
        if (r.size() > 8127) break;
        r.item(first).add("{\"func\":\"0x%08X\",\"count\":%u}", f, c);
    }
    r.add("]}").send();
}
