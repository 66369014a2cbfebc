// Mod commits: a whole commit over a small raw disc (measured every time, as
// a netplay commit does) with the time of each stage read back from the host
// launch timing ring, and the installation of a plan with many disc patches.
#include <benchmark/benchmark.h>

#include "mods/launch_timing.h"
#include "mods/mod_install.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;

// A folder of its own with an empty mods folder and a raw disc of `sectors`.
struct Workspace {
    fs::path dir;
    fs::path disc;
    explicit Workspace(int sectors) {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tamarind-bench-mods-" + std::to_string(rd()));
        fs::create_directories(dir / "mods");
        disc = dir / "game.bin";
        std::ofstream out(disc, std::ios::binary);
        std::string sector(2352, '\0');
        for (int s = 0; s < sectors; ++s) {
            for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<char>(i * 7 + s);
            sector[0] = 0;
            for (int i = 1; i <= 10; ++i) sector[i] = '\xFF';
            sector[11] = 0;
            sector[15] = 2;
            out.write(sector.data(), static_cast<std::streamsize>(sector.size()));
        }
        std::string reason;
        mod_runtime_initialize(dir / "mods", "ruckus", 0x80010000u, fs::path(), reason);
    }
    ~Workspace() {
        std::string reason;
        mod_runtime_initialize(fs::path(), "", 0, fs::path(), reason);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Mean microseconds per stage over the ring's records since `from`.
void stage_counters(benchmark::State& state, uint64_t from) {
    std::vector<HostLaunchTimingRecord> records(kHostLaunchTimingSlots);
    uint64_t total = 0, overwritten = 0;
    const uint32_t n = host_launch_timing_snapshot(records.data(), kHostLaunchTimingSlots, &total, &overwritten);
    std::map<std::string, std::pair<double, int>> sums;
    for (uint32_t i = 0; i < n; ++i) {
        if (records[i].completion_seq < from) continue;
        auto& [sum, count] = sums[host_launch_timing_stage_name(records[i].stage)];
        sum += static_cast<double>(records[i].duration_us);
        ++count;
    }
    for (const auto& [name, sum_count] : sums) {
        state.counters[name + "_us"] = sum_count.first / sum_count.second;
    }
}

void BM_ModCommitStages(benchmark::State& state) {
    Workspace ws(static_cast<int>(state.range(0)));
    uint64_t from = 0;
    host_launch_timing_snapshot(nullptr, 0, &from, nullptr);
    for (auto _ : state) {
        std::string reason;
        if (!mod_runtime_commit(ws.disc, reason, 0)) state.SkipWithError(reason.c_str());
    }
    stage_counters(state, from);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2352);
}
BENCHMARK(BM_ModCommitStages)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_InstallPlanIndexes(benchmark::State& state) {
    Workspace ws(4);
    ModResolution plan;
    plan.ok = true;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        ModResolution::Write w;
        w.target = i % 2 ? kModTargetDiscRaw : kModTargetDiscUser;
        w.address = static_cast<uint64_t>(i) * 2352;
        w.replace.assign(16, 0xAA);
        plan.writes.push_back(w);
        ModResolution::Overlay o;
        o.target = kModTargetDiscUser;
        o.offset = static_cast<uint64_t>(i) * 4096 + 2040;
        o.payload.assign(64, 0xBB);
        plan.overlays.push_back(o);
    }
    for (auto _ : state) {
        std::string error;
        if (!install_plan(TamarindV4::state(), plan, false, false, &error)) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * 2);
}
BENCHMARK(BM_InstallPlanIndexes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
