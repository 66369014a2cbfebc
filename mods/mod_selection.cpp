// Queries and edits of the player's selections.
#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"

#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

bool set_error(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

const ModSelection& stored(const ModSelections& selections, const std::string& package) {
    const auto it = selections.find(package);
    return it == selections.end() ? empty_mod_selection() : it->second;
}

// A non-legacy feature of the chosen version, or null.
const ModFeature* editable_feature(const ModPackageManager& m, const std::string& package, const std::string& feature) {
    const ModFeature* f = m.selected_feature(package, feature);
    return f && !f->legacy ? f : nullptr;
}

}  // namespace

const ModPackage* ModPackageManager::selected_package(const std::string& package) const {
    return find_selected(packages, package, stored(selections, package));
}

const ModFeature* ModPackageManager::selected_feature(const std::string& package, const std::string& feature) const {
    const ModPackage* p = selected_package(package);
    return p ? find_feature(*p, feature) : nullptr;
}

bool ModPackageManager::feature_enabled(const std::string& package, const std::string& feature) const {
    const ModPackage* p = selected_package(package);
    const ModFeature* f = p ? find_feature(*p, feature) : nullptr;
    return f && feature_in_effect(*p, stored(selections, package), *f);
}

bool ModPackageManager::selection_names_disc_digest() const {
    const ModSelections effective = effective_selections(nullptr, nullptr, nullptr);
    for (const auto& entry : packages) {
        const auto chosen = effective.find(entry.first);
        const ModSelection& selection = chosen == effective.end() ? empty_mod_selection() : chosen->second;
        const ModPackage* p = find_selected(packages, entry.first, selection);
        if (!p || !has_enabled_feature(*p, selection)) continue;
        for (const ModTarget& t : p->targets) {
            if (!t.disc_sha256.empty()) return true;
        }
    }
    return false;
}

bool ModPackageManager::quick_visible(const std::string& package, const std::string& feature) const {
    if (const auto it = quick_mods.find(package + "/" + feature); it != quick_mods.end()) return it->second;
    const ModFeature* f = selected_feature(package, feature);
    return f && f->quick;
}

bool ModPackageManager::feature_resource_active(const std::string& package, const std::string& feature,
                                                const std::string& resource) const {
    const ModPackage* p = selected_package(package);
    const ModResource* r = p ? find_resource(*p, feature, resource) : nullptr;
    return r && conditions_match(*p, stored(selections, package), feature, r->conditions);
}

std::string ModPackageManager::feature_option_value(const std::string& package, const std::string& feature,
                                                    const std::string& option) const {
    const ModPackage* p = selected_package(package);
    return p ? effective_option_value(*p, stored(selections, package), feature, option) : std::string();
}

std::string ModPackageManager::feature_option_value(const ModResolution& plan, const std::string& package,
                                                    const std::string& feature, const std::string& option) const {
    const ModPackage* p = selected_package(package);
    return p ? effective_option_value(*p, stored(plan.selections, package), feature, option) : std::string();
}

bool ModPackageManager::set_enabled(const std::string& package, bool enabled, std::string* error) {
    if (!packages.count(package)) return set_error(error, "package is not installed");
    const ModPackage* p = selected_package(package);
    if (!p) return set_error(error, "package/version is not installed");
    if (p->features.size() != 1 || !p->features[0].legacy) {
        return set_error(error, "feature-style packages must be enabled per feature");
    }
    selections[package].enabled = enabled;
    return true;
}

bool ModPackageManager::select_version(const std::string& package, const std::string& version, std::string* error) {
    const auto it = packages.find(package);
    if (it == packages.end() || !it->second.count(version)) return set_error(error, "package version is not installed");
    selections[package].version = version;
    return true;
}

bool ModPackageManager::set_option(const std::string& package, const std::string& option, const std::string& value,
                                   std::string* error) {
    const ModPackage* p = selected_package(package);
    if (!p) return set_error(error, "package/version is not installed");
    if (p->features.size() != 1 || !p->features[0].legacy) {
        return set_error(error, "feature-style package options must name a feature");
    }
    const ModOption* o = find_option(*p, "legacy", option);
    if (!o) return set_error(error, "unknown package option");
    if (!valid_option_value(*o, value)) return set_error(error, "invalid option value");
    selections[package].values[option] = value;
    return true;
}

namespace {

// The candidate replaces the stored selection when every constraint holds.
bool commit_candidate(ModSelections& selections, const ModPackage& p, const std::string& package,
                      const std::string& feature, ModSelection&& candidate, std::string* error) {
    std::string failing, message;
    if (!package_constraints_satisfied(p, candidate, failing, message)) {
        return set_error(error, package + "/" + (failing.empty() ? feature : failing) + ": " + message);
    }
    selections[package] = std::move(candidate);
    return true;
}

}  // namespace

bool ModPackageManager::set_feature_enabled(const std::string& package, const std::string& feature, bool enabled,
                                            std::string* error) {
    if (!editable_feature(*this, package, feature)) return set_error(error, "unknown package feature");
    const ModPackage& p = *selected_package(package);
    ModSelection candidate = stored(selections, package);
    if (enabled) {
        std::set<std::string> path;
        if (!apply_feature_requirements(p, candidate, feature, path, error)) return false;
        candidate.features[feature].enabled = true;
    } else {
        candidate.features[feature].enabled = false;
        cascade_unsatisfied_feature_requirements(p, candidate);
    }
    return commit_candidate(selections, p, package, feature, std::move(candidate), error);
}

bool ModPackageManager::set_feature_option(const std::string& package, const std::string& feature,
                                           const std::string& option, const std::string& value, std::string* error) {
    const ModPackage* p = selected_package(package);
    const ModOption* o = editable_feature(*this, package, feature) ? find_option(*p, feature, option) : nullptr;
    if (!o) return set_error(error, "unknown feature option");
    if (!valid_option_value(*o, value)) return set_error(error, "invalid feature option value");
    ModSelection candidate = stored(selections, package);
    candidate.features[feature].values[option] = value;
    cascade_unsatisfied_feature_requirements(*p, candidate);
    return commit_candidate(selections, *p, package, feature, std::move(candidate), error);
}

bool ModPackageManager::set_feature_resource_path(const std::string& package, const std::string& feature,
                                                  const std::string& resource, const fs::path& path,
                                                  std::string* error) {
    const ModPackage* p = selected_package(package);
    const ModResource* r = editable_feature(*this, package, feature) ? find_resource(*p, feature, resource) : nullptr;
    if (!r) return set_error(error, "unknown feature resource");
    if (path.empty()) return set_error(error, "resource path is empty");
    std::error_code ec;
    if (r->format == "directory" || r->format == "folder") {
        if (!fs::is_directory(path, ec)) return set_error(error, "selected resource path is not a directory");
    } else if (!fs::is_regular_file(path, ec)) {
        return set_error(error, "selected resource path is not a file");
    }
    if (!r->shared_source.empty()) sources[r->shared_source] = path;
    else selections[package].features[feature].resources[resource] = mod_path_text(path);
    return true;
}

bool ModPackageManager::set_quick_visible(const std::string& package, const std::string& feature, bool visible,
                                          std::string* error) {
    if (!selected_feature(package, feature)) return set_error(error, "unknown feature: " + package + "/" + feature);
    const std::map<std::string, bool> before = quick_mods;
    quick_mods[package + "/" + feature] = visible;
    if (!save_state(error)) {
        quick_mods = before;
        return false;
    }
    return true;
}

}  // namespace TamarindV4
