// A machine for translated BIOS routines without the real image: cleared
// memory and clock, the built-in backend active over a test image record, the
// kernel-call vectors and exception vector in low RAM, image data the
// routines read put at their addresses by the test, callees that are not
// built stubbed through the dispatcher's override hook, and guest calls run
// to a sentinel return address within a step limit. Guest traps end through
// the fatal-halt path, which the fixture catches.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cpu_state.h"
#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/fatal.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "support/temp_dir.h"

extern "C" {
extern const PsxBiosTables Zovirarodu_psx_bios_tables;
}

namespace Tamarind::test {

// Kernel layout the tests build (the start-up would build it from the image).
inline constexpr uint32_t kChainTable = 0x6000u;  // four classes of 8 bytes
inline constexpr uint32_t kProcess = 0x6100u;     // word 0: running record
inline constexpr uint32_t kTcb0 = 0x6200u, kTcb1 = 0x62C0u;
inline constexpr uint32_t kEventTable = 0x7400u;
inline constexpr uint32_t kExcStack = 0x7F00u;
inline constexpr uint32_t kJumpBuffer = 0x4B4Cu;
inline constexpr uint32_t kSentinel = 0x80FF0000u;  // return address of a test's call
inline constexpr uint32_t kKernelRomOffset = 0x1E4D4u;

// The image record a test registers as the built-in backend's source image.
inline PsxBiosImage test_image_record(uint32_t crc, uint32_t size) {
    PsxBiosImage img = *Zovirarodu_psx_bios_backend.image;
    img.crc32 = crc;
    img.size = size;
    img.image_id = "TESTIMAGE";
    img.bundled = 0;
    return img;
}

class BiosMachine : public ::testing::Test {
protected:
    struct Outcome {
        bool returned = false;   // came back to the sentinel
        bool step_limit = false; // the dispatcher ran more steps than allowed
        bool stopped = false;    // a stand-in ended the run (stop_run)
        std::string fatal;       // the fatal-halt text of a guest trap
        uint64_t steps = 0;
    };

    void SetUp() override {
        cwd_ = std::make_unique<ScopedCwd>(dir_.path());
        reset_machine();
    }
    void TearDown() override {
        psx_set_func_override_hook(nullptr);
        psx_fatal_set_exit_for_test(nullptr);
        psx_fatal_reset_for_test();
        psx_bios_set_active(nullptr);
        if (reset_at_teardown_) reset_machine_core();
        s_self = nullptr;
    }
    // A fuzz target sets a fresh machine up for every input, and the set-up
    // resets the runtime before anything else: the tear-down leaves the
    // reset to it (the machine must outlive the next set-up, whose reset
    // still reaches this one's context), and goes back to the first folder.
    void end_input() {
        reset_at_teardown_ = false;
        TearDown();
        cwd_.reset();
    }

    void reset_machine() {
        // The switches the dispatch road reads: unset (their kept values go
        // with the one reset).
        for (PsxSwitchId v : {PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, PSX_SW_KERNEL_BLESS, PSX_SW_KERNEL_PATCH_RANGES,
                              PSX_SW_KERNEL_BLESS_PARANOID, PSX_SW_FORCE_INTERP, PSX_SW_HLE_SCHEDULER})
            psx_switch_set(v, nullptr);
        reset_machine_core();
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        psx_game_tables_install(nullptr);
        image_ = test_image_record(0x1234ABCDu, 0x80000u);
        backend_ = Zovirarodu_psx_bios_backend;
        backend_.image = &image_;
        psx_bios_activate(&backend_);
        stubs_.clear();
        answer_rest = nullptr;
        s_self = this;
        psx_set_func_override_hook(hook);
        psx_fatal_reset_for_test();
        psx_fatal_set_exit_for_test(fatal_exit);
        install_vectors();
        install_patch_words();
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }

