// Overlay capture: what the DMA before-hook costs when nothing ran in the
// target pages (the common case: every CD-ROM load into data pages), and how
// long writing and committing one capture with 64 KiB of executed overlay
// code takes (history file, latest file, durable addendum line).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "codegen/overlay_capture.h"
#include "codegen/overlay_compile.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/validity/dirty_ram.h"
#include "tests/runtime/interp/guest_program.h"

namespace {

namespace fs = std::filesystem;

struct Store {
    fs::path dir;
    Store() {
        char tmpl[] = "/tmp/tamarind-bench-capture-XXXXXX";
        if (::mkdtemp(tmpl)) dir = tmpl;
    }
    ~Store() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void mark_ran(uint32_t from, uint32_t length) {
    for (uint32_t off = from; off < from + length; off += 4) {
        g_dirty_ram_exec_pc_bitmap[off >> 5] |= uint8_t(1u << ((off >> 2) & 7));
        g_dirty_ram_exec_page_bitmap[off >> 17] |= 1u << ((off >> 12) & 31);
    }
}

void BM_BeforeHookNothingExecuted(benchmark::State& state) {
    Tamarind::test::InterpMachine m;
    overlay_capture_reset_for_test();
    Store store;
    overlay_capture_set_path((store.dir / "overlay_captures.json").c_str());
    overlay_capture_set_enabled(1);
    fntrace_mark_game_started(&m.ctx());
    const uint8_t b[4] = {1, 2, 3, 4};
    overlay_capture_on_dma(0x1000, 4, b);
    mark_ran(0x100000, 0x1000);  // code elsewhere, untouched by the loads
    const uint32_t length = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) overlay_capture_before_dma(0x80150000u, length);
    state.SetLabel(std::to_string(length) + " bytes per DMA");
    overlay_capture_reset_for_test();
}
BENCHMARK(BM_BeforeHookNothingExecuted)->Arg(2048)->Arg(64 * 1024);

void BM_CaptureWriteAndCommit(benchmark::State& state) {
    Tamarind::test::InterpMachine m;
    overlay_capture_reset_for_test();
    Store store;
    overlay_capture_set_path((store.dir / "overlay_captures.json").c_str());
    overlay_capture_configure_history(1, nullptr, "RUCKUS");
    std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
    mark_ran(0x100000, 64 * 1024);
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    std::vector<uint32_t> pages(words);
    capture_executed_pages(pages.data(), words, g_dirty_ram_exec_pc_bitmap, 0, g_psx_ram_size, 0);
    uint32_t n = 0;
    for (auto _ : state) {
        g_psx_ram[0x100000] = static_cast<uint8_t>(++n);  // a new capture each time
        benchmark::DoNotOptimize(write_and_commit_snapshot(words, pages.data(), g_dirty_ram_dispatch_pc_bitmap,
                                                           &g_dirty_ram_dispatch_seg_bitmap[0][0],
                                                           g_dirty_ram_exec_pc_bitmap, g_psx_ram, "autocap",
                                                           capture_next_seq()));
    }
    std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
    std::memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    overlay_capture_reset_for_test();
}
BENCHMARK(BM_CaptureWriteAndCommit)->Unit(benchmark::kMillisecond);

}  // namespace
