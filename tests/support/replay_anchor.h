// The state a recording anchored at a frame carries, for tests that load it
// into a later run with --load-state.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "state/replay_file.h"
#include "support/temp_dir.h"

namespace Tamarind::test {

// The anchor's bytes; empty when the file is not a recording with an anchor.
inline std::string replay_anchor_state(const std::filesystem::path& file) {
    ReplayFileInfo info{};
    std::vector<ReplayStep> steps(REPLAY_STEP_CAPACITY);
    FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) return {};
    const char* why = replay_file_read(f, &info, steps.data(), REPLAY_STEP_CAPACITY);
    std::fclose(f);
    if (why || info.anchor_present != 1u) return {};
    return read_file(file).substr(info.anchor_offset, info.anchor_size);
}

}  // namespace Tamarind::test
