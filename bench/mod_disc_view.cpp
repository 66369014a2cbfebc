// Patched sectors a second: the drive's raw reads of a Mode 2 Form 1 image
// under a plan with guarded raw and user writes on every fourth sector, and
// the file reads' effective user sectors of the same image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "mods/mod_disc_view.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "runtime/disc/disc_image.h"
#include "runtime/disc/iso_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;

constexpr uint32_t kSectors = 4096;

struct PatchedDisc {
    fs::path file;
    PatchedDisc() {
        file = fs::temp_directory_path() / ("tamarind-bench-disc-" + std::to_string(::getpid()) + ".bin");
        std::vector<uint8_t> image(size_t(kSectors) * 2352);
        for (uint32_t lba = 0; lba < kSectors; ++lba) {
            uint8_t* s = image.data() + size_t(lba) * 2352;
            std::memset(s + 1, 0xFF, 10);
            s[15] = 2;
            for (uint32_t i = 24; i < 2352; ++i) s[i] = uint8_t(i + lba);
        }
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                    std::streamsize(image.size()));
        RuntimeMods& st = state();
        st.initialized = true;
        st.plan.ok = true;
        for (uint32_t lba = 0; lba < kSectors; lba += 4) {
            const uint8_t* s = image.data() + size_t(lba) * 2352;
            ModResolution::Write raw;
            raw.target = kModTargetDiscRaw;
            raw.address = uint64_t(lba) * 2352 + 100;
            raw.expected.assign(s + 100, s + 108);
            raw.replace.assign(8, 0xA5);
            st.plan.writes.push_back(raw);
            st.raw_write_sectors[lba].push_back(st.plan.writes.size() - 1);
            ModResolution::Write user;
            user.target = kModTargetDiscUser;
            user.address = uint64_t(lba) * 2048 + 1000;
            user.expected.assign(s + 1024, s + 1040);
            user.replace.assign(16, 0x5A);
            st.plan.writes.push_back(user);
            st.user_write_sectors[lba].push_back(st.plan.writes.size() - 1);
        }
        static const DiscModView view = {mod_runtime_disc_extent_start, mod_runtime_disc_sector_count,
                                         mod_runtime_read_disc_extent,  mod_runtime_patch_disc_sector,
                                         mod_runtime_cdda_track_count,  mod_runtime_cdda_track_start,
                                         mod_runtime_read_cdda_sector};
        iso_set_mod_view(&view);
        mod_runtime_enable_disc_patches();
    }
    ~PatchedDisc() {
        std::error_code ec;
        fs::remove(file, ec);
    }
};

PatchedDisc& disc() {
    static PatchedDisc d;
    return d;
}

void BM_DriveRawSectors(benchmark::State& state) {
    void* h = iso_open(disc().file.string().c_str());
    uint8_t raw[2352];
    uint32_t lba = 0;
    for (auto _ : state) {
        if (!iso_read_raw_sector(h, lba, raw, sizeof raw)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(raw[100]);
        lba = (lba + 1) % kSectors;
    }
    iso_close(h);
    if (TamarindV4::state().disc_guard_failed) state.SkipWithError("a guard failed");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DriveRawSectors);

void BM_EffectiveUserSectors(benchmark::State& state) {
    PS1::ISOReader reader;
    reader.Open(disc().file.string());
    uint8_t user[2048];
    uint32_t lba = 0;
    for (auto _ : state) {
        if (!read_effective_user_sector(reader, lba, user)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(user[76]);
        lba = (lba + 1) % kSectors;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_EffectiveUserSectors);

}  // namespace
