// The run report and the exit and crash handlers.
//
// The report is assembled in one static buffer with bounded appends (no
// allocation, no stdio, no lock), so the same writer serves an ordinary exit
// and a crash signal. Only one writer runs at a time: an atomic claim keeps a
// second one (a crash inside the report, a signal during an exit) out. Inside
// a signal handler the sections whose producers allocate are written as
// empty, and those whose producers format through stdio are left out. The
// file is written to a temporary name and renamed over the report.
#include "debug/crash_trace.h"

#include "codegen/compile_status.h"
#include "codegen/overlay_compile.h"
#include "config/build_identity.h"
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/freeze_heartbeat.h"
#include "debug/host_controls.h"
#include "debug/host_frame_reports.h"
#include "debug/interp_report.h"
#include "mods/launch_timing.h"
#include "debug/phase_sampler.h"
#include "debug/safe_text.h"
#include "platform/atomic_file.h"
#include "platform/exit_handlers.h"
#include "platform/signals.h"
#include "platform/stack_trace.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/core/fatal.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/dynamic/segment_miss.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/validity/kernel_bless.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

using Tamarind::platform::CrashContext;
using Tamarind::platform::FaultAccess;
using Tamarind::platform::MemoryRegion;

namespace {

constexpr size_t kReportBytes = 8388608;
constexpr uint32_t kUnknownRing = 65536;
constexpr uint32_t kUnknownUnique = 1024;
constexpr int kMaxRegions = 4096;
constexpr const char* kReportName = "psx_last_run_report.json";

char s_exit_origin[64] = "unknown";
std::atomic<int> s_report_busy{0};
bool s_installed = false;
bool s_in_signal = false;

char s_report[kReportBytes];
MemoryRegion s_regions[kMaxRegions];
uintptr_t s_text_base = 0, s_text_lo = 0, s_text_hi = 0;

UnknownDispatchRecord s_unknown_ring[kUnknownRing];
uint64_t s_unknown_seq = 0;
struct UniqueSlot {
    uint32_t phys;
    uint64_t hits;
};
UniqueSlot s_unknown_unique[kUnknownUnique];
uint32_t s_unknown_unique_count = 0;

// ---- small helpers -----------------------------------------------------

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2 ? 1 : 0);
}

void put_timestamp(SafeText& t) {
    const int64_t now = static_cast<int64_t>(time(nullptr));
    if (now < 0) return;
    int64_t y;
    unsigned m, d;
    civil_from_days(now / 86400, &y, &m, &d);
    const int64_t sec = now % 86400;
    auto two = [&t](unsigned v) { t.c(static_cast<char>('0' + v / 10)).c(static_cast<char>('0' + v % 10)); };
    t.i(y).c('-');
    two(m);
    t.c('-');
    two(d);
    t.c('T');
    two(static_cast<unsigned>(sec / 3600));
    t.c(':');
    two(static_cast<unsigned>(sec / 60 % 60));
    t.c(':');
    two(static_cast<unsigned>(sec % 60));
    t.c('Z');
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The load base of the module a region belongs to: its first mapping.
uintptr_t module_base_of(const MemoryRegion* r, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(s_regions[i].path, r->path) == 0) return s_regions[i].lo - s_regions[i].file_offset;
    }
    return r->lo;
}

bool slot_readable(uintptr_t addr, int count) {
    const MemoryRegion* r = Tamarind::platform::find_region(s_regions, count, addr);
    return r && r->readable && addr + 8 <= r->hi;
}

uint32_t windows_code_of(int sig) {
    switch (sig) {
    case 11:  // SIGSEGV
    case 7:   // SIGBUS
        return 0xC0000005u;
    case 8:  // SIGFPE
        return 0xC0000094u;
    case 4:  // SIGILL
        return 0xC000001Du;
    default:
        return 0xE0000000u | static_cast<uint32_t>(sig);
    }
}

// ---- report sections -----------------------------------------------------

class Report {
public:
    Report() : text_(s_report, kReportBytes) {}
    SafeText& text() { return text_; }
    template <size_t N>
    void add(const SafePiece<N>& p) {
        text_.piece(p);
    }
    void raw(const char* s) {
        SafePiece<256> p;
        p.s(s);
        add(p);
    }

private:
    SafeText text_;
};

