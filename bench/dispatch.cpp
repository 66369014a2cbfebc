// Dispatch road costs: a guest call and return through the dispatcher, one
// interrupt check with nothing pending (inline, and the full check that
// runs when something may be due), and the guest instruction rate of a
// translated tight loop (four guest instructions per pass, charged and
// checked as the translated-function contract requires) on the machine's
// own devices, with every interrupt line enabled and taken by a handler
// that acknowledges it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "dispatch_machine.h"
#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/core/switches.h"

namespace {

constexpr uint32_t kDouble = 0x1FC00100u, kSpin = 0x1FC00200u, kReturn = 0xBFC00300u, kHandler = bench::kVectorHandler,
                   kPoll = 0xBFC00500u;
constexpr uint32_t kInterruptCount = 0x80080000u; // the handler counts here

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

// The interrupt handler: acknowledges I_STAT and returns with RFE.
void bench_handler(CPUState* ctx) {
    bench::handler_acknowledge(ctx);
    g_debug_last_store_pc = kHandler + 8u;
    psx_native_store_word(ctx->write_word, kInterruptCount, psx_native_span_word(ctx->read_word, kInterruptCount) + 1u);
    bench::handler_return_from_exception(ctx);
    uint32_t epc = ctx->cop0[PSX_COP0_EPC];
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, epc);
    ctx->pc = epc;
    psx_cyc_bb_defer_end();
}

// A guest waiting for interrupts: polls the handler's count until it reaches
// a0 (a load, a compare and a branch per pass).
void bench_poll(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    g_psx_cyc_bb_defer++;
    ctx->pc = 0;
    do {
        psx_cpu_charge(3 + 2);
        r[PSX_REG_V0] = psx_native_span_word(ctx->read_word, kInterruptCount);
        psx_cyc_batch_flush();
        psx_check_interrupts_at(ctx, r[PSX_REG_V0] < r[PSX_REG_A0] ? kPoll : kPoll + 12u);
    } while (r[PSX_REG_V0] < r[PSX_REG_A0]);
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, r[PSX_REG_RA]);
    ctx->pc = r[PSX_REG_RA];
    psx_cyc_bb_defer_end();
}

const PsxBiosDispatchEntry kRows[] = {{kDouble, 0, bench_double},
                                      {kSpin, 0, bench_spin},
                                      {kHandler & 0x1FFFFFFFu, 0, bench_handler},
                                      {kPoll & 0x1FFFFFFFu, 0, bench_poll}};
using Machine = bench::DispatchMachine<kRows, 4>;
constexpr const PsxBiosDispatcher& kDispatcher = Machine::kDispatcher;

// Share of the interrupt checks that stayed inline.
double inline_share() {
    return psx_interrupt_at_calls() ? static_cast<double>(psx_interrupt_inline_checks()) /
                                           static_cast<double>(psx_interrupt_at_calls())
                                     : 0.0;
}

void BM_DispatchCallAndReturn(benchmark::State& state) {
    Machine m(0x7FFu);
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
    Machine m(0x7FFu);
    uint32_t pc = 0x80011000u;
    for (auto _ : state) {
        psx_check_interrupts_at(&m.ctx, pc);
        pc += 4;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["inline_share"] = inline_share();
}
BENCHMARK(BM_InterruptCheckNothingPending);

// The same check with the inline part switched off: every check in full.
void BM_InterruptCheckNothingPendingFull(benchmark::State& state) {
    Machine m(0x7FFu);
    psx_switch_set(PSX_SW_IRQ_FAST_CHECK, "0");
    psx_interrupts_reset_env_for_test();
    uint32_t pc = 0x80011000u;
    for (auto _ : state) {
        psx_check_interrupts_at(&m.ctx, pc);
        pc += 4;
    }
    state.SetItemsProcessed(state.iterations());
    psx_switch_set(PSX_SW_IRQ_FAST_CHECK, nullptr);
}
BENCHMARK(BM_InterruptCheckNothingPendingFull);

void BM_TranslatedTightLoop(benchmark::State& state) {
    Machine m(0x7FFu);
    const uint32_t passes = 1u << 16;
    for (auto _ : state) {
        m.ctx.gpr[PSX_REG_A0] = passes;
        m.ctx.gpr[PSX_REG_RA] = kReturn;
        psx_dispatch_run(&kDispatcher, &m.ctx, 0xBFC00200u, kReturn);
        benchmark::DoNotOptimize(m.ctx.gpr[9]);
    }
    const double guest_instructions = static_cast<double>(state.iterations()) * passes * 4.0;
    state.counters["guest_MIPS"] = benchmark::Counter(guest_instructions / 1e6, benchmark::Counter::kIsRate);
    // Guest time against the console's 33.8688 MHz clock.
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(psx_cycle_count) / 33868800.0,
                                                       benchmark::Counter::kIsRate);
    state.counters["inline_share"] = inline_share();
    state.counters["interrupts"] = static_cast<double>(exception_entries_total);
}
BENCHMARK(BM_TranslatedTightLoop);

// The guest waits for each vertical blank in a polling loop, with idle skip
// off (0) and on (1): wall time per guest frame and guest time against real
// time.
void BM_PollingLoopWaitsForVblank(benchmark::State& state) {
    Machine m(0x7FFu);
    psx_idle_skip_configure(static_cast<int>(state.range(0)), 0);
    interrupt_write_mask_masked(1u, 0x7FFu, 32);  // the vertical blank only
    uint32_t frames = 0;
    for (auto _ : state) {
        m.ctx.gpr[PSX_REG_A0] = ++frames;
        m.ctx.gpr[PSX_REG_RA] = kReturn;
        psx_dispatch_run(&kDispatcher, &m.ctx, kPoll, kReturn);
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(psx_cycle_count) / 33868800.0,
                                                       benchmark::Counter::kIsRate);
    state.counters["skips"] = static_cast<double>(g_idle_skip_count);
}
BENCHMARK(BM_PollingLoopWaitsForVblank)->Arg(0)->Arg(1);

}  // namespace
