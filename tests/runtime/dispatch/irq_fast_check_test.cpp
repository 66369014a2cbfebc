// The inline interrupt check against the full one: the test program's
// translated functions run under a random schedule of device events (lines
// raised, I_MASK written, software interrupts and SR's enable bit flipped as
// guest code would), once with every check in full and once with the inline
// checks on; interrupts, statistics and results must be the same.
#include "guest_machine.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/dispatch/restore_resync.h"

namespace Tamarind::test {
namespace {

enum EventKind { kRaise, kMaskWrite, kSoftwareOn, kSoftwareOff, kDisable, kEnable };

struct Event {
    uint64_t at;
    EventKind kind;
    uint32_t value;
};

// A device in the root counters' slot that plays the schedule on device
// time and writes what it did into the trace.
struct ScheduleDevice {
    static inline std::vector<Event> events;
    static inline size_t next = 0;
    static inline uint64_t now = 0;
    static inline CPUState* cpu = nullptr;
    static inline std::vector<std::string>* trace = nullptr;

    static void fire(const Event& e) {
        switch (e.kind) {
        case kRaise: psx_irq_raise(static_cast<int>(e.value), 0); break;
        case kMaskWrite: interrupt_write_mask_masked(e.value, 0x7FFu, 32); break;
        case kSoftwareOn: cpu->cop0[PSX_COP0_CAUSE] |= 0x100u; break;
        case kSoftwareOff: cpu->cop0[PSX_COP0_CAUSE] &= ~0x300u; break;
        case kDisable: cpu->cop0[PSX_COP0_SR] &= ~1u; break;
        case kEnable: cpu->cop0[PSX_COP0_SR] |= 1u; break;
        }
        char line[96];
        std::snprintf(line, sizeof line, "event %d %u at %llu (counter %llu)", e.kind, e.value,
                      static_cast<unsigned long long>(now), static_cast<unsigned long long>(psx_cycle_count));
        trace->push_back(line);
    }
    static void advance(uint32_t n) {
        now += n;
        while (next < events.size() && events[next].at <= now) fire(events[next++]);
    }
    static uint32_t until(uint32_t mask, bool raises_only) {
        for (size_t i = next; i < events.size(); ++i) {
            const Event& e = events[i];
            if (raises_only && (e.kind != kRaise || !(mask & (1u << e.value)))) continue;
            uint64_t d = e.at > now ? e.at - now : 1;
            return d > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(d);
        }
        return PSX_NEVER_CYCLES;
    }
    static uint32_t to_event() { return until(0, false); }
    static uint32_t to_irq(uint32_t mask) { return until(mask, true); }
};

struct Program {
    const char* name;
    uint32_t entry;
    uint32_t a0;
    bool threads;
};

const Program kPrograms[] = {
    {"loop", TP_MAIN, 4000, false},
    {"recursion", TP_RECURSE, 300, false},
    {"tight loop", TP_SPIN, 30000, false},
    {"mask writer", TP_MASKER, 30000, false},
    {"threads", 0, 0, true},
};

class IrqFastCheck : public GuestMachine {
protected:
    void TearDown() override {
        psx_scheduler_set_devices(nullptr, 0);
        GuestMachine::TearDown();
    }

    static std::vector<Event> schedule(uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<Event> out;
        uint64_t at = 0;
        const int n = 40 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            at += 1 + rng() % 3000;
            uint32_t pick = rng() % 100;
            Event e{at, kRaise, 0};
            if (pick < 55) {
                e.value = rng() % 11;
            } else if (pick < 70) {
                e.kind = kMaskWrite;
                e.value = rng() & 0x7FFu;
            } else if (pick < 78) {
                e.kind = kSoftwareOn;
            } else if (pick < 86) {
                e.kind = kSoftwareOff;
            } else if (pick < 93) {
                e.kind = kDisable;
            } else {
                e.kind = kEnable;
            }
            out.push_back(e);
        }
        return out;
    }

