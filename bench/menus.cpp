// The in-game menus' per-frame costs: the software menu renderer drawing an
// open menu (and the runtime pause menu's whole overlay image) at 640 x 480,
// one frame through the frame blend and the flash guard at 640 x 480 and
// 1920 x 1080 with their vector loops and their plain loops.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/menus/psx_runtime_menu.h"
#include "host/menus/recomp_runtime_ui.h"
#include "host/video/frame_filters.h"

namespace {

int get_value(void*, const RecompRuntimeUiItem* item, int* out) {
    *out = static_cast<int>(item->min);
    return 1;
}

// A page of 14 rows with values, the selected row in the middle, a status
// line and a toast: more than the runtime menu ever shows.
struct Menu {
    std::vector<std::string> ids;
    std::vector<RecompRuntimeUiItem> items;
    RecompRuntimeUi* ui = nullptr;
    Menu() {
        static const char* const kChoices[] = {"Windowed", "Borderless", "Exclusive"};
        for (int i = 0; i < 14; ++i) ids.push_back("bench.item" + std::to_string(i));
        for (int i = 0; i < 14; ++i) {
            const uint32_t kind = i % 3 == 0 ? RUI_ITEM_CHOICE : (i % 3 == 1 ? RUI_ITEM_RANGE : RUI_ITEM_TOGGLE);
            items.push_back({ids[i].c_str(), "Display", "Setting with a label", "One line of help for the row.", kind,
                             0, 100, 5, kind == RUI_ITEM_CHOICE ? kChoices : nullptr, kind == RUI_ITEM_CHOICE ? 3u : 0u,
                             nullptr});
        }
        RecompRuntimeUiDesc d{};
        d.title = "Game menu";
        d.subtitle = "Mounted: Disc 1";
        d.items = items.data();
        d.item_count = items.size();
        d.get_value = get_value;
        d.theme_key = "psx";
        ui = recomp_runtime_ui_create(&d);
        recomp_runtime_ui_open_section(ui, "Display");
        ui->row = 7;
        recomp_runtime_ui_set_toast(ui, "Disc 2", "Mounted\nPress Start");
    }
    ~Menu() { recomp_runtime_ui_destroy(ui); }
};

void BM_SoftwareMenuRender640x480(benchmark::State& state) {
    Menu m;
    std::vector<uint32_t> pixels(640 * 480, 0xFF10151C);
    for (auto _ : state) {
        m.ui->status_frames = 90;  // the status line is drawn every frame
        recomp_runtime_ui_render_argb8888(m.ui, pixels.data(), 640, 480, 640 * 4);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareMenuRender640x480)->Unit(benchmark::kMicrosecond);

// The runtime pause menu's overlay image as presentation takes it each frame.
void BM_RuntimeMenuOverlayImage(benchmark::State& state) {
    psx_runtime_menu_set_host(&kRuntimeMenuHost);
    psx_runtime_menu_init();
    psx_runtime_menu_open();
    for (auto _ : state) {
        const uint32_t* px = nullptr;
        int w = 0, h = 0;
        benchmark::DoNotOptimize(psx_runtime_menu_overlay_image(&px, &w, &h));
        benchmark::DoNotOptimize(px);
    }
    psx_runtime_menu_reset();
}
BENCHMARK(BM_RuntimeMenuOverlayImage)->Unit(benchmark::kMicrosecond);

std::vector<uint32_t> noisy_frame(int w, int h, uint32_t seed) {
    std::vector<uint32_t> f(static_cast<size_t>(w) * h);
    for (uint32_t& p : f) {
        seed = seed * 1664525u + 1013904223u;
        p = 0xFF000000u | (seed >> 8);
    }
    return f;
}

void BM_FrameBlend(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    recomp_frame_filters_set_vector(static_cast<int>(state.range(2)));
    RecompFrameBlend* fb = recomp_frame_blend_create();
    const std::vector<uint32_t> a = noisy_frame(w, h, 1), b = noisy_frame(w, h, 2);
    std::vector<uint32_t> f;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f = (i++ & 1) ? a : b;
        state.ResumeTiming();
        benchmark::DoNotOptimize(recomp_frame_blend_apply(fb, f.data(), w, h, w * 4));
    }
    recomp_frame_blend_destroy(fb);
    recomp_frame_filters_set_vector(1);
}
BENCHMARK(BM_FrameBlend)->Args({640, 480, 1})->Args({640, 480, 0})->Args({1920, 1080, 1})->Args({1920, 1080, 0})
    ->Unit(benchmark::kMicrosecond);

// Alternating dark and bright frames: every frame is measured, and each
// one that jumps is softened.
void BM_FlashGuard(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    recomp_frame_filters_set_vector(static_cast<int>(state.range(2)));
    RecompFlashGuard* fg = recomp_flash_guard_create();
    std::vector<uint32_t> dark(static_cast<size_t>(w) * h, 0xFF101010u), bright(static_cast<size_t>(w) * h, 0xFFF0F0F0u);
    std::vector<uint32_t> f;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f = (i++ & 1) ? dark : bright;
        state.ResumeTiming();
        benchmark::DoNotOptimize(recomp_flash_guard_apply(fg, f.data(), w, h, static_cast<size_t>(w) * 4));
    }
    recomp_flash_guard_destroy(fg);
    recomp_frame_filters_set_vector(1);
}
BENCHMARK(BM_FlashGuard)->Args({640, 480, 1})->Args({640, 480, 0})->Args({1920, 1080, 1})->Args({1920, 1080, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
