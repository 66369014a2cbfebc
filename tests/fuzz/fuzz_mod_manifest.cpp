// A mod package's manifest.toml: the whole reader, from the bytes to a
// package record or one refusal. The folder holds a payload file and a
// patch file so that overlays and derived discs can name them.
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
    return 0;
}
