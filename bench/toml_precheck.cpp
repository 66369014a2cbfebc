// The TOML pre-check: how fast a hostile file is refused, and what the
// library then spends on the worst texts the pre-check lets through. Every
// figure must stay far below a second (a refusal within a second is what a
// player is promised).
#include "config/config_toml.h"
#include "support/hostile_toml.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using Tamarind::test::repeated;

// Each shape that once crashed or stalled the library, refused.
void BM_HostileTomlRefused(benchmark::State& state) {
    const auto shapes = Tamarind::test::hostile_toml_files();
    const auto& h = shapes.at(static_cast<size_t>(state.range(0)));
    state.SetLabel(h.what);
    for (auto _ : state) {
        try {
            (void)TamarindV4::cfg::parse_text(h.text, "hostile.toml");
            state.SkipWithError("accepted");
        } catch (const std::runtime_error& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(h.text.size()));
}
BENCHMARK(BM_HostileTomlRefused)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// Texts at the bounds, which the library reads: a line of 16,384 bytes of
// short values (the library's cost grows with each value's column), as
// many such lines as a large translation table holds, the deepest nesting
// and the longest dotted key.
std::string at_bound(int which) {
    const std::string line = "a = [" + repeated("1,", (16384 - 7) / 2) + "]\n";
    switch (which) {
    case 0: return line;
    case 1: {
        std::string many;
        for (int i = 0; i < 16; ++i) many += "k" + std::to_string(i) + line.substr(1);
        return many;
    }
    case 2: return "a = " + repeated("[", 64) + repeated("]", 64) + "\n";
    default: return "a" + repeated(".a", 63) + " = 1\n";
    }
}

void BM_WorstAcceptedTomlParsed(benchmark::State& state) {
    const std::string text = at_bound(static_cast<int>(state.range(0)));
    const char* names[] = {"one line of 8,188 values", "16 such lines", "64 nested arrays", "a key of 64 parts"};
    state.SetLabel(names[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(TamarindV4::cfg::parse_text(text, "bound.toml"));
}
BENCHMARK(BM_WorstAcceptedTomlParsed)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