    // One run of a program under the schedule; everything observable.
    std::vector<std::string> run(const Program& p, const std::vector<Event>& events, bool inline_checks,
                                 uint64_t* inline_count) {
        reset_machine();
        psx_switch_set(PSX_SW_IRQ_FAST_CHECK, inline_checks ? nullptr : "0");
        std::vector<std::string> trace;
        ScheduleDevice::events = events;
        ScheduleDevice::next = 0;
        ScheduleDevice::now = 0;
        ScheduleDevice::cpu = &ctx;
        ScheduleDevice::trace = &trace;
        auto table = machine_devices();
        PsxDeviceEntry& t = device_named(table, "timers");
        t.advance = ScheduleDevice::advance;
        t.cycles_to_event = ScheduleDevice::to_event;
        t.cycles_to_irq = ScheduleDevice::to_irq;
        t.cycles_to_observable = nullptr;
        install_devices(table);
        psx_devices_recompute_deadline();
        interrupt_write_mask_masked(0x7FFu, 0x7FFu, 32);
        ctx.cop0[PSX_COP0_SR] = 0x701;  // hardware and both software interrupts enabled

        if (p.threads) {
            make_threads();
            install_vector(TP_KHANDLER);
            set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_MAIN);
            set_word(kTcb0 + PSX_TCB_SR, 0x404);
            set_tcb_reg(kTcb0, PSX_REG_A0, 3000);
            set_tcb_reg(kTcb0, PSX_REG_RA, TP_REPORT);
            set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_WORKER);
            set_word(TP_WAKE_TCB, kTcb1);
            psx_scheduler_run(&ctx);
        } else {
            std::mt19937 rng(static_cast<uint32_t>(events.size()) * 31u + p.a0);
            for (uint32_t i = 0; i < 32; ++i) set_word(TP_MASK_TABLE + 4 * i, rng() & (i < 16 ? 0x7FFu : 0x300u));
            install_vector(TP_HANDLER);
            ctx.gpr[PSX_REG_A0] = p.a0;
            ctx.gpr[PSX_REG_RA] = 0;
            psx_dispatch(&ctx, p.entry);
        }

        char line[256];
        for (uint64_t s = 0; s < g_irqctx_seq && s < PSX_IRQCTX_RING_SIZE; ++s) {
            const PsxIrqCtxRecord& r = g_irqctx_ring[s];
            std::snprintf(line, sizeof line,
                          "delivery %llu at %llu istat %x imask %x sr %x epc %08x exit %08x reason %u same %u "
                          "restored %u until %llu",
                          static_cast<unsigned long long>(r.seq), static_cast<unsigned long long>(r.entry_cycle),
                          r.i_stat, r.i_mask, r.sr, r.epc, r.exit_pc, r.escape_reason, r.same_thread, r.restored,
                          static_cast<unsigned long long>(r.exit_cycle));
            trace.push_back(line);
        }
        uint64_t entry = 0, fast_sr = 0, fast_none = 0, checks = 0, eval = 0, deliveries = 0;
        psx_interrupt_check_path_diag(&entry, &fast_sr, &fast_none, &checks, &eval, &deliveries);
        uint64_t need_defer = 0, need_irq = 0, skip_none = 0, skip_sr = 0, skip_cooldown = 0, skip_nested = 0;
        psx_interrupt_delivery_diag(&need_defer, &need_irq, &skip_none, &skip_sr, &skip_cooldown, &skip_nested);
        std::snprintf(line, sizeof line,
                      "paths %llu %llu %llu %llu %llu %llu at-calls %llu maintenance %u entries %llu blocks %llu "
                      "outcome %x",
                      static_cast<unsigned long long>(entry), static_cast<unsigned long long>(fast_sr),
                      static_cast<unsigned long long>(fast_none), static_cast<unsigned long long>(checks),
                      static_cast<unsigned long long>(eval), static_cast<unsigned long long>(deliveries),
                      static_cast<unsigned long long>(psx_interrupt_at_calls()), psx_interrupt_fast_maintenance(),
                      static_cast<unsigned long long>(exception_entries_total),
                      static_cast<unsigned long long>(exception_reentry_blocks), psx_irq_last_outcome());
        trace.push_back(line);
        std::snprintf(line, sizeof line, "needed %llu %llu %llu %llu %llu %llu",
                      static_cast<unsigned long long>(need_defer), static_cast<unsigned long long>(need_irq),
                      static_cast<unsigned long long>(skip_none), static_cast<unsigned long long>(skip_sr),
                      static_cast<unsigned long long>(skip_cooldown), static_cast<unsigned long long>(skip_nested));
        trace.push_back(line);
        std::snprintf(line, sizeof line, "end at %llu handler %u istat %x sr %x cause %x",
                      static_cast<unsigned long long>(psx_get_cycle_count()), word(TP_HANDLER_COUNT), i_stat,
                      ctx.cop0[PSX_COP0_SR], ctx.cop0[PSX_COP0_CAUSE]);
        trace.push_back(line);
        std::string regs = "registers";
        for (uint32_t r : ctx.gpr) regs += " " + std::to_string(r);
        trace.push_back(regs);
        std::string logged = "log";
        for (uint32_t v : log()) logged += " " + std::to_string(v);
        trace.push_back(logged);
        *inline_count = psx_interrupt_inline_checks();
        ScheduleDevice::trace = nullptr;
        return trace;
    }
};

