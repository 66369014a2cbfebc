// The mod selection file state.toml: whatever the reader accepts, the
// writer writes back in a form the reader accepts again with the same
// feature selections.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"
#include "mods/mod_packages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path root = [] {
        const std::filesystem::path p = Tamarind::fuzz::scratch() / "mods";
        std::filesystem::create_directories(p);
        return p;
    }();
    Tamarind::fuzz::put("mods/state.toml", data, size);
    TamarindV4::ModPackageManager first(root);
    std::string error;
    if (!first.load_state(&error)) return 0;
    if (!first.save_state(&error)) std::abort();
    TamarindV4::ModPackageManager second(root);
    if (!second.load_state(&error)) std::abort();
    if (second.quick_mods != first.quick_mods || second.sources != first.sources) std::abort();
    for (const auto& [id, selection] : first.selections) {
        for (const auto& [feature, chosen] : selection.features) {
            const auto& again = second.selections.at(id).features.at(feature);
            if (again.values != chosen.values || again.resources != chosen.resources) std::abort();
        }
    }
    return 0;
}
