// FMV replacement lookups per second on a movie folder made at start: a
// 600-frame movie with 32 x 24 signature cells, looked up while tracking
// (the next source frame each time) and by the full search over every frame
// and vertical offset (a new timeline epoch each time, no sector table).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/gpu/present/fmv_hd.h"
#include "runtime/gpu/present/png_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFrames = 600, kSigW = 32, kSigH = 24;

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

uint8_t cell_value(uint32_t frame, uint32_t cell) { return static_cast<uint8_t>((frame * 7 + cell * 13) & 0xFF); }

// Version 2 index (no sector table): the search compares every frame.
fs::path make_folder() {
    const fs::path root = fs::temp_directory_path() / ("tamarind-bench-fmv-" + std::to_string(::getpid()));
    fs::create_directories(root / "movie" / "frames");
    std::string b = "FMVHD002";
    for (uint32_t v : {kFrames, kSigW, kSigH, 1u, 0u, 1u, 0u, 0u, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu}) put32(b, v);
    for (uint32_t f = 0; f < kFrames; ++f) {
        for (uint32_t c = 0; c < kSigW * kSigH; ++c) b += static_cast<char>(cell_value(f, c));
    }
    std::ofstream(root / "movie" / "index.bin", std::ios::binary) << b;
    std::ofstream(root / "liste.txt") << "movie\n";
    std::vector<uint8_t> rgb(64 * 48 * 3, 0x40);
    for (uint32_t f = 0; f < kFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "%06u.png", f);
        if (FILE* file = std::fopen((root / "movie" / "frames" / name).string().c_str(), "wb")) {
            png_write_channels(file, rgb.data(), 64, 48);
            std::fclose(file);
        }
    }
    return root;
}

// A 320 x 240 BGRA source whose cells carry frame f's signature.
std::vector<uint8_t> source_of(uint32_t frame) {
    std::vector<uint8_t> px(320 * 240 * 4);
    for (uint32_t y = 0; y < 240; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            const uint8_t v = cell_value(frame, (y / 10) * kSigW + x / 10);
            uint8_t* p = &px[(y * 320 + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return px;
}

struct Folder {
    fs::path root = make_folder();
    std::vector<std::vector<uint8_t>> sources;
    Folder() {
        for (uint32_t f = 0; f < 64; ++f) sources.push_back(source_of(f));
        psx_switch_set(PSX_SW_FMV_HD_DIR, root.string().c_str());
        psx_switch_set(PSX_SW_FMV_HD_LEGACY, "1");
    }
    ~Folder() {
        gpu_fmv_hd_shutdown();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// Tracking: the next source frame each time, as a playing movie gives it.
// Search: a new timeline epoch each time drops the tracking.
void run_lookups(benchmark::State& state, bool tracking) {
    Folder& f = folder();
    gpu_fmv_hd_shutdown();
    FmvTimeline tl{1000, 1, 0, 1, 0, 0, 0};
    FmvHdFrame out{};
    uint32_t n = 0;
    for (auto _ : state) {
        if (tracking) {
            tl.cycle += 33868800 / 15;
            tl.frame++;
            tl.decode_count++;
        } else {
            tl.epoch++;
        }
        const auto& src = f.sources[n++ % f.sources.size()];
        benchmark::DoNotOptimize(gpu_fmv_hd_lookup(src.data(), 320, 240, 320, &tl, &out));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FmvLookupTracking(benchmark::State& state) { run_lookups(state, true); }
BENCHMARK(BM_FmvLookupTracking)->Unit(benchmark::kMicrosecond);

void BM_FmvLookupSearch(benchmark::State& state) { run_lookups(state, false); }
BENCHMARK(BM_FmvLookupSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