void section_header(Report& r, const char* reason) {
    SafePiece<1024> p;
    p.s("{\n  \"reason\": \"");
    const size_t before = p.size();
    p.esc(reason ? reason : "", 383, false);
    if (p.size() == before) p.s("(unknown)");
    p.s("\",\n");
    r.add(p);
    SafePiece<1024> q;
    q.s("  \"exit_origin\": \"").s(s_exit_origin).s("\",\n");
    r.add(q);
    // The reason is a stable text once set; reading it takes no lock.
    const char* degraded = autocompile_degraded_reason();
    SafePiece<1024> d;
    d.s("  \"autocompile_degraded\": ").u(degraded ? 1u : 0u).s(",\n  \"autocompile_degraded_reason\": \"");
    d.esc(degraded ? degraded : "", 639, true).s("\",\n");
    r.add(d);
    q.clear();
    q.s("  \"build\": \"").esc(build_identity(), 519, false).s("\",\n");
    q.s("  \"timestamp\": \"");
    put_timestamp(q);
    q.s("\",\n");
    q.s("  \"frame\": ").u(s_frame_count).s(",\n");
    q.s("  \"dispatch_depth\": ").u(g_psx_dispatch_depth).s(",\n");
    q.s("  \"last_func_addr\": ").q_hex8(g_debug_current_func_addr).s(",\n");
    q.s("  \"last_store_pc\": ").q_hex8(g_debug_last_store_pc).s(",\n");
    r.add(q);
    SafePiece<1024> u;
    u.s("  \"interp_unsupported\": {\n    \"midblock_count\": ").u(g_dirty_ram_unsupported_midblock);
    u.s(",\n    \"pc\": ").q_hex8(g_dirty_ram_last_unsupported_pc);
    u.s(",\n    \"insn\": ").q_hex8(g_dirty_ram_last_unsupported_insn);
    u.s(",\n    \"reason\": \"");
    u.esc(g_dirty_ram_last_unsupported_reason ? g_dirty_ram_last_unsupported_reason : "(none)", 383, false);
    u.s("\",\n    \"block_entry\": ").q_hex8(g_dirty_ram_last_unsupported_entry);
    u.s(",\n    \"entry_ra\": ").q_hex8(g_dirty_ram_last_unsupported_entry_ra);
    u.s(",\n    \"entry_sp\": ").q_hex8(g_dirty_ram_last_unsupported_entry_sp);
    u.s(",\n    \"insns_into_block\": ").u(g_dirty_ram_last_unsupported_insns).s("\n  },\n");
    r.add(u);
}

void section_machine(Report& r) {
    // The compile tier's section only tries its lock, but it allocates:
    // inside a signal handler it is written as empty.
    static char compile[65536];
    const int n = s_in_signal ? 0 : autocompile_report_json(compile, sizeof compile);
    {
        SafePiece<64> head;
        head.s("  \"overlay_compile\": ");
        r.add(head);
        r.text().s(n > 0 ? compile : "{}");
        r.raw(",\n");
    }
    uint32_t ct[6] = {};
    psx_changethread_in_handler_stats(ct);
    SafePiece<512> p;
    p.s("  \"changethread_in_handler\": {\n    \"switches\": ").u(ct[0]).s(",\n    \"same_thread\": ").u(ct[1]);
    p.s(",\n    \"not_taken\": ").u(ct[2]).s(",\n    \"first_epc\": ").q_hex8(ct[3]);
    p.s(",\n    \"first_frame\": ").u(ct[4]).s(",\n    \"first_target\": ").q_hex8(ct[5]).s("\n  },\n");
    r.add(p);
    uint32_t br[3] = {};
    psx_break_guest_vector_stats(br);
    SafePiece<256> b;
    b.s("  \"break_guest_vector\": {\n    \"count\": ").u(br[0]).s(",\n    \"first_pc\": ").q_hex8(br[1]);
    b.s(",\n    \"first_code\": \"0x").x(br[2], 5).s("\"\n  },\n");
    r.add(b);
}

void section_start_texts(Report& r) {
    struct Member {
        const char* key;
        size_t (*writer)(char*, size_t);
        size_t cap;
    };
    static char side[7072];
    const DebugHostControls& host = debug_host_controls();
    const Member members[] = {{"start_refused", host.start_refusal_json, 7072},
                              {"launcher_status", host.launcher_status_json, 3904},
                              {"disc_warning", host.disc_warning_json, 6148}};
    for (const Member& m : members) {
        // The producers allocate: inside a signal handler they are skipped.
        const size_t n = s_in_signal ? 0 : m.writer(side, m.cap);
        SafePiece<8192> p;
        p.s("  \"").s(m.key).s("\": ");
        if (n && std::strcmp(side, "null") != 0) {
            p.s(side);
        } else {
            p.s("null");
        }
        p.s(",\n");
        r.add(p);
    }
}

