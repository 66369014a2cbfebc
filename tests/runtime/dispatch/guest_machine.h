// A machine for dispatch-road tests: cleared memory and clock, a CPU context
// on the bus callbacks, the test program's tables and a test BIOS backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu_state.h"
#include "runtime/core/switches.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "support/temp_dir.h"
#include "translated/test_program.h"

extern "C" {
extern const PsxGameTables k_test_game_tables;
extern const PsxBiosTables test_bios_tables;
}

namespace Tamarind::test {

// The test BIOS's dispatcher uses the built-in BIOS's windows.
inline PsxBiosDispatcher& test_dispatcher() {
    static PsxBiosDispatcher d = {test_bios_tables.dispatch, test_bios_tables.dispatch_count,
                                  0x500u, 0x4BA0u, 0x1FC1E4D4u, 0x1FC22B74u,
                                  0x30000u, 0x43D44u, 0x1FBDA500u, 0x60425B00u};
    return d;
}

inline void test_dispatch(CPUState* ctx, uint32_t target) { psx_dispatch_run(&test_dispatcher(), ctx, target, 0); }
inline void test_dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc) {
    psx_dispatch_run(&test_dispatcher(), ctx, target, return_pc);
}

inline const PsxBiosBackend& test_backend() {
    static const PsxBiosBackend b = {nullptr,
                                     test_dispatch,
                                     test_dispatch_call,
                                     test_bios_tables.kernel_bodies,
                                     test_bios_tables.kernel_body_count,
                                     test_bios_tables.patch_ranges,
                                     test_bios_tables.patch_range_count};
    return b;
}

// Counts the guest addresses execution reports that nothing could run (the
// report the diagnostics install at start-up) while it lives.
class UnknownDispatches {
public:
    UnknownDispatches() {
        count_ = 0;
        PsxExecDiagHooks hooks{};
        hooks.unknown_dispatch = [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { ++count_; };
        psx_set_exec_diag_hooks(&hooks);
    }
    ~UnknownDispatches() { psx_set_exec_diag_hooks(nullptr); }
    UnknownDispatches(const UnknownDispatches&) = delete;
    UnknownDispatches& operator=(const UnknownDispatches&) = delete;
    uint64_t count() const { return count_; }

private:
    static inline uint64_t count_ = 0;
};

// Guest addresses of the kernel's thread table that make_threads() builds.
inline constexpr uint32_t kPcb = 0x200, kTcbs = 0x1000, kTcb0 = 0x1000, kTcb1 = 0x10C0;

class GuestMachine : public ::testing::Test {
protected:
    void SetUp() override {
        cwd_ = std::make_unique<ScopedCwd>(dir_.path());
        reset_machine();
    }

    // A cleared machine with the test program loaded; table-driven tests
    // call it again between cases.
    virtual void reset_machine() {
        reset_switches();
        reset_machine_core();
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        std::memset(&psx_bios_image, 0, sizeof psx_bios_image);
        psx_game_tables_install(&k_test_game_tables);
        psx_bios_set_active(&test_backend());
        load_program();
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }

    void TearDown() override {
        psx_game_tables_install(nullptr);
        psx_bios_set_active(nullptr);
        reset_machine_core();
        reset_switches();
    }

    // The switches below are read once and kept: unset (their kept values go
    // with the one reset).
    void reset_switches() {
        for (PsxSwitchId v : kSwitches) psx_switch_set(v, nullptr);
    }

    // Writes the program's code words and registers them as the text image.
    void load_program() {
        std::string image(TP_CODE_END - TP_MAIN, '\0');
        for (uint32_t a = TP_MAIN; a < TP_CODE_END; a += 4) {
            uint32_t w = tp_code_word(a);
            std::memcpy(&image[a - TP_MAIN], &w, 4);
            std::memcpy(ram + (a & 0x1FFFFFu), &w, 4);
        }
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(TP_MAIN & 0x1FFFFFFFu, reinterpret_cast<const uint8_t*>(image.data()),
                                      static_cast<uint32_t>(image.size()));
    }

    uint32_t word(uint32_t a) const {
        uint32_t v;
        std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
        return v;
    }
    void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }

