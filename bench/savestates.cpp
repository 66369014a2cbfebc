// Savestates, rewind and state digests on the directly driven test machine:
// a slot save and a slot load served by the safe-point poll (ms, and the
// slot file's size), a rewind capture at a safe point (us, and allocations
// per capture once the ring is warm), and the state digests of one frame
// (us per frame).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>

#include "state/rewind.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"
#include "state/state_digests.h"
#include "state/state_hooks.h"
#include "state/host_frame_state.h"
#include "state/replay_services.h"
#include "bench/state_bench.h"

namespace {

using namespace Tamarind::bench;

void configure() {
    savestate_requests_reset_for_test();
    savestate_slots_reset_for_test();
    savestate_configure(scratch_dir().c_str(), kStateBios, kStateEntry, "", 0);
}

void BM_SlotSave(benchmark::State& state) {
    StateMachine& m = machine();
    configure();
    for (auto _ : state) {
        savestate_request_save(3);
        savestate_poll(&m.ctx, m.pc);
        if (savestate_take_save_failed()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    char path[SAVESTATE_NAME_MAX];
    savestate_slot_path(3, path, sizeof path);
    std::error_code ec;
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
}
BENCHMARK(BM_SlotSave)->Unit(benchmark::kMillisecond);

void BM_SlotLoad(benchmark::State& state) {
    StateMachine& m = machine();
    configure();
    savestate_request_save(4);
    savestate_poll(&m.ctx, m.pc);
    for (auto _ : state) {
        savestate_request_load(4);
        savestate_poll(&m.ctx, m.pc);
        m.pc = m.ctx.pc;
        if (!savestate_take_load_completed()) {
            state.SkipWithError("load failed");
            break;
        }
    }
}
BENCHMARK(BM_SlotLoad)->Unit(benchmark::kMillisecond);

// Allocations counted through glibc's statistics: the number of chunks in
// use does not change when a warm capture reuses its buffers, and a new
// one would add one.
size_t heap_blocks() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.ordblks + mi.hblks;
}

void BM_RewindCapture(benchmark::State& state) {
    StateMachine& m = machine();
    psx_rewind_reset_for_test();
    psx_rewind_set_enabled(1);
    psx_rewind_set_interval(1);
    psx_rewind_configure(kStateBios, kStateEntry);
    // Warm: every ring entry and the spare hold a buffer.
    for (int i = 0; i < 60; ++i) {
        psx_rewind_note_frame();
        psx_rewind_poll(&m.ctx, m.pc);
    }
    int64_t grown = 0;
    for (auto _ : state) {
        psx_rewind_note_frame();
        const size_t before = heap_blocks();
        psx_rewind_poll(&m.ctx, m.pc);
        if (heap_blocks() > before) grown += static_cast<int64_t>(heap_blocks() - before);
    }
    state.counters["allocations_per_capture"] =
        benchmark::Counter(static_cast<double>(grown), benchmark::Counter::kAvgIterations);
    psx_rewind_reset_for_test();
}
BENCHMARK(BM_RewindCapture)->Unit(benchmark::kMicrosecond);

void BM_DigestsPerFrame(benchmark::State& state) {
    StateMachine& m = machine();
    for (auto _ : state) {
        NetplayCoreDigestParts core;
        netplay_core_digest_parts(&m.ctx, &core);
        NetplaySioDigestParts sio;
        netplay_sio_digest_parts(&sio);
        benchmark::DoNotOptimize(core.core + netplay_av_digest() + netplay_aux_digest() + netplay_cdrom_digest() +
                                 netplay_spad_digest() + netplay_dma_digest() + sio.part[0]);
    }
}
BENCHMARK(BM_DigestsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
