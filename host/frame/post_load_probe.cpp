// The post-load probe (see the header). Emulation thread only.
#include "host/frame/post_load_probe.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cpu_state.h"
#include "host/frame/host_time.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/core/switches.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/vsync_query.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interrupts/vblank_events.h"

namespace {

using ull = unsigned long long;

// The watched counters, in the order of the vblank line.
enum Counter {
    kVbRaise, kVbDeliver, kVbAck, kDirtyBlocks, kDirtyInsns, kDirtyPump, kStores, kGp0, kCycles,
    kChkEntry, kChkSr, kChkNone, kChkMid, kChkEval, kChkIrq,
    kCiUnit, kCiSupp, kCiNone, kCiSr, kCiDeliv, kCiEnter,
    kAdvCalls, kAdvSum, kSvcCalls, kIdleCount, kIdleCycles, kHzHits, kHzCycles, kCounters
};

void read_counters(uint64_t v[kCounters]) {
    v[kVbRaise] = g_vblank_raise_count;
    v[kVbDeliver] = g_vblank_deliver_count;
    v[kVbAck] = g_vblank_ack_count;
    v[kDirtyBlocks] = g_dirty_ram_blocks_run;
    v[kDirtyInsns] = g_dirty_ram_insns_run;
    v[kDirtyPump] = g_dirty_pump_count;
    v[kStores] = g_guest_store_count;
    v[kGp0] = gp0_write_count;
    v[kCycles] = psx_get_cycle_count();
    // Entry, full status reads, no function, mid-block, evaluations, deliveries.
    psx_interrupt_check_path_diag(&v[kChkEntry], &v[kChkSr], &v[kChkNone], &v[kChkMid], &v[kChkEval], &v[kChkIrq]);
    overlay_loader_get_ci_skip_diag(&v[kCiUnit], &v[kCiSupp], &v[kCiNone], &v[kCiSr], &v[kCiDeliv], &v[kCiEnter]);
    v[kAdvCalls] = g_plp_adv_calls;
    v[kAdvSum] = g_plp_adv_sum;
    v[kSvcCalls] = g_plp_svc_calls;
    v[kIdleCount] = g_idle_skip_count;
    v[kIdleCycles] = g_idle_skip_cycles;
    psx_vsync_query_hle_horizon_totals(&v[kHzHits], &v[kHzCycles]);
}

struct PcTable {
    uint32_t pc[8];
    uint32_t n[8];
    int used;
    void note(uint32_t address) {
        if (address == 0) return;
        for (int i = 0; i < used; ++i) {
            if (pc[i] == address) {
                if (n[i] != 0xFFFFFFFFu) ++n[i];
                return;
            }
        }
        if (used < 8) {
            pc[used] = address;
            n[used++] = 1;
        }
    }
    void print(const char* title, const char* when) const {
        if (used == 0) return;
        std::fprintf(stderr, "post_load_probe %s (%s):", title, when);
        for (int i = 0; i < used; ++i) std::fprintf(stderr, " 0x%08X\xC3\x97%u", pc[i], n[i]);
        std::fprintf(stderr, "\n");
    }
};

struct Probe {
    int read = -1;  // the switch, read once
    int left = 0, index = 0;
    uint64_t base[kCounters] = {};
    uint64_t host_t0 = 0;
    uint64_t swap_tot = 0, skip_tot = 0, dirty_tot = 0, gp0_tot = 0;
    int in_stall = 0, stall_run = 0;
    PcTable stall{}, live{};
};
Probe s_probe;

void list_tables(const char* when) {
    s_probe.stall.print("stall_pcs", when);
    s_probe.live.print("live_pcs", when);
}

}  // namespace