// One word of the thread's stack, unchecked: the scans read every slot of
// the stack on purpose, including the guard bytes AddressSanitizer keeps
// between other frames' variables.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
uintptr_t stack_word(uintptr_t slot) {
    return *reinterpret_cast<const volatile uintptr_t*>(slot);
}

void section_seh(Report& r, const CrashContext& c, int region_count) {
    SafePiece<2048> p;
    const uint32_t code = windows_code_of(c.signal);
    p.s("  \"seh\": {\n    \"code\": \"0x").x(code, 8).s("\",\n    \"signal\": ").i(c.signal);
    p.s(",\n    \"address\": \"0x").x(c.pc, 16, false).s("\",\n    \"access\": \"");
    if (code == 0xC0000005u) {
        p.s(c.access == FaultAccess::write ? "write" : c.access == FaultAccess::execute ? "execute" : "read");
        p.s("\",\n    \"fault_addr\": \"0x").x(c.fault_address, 16, false).s("\",\n");
    } else {
        p.s("?\",\n    \"fault_addr\": \"0x").x(0, 16, false).s("\",\n");
    }
    p.s("    \"rip\": \"0x").x(c.pc, 1).s("\",\n    \"rsp\": \"0x").x(c.sp, 1).s("\",\n");
    const MemoryRegion* stack = Tamarind::platform::find_region(s_regions, region_count, c.sp);
    p.s("    \"stack_base\": \"0x").x(stack ? stack->hi : 0, 1).s("\",\n    \"stack_limit\": \"0x");
    p.x(stack ? stack->lo : 0, 1).s("\",\n");
    p.s("    \"thread_id\": ").u(Tamarind::platform::current_thread_id()).s(",\n");
    p.s("    \"registers\": {\"rax\":\"0x").x(c.rax, 1).s("\",\"rcx\":\"0x").x(c.rcx, 1).s("\",\"rdx\":\"0x");
    p.x(c.rdx, 1).s("\",\"r8\":\"0x").x(c.r8, 1).s("\",\"r9\":\"0x").x(c.r9, 1).s("\"},\n");
    const MemoryRegion* mod = Tamarind::platform::find_region(s_regions, region_count, c.pc);
    if (mod && mod->path[0]) {
        const uintptr_t base = module_base_of(mod, region_count);
        p.s("    \"module\": \"").esc(mod->path, 519, false).s("\",\n    \"module_base\": \"0x").x(base, 16, false);
        p.s("\",\n    \"module_offset\": \"0x").x(c.pc - base, 1).s("\",\n");
    } else {
        p.s("    \"module\": \"?\",\n    \"module_base\": \"0x").x(0, 16, false).s("\",\n    \"module_offset\": \"0x0\",\n");
    }
    r.add(p);
    r.raw("    \"stack_scan\": [");
    int entries = 0;
    uintptr_t slot = c.sp & ~uintptr_t(7);
    for (int i = 0; i < 512 && entries < 24; ++i, slot += 8) {
        if (!slot_readable(slot, region_count)) break;
        const uintptr_t v = stack_word(slot);
        if (v <= 0xFFFF) continue;
        const MemoryRegion* m = Tamarind::platform::find_region(s_regions, region_count, v);
        if (!m || !m->executable || !m->path[0] || m->path[0] == '[') continue;
        SafePiece<512> e;
        e.s(entries ? "," : "").s("\n      {\"module\": \"").esc(base_name(m->path), 519, false);
        e.s("\", \"offset\": \"0x").x(v - module_base_of(m, region_count), 1).s("\"}");
        r.add(e);
        ++entries;
    }
    r.raw("\n    ]\n  },\n");
}

