// Compiled overlay shards: dispatches per second into a shard function, what
// admitting a freshly published 64 KiB overlay costs (preparing and
// committing its library: file and export checks, loading, registering its
// functions and checking them against RAM), and the live compile tier's
// latency from a capture to a committed shard (the capture written and
// committed, a compiler started that publishes the shard, the shard prepared
// and committed by the poll; the stand-in compiler is a python3 script). The
// shards are built with the system compiler when the benchmark starts.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "platform/process.h"
#include "codegen/codegen_services.h"
#include "codegen/overlay_capture.h"
#include "codegen/overlay_compile.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/validity/dirty_ram.h"
#include "tests/runtime/interp/guest_program.h"

namespace {

namespace fs = std::filesystem;
using Tamarind::test::InterpMachine;

constexpr uint32_t kBase = 0x80100000u;
constexpr uint32_t kFunctions = 64, kFnBytes = 1024;  // 64 KiB of overlay code
constexpr uint32_t kConfig = 1;
constexpr uint32_t kJrRa = 0x03E00008u;

struct Cache {
    fs::path dir, root, folder, library;
    bool ok = false;
    ~Cache() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Guest code: kFunctions functions of NOPs ending in "jr ra; nop".
void place_code(InterpMachine& m) {
    for (uint32_t f = 0; f < kFunctions; f++) {
        uint32_t at = kBase + f * kFnBytes;
        for (uint32_t i = 0; i + 8 < kFnBytes; i += 4) m.poke(at + i, 0);
        m.poke(at + kFnBytes - 8, kJrRa);
        m.poke(at + kFnBytes - 4, 0);
    }
}

const Cache& cache(InterpMachine& m) {
    static Cache c;
    static int state = -1;
    if (state >= 0) return c;
    state = 0;
    char tmpl[] = "/tmp/bench_dynamic_XXXXXX";
    if (!mkdtemp(tmpl)) return c;
    c.dir = tmpl;
    c.root = c.dir / "cache";
    char cg[64];
    std::snprintf(cg, sizeof cg, "cg19_%08x_gc%08x_f4", PSX_OVERLAY_CODEGEN_HASH, kConfig);
    c.folder = c.root / "RUCKUS" / "gcc" / PSX_DYNLIB_ARCH_TAG / cg;
    fs::create_directories(c.folder);
    place_code(m);
    std::string src = "#include \"runtime/dynamic/overlay_abi.h\"\n"
                      "static const OverlayCallbacks* cb;\n"
                      "uint32_t overlay_abi(void) { return PSX_OVERLAY_ABI; }\n"
                      "void overlay_init(const OverlayCallbacks* t) { cb = t; }\n"
                      "void overlay_flush_cycles(void) {}\n";
    std::string manifest = "# tamarind overlay provenance hosted-v1\n";
    for (uint32_t f = 0; f < kFunctions; f++) {
        const uint32_t at = kBase + f * kFnBytes;
        char b[256];
        std::snprintf(b, sizeof b, "void func_%08X(CPUState* c) { cb->charge(%u); c->pc = c->gpr[31]; }\n", at,
                      kFnBytes / 4);
        src += b;
        const uint32_t crc = crc32_compute(m.ram_at(at), kFnBytes);
        std::snprintf(b, sizeof b, "F %08X %08X\nR %08X %X\n", at, crc, at, kFnBytes);
        manifest += b;
    }
    write(c.dir / "shard.c", src);
    c.library = c.folder / "00100000_00000000.so";
    const fs::path source = TAMARIND_SOURCE_DIR;
    Tamarind::platform::ProcessOptions show;
    show.stdout_to = show.stderr_to = Tamarind::platform::ProcessOutput::inherit;
    auto r = Tamarind::platform::run_process({"gcc", "-shared", "-fPIC", "-O2", "-o", c.library.string(),
                                              (c.dir / "shard.c").string(), "-I" + source.string(),
                                              "-I" + (source / "runtime/include").string()},
                                             show);
    if (!r.succeeded()) return c;
    chmod(c.library.c_str(), 0755);
    write(fs::path(c.library).replace_extension(".ranges"), manifest);
    c.ok = true;
    state = 1;
    return c;
}

// A fresh machine with the overlay code in RAM and the shard cache built;
// null (the benchmark skipped) when the shard could not be built.
const Cache* prepare(benchmark::State& state, InterpMachine& m) {
    const Cache& c = cache(m);
    if (!c.ok) {
        state.SkipWithError("the system C compiler is missing or failed");
        return nullptr;
    }
    place_code(m);
    return &c;
}

void BM_ShardDispatch(benchmark::State& state) {
    psx_runtime_reset_all();
    InterpMachine m;
    const Cache* cp = prepare(state, m);
    if (!cp) return;
    const Cache& c = *cp;
    overlay_loader_init(c.root.c_str(), "RUCKUS", kConfig);
    CPUState& ctx = m.ctx();
    ctx.gpr[31] = 0x80001000u;
    if (!overlay_loader_dispatch(&ctx, kBase)) {
        state.SkipWithError("the shard did not run");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(overlay_loader_dispatch(&ctx, kBase));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    psx_runtime_reset_all();
}
BENCHMARK(BM_ShardDispatch);

void BM_AdmitOverlay64K(benchmark::State& state) {
    psx_runtime_reset_all();
    InterpMachine m;
    const Cache* cp = prepare(state, m);
    if (!cp) return;
    const Cache& c = *cp;
    for (auto _ : state) {
        state.PauseTiming();
        overlay_loader_reset();
        overlay_loader_init(c.root.c_str(), "RUCKUS", kConfig);
        state.ResumeTiming();
        int n = overlay_loader_commit_published(overlay_loader_prepare_published(c.library.c_str()));
        if (n != static_cast<int>(kFunctions)) {
            state.SkipWithError("the overlay was not admitted");
            break;
        }
    }
    state.counters["functions"] = kFunctions;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFunctions * kFnBytes);
    psx_runtime_reset_all();
}
BENCHMARK(BM_AdmitOverlay64K)->Unit(benchmark::kMicrosecond);

void BM_CaptureToCommittedShard(benchmark::State& state) {
    psx_runtime_reset_all();
    InterpMachine m;
    const Cache* cp = prepare(state, m);
    if (!cp) return;
    if (Tamarind::platform::find_program("python3").empty()) {
        state.SkipWithError("no python3 for the stand-in compiler");
        return;
    }
    const Cache& c = *cp;
    const fs::path script = c.dir / "compiler.py";
    write(script, "print('PSX_SHARD_PUBLISHED " + c.library.string() +
                      "', flush=True)\nprint('PSX_SHARD_RESULT ok=1 failed=0 skipped=0')\n");
    overlay_capture_reset_for_test();
    overlay_capture_set_path((c.dir / "overlay_captures.json").c_str());
    autocompile_reset_for_test();
    autocompile_set_cache_paths(c.root.c_str(), (c.dir / "overlay_captures.json").c_str());
    autocompile_configure({"python3", script.string()}, c.dir.c_str());
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    std::vector<uint32_t> pages(words, 0);
    pages[(kBase & 0x1FFFFF) >> 17] = 0xFFFFu;  // the 64 KiB of overlay code
    std::vector<uint8_t> exec(0x800000 / 32, 0xFF), none(0x800000 / 32 * 3, 0);
    for (auto _ : state) {
        state.PauseTiming();
        overlay_loader_reset();
        overlay_loader_init(c.root.c_str(), "RUCKUS", kConfig);
        state.ResumeTiming();
        write_and_commit_snapshot(words, pages.data(), none.data(), none.data(), exec.data(), g_psx_ram, "autocap",
                                  capture_next_seq());
        if (!autocompile_request()) {
            state.SkipWithError("the compiler did not start");
            break;
        }
        while (autocompile_busy()) autocompile_poll_main();
        if (overlay_loader_registered_count() <= 0) {
            state.SkipWithError("the shard was not committed");
            break;
        }
    }
    autocompile_reset_for_test();
    overlay_capture_reset_for_test();
    psx_runtime_reset_all();
}
BENCHMARK(BM_CaptureToCommittedShard)->Unit(benchmark::kMillisecond);

}  // namespace
