// The program every fuzz target shares. It is started through a link named
// fuzz_<name>, which picks the target; libFuzzer then drives that target
// alone, as if it were a program of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "targets.h"

namespace {

const Tamarind::fuzz::Target* g_target = nullptr;

const Tamarind::fuzz::Target* find_target(const char* program) {
    const char* base = std::strrchr(program, '/');
    base = base ? base + 1 : program;
    if (std::strncmp(base, "fuzz_", 5) != 0) return nullptr;
    base += 5;
    for (size_t i = 0; i < Tamarind::fuzz::kTargetCount; ++i)
        if (std::strcmp(Tamarind::fuzz::kTargets[i].name, base) == 0) return &Tamarind::fuzz::kTargets[i];
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    g_target = *argc > 0 ? find_target((*argv)[0]) : nullptr;
    if (!g_target) {
        std::fprintf(stderr, "run this program through a link named fuzz_<target>; the targets are:\n");
        for (size_t i = 0; i < Tamarind::fuzz::kTargetCount; ++i)
            std::fprintf(stderr, "  fuzz_%s\n", Tamarind::fuzz::kTargets[i].name);
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return g_target->run(data, size);
}