void section_kbless_cpu(Report& r) {
    uint64_t st[8] = {};
    uint64_t para[5] = {};
    psx_kernel_bless_stats(st);
    psx_kernel_bless_paranoid_stats(para);
    uint32_t count = 0, capacity = 0;
    const int fits = psx_kernel_bless_table_fits(&count, &capacity);
    SafePiece<1024> k;
    k.s("  \"kbless\": {\n    \"table_entries\": ").u(st[0]).s(",\n    \"capacity\": ").u(capacity ? capacity : 4096);
    k.s(",\n    \"disabled_by_overflow\": ").u(fits ? 0 : 1).s(",\n    \"state\": ").i(psx_kernel_bless_state());
    k.s(",\n    \"clean\": ").u(st[1]).s(",\n    \"mismatch\": ").u(st[2]).s(",\n    \"native_hits\": ").u(st[3]);
    k.s(",\n    \"verifies\": ").u(st[4]).s(",\n    \"invalidations\": ").u(st[5]);
    k.s(",\n    \"paranoid\": ").u(para[0]).s(",\n    \"paranoid_checks\": ").u(para[1]);
    k.s(",\n    \"paranoid_bytes\": ").u(para[2]).s(",\n    \"paranoid_stale_clean\": ").u(para[3]);
    k.s(",\n    \"paranoid_stale_mismatch\": ").u(para[4]).s("\n  },\n");
    r.add(k);
    const CPUState* cpu = debug_cpu_ptr;
    SafePiece<2048> p;
    if (!cpu) {
        p.s("  \"cpu\": null,\n");
    } else {
        const uint32_t sr = cpu->cop0[PSX_COP0_SR];
        p.s("  \"cpu\": {\n    \"pc\": ").q_hex8(cpu->pc).s(",\n    \"hi\": ").q_hex8(cpu->hi);
        p.s(",\n    \"lo\": ").q_hex8(cpu->lo).s(",\n    \"sr\": ").q_hex8(sr);
        p.s(",\n    \"cause\": ").q_hex8(cpu->cop0[PSX_COP0_CAUSE]).s(",\n    \"epc\": ").q_hex8(cpu->cop0[PSX_COP0_EPC]);
        p.s(",\n    \"iec\": ").u(sr & 1).s(",\n    \"im2\": ").u((sr >> 10) & 1).s(",\n    \"gpr\": [");
        for (int i = 0; i < 32; ++i) p.s(i ? "," : "").q_hex8(cpu->gpr[i]);
        p.s("]\n  },\n");
    }
    r.add(p);
}

void section_peeks(Report& r) {
    const CPUState* cpu = debug_cpu_ptr;
    const uint32_t ra = cpu ? cpu->gpr[PSX_REG_RA] & ~3u : 0;
    const uint32_t s0 = cpu ? cpu->gpr[PSX_REG_S0] & ~3u : 0;
    SafePiece<8192> p;
    p.s("  \"ram_peeks\": {");
    safe_peek_entry(p, "ra", ra >= 32 ? ra - 32 : ra, 64, true);
    safe_peek_entry(p, "s0", s0 >= 16 ? s0 - 16 : s0, 48, false);
    uint32_t target = 0;
    if (ra >= 8) {
        uint8_t w[4];
        if (safe_peek_guest(ra - 8, w, 4) == 4) {
            const uint32_t word = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
            const uint32_t op = word >> 26;
            if (op == 2 || op == 3) target = ((ra - 8) & 0xF0000000u) | ((word << 2) & 0x0FFFFFFCu);
        }
    }
    if (target) {
        safe_peek_entry(p, "jal_target", target, 64, false);
    } else {
        p.s(",\"jal_target\":{\"addr\":").q_hex8(0).s(",\"len\":0,\"hex\":\"\"}");
    }
    safe_peek_entry(p, "overlay_80165000", 0x80165000u, 64, false);
    safe_peek_entry(p, "scratchpad", 0x1F800000u, 1024, false);
    p.s("},\n");
    r.add(p);
}

