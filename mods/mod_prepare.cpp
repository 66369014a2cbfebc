// Resource preparation: media preparers run for the enabled features of the
// packages that name one, and the paths of feature resources.
#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"
#include "mods/mod_plugin_registry.h"

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw std::runtime_error(message); }

const ModSelection& stored(const ModSelections& selections, const std::string& package) {
    const auto it = selections.find(package);
    return it == selections.end() ? empty_mod_selection() : it->second;
}

}  // namespace

bool ModPackageManager::prepare_resources(const std::string& game_id, const fs::path& disc_path,
                                          const fs::path& imports_dir, std::string* error, bool use_alternate,
                                          const ModProgress& progress) {
    ModSelections effective = effective_selections(nullptr, nullptr, nullptr);
    ModSelections working = selections;
    try {
        for (const auto& [id, versions] : packages) {
            const ModPackage* p = selected_package(id);
            if (!p || p->prepare.empty()) continue;
            const bool targeted = std::any_of(p->targets.begin(), p->targets.end(), [&](const ModTarget& t) {
                return t.game_id == "*" || t.game_id == game_id;
            });
            if (!targeted) continue;
            for (const ModFeature& feature : p->features) {
                const ModSelection& sel = effective[id];
                if (!feature_in_effect(*p, sel, feature)) continue;
                const auto preparer = media_preparers().find(p->prepare);
                if (preparer == media_preparers().end()) refuse(p->name + ": media preparer is not installed");
                if (progress && !progress(-1.0f, "Preparing " + feature.name)) refuse("Preparation canceled.");
                ModPrepareContext context;
                context.package = p;
                context.feature = feature.id;
                context.disc_path = disc_path;
                context.imports_dir = imports_dir;
                context.program_dir = root.parent_path();
                context.progress = progress;
                for (const ModResource& r : p->resources) {
                    if (r.feature != feature.id || !r.input_only || !conditions_match(*p, sel, feature.id, r.conditions)) {
                        continue;
                    }
                    const fs::path path = feature_resource_path(id, feature.id, r.id);
                    if (path.empty() && r.required) refuse(p->name + ": select " + r.label);
                    context.inputs[r.id] = path;
                }
                std::map<std::string, fs::path> outputs;
                std::string message;
                const ModPreparerEntry& entry = use_alternate ? preparer->second.alternate : preparer->second.prepare;
                bool prepared = false;
                if (entry) {
                    const std::unique_ptr<ModPreparerTiming> timing =
                        mod_preparer_timer() ? mod_preparer_timer()(id, feature.id) : nullptr;
                    prepared = entry(context, outputs, message);
                    if (prepared && timing) timing->mark_ok();
                }
                if (!prepared) refuse(p->name + ": " + message);
                for (const auto& [rid, path] : outputs) {
                    const ModResource* r = find_resource(*p, feature.id, rid);
                    if (!r || r->input_only || r->sha256.empty() || !conditions_match(*p, sel, feature.id, r->conditions)) {
                        refuse("preparer returned an undeclared or unverified output");
                    }
                    working[id].features[feature.id].resources[rid] = mod_path_text(path);
                }
                for (const ModResource& r : p->resources) {
                    if (r.feature == feature.id && r.required && !r.input_only &&
                        conditions_match(*p, sel, feature.id, r.conditions) && !outputs.count(r.id)) {
                        refuse(p->name + ": preparer omitted " + r.label);
                    }
                }
            }
        }
        if (progress && !progress(-1.0f, "Verifying prepared content")) refuse("Preparation canceled.");
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    selections = std::move(working);
    return true;
}

fs::path ModPackageManager::generated_resource_default(const std::string& package, const std::string& feature,
                                                       const std::string& resource) const {
    const auto it = generated_resource_defaults.find({package, feature, resource});
    return it == generated_resource_defaults.end() ? fs::path() : it->second;
}

fs::path ModPackageManager::feature_resource_path(const std::string& package, const std::string& feature,
                                                  const std::string& resource) const {
    const ModPackage* p = selected_package(package);
    if (!p) return {};
    const ModResource* r = find_resource(*p, feature, resource);
    if (r && !r->shared_source.empty()) {
        if (const auto bound = sources.find(r->shared_source); bound != sources.end()) return bound->second;
        for (const auto& [id, versions] : packages) {
            const ModPackage* other = selected_package(id);
            const auto sel = selections.find(id);
            if (!other || sel == selections.end()) continue;
            for (const ModResource& o : other->resources) {
                if (o.shared_source != r->shared_source) continue;
                const fs::path path = effective_resource_path(*other, sel->second, o.feature, o.id,
                                                              generated_resource_default(id, o.feature, o.id));
                if (!path.empty()) return path;
            }
        }
        return {};
    }
    return effective_resource_path(*p, stored(selections, package), feature, resource,
                                   generated_resource_default(package, feature, resource));
}

bool ModPackageManager::set_generated_feature_resource_default(const std::string& package, const std::string& feature,
                                                               const std::string& resource, const fs::path& relative,
                                                               std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    const ModPackage* p = selected_package(package);
    const ModResource* r = p ? find_resource(*p, feature, resource) : nullptr;
    if (!r || !r->shared_source.empty() || relative.empty() || relative.has_root_name() || relative.has_root_directory()) {
        return fail("invalid generated resource default");
    }
    for (const fs::path& part : relative) {
        if (part.empty() || part == "." || part == "..") return fail("generated resource default must stay relative to mods root");
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(root / relative, ec);
    if (ec) return fail(ec.message());
    generated_resource_defaults[{package, feature, resource}] = absolute.lexically_normal();
    return true;
}

}  // namespace TamarindV4
