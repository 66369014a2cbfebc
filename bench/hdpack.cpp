// Duck-format texture packs: XXH3 over VRAM, image decoding, draw matching
// over a recorded trace, preload, and opening a pack of 10,000 files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <webp/encode.h>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_image.h"
#include "runtime/gpu/textures/hdpack_pack.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder for the run, removed at exit.
const fs::path& scratch() {
    static struct Dir {
        fs::path path;
        Dir() {
            char tmpl[] = "/tmp/bench_hdpack_XXXXXX";
            path = ::mkdtemp(tmpl) ? fs::path(tmpl) : fs::temp_directory_path() / "bench_hdpack";
            fs::create_directories(path);
        }
        ~Dir() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } dir;
    return dir.path;
}

std::vector<uint16_t> pattern_vram() {
    std::vector<uint16_t> vram(1024 * 512);
    for (size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<uint16_t>(i * 2654435761u >> 9);
    return vram;
}

void BM_Xxh3WholeVram(benchmark::State& state) {
    const auto vram = pattern_vram();
    for (auto _ : state) benchmark::DoNotOptimize(duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 1024, 512));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 512 * 2);
}
BENCHMARK(BM_Xxh3WholeVram);

std::vector<uint8_t> encoded(bool webp_format) {
    const int w = 256, h = 256;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i / 4 % 256) ^ (i / 1024));
    if (webp_format) {
        uint8_t* out = nullptr;
        const size_t n = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
        std::vector<uint8_t> v(out, out + n);
        WebPFree(out);
        return v;
    }
    auto im = std::make_shared<duck_pack::Image>();
    im->width = w;
    im->height = h;
    im->pixels = rgba;
    const fs::path file = scratch() / "decode.png";
    fs::remove(file);
    duck_pack::write_dump({file, im});
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void BM_DecodeImage(benchmark::State& state) {
    const std::vector<uint8_t> data = encoded(state.range(0) == 1);
    DecodedTextureImage out;
    std::string error;
    for (auto _ : state) {
        if (!texture_image_decode(data.data(), data.size(), 64u << 20, out, error)) state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256 * 256 * 4);
    state.SetLabel(state.range(0) == 1 ? "webp lossless 256x256" : "png stored 256x256");
}
BENCHMARK(BM_DecodeImage)->Arg(0)->Arg(1);

std::string c16_upload_name(uint64_t hash, unsigned w, unsigned h) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "texupload-C16-%016llX-%ux%u-0-0-%ux%u", static_cast<unsigned long long>(hash), w,
                  h, w, h);
    return buf;
}

// A pack of 4096 texupload entries, 256 of them uploaded, and a trace of
// 2,048 draws over the uploads; uncached answers are the worst case.
void BM_MatchTrace(benchmark::State& state) {
    const fs::path root = scratch() / "match";
    auto vram = pattern_vram();
    std::vector<uint64_t> hashes;
    if (!fs::exists(root)) fs::create_directories(root / "replacements");
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned x = (i % 16) * 48, y = (i / 16) * 32;
        hashes.push_back(duck_texture_hash_rect(vram.data(), vram.size(), x, y, 16, 16));
    }
    for (unsigned i = 0; i < 4096; ++i) {
        const uint64_t h = i < 256 ? hashes[i] : 0x1000000ull + i;
        const fs::path f = root / "replacements" / (c16_upload_name(h, 16, 16) + ".png");
        if (!fs::exists(f)) std::ofstream(f) << "x";
    }
    DuckTexturePack* pack = nullptr;
    char error[256];
    if (!duck_texture_pack_create(root.string().c_str(), &pack, error, sizeof error)) {
        state.SkipWithError(error);
        return;
    }
    for (unsigned i = 0; i < 256; ++i)
        duck_texture_pack_track_upload(pack, static_cast<uint16_t>((i % 16) * 48), static_cast<uint16_t>((i / 16) * 32),
                                       16, 16, vram.data(), vram.size());
    std::vector<DuckTextureDrawQuery> trace;
    uint32_t seed = 7;
    for (int i = 0; i < 2048; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned up = (seed >> 8) % 256;
        DuckTextureDrawQuery q{};
        q.page_x = static_cast<uint16_t>((up % 16) * 48 / 64 * 64);
        q.u_min = static_cast<uint8_t>((up % 16) * 48 % 64);
        q.page_y = static_cast<uint16_t>((up / 16) * 32 >= 256 ? 256 : 0);
        q.mode = 2;
        q.u_max = static_cast<uint8_t>(q.u_min + 15);
        q.v_min = static_cast<uint8_t>(((up / 16) * 32) % 256);
        q.v_max = static_cast<uint8_t>(q.v_min + 15);
        q.vram = vram.data();
        q.vram_words = vram.size();
        trace.push_back(q);
    }
    const bool cached = state.range(0) == 1;
    DuckTextureMatch hits[64];
    size_t n = 0;
    int64_t matched = 0;
    for (auto _ : state) {
        for (const DuckTextureDrawQuery& q : trace) {
            if (!cached) pack->match_cache.clear();
            matched += duck_texture_pack_match_parts(pack, &q, 0, hits, 64, &n) == 1;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(trace.size()));
    state.counters["hit_share"] = static_cast<double>(matched) / static_cast<double>(state.iterations() * trace.size());
    state.SetLabel(cached ? "cached answers" : "uncached answers");
    duck_texture_pack_destroy(pack);
}
BENCHMARK(BM_MatchTrace)->Arg(0)->Arg(1);

// 256 lossless WebP images of 64 x 64, preloaded by 4 threads into a fresh pack.
void BM_Preload(benchmark::State& state) {
    const fs::path root = scratch() / "preload";
    if (!fs::exists(root)) {
        fs::create_directories(root / "replacements");
        std::vector<uint8_t> rgba(64 * 64 * 4);
        for (unsigned i = 0; i < 256; ++i) {
            for (size_t k = 0; k < rgba.size(); ++k) rgba[k] = static_cast<uint8_t>(k * 13 + i);
            uint8_t* out = nullptr;
            const size_t n = WebPEncodeLosslessRGBA(rgba.data(), 64, 64, 256, &out);
            std::ofstream(root / "replacements" / (c16_upload_name(i + 1, 64, 64) + ".webp"), std::ios::binary)
                .write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(n));
            WebPFree(out);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        DuckTexturePack* pack = nullptr;
        char error[256];
        duck_texture_pack_create(root.string().c_str(), &pack, error, sizeof error);
        state.ResumeTiming();
        DuckTexturePreloadReport report{};
        if (duck_texture_pack_preload(pack, 512u << 20, 4, &report) != 1) state.SkipWithError("preload incomplete");
        state.PauseTiming();
        duck_texture_pack_destroy(pack);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_Preload)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a pack of 10,000 replacement files in 100 folders.
void BM_OpenTenThousandFiles(benchmark::State& state) {
    const fs::path root = scratch() / "open";
    if (!fs::exists(root)) {
        for (unsigned d = 0; d < 100; ++d) {
            const fs::path sub = root / "replacements" / ("d" + std::to_string(d));
            fs::create_directories(sub);
            for (unsigned i = 0; i < 100; ++i) std::ofstream(sub / (c16_upload_name(d * 100 + i + 1, 64, 64) + ".png"));
        }
    }
    for (auto _ : state) {
        DuckTexturePack* pack = nullptr;
        char error[256];
        if (!duck_texture_pack_create(root.string().c_str(), &pack, error, sizeof error)) state.SkipWithError(error);
        state.PauseTiming();
        duck_texture_pack_destroy(pack);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTenThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