void section_drive_loader(Report& r) {
    uint64_t read_starts = 0;
    uint32_t silent = 0, silent_max = 0;
    cdrom_silent_read_stats(&read_starts, &silent, &silent_max);
    SafePiece<160> cd;
    cd.s("  \"cdrom\": {\"read_starts\": ").u(read_starts).s(", \"silent_reads\": ").u(silent);
    cd.s(", \"silent_run_max\": ").u(silent_max).s("},\n");
    r.add(cd);
    // Only plain reads of the loader's state: the root and game texts (which
    // it formats) are not asked for.
    int active = 0, valid = 0, checked = 0, file_found = 0, loads = 0;
    uint32_t last_crc = 0;
    overlay_loader_get_status(&active, &valid, &checked, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &last_crc,
                              &file_found);
    uint64_t invalidations = 0, native = 0, interp = 0, stale = 0, revalidations = 0;
    overlay_loader_get_counters(&loads, &invalidations, nullptr, &native, &interp, &stale, nullptr, nullptr, nullptr,
                                nullptr, &revalidations);
    const int frozen = overlay_loader_load_frozen() ? 1 : 0;
    const PsxDynamicHostServices* services = psx_dynamic_host_services();
    const int resim = services->netplay_resimulating && services->netplay_resimulating() ? 1 : 0;
    uint64_t preload = 0, after = 0;
    interp_report_dispatch_split(interp, &preload, &after);
    SafePiece<1024> o;
    o.s("  \"overlay_loader\": {\n    \"inprogress\": ").q_hex8(overlay_loader_get_inprogress());
    o.s(",\n    \"load_freeze\": ").u(frozen).s(",\n    \"resimulating\": ").u(resim);
    o.s(",\n    \"loads_allowed\": ").u(!frozen && !resim).s(",\n    \"active\": ").u(active ? 1 : 0);
    o.s(",\n    \"valid_count\": ").i(valid).s(",\n    \"registered\": ").i(valid);
    o.s(",\n    \"regions_checked\": ").i(checked).s(",\n    \"last_crc\": ").q_hex8(last_crc);
    o.s(",\n    \"last_file_found\": ").i(file_found).s(",\n    \"loads\": ").i(loads);
    o.s(",\n    \"invalidations\": ").u(invalidations).s(",\n    \"revalidations\": ").u(revalidations);
    o.s(",\n    \"stale_blocked\": ").u(stale).s(",\n    \"disp_native\": ").u(native);
    o.s(",\n    \"disp_interp\": ").u(interp).s(",\n    \"disp_interp_preload\": ").u(preload);
    o.s(",\n    \"disp_interp_after_game_entry\": ").u(after).s("\n  },\n");
    r.add(o);
}

void section_interp(Report& r) {
    SafePiece<64> key;
    key.s("  \"interp_detail\": ");
    r.add(key);
    const size_t before = r.text().size();
    interp_report_append(r.text());
    if (r.text().size() == before) r.raw("{}");
    r.raw(",\n");
    // Nothing keeps a recursion word or a recent-function ring: both read
    // as empty.
    r.raw("  \"recursion_func\": \"0x00000000\",\n  \"recent_fn\": {\n    \"total\": 0,\n    \"count\": 0,\n"
          "    \"addrs\": []\n  },\n");
}

// Appends prefix, what the producer writes into side, then suffix, as one
// piece: nothing when the producer writes nothing or the whole does not fit.
void embed(Report& r, const char* prefix, char* side, int cap, int (*producer)(char*, int), const char* suffix) {
    side[0] = '\0';
    const int n = producer(side, cap);
    if (n <= 0 || side[0] == '\0') return;
    SafeText& t = r.text();
    const size_t mark = t.size();
    t.s(prefix).s(side).s(suffix);
    if (!t.ok()) t.truncate(mark);
}

void section_profiles(Report& r) {
    // These producers format through stdio (and the probe updates its own
    // summary ring): inside a signal handler they are left out.
    if (s_in_signal) return;
    static char sites[8192], stack[24576], probe[1048576], ce[49152];
    // The site report carries its own keys and trailing commas.
    embed(r, "", sites, sizeof sites, dirty_ram_re954_json, "");
    embed(r, "  \"stack_profile\": ", stack, sizeof stack, stack_profile_json, ",\n");
    embed(r, "  \"xprobe\": ", probe, sizeof probe, dirty_ram_xprobe_json, ",\n");
    embed(r, "  \"ce_profile\": ", ce, sizeof ce, ce_profile_json, ",\n");
}

bool is_call_site(uintptr_t v) {
    if (v < s_text_lo + 7 || v >= s_text_hi) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(v);
    if (b[-5] == 0xE8) return true;
    if (b[-6] == 0xFF && b[-5] == 0x15) return true;
    if (b[-3] == 0xFF && ((b[-2] >= 0xD0 && b[-2] <= 0xD7) || (b[-2] >= 0x10 && b[-2] <= 0x17))) return true;
    if (b[-4] == 0xFF && b[-3] >= 0x50 && b[-3] <= 0x57) return true;
    return false;
}

