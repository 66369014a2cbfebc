// Commands per second of the geometry coprocessor through the entry the
// translated game uses (register words in, timed execute, words out).
#include <benchmark/benchmark.h>

#include "runtime/gpu/gte/gte.h"

namespace {

void setup(CPUState& ctx) {
    const uint32_t ctrl[32] = {0x0FA00010, 0x00200030, 0x0F800040, 0x00500060, 0x00000F70, 100, 0xFFFFFF38, 3000,
                               0x01000200, 0x03000400, 0x05000600, 0x07000800, 0x00000900, 0x100, 0x200, 0x300,
                               0x10002000, 0x30004000, 0x50006000, 0x70008000, 0x00000900, 0x1000, 0x2000, 0x3000,
                               160 << 16, 120 << 16, 0x140, 0xFFFFFE00, 0x01400000, 0x155, 0x100, 0};
    for (unsigned r = 0; r < 32; ++r) gte_write_ctrl(&ctx, r, ctrl[r]);
    gte_write_data(&ctx, 0, 0x00640032);
    gte_write_data(&ctx, 1, 0x0100);
    gte_write_data(&ctx, 2, 0xFF9C0050);
    gte_write_data(&ctx, 3, 0x0200);
    gte_write_data(&ctx, 4, 0x00C8FFB0);
    gte_write_data(&ctx, 5, 0x0300);
    gte_write_data(&ctx, 6, 0x00808080);
}

void run(benchmark::State& state, unsigned command) {
    CPUState ctx{};
    setup(ctx);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gte_execute(&ctx, command));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_gte_rtpt(benchmark::State& state) { run(state, (1u << 19) | 0x30); }
void BM_gte_rtps(benchmark::State& state) { run(state, (1u << 19) | 0x01); }
// MVMVA rotation * V0 + TR, shifted (the common transform form).
void BM_gte_mvmva(benchmark::State& state) { run(state, (1u << 19) | 0x12); }

}  // namespace

BENCHMARK(BM_gte_rtpt);
BENCHMARK(BM_gte_rtps);
BENCHMARK(BM_gte_mvmva);
