// What the machine-state benchmarks share: the directly driven test machine
// some way into its run, stopped where it can be saved, and a private folder
// for the files they write, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "tests/runtime/bios/state_machine.h"

namespace Tamarind::bench {

using Tamarind::test::kStateBios;
using Tamarind::test::kStateEntry;
using Tamarind::test::StateMachine;

inline StateMachine& machine() {
    static StateMachine m;
    static bool ready = false;
    if (!ready) ready = m.start(200000);
    return m;
}

// The folder is made on first use and removed at exit.
inline const std::filesystem::path& scratch_dir() {
    struct Scratch {
        std::filesystem::path dir;
        Scratch() {
            char name[] = "/tmp/bench_state_XXXXXX";
            if (mkdtemp(name)) dir = name;
        }
        ~Scratch() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    };
    static const Scratch scratch;
    return scratch.dir;
}

}  // namespace Tamarind::bench