    // Installs the exception vector stub "lui k0, hi; addiu k0, k0, lo; jr k0".
    void install_vector(uint32_t handler) {
        uint32_t lo = handler & 0xFFFFu, hi = (handler >> 16) + ((lo & 0x8000u) ? 1u : 0u);
        set_word(0x80000080u, 0x3C1A0000u | hi);
        set_word(0x80000084u, 0x275A0000u | lo);
        set_word(0x80000088u, 0x03400008u);
    }

    // The kernel's system table: a process control block and two TCBs in use,
    // thread 0 current and resuming at TP_THREAD0, thread 1 at TP_THREAD1.
    void make_threads() {
        set_word(0x108, kPcb);
        set_word(0x110, kTcbs);
        set_word(0x114, 4 * PSX_TCB_SIZE);
        set_word(kPcb, kTcb0);
        set_word(kTcb0, PSX_TCB_STATUS_IN_USE);
        set_word(kTcb1, PSX_TCB_STATUS_IN_USE);
        set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_THREAD1);
        set_word(kTcb1 + 8 + 4 * PSX_REG_SP, 0x801F0000u);
        set_word(kTcb1 + PSX_TCB_SR, 0x404);  // pushed IEc: restores as enabled
        set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_THREAD0);
        set_word(kTcb0 + 8 + 4 * PSX_REG_SP, 0x801FFF00u);
        ctx.pc = TP_THREAD0;
        ctx.gpr[PSX_REG_RA] = 0;
    }
    void set_tcb_reg(uint32_t tcb, int reg, uint32_t v) { set_word(tcb + 8 + 4 * reg, v); }
    // The values the test program logged, in order.
    std::vector<uint32_t> log() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < word(TP_LOG_LEN) && i < 16; ++i) out.push_back(word(TP_LOG + 4 * i));
        return out;
    }

    static constexpr PsxSwitchId kSwitches[] = {
        PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, PSX_SW_KERNEL_BLESS, PSX_SW_KERNEL_PATCH_RANGES,
        PSX_SW_KERNEL_BLESS_PARANOID, PSX_SW_FORCE_INTERP, PSX_SW_SHELLWIN_INTERP, PSX_SW_HLE_SCHEDULER,
        PSX_SW_FIBER_STACK_KB, PSX_SW_SAME_THREAD_RESTORE, PSX_SW_DEFER_SWITCH, PSX_SW_QUILL_CARD_EVCB_PROTECT};

    CPUState ctx{};
    TempDir dir_;
    std::unique_ptr<ScopedCwd> cwd_;
};

// A device in the root counters' slot that raises one interrupt line once a
// countdown of guest cycles has passed, driven by the device scheduler.
struct CountdownDevice {
    static inline uint32_t remaining = 0;
    static inline int line = 4;
    static void advance(uint32_t n) {
        if (remaining == 0) return;
        if (n >= remaining) {
            remaining = 0;
            psx_irq_raise(line, 0);
        } else {
            remaining -= n;
        }
    }
    static uint32_t to_irq(uint32_t mask) {
        if (remaining == 0 || !(mask & (1u << line))) return 0xFFFFFFFFu;
        return remaining;
    }
};

// The guest machine with the countdown device and the exception vector at
// the test program's handler.
class InterruptMachine : public GuestMachine {
protected:
    void reset_machine() override {
        GuestMachine::reset_machine();
        CountdownDevice::remaining = 0;
        install_timers_double<CountdownDevice::advance, CountdownDevice::to_irq>();
        psx_devices_recompute_deadline();
        install_vector(TP_HANDLER);
    }
    void TearDown() override {
        CountdownDevice::remaining = 0;
        psx_scheduler_set_devices(nullptr, 0);
        GuestMachine::TearDown();
    }
    // Line 4 enabled with interrupts on; it is raised after `cycles`.
    void raise_after(uint32_t cycles) {
        i_mask = 1u << CountdownDevice::line;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        CountdownDevice::remaining = cycles;
        psx_devices_recompute_deadline();
    }
};

}  // namespace Tamarind::test
