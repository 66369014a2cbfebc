// Widescreen cull sites: the cost of one evaluator call at 16:9 (each one
// recomputes the margin from the configuration and the display), and of a
// site look-up in a full list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ws_config.h"
#include "runtime/gpu/gpu_ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"

namespace {

void at_16_by_9() {
    hres1 = 1;  // 320 wide
    h_display_x1 = h_display_x2 = 0;
    gpu_ws_configure(16, 9, 0, 0, 1);
}

void BM_Margin(benchmark::State& state) {
    at_16_by_9();
    for (auto _ : state) benchmark::DoNotOptimize(psx_ws_x_margin());
}
BENCHMARK(BM_Margin);

void BM_SltiEvaluator(benchmark::State& state) {
    at_16_by_9();
    uint32_t x = 300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(psx_ws_cull_slti(x, 320));
        x = (x + 7) & 511;
    }
}
BENCHMARK(BM_SltiEvaluator);

void BM_BltzEvaluator(benchmark::State& state) {
    at_16_by_9();
    uint32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(psx_ws_cull_bltz(x - 100));
        x = (x + 7) & 255;
    }
}
BENCHMARK(BM_BltzEvaluator);

void BM_PlainSiteLookup(benchmark::State& state) {
    std::vector<uint32_t> sites;
    for (uint32_t i = 0; i < 256; i++) sites.push_back(0x80010000u + i * 64);
    gpu_ws_set_explicit_cull_sites(nullptr, 0, sites.data(), 256, nullptr, 0);
    uint32_t pc = 0x80010000u;
    for (auto _ : state) {
        benchmark::DoNotOptimize(psx_ws_is_cull_slti_site(pc));
        pc += 36;
        if (pc > 0x80014000u) pc = 0x80010000u;
    }
    gpu_ws_sites_reset();
}
BENCHMARK(BM_PlainSiteLookup);

void BM_KeyedSiteLookup(benchmark::State& state) {
    at_16_by_9();
    std::vector<uint32_t> addr, word;
    std::vector<int32_t> keep;
    for (uint32_t i = 0; i < 256; i++) {
        addr.push_back(0x80010000u + i * 4);
        word.push_back(0x28820140u);
        keep.push_back(1);
    }
    gpu_ws_set_cull_keep_sites(addr.data(), word.data(), keep.data(), 256);
    uint32_t out = 0;
    for (auto _ : state) benchmark::DoNotOptimize(psx_ws_cull_keep_site(0x800103FCu, 0x28820140u, 0, &out));
    gpu_ws_sites_reset();
}
BENCHMARK(BM_KeyedSiteLookup);

}  // namespace
