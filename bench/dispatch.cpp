// Dispatch road costs: a guest call and return through the dispatcher, one
// interrupt check with nothing pending, and the guest instruction rate of a
// translated tight loop (four guest instructions per pass, charged and
// checked as the translated-function contract requires).
#include <benchmark/benchmark.h>

#include <cstring>

#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"

namespace {

constexpr uint32_t kDouble = 0x1FC00100u, kSpin = 0x1FC00200u, kReturn = 0xBFC00300u;

void bench_double(CPUState* ctx) {
    g_psx_cyc_bb_defer++;
    ctx->pc = 0;
    psx_cpu_charge(2);
    ctx->gpr[PSX_REG_V0] = ctx->gpr[PSX_REG_A0] * 2u;
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, ctx->gpr[PSX_REG_RA]);
    ctx->pc = ctx->gpr[PSX_REG_RA];
    psx_cyc_bb_defer_end();
}

void bench_spin(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    g_psx_cyc_bb_defer++;
    ctx->pc = 0;
    psx_cpu_charge(1);
    r[PSX_REG_T0] = 0;
    do {
        psx_cpu_charge(4);
        r[PSX_REG_T0] += 1;
        r[9] += r[PSX_REG_T0];
        psx_cyc_batch_flush();
        psx_check_interrupts_at(ctx, r[PSX_REG_T0] < r[PSX_REG_A0] ? 0xBFC00204u : 0xBFC00214u);
    } while (r[PSX_REG_T0] < r[PSX_REG_A0]);
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, r[PSX_REG_RA]);
    ctx->pc = r[PSX_REG_RA];
    psx_cyc_bb_defer_end();
}

const PsxBiosDispatchEntry kRows[] = {{kDouble, 0, bench_double}, {kSpin, 0, bench_spin}};
const PsxBiosDispatcher kDispatcher = {kRows, 2, 0x500u, 0x4BA0u, 0x1FC1E4D4u, 0x1FC22B74u,
                                       0x30000u, 0x43D44u, 0x1FBDA500u, 0x60425B00u};

struct Machine {
    CPUState ctx{};
    Machine() {
        psx_runtime_reset_all();
        memory_init(nullptr);
        psx_cycles_reset_for_boot();
        interrupts_init();
        psx_cpu_context_reset(&ctx);
        ctx.cop0[PSX_COP0_SR] = 0x401;
        i_mask = 0x7FF;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }
};

void BM_DispatchCallAndReturn(benchmark::State& state) {
    Machine m;
    for (auto _ : state) {
        m.ctx.gpr[PSX_REG_A0] = 21;
        m.ctx.gpr[PSX_REG_RA] = kReturn;
        psx_dispatch_run(&kDispatcher, &m.ctx, 0xBFC00100u, kReturn);
        benchmark::DoNotOptimize(m.ctx.gpr[PSX_REG_V0]);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["dispatches_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchCallAndReturn);

void BM_InterruptCheckNothingPending(benchmark::State& state) {
    Machine m;
    uint32_t pc = 0x80011000u;
    for (auto _ : state) {
        psx_check_interrupts_at(&m.ctx, pc);
        pc += 4;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterruptCheckNothingPending);

void BM_TranslatedTightLoop(benchmark::State& state) {
    Machine m;
    const uint32_t passes = 1u << 16;
    for (auto _ : state) {
        m.ctx.gpr[PSX_REG_A0] = passes;
        m.ctx.gpr[PSX_REG_RA] = kReturn;
        psx_dispatch_run(&kDispatcher, &m.ctx, 0xBFC00200u, kReturn);
        benchmark::DoNotOptimize(m.ctx.gpr[9]);
    }
    const double guest_instructions = static_cast<double>(state.iterations()) * passes * 4.0;
    state.counters["guest_MIPS"] = benchmark::Counter(guest_instructions / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TranslatedTightLoop);

}  // namespace