void section_native_stack(Report& r, uintptr_t start, int region_count) {
    SafePiece<512> h;
    h.s("  \"native_stack\": {\n    \"module_base\": \"0x").x(s_text_base, 1).s("\",\n    \"text_lo_rva\": \"0x");
    h.x(s_text_lo - s_text_base, 1).s("\",\n    \"text_hi_rva\": \"0x").x(s_text_hi - s_text_base, 1);
    h.s("\",\n    \"frames\": [");
    r.add(h);
    static uint32_t hist_rva[24];
    static uint32_t hist_n[24];
    int hist = 0;
    uint32_t total = 0, runs = 0, run_rva = 0, run_n = 0;
    auto emit = [&](uint32_t rva, uint32_t n) {
        if (runs >= 256) return;
        SafePiece<96> e;
        e.s(runs ? "," : "").s("{\"rva\":\"0x").x(rva, 1).s("\",\"n\":").u(n).c('}');
        r.add(e);
        ++runs;
    };
    // A start in a page that cannot be read (a stack overflow into its guard
    // page) gives no slot: the scan ends at the first slot it may not read.
    const MemoryRegion* stack = Tamarind::platform::find_region(s_regions, region_count, start);
    if (stack && stack->readable && s_text_hi > s_text_lo) {
        for (uintptr_t slot = start & ~uintptr_t(7); slot + 8 <= stack->hi && total < 300000; slot += 8) {
            const uintptr_t v = stack_word(slot);
            if (!is_call_site(v)) continue;
            const uint32_t rva = static_cast<uint32_t>(v - s_text_base);
            ++total;
            if (run_n && rva == run_rva) {
                ++run_n;
            } else {
                if (run_n) emit(run_rva, run_n);
                run_rva = rva;
                run_n = 1;
            }
            int k = 0;
            while (k < hist && hist_rva[k] != rva) ++k;
            if (k < hist) {
                ++hist_n[k];
            } else if (hist < 24) {
                hist_rva[hist] = rva;
                hist_n[hist++] = 1;
            }
        }
        if (run_n) emit(run_rva, run_n);
    }
    SafePiece<128> t;
    t.s("],\n    \"total_frames\": ").u(total).s(",\n    \"runs_emitted\": ").u(runs).s(",\n    \"histogram\": [");
    r.add(t);
    for (int k = 0; k < hist; ++k) {
        SafePiece<96> e;
        e.s(k ? "," : "").s("{\"rva\":\"0x").x(hist_rva[k], 1).s("\",\"n\":").u(hist_n[k]).c('}');
        r.add(e);
    }
    r.raw("]\n  },\n");
}

void section_tails(Report& r) {
    // Nothing records into the dispatch ring: it always reads as empty.
    r.raw("  \"dispatch_tail\": {\n    \"total\": 0,\n    \"count\": 0,\n    \"addrs\": []\n  },\n");
    const uint64_t total = s_unknown_seq;
    const uint64_t count = total < 50 ? total : 50;
    SafePiece<128> h;
    h.s("  \"unknown_dispatch_tail\": {\n    \"total\": ").u(total).s(",\n    \"count\": ").u(count);
    h.s(",\n    \"entries\": [");
    r.add(h);
    for (uint64_t k = 0; k < count; ++k) {
        const UnknownDispatchRecord& e = s_unknown_ring[(total - count + k) % kUnknownRing];
        SafePiece<320> p;
        p.s(k ? "," : "").s("{\"seq\":").u(e.seq).s(",\"addr\":").q_hex8(e.addr).s(",\"phys\":").q_hex8(e.phys);
        p.s(",\"ra\":").q_hex8(e.ra).s(",\"a0\":").q_hex8(e.a0).s(",\"a1\":").q_hex8(e.a1);
        p.s(",\"frame\":").u(e.frame).c('}');
        r.add(p);
    }
    r.raw("]\n  },\n");
    // Static arrays: the report allocates nothing.
    static uint32_t s_miss_pcs[50], s_miss_homes[50], s_miss_kinds[50];
    static uint64_t s_miss_counts[50];
    const uint32_t misses = psx_segment_miss_summary(s_miss_pcs, s_miss_homes, s_miss_counts, s_miss_kinds, 50);
    SafePiece<128> mh;
    mh.s("  \"segment_misses\": {\n    \"total\": ").u(psx_segment_miss_total()).s(",\n    \"unique\": ");
    mh.u(psx_segment_miss_unique()).s(",\n    \"top\": [");
    r.add(mh);
    for (uint32_t k = 0; k < misses; ++k) {
        SafePiece<160> p;
        p.s(k ? "," : "").s("{\"pc\":").q_hex8(s_miss_pcs[k]).s(",\"home\":").q_hex8(s_miss_homes[k]);
        p.s(",\"count\":").u(s_miss_counts[k]).s(",\"kind\":\"").s(psx_segment_miss_kind_name(s_miss_kinds[k]));
        p.s("\"}");
        r.add(p);
    }
    r.raw("]\n  },\n");
    // The block log keeps its newest record only.
    const uint64_t blocks = g_dirty_ram_block_log_seq;
    SafePiece<320> b;
    b.s("  \"dirty_block_tail\": {\n    \"total\": ").u(blocks).s(",\n    \"count\": ").u(blocks ? 1u : 0u);
    b.s(",\n    \"entries\": [");
    if (blocks) {
        const BlockLogRecord& e = g_dirty_ram_block_log;
        b.s("{\"seq\":").u(e.seq).s(",\"target\":").q_hex8(e.target).s(",\"ra\":").q_hex8(e.ra);
        b.s(",\"a0\":").q_hex8(e.a0).s(",\"a1\":").q_hex8(e.a1).s(",\"frame\":").u(e.frame).c('}');
    }
    r.add(b);
    r.raw("]\n  }\n}\n");
}

