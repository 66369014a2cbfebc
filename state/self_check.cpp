// The determinism self-check. A window: snapshot at a safe point, record the
// input and digests of `span` frames, then reload the snapshot and re-run
// the window with that input, first for the warm-up passes, then three
// counted passes: #1 against the recording (restore drift), #2 against #1
// (cold mismatches), #3 against #2 (the warm comparison that decides PASS or
// FAIL). What rollback netplay relies on is that #2 and #3 agree.
#include "state/self_check.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "psx_cycles.h"
#include "runtime/bios/boot_state.h"
#include "runtime/core/ram_size.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/restore_resync.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/spu/spu.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "psx_memory.h"
#include "state/host_frame_state.h"
#include "state/replay_services.h"
#include "state/savestate_requests.h"
#include "state/state_digests.h"
#include "state/state_hooks.h"

namespace {

constexpr uint32_t kMaxSpan = 120, kFirstWindow = 900, kArmFrames = 10;

enum Phase { kOff = 0, kIdle = 1, kArmed = 2, kRecording = 3, kWaitLoad = 4, kResim = 5 };

struct Record {
    SelfcheckPad input[8];
    SelfcheckDigests d;
};

struct Reference {
    Record r;
    uint32_t gpr[32];
    uint32_t pc;
    uint32_t csv;
    uint64_t cycle;
};

struct Settings {
    uint32_t interval = 600, span = 32, prime = 1, rate = 75, seed = 12648430;
    int fault = 0, mash = 0;
};

struct SelfCheck {
    int phase = kOff;
    Settings set;
    CPUState* cpu = nullptr;
    uint32_t bios = 0, entry = 0;
    uint32_t window = 0, boundary = 0, next_window = kFirstWindow, arm_deadline = 0, snap_boundary = 0;
    uint8_t* snap = nullptr;
    size_t snap_size = 0;
    uint32_t snap_csv = 0;
    uint64_t snap_host_frame = 0;
    int pass = 0;
    bool warming = false, load_pending = false;
    uint32_t warm_left = 0, index = 0;
    uint32_t windows_pass = 0, windows_fail = 0;
    // Counters of the open window.
    uint32_t drifts = 0, drift_first = 0, cold = 0, cold_first = 0, mismatched = 0, mismatch_first = 0;
    std::string drift_parts;
    // Post-load values of pass 1.
    SelfcheckDigests post1{};
    uint32_t post1_gpr[32] = {}, post1_pc = 0;
    uint64_t post1_cycle = 0, post1_host = 0;
    Record rec[kMaxSpan];
    Reference r1[kMaxSpan];
    SelfcheckPad staged[8];
    // Press generator.
    uint32_t rng = 1;
    uint16_t mash_word = 0xFFFF;
    uint32_t hold = 0, mash_boundary = 0, edges = 0;
    bool boundary_latched = false;
};

SelfCheck s_sc;
SelfcheckMachine s_machine;
bool s_machine_set = false;
void (*s_host_pad_apply)(unsigned, const SelfcheckPad*) = nullptr;
void (*s_host_snap_loaded)(void) = nullptr;

const SelfcheckMachine& machine() {
    if (!s_machine_set) {
        psx_selfcheck_default_machine(&s_machine);
        s_machine_set = true;
    }
    return s_machine;
}

// ---- Settings ----

uint32_t decimal(PsxSwitchId id, uint32_t fallback) {
    const char* v = psx_switch(id);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (end == v) return fallback;
    return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(n);
}

uint32_t clamp(uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

Settings read_settings() {
    Settings s;
    s.interval = clamp(decimal(PSX_SW_RB_SELFCHECK_INTERVAL, 600), 120, 1000000);
    s.span = clamp(decimal(PSX_SW_RB_SELFCHECK_SPAN, 32), 4, kMaxSpan);
    s.fault = decimal(PSX_SW_RB_SELFCHECK_FAULT, 0) != 0;
    s.prime = decimal(PSX_SW_RB_SELFCHECK_PRIME, 1);
    if (s.prime > 4) s.prime = 4;
    s.mash = decimal(PSX_SW_RB_SELFCHECK_MASH, 0) != 0;
    s.rate = clamp(decimal(PSX_SW_RB_SELFCHECK_MASH_RATE, 75), 1, 100);
    s.seed = decimal(PSX_SW_RB_SELFCHECK_MASH_SEED, 12648430);
    if (s.seed == 0) s.seed = 1;
    return s;
}

// ---- Comparison ----

struct Part {
    const char* name;
    uint32_t SelfcheckDigests::*field;
};

// What a comparison covers, in order (not mod, core nor the last serial part).
uint32_t sio_part(const SelfcheckDigests& d, int i) { return d.sio[i]; }

// Number of differing parts; their names joined by "," (at most 127).
int compare(const SelfcheckDigests& a, const SelfcheckDigests& b, std::string* names) {
    static const Part kParts[] = {{"cpu", &SelfcheckDigests::cpu},   {"clk", &SelfcheckDigests::clk},
                                  {"tim", &SelfcheckDigests::tim},   {"ram", &SelfcheckDigests::ram},
                                  {"dirty", &SelfcheckDigests::dirty}, {"av", &SelfcheckDigests::av},
                                  {"aux", &SelfcheckDigests::aux},   {"cd", &SelfcheckDigests::cd},
                                  {"spad", &SelfcheckDigests::spad}, {"dma", &SelfcheckDigests::dma}};
    static const char* const kSio[] = {"sioR", "sioP", "sioM", "sioT"};
    int n = 0;
    std::string out;
    auto note = [&](const char* name) {
        ++n;
        std::string next = out.empty() ? std::string(name) : out + "," + name;
        if (next.size() <= 127) out = next;
    };
    for (const Part& p : kParts) {
        if (a.*(p.field) != b.*(p.field)) note(p.name);
    }
    for (int i = 0; i < 4; ++i) {
        if (sio_part(a, i) != sio_part(b, i)) note(kSio[i]);
    }
    if (names) *names = out;
    return n;
}

void gpr_diff(const uint32_t* ref, const uint32_t* cur, const char* label) {
    std::string list;
    int n = 0, listed = 0;
    for (int r = 0; r < 32; ++r) {
        if (ref[r] == cur[r]) continue;
        ++n;
        if (listed >= 12) continue;
        char entry[48];
        std::snprintf(entry, sizeof entry, "%sr%d=%08x/%08x", listed ? " " : "", r, ref[r], cur[r]);
        if (list.size() + std::strlen(entry) > 511) continue;
        list += entry;
        ++listed;
    }
    std::fprintf(stderr, "tamarind: selfcheck %s gpr_diff n=%d %s%s\n", label, n, n ? list.c_str() : "(none)",
                 listed >= 12 && n > 12 ? " ..." : "");
}

// ---- Window bookkeeping ----

void free_snap() {
    std::free(s_sc.snap);
    s_sc.snap = nullptr;
    s_sc.snap_size = 0;
}

void clear_staged() {
    for (SelfcheckPad& p : s_sc.staged) p = SelfcheckPad{};
}

void abort_window(const char* reason) {
    SelfCheck& s = s_sc;
    std::fprintf(stderr, "tamarind: selfcheck win#%u aborted (%s)\n", s.window, reason);
    free_snap();
    machine().overlay_freeze(0);
    s.load_pending = false;
    s.warming = false;
    s.phase = kIdle;
    s.next_window = s.boundary + s.set.interval;
}

void close_window(uint32_t after) {
    SelfCheck& s = s_sc;
    machine().overlay_freeze(0);
    free_snap();
    s.phase = kIdle;
    s.next_window = after + s.set.interval;
}

void current_digests(SelfcheckDigests* d) { machine().digests(s_sc.cpu, d); }

void verdict() {
    SelfCheck& s = s_sc;
    char drift[256];
    if (s.drifts) {
        std::snprintf(drift, sizeof drift, "restore-drift %u/%u (first idx=%u parts=%s)", s.drifts, s.set.span,
                      s.drift_first, s.drift_parts.c_str());
    } else {
        std::snprintf(drift, sizeof drift, "restore-drift 0/%u", s.set.span);
    }
    if (s.mismatched) {
        ++s.windows_fail;
        std::fprintf(stderr,
                     "tamarind: selfcheck win#%u FAIL warm-resim(#2vs#3) mismatched=%u/%u first_idx=%u; "
                     "cold(#1vs#2) mismatched=%u/%u first_idx=%u; %s (pass=%u fail=%u)",
                     s.window, s.mismatched, s.set.span, s.mismatch_first, s.cold, s.set.span, s.cold_first, drift,
                     s.windows_pass, s.windows_fail);
    } else {
        ++s.windows_pass;
        std::fprintf(stderr,
                     "tamarind: selfcheck win#%u PASS warm-resim(#2vs#3) %u/%u; cold(#1vs#2) mismatched=%u/%u; %s "
                     "(pass=%u fail=%u)",
                     s.window, s.set.span, s.set.span, s.cold, s.set.span, drift, s.windows_pass, s.windows_fail);
    }
    if (s.set.mash) std::fprintf(stderr, " mash_edges=%u", s.edges);
    std::fputc('\n', stderr);
}

void request_reload() {
    s_sc.phase = kWaitLoad;
    s_sc.load_pending = true;
    s_sc.arm_deadline = s_sc.boundary + kArmFrames;
}

void keep_registers(Reference& ref) {
    const CPUState* cpu = s_sc.cpu;
    for (int r = 0; r < 32; ++r) ref.gpr[r] = cpu ? cpu->gpr[r] : 0;
    ref.pc = cpu ? cpu->pc : 0;
    ref.csv = machine().cycles_since_vblank();
    ref.cycle = machine().cycle();
}

// One frame of a re-simulation (phase 5), after the boundary counter moved.
void resim_frame() {
    SelfCheck& s = s_sc;
    const SelfcheckMachine& m = machine();
    const uint32_t i = s.index;
    if (i >= s.set.span) {
        close_window(s.boundary);
        return;
    }
    for (unsigned port = 0; port < 8; ++port) {
        SelfcheckPad pad = s.rec[i].input[port];
        if (!pad.valid) continue;
        if (pad.type > 3) pad.type = 0;
        if (m.pad_apply) m.pad_apply(port, &pad);
    }
    SelfcheckDigests now{};
    current_digests(&now);
    std::string parts;
    if (s.warming) {
        if (++s.index < s.set.span) return;
        if (s.warm_left > 0 && --s.warm_left > 0) {
            std::fprintf(stderr, "tamarind: selfcheck win#%u ambient-prime pass done (%u left)\n", s.window,
                         s.warm_left);
        } else {
            std::fprintf(stderr, "tamarind: selfcheck win#%u ambient-prime done \xE2\x80\x94 starting counted resims\n",
                         s.window);
            s.warming = false;
            s.pass = 0;
        }
        request_reload();
        return;
    }
    Reference& ref = s.r1[i];
    if (s.pass == 1) {
        ref.r.d = now;
        keep_registers(ref);
        if (compare(s.rec[i].d, now, &parts) && s.drifts++ == 0) {
            s.drift_first = i;
            s.drift_parts = parts;
        }
    } else if (s.pass == 2) {
        if (compare(ref.r.d, now, &parts)) {
            if (s.cold++ == 0) {
                s.cold_first = i;
                std::fprintf(stderr, "tamarind: selfcheck win#%u COLD idx=%u parts=%s raw_pc=%08x/%08x\n", s.window, i,
                             parts.c_str(), ref.pc, s.cpu ? s.cpu->pc : 0);
                char label[64];
                std::snprintf(label, sizeof label, "win#%u cold idx=%u", s.window, i);
                if (s.cpu) gpr_diff(ref.gpr, s.cpu->gpr, label);
                m.irq_context(label);
            }
        }
        // Pass 3 is compared with pass 2 as a whole: its registers, PC and
        // cycle values too, also where the digests agreed.
        ref.r.d = now;
        keep_registers(ref);
    } else if (s.pass == 3) {
        if (compare(ref.r.d, now, &parts)) {
            const uint64_t cyc = m.cycle();
            if (s.mismatched++ == 0) s.mismatch_first = i;
            std::fprintf(stderr,
                         "tamarind: selfcheck win#%u DIVERGE idx=%u parts=%s core=%08x/%08x ram=%08x/%08x "
                         "cpu=%08x/%08x clk=%08x/%08x av=%08x/%08x cd=%08x/%08x sioT=%08x/%08x cyc=%llu/%llu "
                         "d_cyc=%lld csv=%u/%u host_f=%llu raw_pc=%08x/%08x\n",
                         s.window, i, parts.c_str(), ref.r.d.core, now.core, ref.r.d.ram, now.ram, ref.r.d.cpu,
                         now.cpu, ref.r.d.clk, now.clk, ref.r.d.av, now.av, ref.r.d.cd, now.cd, ref.r.d.sio[3],
                         now.sio[3], static_cast<unsigned long long>(ref.cycle), static_cast<unsigned long long>(cyc),
                         static_cast<long long>(cyc - ref.cycle), ref.csv, m.cycles_since_vblank(),
                         static_cast<unsigned long long>(m.host_frame()), ref.pc, s.cpu ? s.cpu->pc : 0);
            if (s.mismatched == 1) {
                char label[64];
                std::snprintf(label, sizeof label, "win#%u idx=%u", s.window, i);
                if (s.cpu) gpr_diff(ref.gpr, s.cpu->gpr, label);
                m.irq_context(label);
            }
        }
    }
    if (++s.index < s.set.span) return;
    if (s.pass == 1 && s.set.fault) {
        s.r1[s.set.span / 2].r.d.ram ^= 1u;
        std::fprintf(stderr, "tamarind: selfcheck win#%u fault injected idx=%u\n", s.window, s.set.span / 2);
    }
    if (s.pass < 3) {
        request_reload();
        return;
    }
    verdict();
    close_window(s.boundary);
}

// Loads the snapshot again and runs the next pass from it.
void reload(const char* via) {
    SelfCheck& s = s_sc;
    const SelfcheckMachine& m = machine();
    s.load_pending = false;
    if (!s.cpu) {
        abort_window("load with null cpu");
        return;
    }
    const int next_pass = s.warming ? 0 : s.pass + 1;
    m.ambient(s.window, next_pass, via);
    if (!m.load(s.snap, s.snap_size, s.bios, s.entry, s.cpu)) {
        abort_window("snap load failed");
        return;
    }
    m.after_load(s.cpu, s.snap_csv, s.snap_host_frame);
    if (m.snap_loaded) m.snap_loaded();
    s.index = 0;
    s.phase = kResim;
    const uint32_t pc = s.cpu->pc;
    if (s.warming) {
        std::fprintf(stderr, "tamarind: selfcheck win#%u ambient-prime begin pc=0x%08x span=%u via=%s\n", s.window, pc,
                     s.set.span, via);
    } else {
        s.pass = next_pass;
        SelfcheckDigests d{};
        current_digests(&d);
        const uint64_t cyc = m.cycle(), host = m.host_frame();
        if (s.pass == 1) {
            s.drifts = s.drift_first = s.cold = s.cold_first = s.mismatched = s.mismatch_first = 0;
            s.drift_parts.clear();
            s.post1 = d;
            std::memcpy(s.post1_gpr, s.cpu->gpr, sizeof s.post1_gpr);
            s.post1_pc = pc;
            s.post1_cycle = cyc;
            s.post1_host = host;
            std::fprintf(stderr,
                         "tamarind: selfcheck win#%u replay#1 begin pc=0x%08x span=%u post_load core=%08x ram=%08x "
                         "cpu=%08x clk=%08x cyc=%llu host_f=%llu ovl=%d freeze=%d\n",
                         s.window, pc, s.set.span, d.core, d.ram, d.cpu, d.clk, static_cast<unsigned long long>(cyc),
                         static_cast<unsigned long long>(host), overlay_loader_registered_count(),
                         overlay_loader_load_frozen() ? 1 : 0);
        } else {
            std::string parts;
            const bool differ = compare(s.post1, d, &parts) != 0;
            std::fprintf(stderr,
                         "tamarind: selfcheck win#%u replay#%d begin pc=0x%08x span=%u post_load %s parts=%s "
                         "core=%08x/%08x ram=%08x/%08x cpu=%08x/%08x clk=%08x/%08x cyc=%llu/%llu host_f=%llu/%llu "
                         "ovl=%d freeze=%d\n",
                         s.window, s.pass, pc, s.set.span, differ ? "MISMATCH" : "MATCH", differ ? parts.c_str() : "-",
                         s.post1.core, d.core, s.post1.ram, d.ram, s.post1.cpu, d.cpu, s.post1.clk, d.clk,
                         static_cast<unsigned long long>(s.post1_cycle), static_cast<unsigned long long>(cyc),
                         static_cast<unsigned long long>(s.post1_host), static_cast<unsigned long long>(host),
                         overlay_loader_registered_count(), overlay_loader_load_frozen() ? 1 : 0);
            char label[64];
            if (differ) {
                std::snprintf(label, sizeof label, "win#%u post_load", s.window);
                gpr_diff(s.post1_gpr, s.cpu->gpr, label);
            } else if (std::memcmp(s.post1_gpr, s.cpu->gpr, sizeof s.post1_gpr) != 0) {
                std::snprintf(label, sizeof label, "win#%u post_load_gpr", s.window);
                gpr_diff(s.post1_gpr, s.cpu->gpr, label);
            }
            if (pc != s.post1_pc) {
                std::fprintf(stderr, "tamarind: selfcheck win#%u post_load PC 0x%08x vs 0x%08x\n", s.window, pc,
                             s.post1_pc);
            }
        }
    }
    m.resume(pc);
}

// ---- The runtime's own operations ----

int rt_hle_scheduler() { return psx_hle_scheduler_enabled(); }
int rt_idle_skip(int off) {
    const int was = g_idle_skip_enabled ? 1 : 0;
    if (off) g_idle_skip_enabled = 0;
    return was;
}
int rt_game_started() { return fntrace_is_game_started(); }
int rt_display_24bit() { return gpu_display_is_depth24(); }
int rt_savestate_queued() { return savestate_pending(); }
int rt_netplay() { return psx_netplay_active(); }
void rt_overlay_freeze(int on) { overlay_loader_set_load_freeze(on); }

void rt_digests(const CPUState* cpu, SelfcheckDigests* out) {
    NetplayCoreDigestParts core{};
    netplay_core_digest_parts(cpu, &core);
    out->cpu = core.cpu;
    out->clk = core.clk;
    out->tim = core.tim;
    out->ram = core.ram;
    out->dirty = core.dirty;
    out->mod = core.mod;
    out->core = core.core;
    out->av = netplay_av_digest();
    out->aux = netplay_aux_digest();
    out->cd = netplay_cdrom_digest();
    out->spad = netplay_spad_digest();
    out->dma = netplay_dma_digest();
    NetplaySioDigestParts sio{};
    netplay_sio_digest_parts(&sio);
    std::memcpy(out->sio, sio.part, sizeof out->sio);
}

bool pc_usable(uint32_t pc) {
    if (pc == 0 || (pc & 3) || pc == 0x80000000u || pc == 0x80000080u || pc == 0xBFC00180u) return false;
    if (!savestate_resume_pc_ok(pc)) return false;
    if (pc >= 0xBFC00000u && pc <= 0xBFCFFFFFu) return true;
    const uint32_t phys = pc & 0x1FFFFFFFu;
    return phys >= 0x1000u && phys < g_psx_ram_size;
}

uint32_t rt_pick_pc(CPUState* cpu, uint32_t hint) {
    // Blanks a card transfer held back and has just let go wait for the next
    // device service: a snapshot taken before it would hold a count since
    // the blank that its reload refuses.
    if (interrupts_vblank_raise_pending()) return 0;
    const uint32_t candidates[] = {hint, psx_last_irq_check_pc(), psx_compiled_irq_resume_pc(), cpu->gpr[31],
                                   cpu->pc};
    for (uint32_t pc : candidates) {
        if (pc_usable(pc)) return pc;
    }
    return 0;
}

int rt_save(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** data, size_t* size) {
    return boot_state_save_buffer_raw(cpu, checksum, entry, data, size);
}
int rt_load(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry, CPUState* cpu) {
    return boot_state_load_buffer(data, size, checksum, entry, cpu);
}
uint32_t rt_csv() { return interrupts_get_cycles_since_vblank(); }
uint64_t rt_host_frame() { return s_frame_count; }
uint64_t rt_cycle() { return psx_cycle_count; }

void rt_ambient(uint32_t window, int pass, const char* via) {
    uint64_t bless[8] = {};  // {tracked pages, clean, mismatch, ...}
    psx_kernel_bless_stats(bless);
    std::fprintf(stderr,
                 "tamarind: selfcheck win#%u load ambient pre pass=%d via=%s dirty_resume=%08x irq_resume=%08x "
                 "irq_chk_pc=%08x irq_chk_cyc=%llu tot_chk=%llu fast_m=%u code_gen=%u stores=%llu irqctx=%llu "
                 "ls_sup=%d ls_mode=%d idle_skip=%d ovl=%d txt_div=%u kb_clean=%llu kb_mism=%llu\n",
                 window, pass, via, g_dirty_safe_resume_pc, psx_compiled_irq_resume_pc(), psx_last_irq_check_pc(),
                 static_cast<unsigned long long>(psx_last_irq_check_cycle()),
                 static_cast<unsigned long long>(psx_interrupt_total_checks()), psx_interrupt_fast_maintenance(),
                 g_dirty_ram_code_gen, static_cast<unsigned long long>(g_guest_store_count),
                 static_cast<unsigned long long>(g_irqctx_seq), g_ls_suppress_record, static_cast<int>(g_ls_mode),
                 g_idle_skip_enabled ? 1 : 0, overlay_loader_registered_count(), dirty_ram_text_diverged_pages(),
                 static_cast<unsigned long long>(bless[1]), static_cast<unsigned long long>(bless[2]));
}

void rt_after_load(CPUState* cpu, uint32_t csv, uint64_t host_frame) {
    // As any restore, without the load turbo a player's savestate gets: each
    // pass must start the same way.
    psx_cycles_resync_after_restore(cpu);
    interrupts_resync_after_restore();
    interrupts_set_cycles_since_vblank(csv);
    s_frame_count = host_frame;
    overlay_loader_clear_lazy_miss();
    spu_cd_audio_reset();
    gpu_vblank_release_present_flush_guard();
    gpu_vblank_clear_deferred_present();
}

void rt_irq_context(const char* tag) { interrupts_log_last_vblank_irqctx(tag); }

void host_pad_apply(unsigned port, const SelfcheckPad* pad) {
    if (s_host_pad_apply) s_host_pad_apply(port, pad);
}
void host_snap_loaded() {
    if (s_host_snap_loaded) s_host_snap_loaded();
}

void rt_resume(uint32_t pc) { savestate_resume_guest(pc); }

}  // namespace

extern "C" {

void psx_selfcheck_default_machine(SelfcheckMachine* out) {
    if (!out) return;
    *out = SelfcheckMachine{rt_hle_scheduler, rt_idle_skip,   rt_game_started, rt_display_24bit, rt_savestate_queued,
                            rt_netplay,       rt_overlay_freeze, rt_digests,   rt_pick_pc,       rt_save,
                            rt_load,          rt_csv,         rt_host_frame,   rt_cycle,         rt_ambient,
                            rt_after_load,    rt_irq_context, host_pad_apply,  host_snap_loaded, rt_resume};
}

void psx_selfcheck_set_machine(const SelfcheckMachine* m) {
    if (m) {
        s_machine = *m;
        s_machine_set = true;
    } else {
        s_machine_set = false;
    }
}

void psx_selfcheck_set_host_hooks(void (*pad_apply)(unsigned, const SelfcheckPad*), void (*snap_loaded)(void)) {
    s_host_pad_apply = pad_apply;
    s_host_snap_loaded = snap_loaded;
}

void psx_selfcheck_init(CPUState* cpu, uint32_t bios_checksum, uint32_t entry_pc) {
    SelfCheck& s = s_sc;
    if (!psx_switch_on(PSX_SW_RB_SELFCHECK)) return;
    const SelfcheckMachine& m = machine();
    if (!m.hle_scheduler()) {
        std::printf("tamarind: selfcheck disabled \xE2\x80\x94 requires the HLE scheduler (rewind longjmp)\n");
        return;
    }
    s.cpu = cpu;
    s.bios = bios_checksum;
    s.entry = entry_pc;
    s.set = read_settings();
    s.rng = s.set.seed;
    s.mash_word = 0xFFFF;
    s.hold = 0;
    s.boundary_latched = false;
    s.edges = 0;
    s.phase = kIdle;
    s.next_window = kFirstWindow;
    // Guest execution polls the session services only once they are in.
    savestate_install_session_hooks();
    if (m.idle_skip(1)) std::printf("tamarind: selfcheck \xE2\x80\x94 idle_skip forced off\n");
    std::printf("tamarind: selfcheck enabled interval=%u span=%u fault=%d prime=%u mash=%d rate=%u seed=%u\n",
                s.set.interval, s.set.span, s.set.fault, s.set.prime, s.set.mash, s.set.rate, s.set.seed);
}

void psx_selfcheck_finish_frame(int veto) {
    SelfCheck& s = s_sc;
    if (s.phase == kOff) return;
    const SelfcheckMachine& m = machine();
    if (m.netplay()) {
        std::fprintf(stderr, "tamarind: selfcheck off (netplay active)\n");
        free_snap();
        m.overlay_freeze(0);
        s.phase = kOff;
        return;
    }
    if (s.phase == kResim) psx_scheduler_top_level_resume_clear();
    const uint32_t b = s.boundary++;
    const uint32_t now = s.boundary;
    switch (s.phase) {
    case kIdle:
        if (now >= s.next_window && !veto && m.game_started() && !m.display_24bit() && !m.savestate_queued()) {
            ++s.window;
            clear_staged();
            m.overlay_freeze(1);
            s.phase = kArmed;
            s.arm_deadline = now + kArmFrames;
        }
        break;
    case kArmed:
        clear_staged();
        if (now > s.arm_deadline) abort_window("no BB-edge save opportunity");
        break;
    case kRecording: {
        if (m.savestate_queued()) {
            abort_window("user savestate during record");
            break;
        }
        const uint32_t i = b - s.snap_boundary;
        if (i < s.set.span) {
            std::memcpy(s.rec[i].input, s.staged, sizeof s.staged);
            current_digests(&s.rec[i].d);
        }
        clear_staged();
        if (now - s.snap_boundary >= s.set.span) {
            s.pass = 0;
            s.warm_left = s.set.prime;
            s.warming = s.set.prime > 0;
            request_reload();
        }
        break;
    }
    case kWaitLoad:
        if (now > s.arm_deadline) abort_window("no BB-edge load opportunity");
        break;
    case kResim:
        if (m.savestate_queued()) {
            abort_window("user savestate during replay");
            break;
        }
        resim_frame();
        break;
    default:
        break;
    }
}

void psx_selfcheck_poll(CPUState* cpu, uint32_t hint) {
    SelfCheck& s = s_sc;
    const SelfcheckMachine& m = machine();
    if (s.phase == kArmed) {
        if (!cpu || m.netplay()) return;
        const uint32_t pc = m.pick_pc(cpu, hint);
        if (!pc) return;
        CPUState copy = *cpu;
        copy.pc = pc;
        free_snap();
        if (!m.save(&copy, s.bios, s.entry, &s.snap, &s.snap_size) || !s.snap) {
            free_snap();
            abort_window("snap save failed");
            return;
        }
        s.snap_boundary = s.boundary;
        s.snap_csv = m.cycles_since_vblank();
        s.snap_host_frame = m.host_frame();
        s.phase = kRecording;
        std::fprintf(stderr,
                     "tamarind: selfcheck win#%u snap boundary=%u pc=0x%08x bytes=%zu span=%u csv=%u host_f=%llu%s\n",
                     s.window, s.snap_boundary, pc, s.snap_size, s.set.span, s.snap_csv,
                     static_cast<unsigned long long>(s.snap_host_frame), pc != hint ? " (picked)" : "");
    } else if (s.phase == kWaitLoad && !s.load_pending) {
        if (!s.snap) {
            abort_window("no snap blob");
            return;
        }
        reload("poll");
    }
}

void psx_selfcheck_flush_load(void) {
    SelfCheck& s = s_sc;
    if (s.phase != kWaitLoad || !s.load_pending || machine().netplay()) return;
    if (!s.cpu) {
        abort_window("load with null cpu");
        return;
    }
    if (!s.snap) {
        abort_window("no snap blob");
        return;
    }
    reload("present");
}

void psx_selfcheck_note_pad(int port, uint16_t buttons, uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3,
                            uint8_t type) {
    SelfCheck& s = s_sc;
    if ((s.phase != kArmed && s.phase != kRecording) || port < 0 || port > 7) return;
    s.staged[port] = SelfcheckPad{static_cast<int16_t>(buttons), {a0, a1, a2, a3}, type, 1};
}

int psx_selfcheck_mash_override(uint16_t* word) {
    SelfCheck& s = s_sc;
    if (!s.set.mash || s.phase < kIdle || s.phase > kRecording || !word) return 0;
    if (!s.boundary_latched || s.mash_boundary != s.boundary) {
        s.boundary_latched = true;
        s.mash_boundary = s.boundary;
        const uint16_t before = s.mash_word;
        if (s.hold > 0) {
            --s.hold;
        } else {
            auto next = []() {
                uint32_t x = s_sc.rng;
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                s_sc.rng = x;
                return x;
            };
            static const uint16_t kBits[12] = {16, 64, 128, 32, 4096, 8192, 16384, 32768, 1024, 2048, 256, 512};
            if (next() % 100 >= s.set.rate) {
                s.mash_word = 0xFFFF;
                s.hold = next() % 3;
            } else {
                const uint32_t k = next() % 3;
                uint16_t pressed = kBits[next() % 12];
                for (uint32_t j = 0; j < k; ++j) pressed = uint16_t(pressed | kBits[next() % 12]);
                if (next() % 100 < 8) pressed = uint16_t(pressed | 8);
                s.mash_word = uint16_t(~pressed);
                s.hold = next() % 3 + 1;
            }
        }
        if (s.mash_word != before) ++s.edges;
    }
    *word = s.mash_word;
    return 1;
}

int psx_selfcheck_enabled(void) { return s_sc.phase != kOff; }
int psx_selfcheck_defer_present(void) { return s_sc.phase >= kArmed; }
int psx_selfcheck_resim_active(void) { return s_sc.phase >= kRecording; }
int psx_selfcheck_input_locked(void) { return s_sc.phase >= kRecording; }
int psx_selfcheck_replay_input(void) { return s_sc.phase >= kWaitLoad; }
int psx_selfcheck_phase(void) { return s_sc.phase; }

void psx_selfcheck_counts(uint32_t* pass, uint32_t* fail) {
    if (pass) *pass = s_sc.windows_pass;
    if (fail) *fail = s_sc.windows_fail;
}

void psx_selfcheck_reset_for_test(void) {
    free_snap();
    s_sc.~SelfCheck();
    new (&s_sc) SelfCheck();
    s_machine_set = false;
    s_host_pad_apply = nullptr;
    s_host_snap_loaded = nullptr;
}

}  // extern "C"
