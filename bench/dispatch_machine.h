// The machine of the dispatch-road benchmarks: memory, guest clock and
// interrupts at power-on, a CPU context on the bus, a BIOS backend that
// dispatches over the benchmark's own rows (the built-in BIOS's windows),
// the exception vector pointing at the benchmark's handler at 0xBFC00400,
// interrupts enabled in Status and the given lines in I_MASK.
#pragma once

#include <cstdint>

#include "psx_generated.h"
#include "psx_irq.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"

namespace bench {

constexpr uint32_t kVectorHandler = 0xBFC00400u;

// The interrupt handler's first steps as the translated handler takes them:
// its block opens, its entry is charged and I_STAT is acknowledged.
inline void handler_acknowledge(CPUState* ctx) {
    g_psx_cyc_bb_defer++;
    ctx->pc = 0;
    psx_cpu_charge(12);
    g_debug_last_store_pc = kVectorHandler + 4u;
    psx_native_store_word(ctx->write_word, 0x1F801070u, ~psx_native_span_word(ctx->read_word, 0x1F801070u));
}

// The handler's RFE: Status pops its mode stack.
inline void handler_return_from_exception(CPUState* ctx) {
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_rfe_mark_escape();
}

template <const PsxBiosDispatchEntry* Rows, uint32_t Count>
struct DispatchMachine {
    static constexpr PsxBiosDispatcher kDispatcher = {Rows, Count, 0x500u, 0x4BA0u, 0x1FC1E4D4u, 0x1FC22B74u,
                                                      0x30000u, 0x43D44u, 0x1FBDA500u, 0x60425B00u};
    static void dispatch(CPUState* ctx, uint32_t target) { psx_dispatch_run(&kDispatcher, ctx, target, 0); }
    static void dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc) {
        psx_dispatch_run(&kDispatcher, ctx, target, return_pc);
    }
    static constexpr PsxBiosBackend kBackend = {nullptr, dispatch, dispatch_call, nullptr, 0, nullptr, 0};

    CPUState ctx{};
    explicit DispatchMachine(uint32_t irq_mask) {
        psx_runtime_reset_all();
        memory_init(nullptr);
        psx_cycles_reset_for_boot();
        interrupts_init();
        psx_cpu_context_reset(&ctx);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        psx_bios_set_active(&kBackend);
        // lui k0, 0xBFC0; addiu k0, k0, 0x400
        psx_host_write_word(0x80000080u, 0x3C1ABFC0u);
        psx_host_write_word(0x80000084u, 0x275A0400u);
        ctx.cop0[PSX_COP0_SR] = 0x401;
        interrupt_write_mask_masked(irq_mask, 0x7FFu, 32);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        psx_devices_recompute_deadline();
    }
    ~DispatchMachine() {
        psx_bios_set_active(nullptr);
        psx_runtime_reset_all();
    }
    DispatchMachine(const DispatchMachine&) = delete;
    DispatchMachine& operator=(const DispatchMachine&) = delete;
};

}  // namespace bench
