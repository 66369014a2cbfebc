// A machine for dispatch-road tests: cleared memory and clock, a CPU context
// on the bus callbacks, the test program's tables and a test BIOS backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu_state.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dispatch/traps.h"
#include "runtime/interrupts/irq_delivery.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "support/temp_dir.h"
#include "translated/test_program.h"

extern "C" {
extern const PsxGameTables k_test_game_tables;
extern const PsxBiosTables test_bios_tables;
}

namespace tamarind::test {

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

class GuestMachine : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : kEnv) unsetenv(v);
        cwd_ = std::make_unique<ScopedCwd>(dir_.path());
        reset_machine_core();
        dirty_ram_reset_for_boot();
        interrupts_init();
        psx_interrupts_reset_env_for_test();
        dirty_ram_reset_for_test();
        psx_kernel_bless_reset_for_boot();
        psx_traps_reset_for_test();
        psx_guest_threads_reset_for_test();
        psx_store_rules_reset_for_test();
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        std::memset(&psx_bios_image, 0, sizeof psx_bios_image);
        psx_game_tables_install(&k_test_game_tables);
        psx_bios_set_active(&test_backend());
        g_sched_return_tcb = 0;
        g_sched_top_level_resume = 0;
        g_sched_restore_edge_check = 0;
        g_sched_resume_armed = 0;
        psx_clear_return_to_lobby();
        load_program();
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }

    void TearDown() override {
        psx_game_tables_install(nullptr);
        psx_bios_set_active(nullptr);
        reset_machine_core();
        for (const char* v : kEnv) unsetenv(v);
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

    static constexpr const char* kEnv[] = {
        "PSX_FAIL_FAST_UNKNOWN_DISPATCH", "PSX_KERNEL_BLESS", "PSX_KERNEL_PATCH_RANGES",
        "PSX_KERNEL_BLESS_PARANOID", "PSX_FORCE_INTERP", "PSX_SHELLWIN_INTERP", "PSX_HLE_SCHEDULER",
        "PSX_FIBER_STACK_KB", "PSX_SAME_THREAD_RESTORE", "PSX_DEFER_SWITCH", "PSX_QUILL_CARD_EVCB_PROTECT"};

    CPUState ctx{};
    TempDir dir_;
    std::unique_ptr<ScopedCwd> cwd_;
};

}  // namespace tamarind::test
