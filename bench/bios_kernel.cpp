// The translated kernel on its main roads: an interrupt taken through the
// exception entry, the chains (the vertical-blank handlers, which deliver
// the event and end the exception) and the restore; A0 and B0 kernel calls
// through the vector stub, the table dispatcher and a small routine. The
// same A0 call runs in the interpreter on the assembled guest sequence (the
// ratio is what the translation gains); without the cross assembler that
// benchmark reports an error.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bios_bench.h"
#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"

namespace {

constexpr uint32_t kSentinel = 0x80FF0000u, kRomKernel = 0x1E4D4u;
constexpr uint32_t kChainTable = 0x6000u, kProcess = 0x6100u, kTcb0 = 0x6200u, kEvents = 0x7400u;

uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}
void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
// Kernel image words: in RAM and in the ROM's kernel copy alike.
void set_kernel_word(uint32_t a, uint32_t v) {
    set_word(a, v);
    std::memcpy(bios_rom + kRomKernel + (a - 0x500u), &v, 4);
}

using Tamarind::bench::assemble;

struct KernelMachine : Tamarind::bench::BiosBenchMachine {
    KernelMachine() {
        // Vectors: the exception stub and the kernel-call stubs.
        set_word(0x80, 0x3C1A0000u);
        set_word(0x84, 0x275A27ACu);
        set_word(0x88, 0x03400008u);
        const uint32_t tables[3] = {0x2A80u, 0x2AA0u, 0x2AC0u};
        for (uint32_t i = 0; i < 3; ++i) {
            set_word(0xA0 + 0x10 * i, 0x24080000u | tables[i]);
            set_word(0xA4 + 0x10 * i, 0x01000008u);
        }
        // Kernel tables: one thread, the vertical-blank element in class 1
        // with its auto-end flag set, one event record for it.
        set_word(0x100, kChainTable);
        set_word(0x108, kProcess);
        set_word(kProcess, kTcb0);
        set_word(0x120, kEvents);
        set_word(0x124, 28);
        set_word(0x4B84, 0x7F00u);
        set_kernel_word(0x461C + 4, 0x1BD0u);
        set_kernel_word(0x461C + 8, 0x1A74u);
        set_word(0x461C, 0);
        set_word(kChainTable + 8, 0x461Cu);
        set_word(0x6508, 1);
        set_word(kEvents, 0xF2000003u);
        set_word(kEvents + 8, 2);
        set_word(kEvents + 12, 0x2000u);
        // Kernel calls: A0 0x10 and B0 0x10.
        set_word(0x200 + 4 * 0x10, 0x2B20u);   // the delay
        set_word(0x49CC + 4 * 0x10, 0x1D84u);  // set an auto-end flag
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }

    void interrupt() {
        psx_irq_cooldown_put(0);  // no pause after the previous exception
        set_word(kEvents + 4, 0x2000u);
        ctx.cop0[PSX_COP0_SR] = 0x401u;
        i_mask = 1;
        psx_irq_raise(0, 0);
        psx_check_interrupts_at(&ctx, 0x80010000u);
    }
    void kernel_call(uint32_t vector, uint32_t a0, uint32_t a1) {
        ctx.gpr[9] = 0x10;
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, vector, kSentinel);
    }
};

void BM_ExceptionRoundTrip(benchmark::State& state) {
    KernelMachine m;
    for (auto _ : state) m.interrupt();
    if (word(kEvents + 4) != 0x4000u || (i_stat & 1u)) state.SkipWithError("the interrupt was not handled");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExceptionRoundTrip);

void BM_KernelCallA0(benchmark::State& state) {
    KernelMachine m;
    for (auto _ : state) m.kernel_call(0xA0u, 0, 0);
    if (word(0x801FFF00u) != 0xFFFFFFFFu) state.SkipWithError("the delay did not run");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelCallA0);

void BM_KernelCallB0(benchmark::State& state) {
    KernelMachine m;
    for (auto _ : state) m.kernel_call(0xB0u, 3, 1);
    if (m.ctx.gpr[PSX_REG_V0] != 1u) state.SkipWithError("the flag service did not run");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelCallB0);

// The A0 call of BM_KernelCallA0 in the interpreter: vector stub, table
// dispatcher and delay as guest code.
void BM_KernelCallA0Interpreted(benchmark::State& state) {
    const std::vector<uint32_t> dispatcher = assemble(
        "addiu $t0, $zero, 0x200\n sll $t2, $t1, 2\n add $t2, $t2, $t0\n lw $t2, 0($t2)\n nop\n nop\n"
        " jr $t2\n addiu $t0, $zero, 0xA0\n");
    const std::vector<uint32_t> delay = assemble(
        "sw $a0, 0($sp)\n lw $v0, 0($sp)\n lw $v1, 0($sp)\n nop\n addiu $v1, $v1, -1\n beq $v0, $zero, 2f\n"
        " sw $v1, 0($sp)\n1: lw $v0, 0($sp)\n lw $v1, 0($sp)\n nop\n addiu $v1, $v1, -1\n bne $v0, $zero, 1b\n"
        " sw $v1, 0($sp)\n2: jr $ra\n move $v0, $zero\n");
    if (dispatcher.size() < 8 || delay.size() < 15) {
        state.SkipWithError("the mipsel cross assembler is missing or failed");
        return;
    }
    KernelMachine m;
    for (uint32_t i = 0; i < 8; ++i) set_kernel_word(0x2A80 + 4 * i, dispatcher[i]);
    for (uint32_t i = 0; i < 15; ++i) set_kernel_word(0x2B20 + 4 * i, delay[i]);
    dirty_ram_span_set(0, 0x200000);
    uint64_t steps = 0;
    for (auto _ : state) {
        m.ctx.gpr[9] = 0x10;
        m.ctx.gpr[PSX_REG_A0] = 0;
        m.ctx.gpr[PSX_REG_RA] = kSentinel;
        steps += Tamarind::bench::interpret_until(m.ctx, 0xA0u, kSentinel);
    }
    dirty_ram_span_set(0, 0);
    if (word(0x801FFF00u) != 0xFFFFFFFFu) state.SkipWithError("the delay did not run");
    state.counters["guest_steps_per_call"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelCallA0Interpreted);

}  // namespace