void write_report(const char* reason, const CrashContext* crash) {
    int expected = 0;
    if (!s_report_busy.compare_exchange_strong(expected, 1)) return;
    Report r;
    const int region_count = Tamarind::platform::read_memory_regions(s_regions, kMaxRegions);
    section_header(r, reason);
    section_machine(r);
    section_start_texts(r);
    if (crash) section_seh(r, *crash, region_count);
    section_kbless_cpu(r);
    section_peeks(r);
    section_drive_loader(r);
    section_interp(r);
    section_profiles(r);
    // First write: everything up to here with an empty native stack, so a
    // fault during the stack scan still leaves a complete report.
    const size_t mark = r.text().size();
    r.raw("  \"native_stack\": null\n}\n");
    safe_write_file_replacing(kReportName, r.text().data(), r.text().size());
    r.text().truncate(mark);
    uintptr_t here = reinterpret_cast<uintptr_t>(&expected);
    section_native_stack(r, crash ? crash->sp : here, region_count);
    section_tails(r);
    safe_write_file_replacing(kReportName, r.text().data(), r.text().size());
    s_report_busy.store(0);
}

// ---- handlers ----------------------------------------------------------

void atexit_handler() {
    if (!psx_fatal_reason()) write_report("atexit", nullptr);
}

void soft_exit(int sig) {
    // A hang-up is the terminal closing under the run: the console's close.
    psx_crash_trace_set_exit_origin(sig == SIGINT    ? "signal_sigint"
                                    : sig == SIGTERM ? "signal_sigterm"
                                    : sig == SIGHUP  ? "console_close"
                                                     : "signal_soft");
    // The emulation thread is still running: end without destroying statics.
    psx_exit_from_any_thread(0);
}

char s_signal_reason[64];

void abort_signal(int sig) {
    s_in_signal = true;
    SafeText t(s_signal_reason, sizeof s_signal_reason);
    t.s("signal_").i(sig);
    write_report(s_signal_reason, nullptr);
    psx_fatal_reason_claim(s_signal_reason);
    freeze_heartbeat_fatal_dump(s_signal_reason);
}

void crash_signal(const CrashContext& context) {
    s_in_signal = true;
    write_report("seh", &context);
    psx_fatal_reason_claim("seh");
    freeze_heartbeat_fatal_dump("seh");
}

void count_unique(uint32_t phys) {
    uint32_t slot = (phys >> 2) % kUnknownUnique;
    for (uint32_t k = 0; k < kUnknownUnique; ++k, slot = (slot + 1) % kUnknownUnique) {
        UniqueSlot& u = s_unknown_unique[slot];
        if (u.hits && u.phys == phys) {
            ++u.hits;
            return;
        }
        if (u.hits == 0) {
            u.phys = phys;
            u.hits = 1;
            ++s_unknown_unique_count;
            return;
        }
    }
}

}  // namespace

