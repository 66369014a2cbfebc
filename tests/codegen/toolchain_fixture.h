// A sealed-off world for the code-generation host's tests: the host's
// environment overlay points every cache, home and PATH into a private
// folder, its process-wide state starts empty, and packs are made from small
// stand-in scripts (cmake and the linker answer --version, clang hands its
// work to the system's clang).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace codegen_test {

struct PackOptions {
    std::string version = "1.0.14";  // empty: no version file
    bool clang = true;
    bool clang_runs = true;
    bool linker = true;
};

// Writes a pack root at `root`.
void make_pack(const std::filesystem::path& root, const PackOptions& options = {});

// One archive entry: a file (with content and mode), a folder (name ending
// in '/') or a symbolic link (link target set).
struct ArchiveEntry {
    std::string name;
    std::string content;
    unsigned mode = 0644;
    std::string link_target;
};
void write_zip(const std::filesystem::path& zip, const std::vector<ArchiveEntry>& entries);
// The entries of a pack laid out under `prefix` ("" or "top/").
std::vector<ArchiveEntry> pack_entries(const std::string& prefix, const PackOptions& options = {});

// Every entry below a folder, relative, sorted ("latest" links shown as
// "name -> target").
std::vector<std::string> listing(const std::filesystem::path& dir);

// A working folder whose absolute name is longer than a link can hold (a
// stand-in for a file system that has no links), entered from `base`. It is
// left as it was found however the test ends: `leaf` is removed from it and
// the folders above it, and the starting folder is current again.
class DeepWorkingFolder {
public:
    DeepWorkingFolder(const std::filesystem::path& base, std::string leaf);
    ~DeepWorkingFolder();
    DeepWorkingFolder(const DeepWorkingFolder&) = delete;
    DeepWorkingFolder& operator=(const DeepWorkingFolder&) = delete;

private:
    std::filesystem::path start_;
    std::string leaf_;
    int depth_ = 0;
};

class HostWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path path(const std::string& rel) const { return dir_.path() / rel; }
    // The shared cache the installer writes to.
    std::filesystem::path cache() const { return path("cache"); }
    // Makes `root` a project root (marker and generator script).
    void make_project(const std::filesystem::path& root);
    // Where a relaunch hands its sidecars over: proj/ is the project root,
    // product/ the product's empty folder and cwd/ the current folder.
    void enter_relaunch_world();
    // PATH of the host: an empty folder, or the system's folders too.
    void use_system_path();

    Tamarind::test::TempDir dir_;
    // The host writes sidecars into the current folder: each test runs in
    // a folder of its own.
    std::optional<Tamarind::test::ScopedCwd> cwd_;
};

}  // namespace codegen_test
