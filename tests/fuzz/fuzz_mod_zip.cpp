// A mod package archive: the whole installation, from the archive's bytes
// to a published package version or one refusal. Whatever the archive
// names, nothing is written outside the catalog folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"
#include "mods/mod_packages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path area = Tamarind::fuzz::scratch() / "zip";
    fs::remove_all(area);
    fs::create_directories(area / "game" / "mods");
    const fs::path archive = Tamarind::fuzz::put("zip/game/package.zip", data, size);
    TamarindV4::ModPackageManager manager(area / "game" / "mods");
    std::string id, version, error;
    (void)manager.install_archive(archive, &id, &version, &error);
    // Only the archive and the catalog folder may be in the game folder, and
    // nothing beside the game folder.
    for (const auto& e : fs::directory_iterator(area)) {
        if (e.path().filename() != "game") std::abort();
    }
    for (const auto& e : fs::directory_iterator(area / "game")) {
        const auto name = e.path().filename();
        if (name != "mods" && name != "package.zip") std::abort();
    }
    return 0;
}