extern "C" {

void psx_crash_trace_install_fatal_hooks(void) {
    static const PsxFatalReportHooks hooks = {
        [](const char* reason) { psx_crash_trace_dump(reason, nullptr); },
        freeze_heartbeat_fatal_dump,
        [](unsigned* port) {
            int listening = 0;
            debug_server_get_status(&listening, port, nullptr);
            return listening;
        },
        debug_server_poll,
    };
    psx_fatal_set_report_hooks(&hooks);
}

int psx_crash_trace_install_handlers(void) {
    if (s_installed) return 0;
    s_installed = true;
    psx_crash_trace_install_fatal_hooks();
    // The temporaries of reports a killed run was writing.
    Tamarind::platform::atomic_file_clear_stale(kReportName);
    Tamarind::platform::atomic_file_clear_stale("psx_crash.txt");
    Tamarind::platform::stack_trace_prepare();
    Tamarind::platform::program_text_range(&s_text_base, &s_text_lo, &s_text_hi);
    Tamarind::platform::install_soft_exit_signals(soft_exit);
    Tamarind::platform::install_abort_signal(abort_signal);
    Tamarind::platform::install_crash_signals(crash_signal);
    // Under a file-size limit a card or state write fails and is reported
    // like a full disk; it does not end the game.
    Tamarind::platform::ignore_file_size_signal();
    return psx_register_exit_handler(atexit_handler);
}

void psx_crash_trace_set_exit_origin(const char* origin) {
    if (!origin) return;
    SafeText t(s_exit_origin, sizeof s_exit_origin);
    t.esc(origin, sizeof s_exit_origin - 1, false);
}

const char* psx_crash_trace_exit_origin(void) { return s_exit_origin; }

void psx_crash_trace_dump(const char* reason, const void* crash_context) {
    write_report(reason, static_cast<const CrashContext*>(crash_context));
}

void psx_unknown_dispatch_record(uint32_t addr, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1) {
    const uint64_t s = s_unknown_seq++;
    UnknownDispatchRecord& e = s_unknown_ring[s % kUnknownRing];
    e.seq = s;
    e.addr = addr;
    e.phys = phys;
    e.ra = ra;
    e.a0 = a0;
    e.a1 = a1;
    e.frame = static_cast<uint32_t>(s_frame_count);
    count_unique(phys);
}

int crash_trace_unknown_take_top(UniqueCount* out, int max) {
    int n = 0;
    while (n < max) {
        int best = -1;
        for (uint32_t k = 0; k < kUnknownUnique; ++k) {
            if (s_unknown_unique[k].hits && (best < 0 || s_unknown_unique[k].hits > s_unknown_unique[best].hits)) {
                best = static_cast<int>(k);
            }
        }
        if (best < 0) break;
        out[n].phys = s_unknown_unique[best].phys;
        out[n].count = s_unknown_unique[best].hits;
        s_unknown_unique[best].hits = 0;
        ++n;
    }
    return n;
}

void crash_trace_unknown_rebuild_unique(void) {
    std::memset(s_unknown_unique, 0, sizeof s_unknown_unique);
    s_unknown_unique_count = 0;
    const uint64_t total = s_unknown_seq;
    const uint64_t held = total < kUnknownRing ? total : kUnknownRing;
    for (uint64_t s = total - held; s < total; ++s) count_unique(s_unknown_ring[s % kUnknownRing].phys);
}

uint64_t psx_unknown_dispatch_count(void) { return s_unknown_seq; }
uint64_t crash_trace_unknown_seq_get(void) { return s_unknown_seq; }

UnknownDispatchRecord* crash_trace_unknown_get(UnknownDispatchRecord* out, uint32_t index) {
    if (out) *out = s_unknown_ring[index % kUnknownRing];
    return out;
}

uint32_t crash_trace_unknown_unique_count(void) { return s_unknown_unique_count; }

uint64_t crash_trace_unknown_hits(uint32_t phys) {
    uint32_t slot = (phys >> 2) % kUnknownUnique;
    for (uint32_t k = 0; k < kUnknownUnique; ++k, slot = (slot + 1) % kUnknownUnique) {
        const UniqueSlot& u = s_unknown_unique[slot];
        if (u.hits == 0) return 0;
        if (u.phys == phys) return u.hits;
    }
    return 0;
}

uint64_t crash_trace_dispatch_seq_get(void) { return 0; }
uint32_t crash_trace_dispatch_ring_get(uint32_t) { return 0; }

void psx_crash_trace_reset_for_test(void) {
    std::strcpy(s_exit_origin, "unknown");
    s_unknown_seq = 0;
    s_unknown_unique_count = 0;
    std::memset(s_unknown_unique, 0, sizeof s_unknown_unique);
}

}  // extern "C"