void post_load_probe_arm() {
    Probe& p = s_probe;
    if (p.read < 0) {
        const char* v = psx_switch(PSX_SW_POST_LOAD_PROBE);
        p.read = v && v[0] == '1' ? 1 : 0;
    }
    if (!p.read) {
        p.left = 0;
        g_plp_cycle_diag = 0;
        return;
    }
    const int read = p.read;
    p = Probe{};
    p.read = read;
    read_counters(p.base);
    g_plp_adv_max_chunk = 0;
    p.host_t0 = psx_host_counter();
    // The renderer's present counts start from the load, not from power-on.
    gl_renderer_present_probe_reset();
    p.left = 300;
    g_plp_cycle_diag = 1;
    std::fprintf(stderr, "savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n");
}

void post_load_probe_on_vblank(int turbo, int reached) {
    Probe& p = s_probe;
    if (p.left < 1) return;
    ++p.index;
    --p.left;
    // The OpenGL renderer counts its swaps, skipped presents and dirty marks
    // since the last take; without it they stay 0.
    uint64_t swap = 0, skip = 0, dirty_marks = 0;
    int forced = 0;
    gl_renderer_present_probe_take(&skip, &swap, &dirty_marks, &forced);
    p.swap_tot += swap;
    p.skip_tot += skip;
    p.dirty_tot += dirty_marks;
    uint64_t now[kCounters], d[kCounters];
    read_counters(now);
    const uint32_t adv_max = g_plp_adv_max_chunk;
    g_plp_adv_max_chunk = 0;
    for (int i = 0; i < kCounters; ++i) {
        d[i] = now[i] - p.base[i];
        p.base[i] = now[i];
    }
    const uint64_t gp0 = d[kGp0];
    p.gp0_tot += gp0;
    const uint64_t host_now = psx_host_counter();
    const double host_ms =
        static_cast<double>(host_now - p.host_t0) * 1000.0 / static_cast<double>(psx_host_counter_frequency());
    p.host_t0 = host_now;

    uint32_t tcb = 0, sr = 0, cause = 0, live = 0, ra = 0;
    int32_t gp9f8 = 0, gpa48 = 0;
    if (CPUState* cpu = debug_cpu_ptr) {
        sr = cpu->cop0[12];
        cause = cpu->cop0[13];
        // Guest words are read only through the context's own reader.
        if (cpu->read_word) {
            tcb = psx_sched_current_tcb(cpu);
            gp9f8 = static_cast<int32_t>(cpu->read_word(cpu->gpr[28] + 0x9F8));
            gpa48 = static_cast<int32_t>(cpu->read_word(cpu->gpr[28] + 0xA48));
        }
        live = cpu->pc;
        ra = cpu->gpr[31];
    }
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    const int rect_dirty = info.width && info.height
                               ? gl_renderer_present_rect_dirty(static_cast<int>(info.display_x),
                                                                static_cast<int>(info.display_y),
                                                                static_cast<int>(info.width),
                                                                static_cast<int>(info.height))
                               : 0;
    CdromDebugSnapshot cd{};
    cdrom_debug_snapshot(&cd);
    const uint32_t irq_pc = psx_last_irq_check_pc(), resume = psx_compiled_irq_resume_pc();
    const uint32_t func = g_debug_current_func_addr, store = g_debug_last_store_pc, idle = g_idle_skip_last_pc;
    const uint32_t unit = overlay_loader_call_unit_depth();
    const uint32_t disp = g_psx_dispatch_depth;
    uint64_t checks = 0, entries = 0, reentry = 0;
    uint32_t dispatches = 0, exc = 0, cool = 0;
    psx_get_freeze_diag(&checks, &dispatches, &exc, &cool, &entries, &reentry);

    bool print = true;
    if (gp0 > 0) {
        if (p.in_stall) {
            std::fprintf(stderr,
                         "post_load_probe STALL_END at #%d after %d vblanks (irq_pc=0x%08X resume=0x%08X func=0x%08X "
                         "live=0x%08X ra=0x%08X unit=%u disp=%u)\n",
                         p.index, p.stall_run, irq_pc, resume, func, live, ra, unit, disp);
            list_tables("end");
            p.in_stall = p.stall_run = 0;
            p.stall = PcTable{};
            p.live = PcTable{};
        }
        // Past the first 32 vblanks of a drawing guest, one line in 15.
        if (p.index > 32 && p.left > 0 && p.index % 15 != 0) print = false;
    } else {
        ++p.stall_run;
        p.in_stall = 1;
        p.stall.note(irq_pc ? irq_pc : resume);
        p.stall.note(func);
        p.live.note(live);
    }
    if (print) {
        std::fprintf(
            stderr,
            "post_load_probe #%d: live=0x%08X ra=0x%08X irq_pc=0x%08X resume=0x%08X func=0x%08X store=0x%08X "
            "idle=0x%08X unit=%u disp=%u turbo=%d reached=%d swap=%llu skip=%llu dirty_marks=%llu force=%d "
            "rect_dirty=%d fb=%ux%u@(%u,%u) dis=%u d24=%u gp0=%llu cd(pend=%d cmd=0x%02X dly=%d read=%d rdly=%d "
            "xa=%d wait=%d boost=%d) exc=%u cool=%u istat=0x%X imask=0x%X vb(r=%llu d=%llu a=%llu) tcb=0x%08X "
            "gp9f8=%d gpA48=%d dirty_blks=%llu dins=%llu dpump=%llu stores=%llu sr=0x%08X iec=%u im2=%u "
            "cause=0x%08X cyc=%llu host_ms=%.2f chk(e=%llu fsr=%llu fn=%llu mid=%llu eval=%llu irq=%llu) "
            "ci(unit=%llu supp=%llu none=%llu sr=%llu deliv=%llu enter=%llu) adv(n=%llu sum=%llu max=%u svc=%llu) "
            "idle_skip(n=%llu cyc=%llu) hz(n=%llu cyc=%llu)\n",
            p.index, live, ra, irq_pc, resume, func, store, idle, unit, disp, turbo, reached, ull(swap), ull(skip),
            ull(dirty_marks), forced, rect_dirty, info.width, info.height, info.display_x, info.display_y,
            info.disabled, info.depth24, ull(gp0), cd.pending_active, cd.pending_cmd, cd.pending_cycles, cd.reading,
            cd.read_delay, cdrom_xa_stream_active(), cdrom_savestate_cd_wait_active(),
            cdrom_savestate_boost_vblanks_remaining(), exc, cool, i_stat, i_mask, ull(d[kVbRaise]),
            ull(d[kVbDeliver]), ull(d[kVbAck]), tcb, gp9f8, gpa48, ull(d[kDirtyBlocks]), ull(d[kDirtyInsns]),
            ull(d[kDirtyPump]), ull(d[kStores]), sr, sr & 1, (sr >> 10) & 1, cause, ull(d[kCycles]), host_ms,
            ull(d[kChkEntry]), ull(d[kChkSr]), ull(d[kChkNone]), ull(d[kChkMid]), ull(d[kChkEval]), ull(d[kChkIrq]),
            ull(d[kCiUnit]), ull(d[kCiSupp]), ull(d[kCiNone]), ull(d[kCiSr]), ull(d[kCiDeliv]), ull(d[kCiEnter]),
            ull(d[kAdvCalls]), ull(d[kAdvSum]), adv_max, ull(d[kSvcCalls]), ull(d[kIdleCount]), ull(d[kIdleCycles]),
            ull(d[kHzHits]), ull(d[kHzCycles]));
    }
    if (p.left == 0) {
        if (p.in_stall) list_tables("done-still-stalled");
        g_plp_cycle_diag = 0;
        std::fprintf(stderr, "post_load_probe DONE: n=%d swap_tot=%llu skip_tot=%llu dirty_tot=%llu gp0_tot=%llu\n",
                     p.index, ull(p.swap_tot), ull(p.skip_tot), ull(p.dirty_tot), ull(p.gp0_tot));
    }
}

int post_load_probe_left() { return s_probe.left; }

void post_load_probe_reset() {
    s_probe = Probe{};
    g_plp_cycle_diag = 0;
}
