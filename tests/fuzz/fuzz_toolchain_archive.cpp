// A toolchain pack archive as the installer reads it: the check of every
// entry, then (when it passes) the extraction into a staging folder. Whatever
// the archive names, nothing is written beside the staging folder, and what
// comes out holds no link and no set-id file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "codegen/toolchain_install.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path area = Tamarind::fuzz::scratch() / "toolchain";
    std::error_code ec;
    fs::remove_all(area, ec);
    fs::create_directories(area / "stage");
    const fs::path archive = Tamarind::fuzz::put("toolchain/pack.zip", data, size);
    if (toolchain_archive_refusal(archive.string()).empty()) {
        (void)toolchain_archive_extract(archive.string(), (area / "stage").string());
    }
    for (const auto& e : fs::directory_iterator(area)) {
        const auto name = e.path().filename();
        if (name != "stage" && name != "pack.zip") std::abort();
    }
    for (auto it = fs::recursive_directory_iterator(area / "stage"); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) std::abort();
        if ((st.permissions() & (fs::perms::set_uid | fs::perms::set_gid)) != fs::perms::none) std::abort();
        if (!fs::is_regular_file(st) && !fs::is_directory(st)) std::abort();
    }
    return 0;
}
