// One full game.toml load: every table filled, read, validated and hashed
// the way start-up does it.
#include "config/game_config.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The fixture copied into a private project folder (a .git marker makes it
// the project root), so the load sees the layout a checkout has.
struct Project {
    fs::path dir;
    Project() {
        std::string tmpl = (fs::temp_directory_path() / "tamarind-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        fs::create_directory(dir / ".git");
        fs::copy_file(fs::path(TAMARIND_SOURCE_DIR) / "tests/config/fixtures/full_game.toml", dir / "game.toml");
    }
    ~Project() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_FullGameTomlLoad(benchmark::State& state) {
    Project project;
    for (auto _ : state) {
        TamarindV4::GameConfig c = TamarindV4::load_game_config(project.dir / "game.toml");
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_FullGameTomlLoad)->Unit(benchmark::kMicrosecond);

void BM_ConfigHash(benchmark::State& state) {
    Project project;
    const TamarindV4::GameConfig c = TamarindV4::load_game_config(project.dir / "game.toml");
    for (auto _ : state) benchmark::DoNotOptimize(TamarindV4::overlay_codegen_config_hash(c));
}
BENCHMARK(BM_ConfigHash)->Unit(benchmark::kMicrosecond);

}  // namespace
