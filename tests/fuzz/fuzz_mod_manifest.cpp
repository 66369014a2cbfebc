// A mod package's manifest.toml: the whole reader, from the bytes to a
// package record or one refusal. The folder holds a payload file and a
// patch file so that overlays and derived discs can name them. An accepted
// package is resolved into a plan for its first target with the default
// selection: its patches become writes, its overlays are read and checked,
// whatever numbers the manifest gave.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"
#include "mods/mod_packages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path p = Tamarind::fuzz::scratch() / "package";
        std::filesystem::create_directories(p);
        Tamarind::fuzz::put("package/p.bin", "abc");
        Tamarind::fuzz::put("package/d.vcdiff", "patch");
        return p;
    }();
    Tamarind::fuzz::put("package/manifest.toml", data, size);
    TamarindV4::ModPackage package;
    std::string error;
    if (!TamarindV4::ModPackageManager::read_manifest(folder / "manifest.toml", package, &error)) {
        if (error.rfind((folder / "manifest.toml").string() + ": ", 0) != 0) std::abort();
        return 0;
    }
    // An accepted package always has a feature and a target.
    if (package.features.empty() || package.targets.empty()) std::abort();
    TamarindV4::ModPackageManager catalog(folder.parent_path() / "mods");
    const TamarindV4::ModTarget& target = package.targets[0];
    const std::string game = target.game_id == "*" ? "ruckus" : target.game_id;
    catalog.packages[package.id][package.version] = package;
    for (const bool light : {false, true}) {
        const TamarindV4::ModResolution plan = catalog.resolve(game, target.exe_sha256, target.disc_sha256, light);
        // A plan either holds its records and a fingerprint or says why not.
        if (plan.ok != plan.errors.empty() || (plan.ok && plan.fingerprint.size() != 64)) std::abort();
    }
    return 0;
}
