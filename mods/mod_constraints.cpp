// Constraints between features, requirements across packages, and the
// effective selections they produce.
#include "mods/mod_packages.h"

#include <algorithm>

namespace TamarindV4 {

namespace {

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::string option_label(const ModPackage& package, const std::string& feature, const std::string& option) {
    const ModOption* o = find_option(package, feature, option);
    return o ? o->label : option;
}

}  // namespace

bool constraint_satisfied(const ModPackage& package, const ModConstraint& constraint,
                          const std::function<std::string(const std::string&)>& value, std::string* error) {
    if (constraint.kind != kModConstraintOrderedInteger) return false;
    for (size_t i = 0; i + 1 < constraint.options.size(); ++i) {
        const std::string& a = constraint.options[i];
        const std::string& b = constraint.options[i + 1];
        int64_t va = 0, vb = 0;
        if (!parse_canonical_int64(value(a), va) || !parse_canonical_int64(value(b), vb)) {
            return fail(error, "constraint references a non-integer value");
        }
        if (constraint.direction == kModOrderNondecreasing && va > vb) {
            return fail(error, option_label(package, constraint.feature, a) + " must be less than or equal to " +
                                   option_label(package, constraint.feature, b));
        }
        if (constraint.direction == kModOrderNonincreasing && va < vb) {
            return fail(error, option_label(package, constraint.feature, a) + " must be greater than or equal to " +
                                   option_label(package, constraint.feature, b));
        }
    }
    return true;
}

bool runtime_constraint_satisfied(const ModPackage& package, const ModSelection& selection,
                                  const ModConstraint& constraint, std::string* error) {
    const ModFeature* owner = find_feature(package, constraint.feature);
    if (!owner || !feature_in_effect(package, selection, *owner)) return true;
    if (constraint.kind == kModConstraintOrderedInteger) {
        return constraint_satisfied(
            package, constraint,
            [&](const std::string& option) {
                return effective_option_value(package, selection, constraint.feature, option);
            },
            error);
    }
    if (constraint.kind != kModConstraintRequiresFeature) return fail(error, "unsupported constraint kind");
    const ModFeature* required = find_feature(package, constraint.requires_feature);
    const std::string name = required && !required->name.empty() ? required->name : constraint.requires_feature;
    if (!required || !feature_in_effect(package, selection, *required)) {
        return fail(error, "requires " + name + " to be enabled");
    }
    if (!constraint.requires_option.empty() &&
        effective_option_value(package, selection, constraint.requires_feature, constraint.requires_option) !=
            constraint.requires_value) {
        const ModOption* o = find_option(package, constraint.requires_feature, constraint.requires_option);
        const std::string label = o && !o->label.empty() ? o->label : constraint.requires_option;
        return fail(error, "requires " + name + " " + label + " = " + constraint.requires_value);
    }
    return true;
}

bool package_constraints_satisfied(const ModPackage& package, const ModSelection& selection,
                                   std::string& failing_feature, std::string& error) {
    for (const ModConstraint& c : package.constraints) {
        if (!runtime_constraint_satisfied(package, selection, c, &error)) {
            failing_feature = c.feature;
            return false;
        }
    }
    return true;
}

bool apply_feature_requirements(const ModPackage& package, ModSelection& selection, const std::string& feature,
                                std::set<std::string>& path, std::string* error) {
    if (path.count(feature)) return true;
    path.insert(feature);
    for (const ModConstraint& c : package.constraints) {
        if (c.kind != kModConstraintRequiresFeature || c.feature != feature) continue;
        const ModFeature* target = find_feature(package, c.requires_feature);
        if (!target || target->legacy) {
            path.erase(feature);
            return fail(error, feature + ": has an invalid feature requirement");
        }
        ModFeatureSelection& fs = selection.features[c.requires_feature];
        fs.enabled = true;
        if (!c.requires_option.empty()) fs.values[c.requires_option] = c.requires_value;
        if (!apply_feature_requirements(package, selection, c.requires_feature, path, error)) {
            path.erase(feature);
            return false;
        }
    }
    path.erase(feature);
    return true;
}

void cascade_unsatisfied_feature_requirements(const ModPackage& package, ModSelection& selection) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (const ModConstraint& c : package.constraints) {
            if (c.kind != kModConstraintRequiresFeature) continue;
            const ModFeature* owner = find_feature(package, c.feature);
            if (!owner || owner->legacy || !is_feature_enabled(package, selection, *owner)) continue;
            if (runtime_constraint_satisfied(package, selection, c, nullptr)) continue;
            selection.features[c.feature].enabled = false;
            changed = true;
        }
    }
}

