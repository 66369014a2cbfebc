// Widescreen drawing costs: the UI pre-pass over a 1,000-node ordering
// table, and a software frame of 2,000 triangles with the wide pass off
// and on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "psx_memory.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/sw_renderer.h"

namespace {

uint32_t xy(int x, int y) { return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16); }

void put_word(uint32_t address, uint32_t value) { std::memcpy(g_psx_ram + address, &value, 4); }

void setup_gpu() {
    gr_set_backend(0);
    sw_renderer_set_scale(1);
    gpu_reset_state(1);
    gpu_write_gp1(0x08000001u);
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4000000u | 319u | (239u << 10));
}

// 1,000 nodes: an ordering table of 900 entries with a rectangle after every
// ninth, then 100 HUD rectangles on the top layer.
uint32_t build_list() {
    const uint32_t base = 0x10000;
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t at = base + 16 * i, next = i + 1 < 1000 ? at + 16 : 0xFFFFFF;
        if (i < 900 && i % 9 != 8) {
            put_word(at, next);
            continue;
        }
        put_word(at, 3u << 24 | next);
        put_word(at + 4, 0x60404040u);
        put_word(at + 8, xy(static_cast<int>((i * 37) % 300), static_cast<int>((i * 11) % 220)));
        put_word(at + 12, xy(12, 8));
    }
    return base;
}

void BM_PrepassThousandNodes(benchmark::State& state) {
    setup_gpu();
    ws_mode = 1;
    // GTE game mode keeps a long HUD list out of the dense rule, so the
    // grouping runs over every item.
    const WsDrawConfig config{16, 9, 3, 4, 0, 0, 1};
    gpu_ws_draw_set_config(&config);
    gpu_ws_set_auto_ui_squash(1);
    gpu_ws_set_full_2d(1);  // the frame is gameplay, presented wide
    const uint32_t list = build_list();
    for (auto _ : state) {
        gpu_ws_prepass_linked_list(list);
        benchmark::DoNotOptimize(ws_ui_prepass_count);
    }
    state.counters["items"] = static_cast<double>(ws_ui_prepass_count);
    gpu_ws_set_auto_ui_squash(0);
    gpu_ws_set_full_2d(0);
    ws_mode = 0;
}
BENCHMARK(BM_PrepassThousandNodes)->Unit(benchmark::kMicrosecond);

// 2,000 flat-shaded triangles of about 10 x 10 pixels over 320 x 240.
std::vector<uint32_t> triangle_frame() {
    std::vector<uint32_t> words;
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 2000; ++i) {
        const int x = static_cast<int>(next() % 300), y = static_cast<int>(next() % 220);
        words.insert(words.end(), {0x30000000u | (next() & 0xFFFFFF), xy(x, y), next() & 0xFFFFFF, xy(x + 12, y + 2),
                                   next() & 0xFFFFFF, xy(x + 3, y + 14)});
    }
    return words;
}

// Argument 0: wide pass off; 1: on (a 426-wide surface for the buffer at 0).
void BM_SoftwareFrameWidePass(benchmark::State& state) {
    setup_gpu();
    if (state.range(0)) {
        sw_wide_configure(426, 53);
        sw_wide_set_target(0);
    }
    const std::vector<uint32_t> frame = triangle_frame();
    for (auto _ : state) {
        for (uint32_t w : frame) gpu_write_gp0(w);
        benchmark::ClobberMemory();
    }
    sw_wide_configure(0, 0);
}
BENCHMARK(BM_SoftwareFrameWidePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
