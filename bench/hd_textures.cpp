// Native texture packs: matching a recorded trace of textured draws, opening
// a pack of 10,000 files, on-demand decoding and preloading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/gpu/textures/hd_pack_native.h"
#include "support/hd_texture_pack_support.h"

namespace fs = std::filesystem;

namespace {

// A folder removed when the benchmark ends.
struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() / ("tamarind-bench-hd-" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string png_file(uint32_t w, uint32_t h) {
    return Tamarind::hdtest::solid_png_bytes(static_cast<int>(w), static_cast<int>(h), 0x4080C0FFu);
}

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string key_file(uint32_t t, uint32_t c) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%08X.png", t, c);
    return buf;
}

void BM_PackOpenTenThousandFiles(benchmark::State& state) {
    Folder dir;
    const std::string png = png_file(1, 1);
    for (uint32_t i = 0; i < 10000; ++i) write(dir.path / key_file(i * 2654435761u, i), png);
    for (auto _ : state) {
        HdTexturePack* pack = nullptr;
        if (!hd_texture_pack_create(dir.path.string().c_str(), &pack, nullptr, 0)) state.SkipWithError("open failed");
        hd_texture_pack_destroy(pack);
    }
}
// The time per iteration is the time to open the pack.
BENCHMARK(BM_PackOpenTenThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// A VRAM of 200 tracked 32 x 32 uploads, half of them in the pack, and a
// trace of 4,000 draws over them and around them.
void BM_MatchDrawTrace(benchmark::State& state) {
    Folder dir;
    std::vector<uint16_t> vram(HD_TEXTURE_VRAM_WORDS);
    std::mt19937 rng(7);
    for (auto& w : vram) w = static_cast<uint16_t>(rng());
    struct Up {
        uint32_t x, y;
        uint32_t hash;
    };
    std::vector<Up> ups;
    for (uint32_t i = 0; i < 200; ++i) {
        const uint32_t x = (i % 32) * 32, y = (i / 32) * 32;
        std::vector<uint16_t> px(32 * 32);
        for (uint32_t r = 0; r < 32; ++r)
            for (uint32_t c = 0; c < 32; ++c) px[r * 32 + c] = vram[(y + r) * 1024 + x + c];
        ups.push_back({x, y, hd_texture_crc32_words_le(px.data(), px.size())});
    }
    const std::string png = png_file(1, 1);
    for (size_t i = 0; i < ups.size(); i += 2) write(dir.path / key_file(ups[i].hash, 0), png);
    HdTexturePack* pack = nullptr;
    hd_texture_pack_create(dir.path.string().c_str(), &pack, nullptr, 0);
    for (const Up& u : ups) {
        std::vector<uint16_t> px(32 * 32);
        for (uint32_t r = 0; r < 32; ++r)
            for (uint32_t c = 0; c < 32; ++c) px[r * 32 + c] = vram[(u.y + r) * 1024 + u.x + c];
        hd_texture_pack_track_upload(pack, u.x, u.y, 32, 32, px.data(), px.size(), nullptr);
    }
    std::vector<HdTextureDrawQuery> trace(4000);
    for (auto& q : trace) {
        const Up& u = ups[rng() % ups.size()];
        q = HdTextureDrawQuery{};
        q.page_x = static_cast<uint16_t>(u.x & ~63u);
        q.page_y = static_cast<uint16_t>(u.y & 256u);
        q.colour_mode = 2;
        q.u_min = static_cast<uint8_t>(u.x - q.page_x + rng() % 8);
        q.u_max = static_cast<uint8_t>(q.u_min + rng() % 16);
        q.v_min = static_cast<uint8_t>(u.y - q.page_y + rng() % 8);
        q.v_max = static_cast<uint8_t>(q.v_min + rng() % 16);
        q.vram = vram.data();
        q.vram_words = vram.size();
    }
    uint64_t found = 0;
    for (auto _ : state) {
        for (const auto& q : trace) {
            HdTextureMatch m;
            found += hd_texture_pack_match(pack, &q, &m) == 1;
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["matches_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * trace.size()), benchmark::Counter::kIsRate);
    hd_texture_pack_destroy(pack);
}
BENCHMARK(BM_MatchDrawTrace);

// On-demand decoding of 256 x 256 images, one after another.
void BM_DecodeOnDemand(benchmark::State& state) {
    Folder dir;
    const std::string png = png_file(256, 256);
    constexpr uint32_t kImages = 64;
    for (uint32_t i = 0; i < kImages; ++i) write(dir.path / key_file(i + 1, 0), png);
    uint64_t bytes = 0;
    for (auto _ : state) {
        HdTexturePack* pack = nullptr;
        hd_texture_pack_create(dir.path.string().c_str(), &pack, nullptr, 0);
        for (uint32_t i = 0; i < kImages; ++i) {
            while (hd_texture_pack_request_decode(pack, i + 1, 0) == 0) std::this_thread::yield();
        }
        bytes += kImages * 256ull * 256 * 4;
        hd_texture_pack_destroy(pack);
    }
    state.counters["decoded_MiB_per_s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1048576.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOnDemand)->Unit(benchmark::kMillisecond)->UseRealTime();

// Preloading 256 images of 64 x 64 on four workers.
void BM_Preload(benchmark::State& state) {
    Folder dir;
    const std::string png = png_file(64, 64);
    constexpr uint32_t kImages = 256;
    for (uint32_t i = 0; i < kImages; ++i) write(dir.path / key_file(i + 1, 0), png);
    for (auto _ : state) {
        HdTexturePack* pack = nullptr;
        hd_texture_pack_create(dir.path.string().c_str(), &pack, nullptr, 0);
        TexturePreloadStats stats{};
        if (hd_texture_pack_preload(pack, 512ull << 20, 4, &stats) != 1) state.SkipWithError("preload incomplete");
        hd_texture_pack_destroy(pack);
    }
    state.counters["images_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kImages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Preload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
