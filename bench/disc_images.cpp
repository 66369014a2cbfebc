// Sequential CHD reading beside `chdman extractcd` on the same image, and
// SHA-256 beside `sha256sum` on the same bytes. The external tools are timed
// as child processes (argument vectors, no shell) with bytes processed set
// to the same amount, so the MB/s figures compare directly.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/iso_reader.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

// Runs a tool with its output discarded (only its time counts); true when it
// succeeded.
bool run_quietly(const std::vector<std::string>& argv) {
    Tamarind::platform::ProcessOptions quiet;
    quiet.stdout_to = quiet.stderr_to = Tamarind::platform::ProcessOutput::discard;
    return Tamarind::platform::run_process(argv, quiet).succeeded();
}

// About 100 MB of disc: a data track of Mode 2 sectors holding text-like,
// partly repetitive data, and an audio track of smooth stereo samples.
struct BenchDisc {
    fs::path dir;
    fs::path chd;
    uint32_t sectors = 0;
    bool ok = false;

    BenchDisc() {
        char tmpl[] = "/tmp/tamarind-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        const uint32_t data_sectors = 30000, audio_sectors = 12000;
        {
            std::ofstream bin(dir / "d.bin", std::ios::binary);
            uint32_t seed = 1;
            std::vector<uint8_t> s(2352);
            for (uint32_t lba = 0; lba < data_sectors; ++lba) {
                std::memcpy(s.data(), PS1::kCdSync, 12);
                const uint32_t a = lba + 150;
                s[12] = uint8_t((a / 4500 / 10) << 4 | (a / 4500 % 10));
                s[13] = uint8_t((a / 75 % 60 / 10) << 4 | (a / 75 % 60 % 10));
                s[14] = uint8_t((a % 75 / 10) << 4 | (a % 75 % 10));
                s[15] = 2;
                std::memset(&s[16], 0, 8);
                s[18] = s[22] = 8;
                for (int i = 0; i < 2048; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    s[24 + size_t(i)] = (seed >> 28) < 6 ? uint8_t('a' + (seed >> 16) % 26) : uint8_t(i & 0x3F);
                }
                std::memset(&s[2072], 0, 2352 - 2072);
                uint8_t header[4];
                std::memcpy(header, &s[12], 4);
                std::memset(&s[12], 0, 4);
                PS1::cd_ecc_generate(s.data());
                std::memcpy(&s[12], header, 4);
                bin.write(reinterpret_cast<const char*>(s.data()), 2352);
            }
            std::ofstream audio(dir / "a.bin", std::ios::binary);
            for (uint32_t i = 0; i < audio_sectors * 588; ++i) {
                int16_t l = int16_t(9000 * std::sin(i * 0.013)), r = int16_t(7000 * std::sin(i * 0.021 + 1));
                audio.write(reinterpret_cast<const char*>(&l), 2);
                audio.write(reinterpret_cast<const char*>(&r), 2);
            }
        }
        std::ofstream(dir / "d.cue") << "FILE \"d.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                                        "FILE \"a.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n";
        chd = dir / "d.chd";
        sectors = data_sectors + audio_sectors;
        ok = run_quietly({"chdman", "createcd", "-i", (dir / "d.cue").string(), "-o", chd.string(), "-f"});
    }
    ~BenchDisc() {
        std::error_code ec;
        // TAMARIND_BENCH_KEEP leaves the image behind for timing other tools.
        if (!dir.empty() && !getenv("TAMARIND_BENCH_KEEP")) fs::remove_all(dir, ec);
    }
};

BenchDisc& bench_disc() {
    static BenchDisc disc;
    return disc;
}

void BM_ChdSequentialRawRead(benchmark::State& state) {
    BenchDisc& d = bench_disc();
    if (!d.ok) {
        state.SkipWithError("chdman createcd failed");
        return;
    }
    uint8_t sector[2352];
    for (auto _ : state) {
        PS1::ISOReader r;
        if (!r.Open(d.chd.string())) {
            state.SkipWithError("open failed");
            return;
        }
        for (uint32_t lba = 0; lba < r.GetSectorCount(); ++lba)
            if (!r.ReadRawSector(lba, sector)) {
                state.SkipWithError("read failed");
                return;
            }
        benchmark::DoNotOptimize(sector);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * d.sectors * 2352);
}
BENCHMARK(BM_ChdSequentialRawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChdmanExtractcd(benchmark::State& state) {
    BenchDisc& d = bench_disc();
    if (!d.ok) {
        state.SkipWithError("chdman createcd failed");
        return;
    }
    for (auto _ : state) {
        if (!run_quietly({"chdman", "extractcd", "-i", d.chd.string(), "-o", (d.dir / "x.cue").string(), "-ob",
                          (d.dir / "x.bin").string(), "-f"})) {
            state.SkipWithError("chdman extractcd failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * d.sectors * 2352);
}
BENCHMARK(BM_ChdmanExtractcd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::vector<uint8_t>& hash_input() {
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(size_t(256) << 20);
        uint32_t seed = 7;
        for (uint8_t& b : v) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        return v;
    }();
    return data;
}

void BM_Sha256(benchmark::State& state) {
    std::vector<uint8_t>& data = hash_input();
    uint8_t digest[32];
    for (auto _ : state) {
        psx_sha256_compute(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sum(benchmark::State& state) {
    std::vector<uint8_t>& data = hash_input();
    BenchDisc& d = bench_disc();
    const fs::path file = (d.dir.empty() ? fs::temp_directory_path() : d.dir) / "hash.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    for (auto _ : state) {
        if (!run_quietly({"sha256sum", file.string()})) {
            state.SkipWithError("sha256sum failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    std::error_code ec;
    fs::remove(file, ec);
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Crc32(benchmark::State& state) {
    std::vector<uint8_t>& data = hash_input();
    for (auto _ : state) benchmark::DoNotOptimize(crc32_compute(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
