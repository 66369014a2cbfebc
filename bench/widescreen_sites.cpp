// Widescreen cull sites: the cost of one evaluator call at 16:9 (each one
// recomputes the margin from the configuration and the display), and of a
// site look-up in a full list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"

namespace {

void at_16_by_9() {
    hres1 = 1;  // 320 wide
    h_display_x1 = h_display_x2 = 0;
    gpu_ws_set_full_2d(1);  // every frame gameplay, presented wide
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

// The 4:3 decision in native wide, asked for every primitive: a 3D scene
// kept wide by its overhanging polygons, on the latch's longest path.
void BM_Native43Decision(benchmark::State& state) {
    hres1 = 1;
    h_display_x1 = h_display_x2 = 0;
    gpu_ws_set_full_2d(0);
    const uint32_t playing = 0;  // the gameplay gate reads a word of guest RAM
    gpu_ws_set_gameplay_state_gate(0x80000100u, &playing, 1);
    gpu_ws_configure(16, 9, 0, 0, 2);
    s_frame_count = 100;
    for (int i = 0; i < 600; ++i) psx_ws_note_gte_project(1);
    ws_sust_ovh_stamp = 100;
    for (auto _ : state) benchmark::DoNotOptimize(gpu_ws_present_native_43());
    state.counters["wide"] = gpu_ws_present_native_43() == 0;
    gpu_ws_config_reset();
    s_frame_count = 0;
}
BENCHMARK(BM_Native43Decision);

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