    // Guest RAM (any segment) as words, halves and bytes.
    static uint32_t off(uint32_t a) { return a & 0x1FFFFFu; }
    uint32_t word(uint32_t a) const {
        uint32_t v;
        std::memcpy(&v, ram + off(a & ~3u), 4);
        return v;
    }
    void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + off(a & ~3u), &v, 4); }
    uint8_t byte(uint32_t a) const { return ram[off(a)]; }

    // A word of the kernel image: in kernel RAM and in the ROM's kernel copy,
    // so the translation of the routine that holds it stays usable.
    void set_kernel_word(uint32_t a, uint32_t v) {
        set_word(a, v);
        std::memcpy(bios_rom + kKernelRomOffset + (a - 0x500u), &v, 4);
    }

    // The exception vector (lui k0 / addiu k0 / jr k0 to 0x27AC) and the
    // kernel-call stubs (addiu t0, zero, dispatcher / jr t0).
    void install_vectors() {
        set_word(0x80, 0x3C1A0000u);
        set_word(0x84, 0x275A27ACu);
        set_word(0x88, 0x03400008u);
        set_word(0x8C, 0);
        const uint32_t targets[3] = {0x2A80u, 0x2AA0u, 0x2AC0u};
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t v = 0xA0u + 0x10u * i;
            set_word(v, 0x24080000u | targets[i]);
            set_word(v + 4, 0x01000008u);
            set_word(v + 8, 0);
            set_word(v + 12, 0);
        }
    }

    void install_patch_words() {
        for (uint32_t i = 0; i < Zovirarodu_psx_bios_tables.patch_range_count; ++i) {
            const PsxKernelPatchRange& pr = Zovirarodu_psx_bios_tables.patch_ranges[i];
            for (uint32_t a = pr.start; a < pr.end; a += 4) set_kernel_word(a, patch_image_word(a));
        }
    }
    static uint32_t patch_image_word(uint32_t a) {
        static const std::map<uint32_t, uint32_t> words = {
            {0x27BC, 0x241A0100u}, {0x27C0, 0x8F5A0008u}, {0x27C8, 0x8F5A0000u}, {0x27D0, 0x235A0008u},
            {0x27D4, 0xAF410004u}, {0x27D8, 0xAF420008u}, {0x27DC, 0xAF43000Cu}, {0x27E0, 0xAF5F007Cu},
            {0x357C, 0x8C621074u}, {0x3584, 0x30420080u}, {0x3588, 0x10400044u}};
        auto it = words.find(a);
        return it == words.end() ? 0u : it->second;
    }

    // The table of tables with a process block, two thread records (record 0
    // running), four empty chain classes, an event table of n records, the
    // exception stack and the kernel jump buffer.
    void make_kernel_tables(uint32_t event_records = 0) {
        set_word(0x100, kChainTable);
        set_word(0x104, 0x20);
        set_word(0x108, kProcess);
        set_word(0x10C, 4);
        set_word(0x110, kTcb0);
        set_word(0x114, 2 * 0xC0);
        set_word(0x120, kEventTable);
        set_word(0x124, 28 * event_records);
        set_word(kProcess, kTcb0);
        set_word(kTcb0, 0x4000);
        set_word(kTcb1, 0x4000);
        set_word(0x4B84, kExcStack);
        set_word(0x4BF8, kJumpBuffer);
    }
    void link_element(uint32_t cls, uint32_t element, uint32_t first, uint32_t second) {
        set_word(element, word(kChainTable + 8 * cls));
        set_word(element + 4, second);
        set_word(element + 8, first);
        set_word(kChainTable + 8 * cls, element);
    }
    uint32_t saved_reg(uint32_t tcb, int reg) const { return word(tcb + 8 + 4 * reg); }
    void set_saved_reg(uint32_t tcb, int reg, uint32_t v) { set_word(tcb + 8 + 4 * reg, v); }

    // A native stand-in for the guest routine at address: it runs, then the
    // dispatcher continues at ra.
    void stub(uint32_t address, std::function<void(CPUState&)> fn) { stubs_[address & 0x1FFFFFFFu] = std::move(fn); }
    // Ends the run of call() or resume() from inside a stand-in, quietly
    // (Outcome::stopped); the native frames of the run are abandoned.
    [[noreturn]] static void stop_run() { longjmp(s_self->abort_, 3); }
    // The guest routine at address runs again, its stand-in removed.
    void unstub(uint32_t address) { stubs_.erase(address & 0x1FFFFFFFu); }
    // Answers every dispatch no stand-in takes, given the physical address:
    // true when it took it (the dispatcher continues at ra), false to let the
    // dispatch go on as usual.
    std::function<bool(CPUState&, uint32_t)> answer_rest;
    // Counts calls and returns v0.
    void counting_stub(uint32_t address, int* calls, uint32_t v0) {
        stub(address, [calls, v0](CPUState& c) {
            ++*calls;
            c.gpr[PSX_REG_V0] = v0;
        });
    }

    // Calls target with ra = the sentinel and runs the dispatcher until the
    // guest returns there, a trap halts it or the step limit passes.
    Outcome call(uint32_t target, uint64_t step_limit = 100000) {
        ctx.gpr[PSX_REG_RA] = kSentinel;
        return guarded(step_limit, [&] {
            psx_dispatch_call(&ctx, target, kSentinel);
            return true;
        });
    }

    // Continues the guest at pc with the registers as they are (a resume
    // point: the dispatcher enters through its resume entry) until it
    // returns to the sentinel, a trap halts it or the step limit passes.
    // Back at the sentinel the software interrupt requests are dropped, so
    // nothing is delivered once the guest has returned.
    Outcome resume(uint32_t pc, uint64_t step_limit = 100000) {
        bool back = false;
        stub(kSentinel, [&back](CPUState& c) {
            back = true;
            c.cop0[PSX_COP0_CAUSE] &= ~0x300u;
            c.gpr[PSX_REG_RA] = 0;  // the dispatcher stops at a next pc of 0
        });
        const Outcome out = guarded(step_limit, [&] {
            psx_dispatch(&ctx, pc);
            return back;
        });
        stubs_.erase(kSentinel & 0x1FFFFFFFu);
        return out;
    }

    // A call during which every interrupt check switches the guest away: the
    // software interrupt stays raised, so each check enters the exception
    // path, whose stand-in ends the run there (as a switch to another guest
    // thread, or a state saved at that point), and the guest comes back
    // through the resume entry of the check's address with the registers it
    // had. What the routine returns and leaves in memory must be what one
    // uninterrupted call gives. switches holds the address of every check.
    struct SwitchedCall {
        bool returned = false;
        std::string fatal;
        std::vector<uint32_t> switches;
    };
    // With check_resume_address_first set, for translated game routines.
    bool check_resume_address_first = false;
    SwitchedCall call_switching(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        SwitchedCall out;
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        static uint32_t s_epc, s_check;
        stub(0x27ACu, [](CPUState& c) {
            s_epc = c.cop0[PSX_COP0_EPC];
            s_check = psx_last_irq_check_pc();
            stop_run();
        });
        const int32_t defer = g_psx_cyc_bb_defer;
        ctx.cop0[PSX_COP0_SR] |= 0x101u;
        ctx.cop0[PSX_COP0_CAUSE] |= 0x100u;
        Outcome o = call(routine);
        while (o.stopped && out.switches.size() < 100000) {
            // Out of the exception as its return would leave it, and every
            // native frame of the run abandoned.
            const uint32_t sr = ctx.cop0[PSX_COP0_SR];
            ctx.cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
            psx_irq_delivery_reset();
            g_psx_cyc_bb_defer = defer;
            g_psx_dispatch_depth = 0;
            if (s_check == kSentinel) {
                o.returned = true;  // the check of the return to the test
                break;
            }
            out.switches.push_back(s_epc);
            if (s_epc == PSX_EXC_SENTINEL) {
                out.fatal = "the check that continues at 0x" + hex(s_check) + " has no resume point";
                break;
            }
            if (check_resume_address_first) {
                // The game's dispatch checks interrupts at the row it enters:
                // that check is made here first, with interrupts off so that
                // it only notes the address, and does not switch again.
                ctx.cop0[PSX_COP0_SR] &= ~1u;
                psx_check_interrupts_at(&ctx, s_epc);
                ctx.cop0[PSX_COP0_SR] |= 1u;
            }
            o = resume(s_epc);
        }
        ctx.cop0[PSX_COP0_CAUSE] &= ~0x300u;
        unstub(0x27ACu);
        if (out.fatal.empty()) out.fatal = o.fatal;
        out.returned = o.returned;
        return out;
    }
    static std::string hex(uint32_t v) {
        char t[16];
        std::snprintf(t, sizeof t, "%08X", v);
        return t;
    }

    // Calls routine with a0..a3 through call() and returns v0; the guest
    // must come back to the sentinel.
    uint32_t call_routine(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        Outcome o = call(routine);
        EXPECT_TRUE(o.returned) << std::hex << routine << " " << o.fatal << (o.step_limit ? " step limit" : "");
        return ctx.gpr[PSX_REG_V0];
    }

    // The four root-counter and vertical-blank chain elements as the kernel
    // image holds them (element n at 0x45EC + 16n: second, first handler).
    void install_rcnt_elements() {
        const uint32_t first[4] = {0x1B7C, 0x1B24, 0x1ACC, 0x1A74}, second[4] = {0x1C6C, 0x1C38, 0x1C04, 0x1BD0};
        for (uint32_t n = 0; n < 4; ++n) {
            set_kernel_word(0x45EC + 16 * n + 4, second[n]);
            set_kernel_word(0x45EC + 16 * n + 8, first[n]);
        }
    }

    // The guest idles at idle_pc: guest time passes in charges of `step`
    // cycles (0: straight to the next device deadline) and interrupts are
    // taken at the idle loop, until done() holds or the cycles run out.
    // Answers whether done() held.
    uint32_t idle_pc = 0x80070000u;
    bool idle_until(const std::function<bool()>& done, uint64_t max_cycles, uint32_t step = 16) {
        const uint64_t end = psx_cycle_count + max_cycles;
        bool met = false;
        stub(idle_pc, [&](CPUState& c) {
            met = done();
            if (met || psx_cycle_count >= end) {
                c.gpr[PSX_REG_RA] = kSentinel;
                return;
            }
            uint64_t n = step;
            if (n == 0) n = psx_next_service_cycle > psx_cycle_count ? psx_next_service_cycle - psx_cycle_count : 1;
            psx_cpu_charge(static_cast<uint32_t>(n < 0x100000u ? n : 0x100000u));
            psx_cyc_batch_flush();
            psx_check_interrupts_at(&c, idle_pc);
            c.gpr[PSX_REG_RA] = idle_pc;
        });
        const Outcome o = call(idle_pc, 400'000'000);
        stub(idle_pc, [](CPUState& c) { c.gpr[PSX_REG_RA] = kSentinel; });
        EXPECT_TRUE(o.returned) << o.fatal << (o.step_limit ? " step limit" : "");
        return met;
    }
    // Guest time with nothing to wait for.
    void idle(uint64_t cycles) {
        idle_until([] { return false; }, cycles);
    }

    // Runs one translated routine natively (no dispatcher), as the
    // dispatcher would; returns the cycles it charged.
    uint64_t run_native(void (*fn)(CPUState*)) {
        psx_cyc_batch_flush();
        const uint64_t before = psx_cycle_count;
        fn(&ctx);
        psx_cyc_batch_flush();
        return psx_cycle_count - before;
    }

    // Runs the dispatch in run (which answers whether the guest came back)
    // under the step limit, catching traps and stand-ins that end the run
    // (tests that enter the guest another way, as the scheduler's run loop
    // of a guest thread, use it too).
    template <class Run>
    Outcome guarded(uint64_t step_limit, Run run) {
        Outcome out;
        ctx.pc = 0;
        steps_ = 0;
        step_limit_ = step_limit;
        fatal_armed_ = true;
        const int why = setjmp(abort_);
        if (why == 0) {
            out.returned = run();
        } else if (why == 1) {
            out.step_limit = true;
        } else if (why == 3) {
            out.stopped = true;
        } else {
            const char* reason = psx_fatal_reason();
            out.fatal = reason ? reason : "(fatal)";
        }
        fatal_armed_ = false;
        out.steps = steps_;
        return out;
    }

    CPUState ctx{};
    TempDir dir_;
    std::unique_ptr<ScopedCwd> cwd_;
    bool reset_at_teardown_ = true;

private:
    static int hook(CPUState* c, uint32_t physical) {
        BiosMachine* self = s_self;
        if (!self) return 0;
        if (++self->steps_ > self->step_limit_ && self->fatal_armed_) longjmp(self->abort_, 1);
        auto it = self->stubs_.find(physical);
        if (it == self->stubs_.end()) return self->answer_rest && self->answer_rest(*c, physical) ? 1 : 0;
        it->second(*c);
        return 1;
    }
    static void fatal_exit(int) {
        if (s_self && s_self->fatal_armed_) longjmp(s_self->abort_, 2);
        // A trap outside call(): end as the real path would.
        std::_Exit(1);
    }

    static inline BiosMachine* s_self = nullptr;
    PsxBiosImage image_{};
    PsxBiosBackend backend_{};
    std::map<uint32_t, std::function<void(CPUState&)>> stubs_;
    jmp_buf abort_;
    uint64_t steps_ = 0, step_limit_ = 0;  // the limit holds inside call() only
    bool fatal_armed_ = false;
};

}  // namespace Tamarind::test