TEST_F(IrqFastCheck, InlineChecksLeaveEveryTraceAsTheFullChecksDo) {
    uint64_t inline_total = 0;
    for (const Program& p : kPrograms) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            const std::vector<Event> events = schedule(seed * 7919u + p.a0);
            uint64_t full_inline = 0, fast_inline = 0;
            const std::vector<std::string> full = run(p, events, false, &full_inline);
            const std::vector<std::string> fast = run(p, events, true, &fast_inline);
            EXPECT_EQ(full_inline, 0u);
            inline_total += fast_inline;
            ASSERT_EQ(full.size(), fast.size()) << p.name << " seed " << seed;
            for (size_t i = 0; i < full.size(); ++i) {
                ASSERT_EQ(full[i], fast[i]) << p.name << " seed " << seed << " line " << i;
            }
        }
    }
    // The comparison means something only if most checks stayed inline.
    EXPECT_GT(inline_total, 100000u);
}

// With nothing raised the tight loop's checks stay inline but for one full
// check per device deadline and per periodic poll, and each full check
// counts the inline ones before it.
TEST_F(IrqFastCheck, QuietLoopStaysInlineAndCountsEveryCheck) {
    psx_devices_recompute_deadline();
    ctx.cop0[PSX_COP0_SR] = 0x401;
    i_mask = 0x7FF;
    ctx.gpr[PSX_REG_A0] = 100000;
    ctx.gpr[PSX_REG_RA] = 0;
    psx_dispatch(&ctx, TP_SPIN);
    const uint64_t checks = psx_interrupt_at_calls();
    EXPECT_GE(checks, 100000u);
    EXPECT_GT(psx_interrupt_inline_checks(), checks * 9 / 10);
    uint64_t entry = 0, fast_none = 0;
    psx_interrupt_check_path_diag(&entry, nullptr, &fast_none, nullptr, nullptr, nullptr);
    EXPECT_EQ(fast_none, entry);
    EXPECT_GE(entry, checks);
}

// Each way something becomes due outside a full check brings the next check
// back to the full path.
TEST_F(IrqFastCheck, EveryRaiseOfSomethingDueLowersTheDeadline) {
    struct Case {
        const char* what;
        void (*prepare)();
        void (*make_due)(CPUState*);
    } cases[] = {
        {"line raised", [] {}, [](CPUState*) { psx_irq_raise(4, 0); }},
        {"mask written over a raised line",
         [] {
             interrupt_write_mask_masked(0x7DFu, 0x7FFu, 32);
             psx_irq_raise(5, 0);
         },
         [](CPUState*) { interrupt_write_mask_masked(0x7FFu, 0x7FFu, 32); }},
        {"lobby request", [] {}, [](CPUState*) { psx_request_return_to_lobby(); }},
        {"time frozen", [] {},
         [](CPUState*) {
             static PsxCycleFreezeRecord r;
             psx_cycle_freeze_begin(&r, 0, nullptr);
         }},
        {"state restored", [] {}, [](CPUState* c) { psx_cycles_resync_after_restore(c); }},
        {"deferred switch put back", [] {}, [](CPUState*) { psx_irq_deferred_switch_put(0, 0, 1); }},
        {"run loop escape latched", [] {}, [](CPUState*) { psx_scheduler_arm_resume(TP_MAIN_LOOP); }},
    };
    for (const Case& c : cases) {
        reset_machine();
        ctx.cop0[PSX_COP0_SR] = 0x401;
        interrupt_write_mask_masked(0x7FFu, 0x7FFu, 32);
        psx_devices_recompute_deadline();
        c.prepare();
        psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);  // nothing pending: arms
        ASSERT_GT(g_psx_irq_check_deadline, psx_cycle_count) << c.what;
        c.make_due(&ctx);
        EXPECT_EQ(g_psx_irq_check_deadline, 0u) << c.what;
    }
}

TEST_F(IrqFastCheck, ANearerDeviceDeadlineLowersTheWordAndAFartherOneDoesNot) {
    ctx.cop0[PSX_COP0_SR] = 0x401;
    psx_devices_recompute_deadline();
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    const uint64_t armed = g_psx_irq_check_deadline;
    ASSERT_EQ(armed, psx_next_service_cycle);
    g_psx_irq_check_deadline = armed - 10;
    psx_devices_recompute_deadline();
    EXPECT_EQ(g_psx_irq_check_deadline, armed - 10);
    g_psx_irq_check_deadline = armed + 100;
    psx_devices_recompute_deadline();
    EXPECT_EQ(g_psx_irq_check_deadline, psx_next_service_cycle);
}

}  // namespace
}  // namespace Tamarind::test
