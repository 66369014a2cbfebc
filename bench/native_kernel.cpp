// The native kernel: kernel calls per second answered by the native services
// (through the dispatcher from the call vector, as a game's call arrives, and
// at the hook alone), and the time from the boot request to the program's
// entry point on a disc made at start (cross compiler and xorriso; without
// them the benchmarks report an error).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/runtime_reset.h"
#include "support/native_boot_disc.h"

namespace {

constexpr uint32_t kReturn = 0x80FF0000u;

// A machine booted natively from the hello disc; empty text when it could
// not be made.
struct Booted {
    CPUState ctx{};
    std::string error;

    Booted() {
        psx_runtime_reset_all();
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        psx_bios_activate(&Zovirarodu_psx_bios_backend);
        try {
            const auto& disc = Tamarind::test::native_boot_disc("hello");
            if (!psx_prepare_native_bios_boot(ctx, disc.cue.string(), error)) return;
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        psx_bios_hle_configure_native();
        error.clear();
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }
    ~Booted() { psx_runtime_reset_all(); }
};

// A call as the guest makes it: t1, the arguments, ra, then a jump to the
// vector, run by the dispatcher until it returns to ra.
void BM_KernelCallThroughTheVector(benchmark::State& state, uint32_t vector, uint32_t fn, uint32_t a0) {
    Booted m;
    if (!m.error.empty()) {
        state.SkipWithError(m.error.c_str());
        return;
    }
    std::memcpy(ram + 0x100000, "native kernel", 14);
    for (auto _ : state) {
        m.ctx.gpr[9] = fn;
        m.ctx.gpr[PSX_REG_A0] = a0;
        m.ctx.gpr[PSX_REG_RA] = kReturn;
        psx_dispatch_call(&m.ctx, 0x80000000u | vector, kReturn);
    }
    benchmark::DoNotOptimize(m.ctx.gpr[PSX_REG_V0]);
    if (psx_hle_ring_seq() == 0) state.SkipWithError("no kernel call was answered natively");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_KernelCallThroughTheVector, rand_A0_2F, 0xA0u, 0x2Fu, 0u);
BENCHMARK_CAPTURE(BM_KernelCallThroughTheVector, strlen_A0_1B, 0xA0u, 0x1Bu, 0x80100000u);
BENCHMARK_CAPTURE(BM_KernelCallThroughTheVector, TestEvent_B0_0B, 0xB0u, 0x0Bu, 0xF1000000u);
BENCHMARK_CAPTURE(BM_KernelCallThroughTheVector, ChangeClearRCnt_C0_0A, 0xC0u, 0x0Au, 3u);

// The hook alone: the cost of the native answer and its record.
void BM_KernelCallAtTheHook(benchmark::State& state) {
    Booted m;
    if (!m.error.empty()) {
        state.SkipWithError(m.error.c_str());
        return;
    }
    for (auto _ : state) {
        m.ctx.gpr[9] = 0x2F;
        m.ctx.gpr[PSX_REG_RA] = kReturn;
        m.ctx.pc = 0;
        bios_hle_dispatch(&m.ctx, 0xA0u);
    }
    benchmark::DoNotOptimize(m.ctx.gpr[PSX_REG_V0]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelCallAtTheHook);

// From the boot request to the CPU context at the program's entry point:
// the disc opened, SYSTEM.CNF and the executable read, the kernel laid down,
// the program copied, the services configured.
void BM_BootRequestToEntryPoint(benchmark::State& state) {
    Booted m;
    if (!m.error.empty()) {
        state.SkipWithError(m.error.c_str());
        return;
    }
    const std::string cue = Tamarind::test::native_boot_disc("hello").cue.string();
    std::string message;
    for (auto _ : state) {
        if (!psx_prepare_native_bios_boot(m.ctx, cue, message)) state.SkipWithError(message.c_str());
        psx_bios_hle_configure_native();
        psx_native_card_bind(&m.ctx);
    }
    if (m.ctx.pc != Tamarind::test::native_boot_disc("hello").program.entry) state.SkipWithError("not at the entry");
    psx_native_card_bind(nullptr);
}
BENCHMARK(BM_BootRequestToEntryPoint)->Unit(benchmark::kMicrosecond);

}  // namespace
