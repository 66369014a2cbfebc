// Where the read-only reference data lives. The build names it relative to
// the source tree; a checkout one level deeper (a worktree beside others)
// finds it one level further up.
#pragma once

#include <filesystem>
#include <string>

namespace tamarind::test {

inline std::filesystem::path testdata_path(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(TAMARIND_TESTDATA_DIR) / relative;
    if (std::filesystem::exists(p)) return p;
    std::filesystem::path deeper = std::filesystem::path(TAMARIND_SOURCE_DIR) / ".." / ".." / "shared" / "testdata" / relative;
    if (std::filesystem::exists(deeper)) return deeper;
    return p;
}

}  // namespace tamarind::test
