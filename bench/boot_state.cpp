// The machine-state image: saving and loading a running machine (the
// directly driven test machine, mid-run) in each form: the raw capture into
// a reused buffer (rewind and capture rings), the compressed memory image,
// and the savestate file (written by temporary name and rename). Every
// benchmark reports the image size in bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/state_bench.h"
#include "runtime/bios/boot_state.h"

namespace {

using namespace Tamarind::bench;

std::filesystem::path scratch_file() { return scratch_dir() / "slot.state"; }

void report_size(benchmark::State& state, uint64_t bytes) {
    state.counters["image_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_SaveRawReusedBuffer(benchmark::State& state) {
    StateMachine& m = machine();
    uint8_t* buf = nullptr;
    uint64_t cap = 0, size = 0;
    for (auto _ : state) {
        if (!boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &buf, &cap, &size)) {
            state.SkipWithError("capture failed");
            break;
        }
    }
    std::free(buf);
    report_size(state, size);
}
BENCHMARK(BM_SaveRawReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_SaveCompressedMemory(benchmark::State& state) {
    StateMachine& m = machine();
    size_t size = 0;
    for (auto _ : state) {
        uint8_t* data = nullptr;
        if (!boot_state_save_buffer(&m.ctx, kStateBios, kStateEntry, &data, &size)) {
            state.SkipWithError("save failed");
            break;
        }
        std::free(data);
    }
    report_size(state, size);
}
BENCHMARK(BM_SaveCompressedMemory)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
    StateMachine& m = machine();
    const std::string path = scratch_file().string();
    for (auto _ : state) {
        if (!boot_state_save(&m.ctx, kStateBios, kStateEntry, path.c_str())) {
            state.SkipWithError("save failed");
            break;
        }
    }
    report_size(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> image_of(bool raw) {
    StateMachine& m = machine();
    return raw ? m.raw_image() : m.image();
}

void load_loop(benchmark::State& state, const std::vector<uint8_t>& img) {
    StateMachine& m = machine();
    for (auto _ : state) {
        if (!boot_state_load_buffer_quiet(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx)) {
            state.SkipWithError(boot_state_last_error());
            break;
        }
        m.resync_after_load();
    }
    report_size(state, img.size());
}

void BM_LoadRawMemory(benchmark::State& state) { load_loop(state, image_of(true)); }
BENCHMARK(BM_LoadRawMemory)->Unit(benchmark::kMillisecond);

void BM_LoadCompressedMemory(benchmark::State& state) { load_loop(state, image_of(false)); }
BENCHMARK(BM_LoadCompressedMemory)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& state) {
    StateMachine& m = machine();
    const std::string path = scratch_file().string();
    if (!boot_state_save(&m.ctx, kStateBios, kStateEntry, path.c_str())) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        if (!boot_state_load(path.c_str(), kStateBios, kStateEntry, &m.ctx)) {
            state.SkipWithError(boot_state_last_error());
            break;
        }
        m.resync_after_load();
    }
    report_size(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

}  // namespace
