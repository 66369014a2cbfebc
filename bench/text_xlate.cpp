// Text translation's dispatch hook, per guest dispatch: switched off, while
// capturing untranslated strings, and while applying a table (a known
// string copied below the stack on every call).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "mods/mod_hooks.h"
#include "mods/mod_services.h"
#include "mods/text_xlate_internal.h"
#include "runtime/core/switches.h"
#include "runtime/include/cpu_state.h"
#include "runtime/include/psx_memory.h"

namespace {

namespace fs = std::filesystem;

// A private folder with one table, removed at the end of the benchmark.
struct Tables {
    fs::path dir;
    explicit Tables(const char* text) {
        std::string tmpl = (fs::temp_directory_path() / "xlate-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        fs::create_directories(dir / "translations");
        std::ofstream(dir / "translations" / "t.toml") << text;
    }
    ~Tables() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void run(benchmark::State& state, bool capture, const char* table) {
    psx_switches_clear();
    psx_switch_set(PSX_SW_XLATE_CAPTURE, capture ? "1" : "0");
    text_xlate_reset_for_tests();
    g_psx_ram_mask = 0x1FFFFF;
    uint8_t* ram = memory_get_ram_ptr();
    std::memset(ram, 0, 0x200000);
    // "テスト" at a record start, and two registers that hold no text.
    const uint8_t text[] = {0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0x00};
    std::memcpy(ram + 0x40001, text, sizeof text);
    Tables tables(table);
    text_xlate_init(tables.dir.string().c_str(), "fr");
    CPUState ctx{};
    for (auto _ : state) {
        ctx.gpr[4] = 0x80040001u;
        ctx.gpr[5] = 0x80050000u;
        ctx.gpr[6] = 7;
        ctx.gpr[7] = 0x1F801070u;
        ctx.gpr[29] = 0x801FFF00u;
        text_xlate_on_dispatch(&ctx, 0x80010000u);
        benchmark::DoNotOptimize(ctx.gpr[4]);
    }
    text_xlate_reset_for_tests();
    psx_switches_clear();
}

constexpr const char* kTable = "[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"Test\"\n";

void BM_XlateHookOff(benchmark::State& state) { run(state, false, ""); }
void BM_XlateHookCapture(benchmark::State& state) { run(state, true, ""); }
void BM_XlateHookApply(benchmark::State& state) { run(state, false, kTable); }

}  // namespace

BENCHMARK(BM_XlateHookOff);
BENCHMARK(BM_XlateHookCapture);
BENCHMARK(BM_XlateHookApply);
