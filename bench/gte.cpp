// Commands per second of the geometry coprocessor through the entry the
// translated game uses (register words in, timed execute, words out).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_fast.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace {

constexpr unsigned kSf = 1u << 19;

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

void BM_gte_rtpt(benchmark::State& state) { run(state, kSf | 0x30); }
void BM_gte_rtps(benchmark::State& state) { run(state, kSf | 0x01); }
// MVMVA rotation * V0 + TR, shifted (the common transform form).
void BM_gte_mvmva(benchmark::State& state) { run(state, kSf | 0x12); }

// Register writes (MTC2/LWC2 and CTC2): every register in turn with words
// drawn once, so each kind of write rule is in the mix. Items are writes.
std::vector<uint32_t> register_words() {
    std::mt19937 rng(11);
    std::vector<uint32_t> words(32);
    for (uint32_t& w : words) w = (uint32_t)rng();
    return words;
}

void register_writes(benchmark::State& state, void (*write)(CPUState*, unsigned, uint32_t)) {
    CPUState ctx{};
    setup(ctx);
    const std::vector<uint32_t> words = register_words();
    for (auto _ : state) {
        for (unsigned r = 0; r < 32; ++r) write(&ctx, r, words[r]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void BM_gte_mtc2(benchmark::State& state) { register_writes(state, gte_write_data); }
void BM_gte_ctc2(benchmark::State& state) { register_writes(state, gte_write_ctrl); }

// RTPT over a mesh of 1024 triangles: vertices near and far, some off
// screen and some behind the projection plane, so the saturation and
// division branches see varied data. The vertex words are copied in as a
// translated LWC2 sequence would leave them.
void rtpt_over_mesh(benchmark::State& state) {
    CPUState ctx{};
    setup(ctx);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> xy(-3000, 3000), z(-200, 4000);
    std::vector<uint32_t> words(1024 * 6);
    for (size_t i = 0; i < words.size(); i += 2) {
        words[i] = (uint16_t)xy(rng) | ((uint32_t)(uint16_t)xy(rng) << 16);
        words[i + 1] = (uint32_t)(int32_t)z(rng);
    }
    size_t at = 0;
    for (auto _ : state) {
        std::memcpy(ctx.gte_data, &words[at], 6 * sizeof(uint32_t));
        at = (at + 6) % words.size();
        benchmark::DoNotOptimize(gte_execute(&ctx, kSf | 0x30));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_gte_rtpt_mesh(benchmark::State& state) { rtpt_over_mesh(state); }

// The same mesh with the precision shadow off (argument 0: the fast path),
// with PGXP on (1: the general transform and the hand-off of every precise
// point) and with geometry correction on (2: PGXP plus the cache the
// renderers look screen points up in).
void BM_gte_rtpt_shadow(benchmark::State& state) {
    const int mode = (int)state.range(0);
    if (mode == 2) gte_geometry_correction_set(1);
    else pgxp_set_enabled(mode == 1);
    if (mode != 0 && !pgxp_active()) state.SkipWithError("precision shadow could not be switched on");
    else rtpt_over_mesh(state);
    gte_geometry_correction_set(0);
    pgxp_set_enabled(0);
}

// The perspective-transform kernels alone, each form, on the same registers
// (argument: command number, RTPT 0x30 or RTPS 0x01).
void kernel(benchmark::State& state, bool (*form)(CPUState*, unsigned)) {
    CPUState ctx{};
    setup(ctx);
    const unsigned command = kSf | (unsigned)state.range(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(form(&ctx, command));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_gte_projection_kernel_portable(benchmark::State& state) {
    kernel(state, Tamarind::GTE::gte_fast_projection_portable);
}
#if GTE_FAST_VECTOR
void BM_gte_projection_kernel_vector(benchmark::State& state) {
    if (!Tamarind::GTE::gte_fast_vector_available()) {
        state.SkipWithError("no AVX2");
        return;
    }
    kernel(state, Tamarind::GTE::gte_fast_projection_vector);
}
#endif

}  // namespace

BENCHMARK(BM_gte_rtpt);
BENCHMARK(BM_gte_rtps);
BENCHMARK(BM_gte_mvmva);
BENCHMARK(BM_gte_rtpt_mesh);
BENCHMARK(BM_gte_rtpt_shadow)->ArgName("shadow")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_gte_mtc2);
BENCHMARK(BM_gte_ctc2);
BENCHMARK(BM_gte_projection_kernel_portable)->Arg(0x30)->Arg(0x01);
#if GTE_FAST_VECTOR
BENCHMARK(BM_gte_projection_kernel_vector)->Arg(0x30)->Arg(0x01);
#endif
