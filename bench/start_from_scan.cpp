// The start-from scan the launcher runs while its window opens: a save
// folder of 1,000 start files (800 save states over two BIOS folders, half
// of them with thumbnails, and 200 replays) scanned whole per iteration.
#include "launcher/model/start_from.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

void put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
}

void write(const fs::path& p, const std::string& bytes, long time) {
    std::ofstream(p, std::ios::binary) << bytes;
    struct utimbuf t{time, time};
    ::utime(p.c_str(), &t);
}

struct SaveFolder {
    fs::path dir;
    SaveFolder() {
        char name[] = "/tmp/start_from_bench.XXXXXX";
        if (!::mkdtemp(name)) return;
        dir = name;
        std::string state;
        for (uint32_t w : {0x50535842u, 13u, 0u, 0x80010000u, 0x1234ABCDu, 40u, 19u, 0u, 0u}) put32(state, w);
        state.resize(4096, '\0');
        std::string thumb = "PSTH";
        put32(thumb, 128);
        put32(thumb, 96);
        thumb.resize(12 + 128 * 96 * 4, '\x40');
        long time = 1700000000;
        for (const char* bios : {"scph1001", "zovirarodu"}) {
            fs::create_directories(dir / "saves" / bios);
            for (int i = 0; i < 400; ++i) {
                char file[64];
                std::snprintf(file, sizeof file, "state_%08X_disc%d_slot%02d", 0xABCD + i / 120, 1 + i / 12 % 10,
                              i % 12);
                write(dir / "saves" / bios / (std::string(file) + ".pst"), state, time++);
                if (i % 2 == 0) write(dir / "saves" / bios / (std::string(file) + ".thumb"), thumb, time);
            }
        }
        // Power-on replays of 60 frames with a name and a product line.
        std::string ext;
        auto entry = [&](uint32_t tag, const std::string& payload) {
            put32(ext, tag);
            put32(ext, uint32_t(payload.size()));
            ext += payload;
            while (ext.size() % 4) ext.push_back('\0');
        };
        entry(0x306, std::string(4, '\0'));
        entry(0x80000305u, "Practice run");
        entry(0x80000308u, "Ruckus\ncodegen=1234abcd\n");
        std::string replay = std::string("TMRDTI3", 8);
        for (uint32_t w : {3u, 12u, 60u, 0u, uint32_t(ext.size())}) put32(replay, w);
        replay += ext;
        replay.resize(replay.size() + 12 * 60, '\0');
        fs::create_directories(dir / "saves" / "replays");
        for (int i = 0; i < 200; ++i) {
            char file[80];
            std::snprintf(file, sizeof file, "run-boot-20260101-%06dZ.psxrpl", i);
            write(dir / "saves" / "replays" / file, replay, time++);
        }
        std::ofstream(dir / "overlay_codegen_hash.h") << "#define PSX_OVERLAY_CODEGEN_HASH 0x1234ABCDu\n";
    }
    ~SaveFolder() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void BM_StartFromScan(benchmark::State& state) {
    static SaveFolder folder;
    if (folder.dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string saves = (folder.dir / "saves").string(), root = folder.dir.string();
    std::vector<LauncherStartEntry> rows(LAUNCHER_START_ROWS);
    int n = 0;
    for (auto _ : state) {
        LauncherStartSummary summary;
        n = psx_start_scan(saves.c_str(), root.c_str(), rows.data(), LAUNCHER_START_ROWS, &summary);
        benchmark::DoNotOptimize(rows.data());
    }
    if (n != LAUNCHER_START_ROWS) state.SkipWithError("the scan did not fill the list");
    state.counters["files"] = 1000;
}
BENCHMARK(BM_StartFromScan)->Unit(benchmark::kMillisecond);

}  // namespace