bool strip_developer_features(ModPackage& package) {
    std::set<std::string> removed;
    for (const ModFeature& f : package.features) {
        if (f.channel == kModChannelDeveloper) removed.insert(f.id);
    }
    if (!removed.empty()) {
        auto drop = [&](auto& list) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const auto& entry) { return removed.count(entry.feature) != 0; }),
                       list.end());
        };
        package.features.erase(std::remove_if(package.features.begin(), package.features.end(),
                                               [&](const ModFeature& f) { return removed.count(f.id) != 0; }),
                                package.features.end());
        drop(package.options);
        drop(package.constraints);
        drop(package.requirements);
        drop(package.patches);
        drop(package.overlays);
        drop(package.plugins);
        drop(package.resources);
    }
    return !package.features.empty();
}

// ---- Effective selections ------------------------------------------------------

ModSelections ModPackageManager::effective_selections(std::vector<ModResolution::ImplicitFeature>* implicit,
                                                      std::vector<ModResolution::Diagnostic>* diagnostics,
                                                      std::vector<std::string>* errors) const {
    ModSelections effective = selections;
    std::set<std::tuple<std::string, std::string, std::string, std::string>> handled;
    auto selection_of = [&](const std::string& id) -> const ModSelection& {
        const auto it = effective.find(id);
        return it == effective.end() ? empty_mod_selection() : it->second;
    };
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& [id, versions] : packages) {
            const ModPackage* p = find_selected(packages, id, selection_of(id));
            if (!p) continue;
            for (const ModFeatureRequirement& req : p->requirements) {
                const ModSelection& own = selection_of(id);
                const ModFeature* owner = find_feature(*p, req.feature);
                if (!owner || !feature_in_effect(*p, own, *owner)) continue;
                if (!conditions_match(*p, own, req.feature, req.conditions)) continue;
                if (!handled.insert({id, req.feature, req.package, req.requires_feature}).second) continue;

                std::string reason;
                const auto entry = packages.find(req.package);
                const ModPackage* q = nullptr;
                if (entry == packages.end() || entry->second.empty()) {
                    reason = "package " + req.package + " is not in this build's mod catalog";
                } else if (!(q = find_selected(packages, req.package, selection_of(req.package)))) {
                    reason = "the selected version of " + req.package + " is not installed";
                } else if (!version_satisfies(q->version, req.version)) {
                    reason = req.package + " " + q->version + " does not satisfy " + req.version;
                } else {
                    const ModFeature* target = find_feature(*q, req.requires_feature);
                    if (!target || target->legacy) {
                        reason = req.package + " " + q->version + " has no feature " + req.requires_feature;
                    } else if (!is_feature_enabled(*q, selection_of(req.package), *target)) {
                        ModSelection copy = selection_of(req.package);
                        copy.features[req.requires_feature].enabled = true;
                        std::set<std::string> path;
                        if (apply_feature_requirements(*q, copy, req.requires_feature, path, &reason)) {
                            effective[req.package] = std::move(copy);
                            if (implicit) implicit->push_back({req.package, req.requires_feature, id, req.feature});
                            changed = true;
                        }
                    }
                }
                if (reason.empty()) continue;
                const std::string message = id + "/" + req.feature + " requires " + req.package + "/" +
                                            req.requires_feature + ", but " + reason;
                if (errors) errors->push_back(message);
                if (diagnostics) {
                    diagnostics->push_back({message, "requirement:" + req.package + "/" + req.requires_feature, id,
                                            req.feature, req.package, req.requires_feature});
                }
            }
        }
    }
    return effective;
}

std::vector<ModResolution::ImplicitFeature> ModPackageManager::implicit_features() const {
    std::vector<ModResolution::ImplicitFeature> out;
    (void)effective_selections(&out, nullptr, nullptr);
    return out;
}

bool ModPackageManager::feature_implicitly_enabled(const std::string& package, const std::string& feature) const {
    if (feature_enabled(package, feature)) return false;
    for (const auto& f : implicit_features()) {
        if (f.package == package && f.feature == feature) return true;
    }
    return false;
}

std::vector<std::string> ModPackageManager::dormant_selections() const {
    std::vector<std::string> out;
    for (const auto& [id, selection] : selections) {
        const auto it = packages.find(id);
        if (it == packages.end() || it->second.empty()) out.push_back(id);
    }
    return out;
}

}  // namespace TamarindV4
