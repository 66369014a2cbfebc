// Smallest form of the mod packages' selection state, as far as the legacy
// settings migration reads it: mods/state.toml with its format version, and
// per package the enabled flag, option values and feature selections. The
// installed-package catalog, archives and version resolution belong to the
// mod packages proper.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace TamarindV4 {

struct ModFeatureSelection {
    bool enabled = false;
    bool saved = false;  // set for every feature entry read from the state
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> resources;
};

struct ModPackageSelection {
    bool enabled = false;
    std::map<std::string, std::string> options;
    std::map<std::string, ModFeatureSelection> features;
};

struct ModSelectionState {
    std::map<std::string, ModPackageSelection> packages;
};

class ModPackageManager {
public:
    explicit ModPackageManager(std::filesystem::path mods_dir) : mods_dir_(std::move(mods_dir)) {}
    // Reads mods/state.toml ("format_version" 1; [[package]] id, enabled,
    // options; [[package.feature]] id, enabled, options, resources). A
    // missing file is an empty state. False with a reason when the file
    // cannot be read or breaks the format.
    bool load_state(std::string& error);
    const ModSelectionState& state() const { return state_; }

private:
    std::filesystem::path mods_dir_;
    ModSelectionState state_;
};

}  // namespace TamarindV4
