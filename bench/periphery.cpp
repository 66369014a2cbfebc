// Start-up periphery: verifying the shared overlay compiler store (every
// listed file hashed against its manifest), and the game.toml controller
// upsert on a file of a few hundred lines.
#include "config/game_toml_edit.h"
#include "host/startup/compiler_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 32;
constexpr size_t kFileBytes = 1 << 20;

struct Store {
    fs::path root;
    fs::path toolchain;
    std::string compiler_line;
    Store() {
        std::string tmpl = (fs::temp_directory_path() / "tamarind-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        toolchain = root / "overlay_toolchain";
        fs::create_directories(toolchain);
        std::map<std::string, fs::path> files;
        std::string bytes(kFileBytes, '\0');
        for (int i = 0; i < kFiles; ++i) {
            for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 131 + i * 7) & 0xFF);
            const fs::path src = root / ("src" + std::to_string(i));
            std::ofstream(src, std::ios::binary) << bytes;
            files[i == 0 ? std::string("bin/clang") : "lib/part" + std::to_string(100 + i)] = src;
        }
        const fs::path store = install_overlay_compiler_store(root / "shared", files, toolchain);
        compiler_line = (store / "bin" / "clang").string();
    }
    ~Store() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_CompilerStoreVerify(benchmark::State& state) {
    static Store store;
    for (auto _ : state) {
        compiler_store_release_lock_for_test();
        benchmark::DoNotOptimize(resolve_overlay_compiler_path(store.toolchain, store.compiler_line));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_CompilerStoreVerify)->Unit(benchmark::kMillisecond);

void BM_ControllerUpsert(benchmark::State& state) {
    std::string text = "# game\n[game]\nid = \"SLUS-99999\"\n";
    for (int i = 0; i < 300; ++i) text += "key" + std::to_string(i) + " = " + std::to_string(i) + " # note\n";
    text += "[controller]\nmultitap = true\nmultitap_analog = false\n\n[video]\nx = 1\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TamarindV4::upsert_controller_bool_text(text, "multitap_analog", true));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ControllerUpsert);

}  // namespace
