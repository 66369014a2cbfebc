// The dispatch road's fast paths (the per-target route cache with its kernel
// decisions, the inline function trace, the vector stubs and patch guards
// read in place, translated stores in one piece with their bookkeeping)
// change nothing the guest or the diagnostics see: the same kernel program
// run with PSX_DISPATCH_FAST on and off leaves the same dispatch and
// stack-switch rings, guest time, memory, registers, access and store
// counts, code-validity marks and kernel-bless totals; with the debug write
// trace switched on in the middle of the run and off again, the two runs
// also trace the same stores, and the one word the fast paths test for
// their switches agrees with the switches all along, as does the page test
// in front of the stores' code validity with its rules. Lookup hooks installed
// in the middle of the run (a block observer, an HLE hook through its
// setter, an override assigned directly as fixtures do) are asked for the
// same targets in the same order either way.
#include "driver_machine.h"

#include <array>
#include <vector>

#include "runtime/core/icache.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/interp/fntrace.h"

namespace Tamarind::test {
namespace {

struct Trace {
    std::vector<FntraceDispatchRecord> tail;
    uint64_t tail_seq = 0;
    std::vector<FntraceStackSwitchRecord> stack_switches;
    uint64_t stack_switch_seq = 0;
    uint64_t cycles = 0;
    std::vector<uint8_t> ram_bytes;
    std::array<uint32_t, 32> gpr{};
    std::array<uint32_t, 32> cop0{};
    PsxMemoryWidthStats widths{};
    PsxDirectMemoryStats direct{};
    std::array<uint64_t, 8> bless{};
    uint64_t static_hits = 0, stores = 0;
    uint32_t code_gen = 0;
    std::array<uint32_t, 64> dirty{};
    uint32_t istat = 0, delay_word = 0, flag_result = 0;
    size_t events = 0;
    uint64_t exceptions = 0;
    std::array<uint8_t, 33> load_absorb{};
    std::array<uint32_t, 4> load_state{};
    uint32_t batch = 0, batch_limit = 0;
    std::vector<uint32_t> icache;
    uint64_t stubs_at_once = 0;
    uint64_t patched_insns = 0, paranoid_checks = 0;
    std::array<uint64_t, 8> checks{};
    int suppress = 0;
    std::vector<std::array<uint32_t, 4>> traced;
    int watch_disagreements = 0, store_rule_disagreements = 0;
    std::vector<uint32_t> observed, hle_asked, override_asked;
};

std::vector<std::array<uint32_t, 4>>* g_traced = nullptr;
void trace_store(uint32_t p, uint32_t old_value, uint32_t new_value, int w) {
    g_traced->push_back({p, old_value, new_value, static_cast<uint32_t>(w)});
}

// Hooks that note what they are asked and leave it to the ones they
// stand in front of (the fixture's stubs are served by its override).
Trace* g_hooked = nullptr;
PsxGuestHookFn g_override_behind = nullptr;
void observe(CPUState*, uint32_t address) { g_hooked->observed.push_back(address); }
int decline_hle(CPUState*, uint32_t physical) {
    g_hooked->hle_asked.push_back(physical);
    return 0;
}
int note_override(CPUState* ctx, uint32_t physical) {
    g_hooked->override_asked.push_back(physical);
    return g_override_behind && g_override_behind(ctx, physical);
}

enum class MidRun { nothing, write_trace, hooks };

class KernelDispatchFastPaths : public DriverMachine {
protected:
    // The kernel as a program finds it, root counters installed, then: an A0
    // call (the counted delay, which stores through the stack), a B0 call
    // (the auto-end flag), guest time with vertical blanks taken through the
    // exception path and its patch guards, a store into a kernel body and
    // back (its verdict is made again), the A0 call again twice, a word of a
    // patch range changed and more time. The debug write trace or the
    // lookup hooks are on from the B0 call to the store into the kernel body
    // when `mid` names them.
    Trace run(const char* fast, MidRun mid = MidRun::nothing) {
        reset_machine();
        if (paranoid_) psx_switch_set(PSX_SW_KERNEL_BLESS_PARANOID, "1");
        const uint64_t paranoid_before = kbless_paranoid_checks;
        build_kernel();
        events_.clear();
        open_events_ = 0;
        psx_switch_set(PSX_SW_DISPATCH_FAST, fast);
        install_rcnt_elements();
        open_event(0xF2000003u, 0x2u);
        set_word(0x200 + 4 * 0x10, 0x2B20u);
        set_word(0x49CC + 4 * 0x10, 0x1D84u);
        EXPECT_EQ(call_routine(0x1CE0u, 1, 0), 0u) << "root counters installed";
        i_mask |= 1u;  // and the vertical blank

        Trace t;
        g_traced = &t.traced;
        const auto agree = [&t] {
            t.watch_disagreements += g_psx_watch != psx_watch_expected();
            t.store_rule_disagreements += !dirty_ram_store_rules_agree();
        };
        kernel_call(0xA0u, 0x10u, 3, 0);
        agree();
        t.delay_word = word(ctx.gpr[PSX_REG_SP]);
        if (mid == MidRun::write_trace) psx_set_write_trace(trace_store);
        const PsxBiosHleHookFn hle_before = g_psx_bios_hle_hook;
        g_hooked = &t;
        if (mid == MidRun::hooks) {
            EXPECT_EQ(hle_before, nullptr) << "the kernel runs without an HLE hook here";
            g_psx_block_observer = observe;
            g_psx_debug_block_interest |= PSX_BLOCK_INTEREST_PC_PROBES;
            psx_block_observer_note();
            psx_set_bios_hle_hook(decline_hle);
        }
        agree();
        g_override_behind = g_psx_func_override_hook;
        if (mid == MidRun::hooks) g_psx_func_override_hook = note_override;  // noted at the next dispatch
        kernel_call(0xB0u, 0x10u, 3, 1);
        t.flag_result = ctx.gpr[PSX_REG_V0];
        idle(1'500'000);
        agree();
        psx_set_write_trace(nullptr);
        if (mid == MidRun::hooks) {
            g_psx_debug_block_interest &= ~PSX_BLOCK_INTEREST_PC_PROBES;
            psx_block_observer_note();
            g_psx_block_observer = nullptr;
            psx_set_bios_hle_hook(hle_before);
            psx_set_func_override_hook(g_override_behind);
        }
        agree();
        psx_write_word(0x80002B30u, 0x12345678u);
        psx_write_word(0x80002B30u, 0);
        kernel_call(0xA0u, 0x10u, 2, 0);
        kernel_call(0xA0u, 0x10u, 1, 0);
        // A hook over the third of the four NOPs at 0x281C: the exception
        // path's patch guard finds the range changed at that word.
        psx_write_word(0x80002824u, 0x24191234u);
        const uint64_t interpreted = g_dirty_ram_insns_run;
        idle(700'000);
        t.patched_insns = g_dirty_ram_insns_run - interpreted;
        agree();

        t.tail.assign(g_disp_tail, g_disp_tail + FNTRACE_DISP_TAIL);
        t.tail_seq = g_disp_tail_seq;
        t.stack_switches.assign(g_spdom_ring, g_spdom_ring + FNTRACE_SPDOM_RING);
        t.stack_switch_seq = g_spdom_seq;
        t.cycles = psx_get_cycle_count();
        t.ram_bytes.assign(ram, ram + 0x200000u);
        std::copy(ctx.gpr, ctx.gpr + 32, t.gpr.begin());
        std::copy(ctx.cop0, ctx.cop0 + 32, t.cop0.begin());
        t.widths = g_psx_memory_width_stats;
        t.direct = g_psx_direct_memory_stats;
        psx_kernel_bless_stats(t.bless.data());
        t.static_hits = g_dispatch_static_hits;
        t.stores = g_guest_store_count;
        t.code_gen = g_dirty_ram_code_gen;
        std::copy(dirty_ram_bitmap, dirty_ram_bitmap + 64, t.dirty.begin());
        t.istat = i_stat;
        t.events = events_.size();
        t.exceptions = exception_entries_total;
        std::copy(ctx.load_absorb, ctx.load_absorb + 33, t.load_absorb.begin());
        t.load_state = {ctx.load_absorb_index, ctx.load_prev_reg, ctx.load_pending_reg, ctx.load_pending_absorb};
        t.batch = g_psx_cyc_batch;
        t.batch_limit = g_psx_cyc_batch_limit;
        t.icache.assign(g_psx_icache_tv, g_psx_icache_tv + PSX_ICACHE_ENTRIES);
        t.stubs_at_once = g_dispatch_stub_steps_at_once;
        psx_interrupt_check_path_diag(&t.checks[0], &t.checks[1], &t.checks[2], &t.checks[3], &t.checks[4],
                                      &t.checks[5]);
        t.checks[6] = psx_interrupt_at_calls();
        t.checks[7] = psx_interrupt_inline_checks();
        t.suppress = g_ls_suppress_record;
        t.paranoid_checks = kbless_paranoid_checks - paranoid_before;
        return t;
    }

    bool paranoid_ = false;

    void kernel_call(uint32_t vector, uint32_t n, uint32_t a0, uint32_t a1) {
        ctx.gpr[9] = n;
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        const Outcome o = call(vector);
        EXPECT_TRUE(o.returned) << std::hex << vector << " " << o.fatal;
    }
};

bool same_bytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

TEST_F(KernelDispatchFastPaths, OnAndOffRunTheSameProgramTheSameWay) {
    const Trace on = run(nullptr);
    const Trace off = run("0");

    ASSERT_GT(on.tail_seq, 100u) << "the program dispatched";
    EXPECT_GT(on.exceptions, 2u) << "vertical blanks were taken through the exception path";
    EXPECT_GT(on.events, 0u) << "and delivered as events";
    EXPECT_GT(on.bless[4], 1u) << "a kernel body was verified again after the store";
    EXPECT_EQ(on.delay_word, 0xFFFFFFFFu);
    EXPECT_EQ(on.flag_result, 1u);

    EXPECT_EQ(on.tail_seq, off.tail_seq);
    EXPECT_TRUE(same_bytes(on.tail.data(), off.tail.data(), on.tail.size() * sizeof on.tail[0]))
        << "dispatch tail ring";
    EXPECT_EQ(on.stack_switch_seq, off.stack_switch_seq);
    EXPECT_TRUE(same_bytes(on.stack_switches.data(), off.stack_switches.data(),
                           on.stack_switches.size() * sizeof on.stack_switches[0]))
        << "stack-switch ring";
    EXPECT_EQ(on.cycles, off.cycles);
    EXPECT_TRUE(on.ram_bytes == off.ram_bytes) << "guest RAM";
    EXPECT_EQ(on.gpr, off.gpr);
    EXPECT_EQ(on.cop0, off.cop0);
    EXPECT_TRUE(same_bytes(&on.widths, &off.widths, sizeof on.widths)) << "access counts by width";
    EXPECT_TRUE(same_bytes(&on.direct, &off.direct, sizeof on.direct)) << "direct access counts";
    EXPECT_EQ(on.bless, off.bless);
    EXPECT_EQ(on.static_hits, off.static_hits);
    EXPECT_GT(on.stores, 0u);
    EXPECT_EQ(on.stores, off.stores);
    EXPECT_EQ(on.code_gen, off.code_gen);
    EXPECT_EQ(on.dirty, off.dirty);
    EXPECT_EQ(on.istat, off.istat);
    EXPECT_EQ(on.events, off.events);
    EXPECT_EQ(on.exceptions, off.exceptions);
    EXPECT_EQ(on.load_absorb, off.load_absorb);
    EXPECT_EQ(on.load_state, off.load_state);
    EXPECT_EQ(on.batch, off.batch);
    EXPECT_EQ(on.batch_limit, off.batch_limit);
    EXPECT_EQ(on.icache, off.icache);
    EXPECT_EQ(on.checks, off.checks) << "interrupt check counts by road";
    EXPECT_EQ(on.suppress, off.suppress);
    EXPECT_GT(on.patched_insns, 0u) << "the changed patch range ran in the interpreter";
    EXPECT_EQ(on.patched_insns, off.patched_insns);
    EXPECT_GT(on.stubs_at_once, 0u) << "a kernel-call stub was timed at once";
    EXPECT_EQ(off.stubs_at_once, 0u);
    EXPECT_EQ(on.watch_disagreements, 0);
    EXPECT_EQ(off.watch_disagreements, 0);
    EXPECT_EQ(on.store_rule_disagreements, 0) << "the stores' page test agreed with its rules all along";
    EXPECT_EQ(off.store_rule_disagreements, 0);
}

// The write trace switched on and off between two calls: the stores it sees
// and everything the run leaves are the same with the fast paths on and off.
TEST_F(KernelDispatchFastPaths, AWatchSwitchedOnMidRunIsFollowedByTheFastPaths) {
    const Trace on = run(nullptr, MidRun::write_trace);
    const Trace off = run("0", MidRun::write_trace);
    const Trace untraced = run(nullptr);

    ASSERT_GT(on.traced.size(), 10u) << "the calls and the exception path stored while traced";
    EXPECT_TRUE(on.traced == off.traced) << "the traced stores";
    EXPECT_TRUE(untraced.traced.empty());
    EXPECT_EQ(on.watch_disagreements, 0);
    EXPECT_EQ(off.watch_disagreements, 0);
    EXPECT_EQ(on.cycles, off.cycles);
    EXPECT_EQ(on.cycles, untraced.cycles) << "tracing takes no guest time";
    EXPECT_TRUE(on.ram_bytes == off.ram_bytes) << "guest RAM";
    EXPECT_TRUE(on.ram_bytes == untraced.ram_bytes) << "guest RAM";
    EXPECT_EQ(on.tail_seq, off.tail_seq);
    EXPECT_TRUE(same_bytes(on.tail.data(), off.tail.data(), on.tail.size() * sizeof on.tail[0]))
        << "dispatch tail ring";
    EXPECT_TRUE(same_bytes(&on.direct, &off.direct, sizeof on.direct)) << "direct access counts";
    EXPECT_TRUE(same_bytes(&on.widths, &off.widths, sizeof on.widths)) << "access counts by width";
    EXPECT_EQ(on.stores, off.stores);
    EXPECT_EQ(on.stores, untraced.stores);
    EXPECT_EQ(on.dirty, off.dirty);
    EXPECT_EQ(on.bless, off.bless);
    EXPECT_EQ(on.checks, off.checks);
}

// Lookup hooks installed between two calls and taken away later are asked
// for the same targets with the fast paths on and off, the runs leave what
// the run without them leaves, and the watch word follows the hooks, a
// directly assigned override included.
TEST_F(KernelDispatchFastPaths, LookupHooksInstalledMidRunAreAskedTheSameWay) {
    const Trace on = run(nullptr, MidRun::hooks);
    const Trace off = run("0", MidRun::hooks);
    const Trace bare = run(nullptr);

    ASSERT_GT(on.hle_asked.size(), 10u) << "the B0 call and the exception path asked the HLE hook";
    std::vector<uint32_t> observed_physical;
    for (uint32_t a : on.observed) observed_physical.push_back(a & 0x1FFFFFFFu);
    EXPECT_TRUE(observed_physical == on.hle_asked) << "each dispatch was observed, then offered to the HLE hook";
    EXPECT_GT(on.override_asked.size(), 5u) << "the directly assigned override was asked too";
    EXPECT_LT(on.override_asked.size(), on.hle_asked.size()) << "the vector stubs run before the override";
    EXPECT_TRUE(on.observed == off.observed);
    EXPECT_TRUE(on.hle_asked == off.hle_asked);
    EXPECT_TRUE(on.override_asked == off.override_asked);
    EXPECT_TRUE(bare.hle_asked.empty() && bare.override_asked.empty() && bare.observed.empty());
    EXPECT_EQ(on.watch_disagreements, 0);
    EXPECT_EQ(off.watch_disagreements, 0);
    // Hooks that decline leave the run as it is without them.
    for (const Trace* other : {&off, &bare}) {
        EXPECT_EQ(on.cycles, other->cycles);
        EXPECT_TRUE(on.ram_bytes == other->ram_bytes) << "guest RAM";
        EXPECT_EQ(on.tail_seq, other->tail_seq);
        EXPECT_TRUE(same_bytes(on.tail.data(), other->tail.data(), on.tail.size() * sizeof on.tail[0]))
            << "dispatch tail ring";
        EXPECT_EQ(on.static_hits, other->static_hits);
        EXPECT_EQ(on.stores, other->stores);
        EXPECT_EQ(on.gpr, other->gpr);
        EXPECT_EQ(on.cop0, other->cop0);
        EXPECT_EQ(on.exceptions, other->exceptions);
    }
    EXPECT_EQ(on.checks, off.checks) << "interrupt check counts by road";
}

// In the kernel check's paranoid mode every dispatch of a blessed body
// compares the body again: the verdict a route keeps answers no dispatch
// there, so both runs compare as often and leave the same run.
TEST_F(KernelDispatchFastPaths, ParanoidModeComparesEveryKernelDispatchEitherWay) {
    paranoid_ = true;
    const Trace on = run(nullptr);
    const Trace off = run("0");
    paranoid_ = false;
    const Trace plain = run(nullptr);

    EXPECT_GT(on.paranoid_checks, 10u) << "the paranoid mode was on and compared";
    EXPECT_EQ(on.paranoid_checks, off.paranoid_checks);
    EXPECT_EQ(on.bless, off.bless);
    EXPECT_EQ(on.cycles, off.cycles);
    EXPECT_TRUE(on.ram_bytes == off.ram_bytes) << "guest RAM";
    EXPECT_EQ(on.tail_seq, off.tail_seq);
    EXPECT_EQ(on.static_hits, off.static_hits);
    EXPECT_EQ(plain.paranoid_checks, 0u);
    EXPECT_EQ(on.cycles, plain.cycles) << "the comparisons take no guest time";
}

}  // namespace
}  // namespace Tamarind::test
