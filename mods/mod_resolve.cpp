// Plan resolution: which packages take part for a game image, in dependency
// order, and the writes, overlays, derived discs, plugins and resources
// their enabled features contribute.
#include "mods/mod_media.h"
#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"
#include "mods/mod_plugin_registry.h"

#include <algorithm>
#include <limits>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

using MediaCache = std::map<std::pair<std::string, std::string>, std::shared_ptr<const ModBytes>>;

// One package's share of the plan.
class PackageBuilder {
public:
    PackageBuilder(const ModPackageManager& manager, const ModPackage& p, const ModSelection& s, ModResolution& plan,
                   const std::map<std::string, const ModPackage*>& active, const ModSelections& effective, bool light)
        : manager_(manager), p_(p), s_(s), plan_(plan), active_(active), effective_(effective), light_(light) {}

    void build() {
        if (p_.resolver != "declarative") {
            const auto it = builtin_resolvers().find(p_.resolver.substr(8));
            if (it != builtin_resolvers().end()) {
                const ModBuiltinResolverContext context{active_, effective_};
                if (!it->second(p_, s_, context, plan_.writes, plan_.errors) && plan_.errors.empty()) {
                    plan_.errors.push_back(p_.id + ": built-in resolver failed");
                }
            }
        } else {
            derived_discs();
            patch_writes();
        }
        overlays();
        plugins();
        resources();
    }

private:
    const ModPackageManager& manager_;
    const ModPackage& p_;
    const ModSelection& s_;
    ModResolution& plan_;
    const std::map<std::string, const ModPackage*>& active_;
    const ModSelections& effective_;
    bool light_;
    MediaCache cache_;

    void error(const std::string& feature, const std::string& message) {
        plan_.errors.push_back(p_.id + "/" + feature + ": " + message);
    }

    template <typename Entry>
    bool in_effect(const Entry& e) const {
        const ModFeature* f = find_feature(p_, e.feature);
        return f && feature_in_effect(p_, s_, *f) && conditions_match(p_, s_, e.feature, e.conditions);
    }

    // The verified bytes of a resource, read once per package.
    bool media(const ModResource& r, std::shared_ptr<const ModBytes>& out, std::string& message) {
        const auto key = std::make_pair(r.feature, r.id);
        if (const auto it = cache_.find(key); it != cache_.end()) {
            out = it->second;
            return true;
        }
        const fs::path path = effective_resource_path(p_, s_, r.feature, r.id, {});
        if (!load_mod_media(path, r.format, static_cast<uint64_t>(r.size), r.sha256, out, &message)) return false;
        cache_[key] = out;
        return true;
    }

    void derived_discs() {
        if (p_.features.empty() || !p_.features[0].legacy) return;
        for (const ModDerivedDisc& d : p_.derived_discs) {
            if (!s_.enabled || !conditions_match(p_, s_, "legacy", d.conditions)) continue;
            plan_.derived_discs.push_back({d.kind, d.patch, d.patch_sha256, static_cast<uint64_t>(d.output_size),
                                           d.output_sha256, p_.id});
        }
    }

    // option value + addend, or false when it is no integer or overflows.
    bool option_number(const std::string& feature, const std::string& option, int64_t addend, int64_t& out) const {
        int64_t v = 0;
        if (!parse_canonical_int64(effective_option_value(p_, s_, feature, option), v)) return false;
        if (addend > 0 && v > std::numeric_limits<int64_t>::max() - addend) return false;
        if (addend < 0 && v < std::numeric_limits<int64_t>::min() - addend) return false;
        out = v + addend;
        return true;
    }

    bool when_integer_holds(const ModPatch& patch) const {
        if (!patch.when_integer) return true;
        int64_t v = 0;
        if (!parse_canonical_int64(effective_option_value(p_, s_, patch.feature, patch.when_integer_option), v)) {
            return false;
        }
        const int64_t w = patch.when_integer_value;
        switch (patch.when_integer_op) {
        case kModOpEq: return v == w;
        case kModOpNe: return v != w;
        case kModOpLt: return v < w;
        case kModOpLe: return v <= w;
        case kModOpGt: return v > w;
        case kModOpGe: return v >= w;
        }
        return false;
    }

    void patch_writes() {
        std::vector<const ModPatch*> patches;
        for (const ModPatch& patch : p_.patches) {
            if (in_effect(patch) && when_integer_holds(patch)) patches.push_back(&patch);
        }
        std::stable_sort(patches.begin(), patches.end(), [](auto* a, auto* b) { return a->order < b->order; });
        for (const ModPatch* patch : patches) {
            ModResolution::Write w;
            w.target = patch->target;
            w.address = static_cast<uint64_t>(patch->address);
            w.expected = patch->expected;
            w.package = p_.id;
            w.feature = patch->feature;
            if (!patch->fields.empty()) {
                if (!sparse_write(*patch, w)) continue;
            } else if (!patch->replace_from_option.empty()) {
                if (!option_write(*patch, w)) continue;
            } else {
                w.replace = patch->replace;
            }
            plan_.writes.push_back(std::move(w));
        }
    }

    bool option_write(const ModPatch& patch, ModResolution::Write& w) {
        const std::string value = effective_option_value(p_, s_, patch.feature, patch.replace_from_option);
        const ModOption* option = find_option(p_, patch.feature, patch.replace_from_option);
        if (patch.omit_when_default && option && value == option->default_value) return false;
        int64_t n = 0;
        bool ok = option_number(patch.feature, patch.replace_from_option, patch.addend, n);
        w.replace = w.expected;
        if (ok && patch.encoding == kModEncodingMipsLuiOri) {
            ok = n >= 0 && n <= 0xFFFFFFFFll && w.replace.size() >= 8;
            if (ok) put_lui_ori_immediates(w.replace.data(), static_cast<uint32_t>(n));
        } else if (ok) {
            ModBytes bytes;
            const uint64_t at = static_cast<uint64_t>(patch.replace_from_offset);
            ok = encode_unsigned_value(patch.encoding, n, bytes) && at <= w.replace.size() &&
                 bytes.size() <= w.replace.size() - at;
            if (ok) std::copy(bytes.begin(), bytes.end(), w.replace.begin() + static_cast<ptrdiff_t>(at));
        }
        if (!ok) {
            error(patch.feature, "could not encode replace_from option " + patch.replace_from_option);
            return false;
        }
        return w.replace != w.expected || patch.omit_when_default;
    }

    bool sparse_write(const ModPatch& patch, ModResolution::Write& w) {
        std::vector<ModResolution::Write::Field> runs;
        auto keep = [&](uint64_t offset, ModBytes bytes) {
            if (bytes.empty()) return;
            const bool same = offset <= w.expected.size() && bytes.size() <= w.expected.size() - offset &&
                              std::equal(bytes.begin(), bytes.end(), w.expected.begin() + static_cast<ptrdiff_t>(offset));
            if (!same) runs.push_back({offset, std::move(bytes)});
        };
        for (const ModPatchField& field : patch.fields) {
            const uint64_t offset = static_cast<uint64_t>(field.offset);
            if (!field.replace.empty()) {
                keep(offset, field.replace);
                continue;
            }
            int64_t n = 0;
            bool ok = option_number(patch.feature, field.option, field.addend, n);
            ModBytes bytes;
            if (ok && field.encoding == kModEncodingMipsLuiOri) {
                ok = n >= 0 && n <= 0xFFFFFFFFll;
                if (ok) {
                    const uint32_t v = static_cast<uint32_t>(n);
                    keep(offset, {uint8_t(v >> 16), uint8_t(v >> 24)});
                    keep(offset + 4, {uint8_t(v), uint8_t(v >> 8)});
                }
            } else if (ok) {
                ok = encode_unsigned_value(field.encoding, n, bytes);
                if (ok) keep(offset, std::move(bytes));
            }
            if (!ok) {
                error(patch.feature, "could not encode sparse field option " + field.option);
                return false;
            }
        }
        if (runs.empty()) return false;
        std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
        w.fields = std::move(runs);
        return true;
    }

    bool feature_state(const std::string& package, const std::string& feature) const {
        const auto it = active_.find(package);
        if (it == active_.end()) return false;
        const ModFeature* f = find_feature(*it->second, feature);
        if (!f) return false;
        const auto sel = effective_.find(package);
        return feature_in_effect(*it->second, sel == effective_.end() ? empty_mod_selection() : sel->second, *f);
    }

    void overlays() {
        std::vector<const ModOverlay*> list;
        for (const ModOverlay& o : p_.overlays) {
            if (light_ && !p_.prepare.empty() && !o.resource.empty()) continue;
            if (o.when_feature && feature_state(o.when_feature_package, o.when_feature_feature) != o.when_feature_enabled) {
                continue;
            }
            if (in_effect(o)) list.push_back(&o);
        }
        std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; });
        for (const ModOverlay* o : list) {
            ModBytes payload;
            std::string message;
            if (!o->resource.empty()) {
                const ModResource* r = find_resource(p_, o->feature, o->resource);
                std::shared_ptr<const ModBytes> bytes;
                const uint64_t from = static_cast<uint64_t>(o->resource_offset), size = static_cast<uint64_t>(o->size);
                if (!r || !media(*r, bytes, message) || from > bytes->size() || bytes->size() - from < size) {
                    error(o->feature, message.empty() ? "overlay resource is unavailable or out of bounds" : message);
                    continue;
                }
                payload.assign(bytes->begin() + static_cast<ptrdiff_t>(from),
                               bytes->begin() + static_cast<ptrdiff_t>(from + size));
            } else if (!mod_read_file(o->file, payload, &message)) {
                error(o->feature, message);
                continue;
            }
            if (payload.size() != static_cast<uint64_t>(o->size) ||
                fingerprint_bytes(payload.data(), payload.size()) != o->sha256) {
                error(o->feature, "overlay payload changed after installation");
                continue;
            }
            plan_.overlays.push_back({o->target, static_cast<uint64_t>(o->offset), std::move(payload), o->sha256,
                                      o->expected_sha256, p_.id, o->feature});
        }
    }

    void plugins() {
        std::vector<const ModPlugin*> list;
        for (const ModPlugin& plugin : p_.plugins) {
            if (in_effect(plugin)) list.push_back(&plugin);
        }
        std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; });
        for (const ModPlugin* plugin : list) {
            if (!mod_plugin_registered(plugin->id)) {
                error(plugin->feature, "trusted plugin is unavailable: " + plugin->id);
                continue;
            }
            plan_.plugins.push_back({plugin->id, p_.id, plugin->feature, plugin->netplay_local_view, plugin->netplay_input,
                                     plugin->netplay_host_output, plugin->netplay_host_only});
        }
    }

    void resources() {
        if (light_ && !p_.prepare.empty()) return;
        for (const ModResource& r : p_.resources) {
            if (r.input_only || !in_effect(r)) continue;
            const fs::path fallback = manager_.generated_resource_default(p_.id, r.feature, r.id);
            const fs::path path = effective_resource_path(p_, s_, r.feature, r.id, fallback);
            if (path.empty()) {
                if (r.required) error(r.feature, "required resource not selected: " + r.id);
                continue;
            }
            ModResolution::Resource res{p_.id, r.feature, r.id, path, r.format, r.sha256, nullptr};
            if (!r.sha256.empty()) {
                std::string message;
                if (!media(r, res.bytes, message)) {
                    error(r.feature, r.id + ": " + message);
                    continue;
                }
            }
            plan_.resources.push_back(std::move(res));
        }
    }
};

bool target_matches(const ModTarget& t, const std::string& game_id, const std::string& image, const std::string& disc) {
    return (t.game_id == "*" || t.game_id == game_id) && (t.exe_sha256.empty() || t.exe_sha256 == image) &&
           (t.disc_sha256.empty() || t.disc_sha256 == disc);
}

}  // namespace

ModResolution ModPackageManager::resolve(const std::string& game_id, const std::string& image_sha256,
                                         const std::string& disc_sha256, bool light) const {
    ModResolution plan;
    const ModSelections effective = effective_selections(&plan.implicit_features, &plan.diagnostics, &plan.errors);
    auto selection_of = [&](const std::string& id) -> const ModSelection& {
        const auto it = effective.find(id);
        return it == effective.end() ? empty_mod_selection() : it->second;
    };

    std::map<std::string, const ModPackage*> active;
    for (const auto& [id, versions] : packages) {
        const ModPackage* p = find_selected(packages, id, selection_of(id));
        if (!p) {
            if (effective.count(id)) plan.errors.push_back("selected package/version is not installed: " + id);
            continue;
        }
        if (!has_enabled_feature(*p, selection_of(id))) continue;
        const bool matches = std::any_of(p->targets.begin(), p->targets.end(), [&](const ModTarget& t) {
            return target_matches(t, game_id, image_sha256, disc_sha256);
        });
        if (matches) active[id] = p;
        else plan.errors.push_back("package does not target this game/image: " + id);
    }

    for (const auto& [id, p] : active) {
        for (const ModRequirement& d : p->dependencies) {
            const auto dep = active.find(d.id);
            if (dep == active.end()) plan.errors.push_back(id + " requires enabled package " + d.id);
            else if (!version_satisfies(dep->second->version, d.version)) plan.errors.push_back(id + " requires " + d.id + " " + d.version);
        }
        for (const std::string& c : p->conflicts) {
            if (active.count(c)) plan.errors.push_back(id + " conflicts with " + c);
        }
        const ModSelection& s = selection_of(id);
        std::string failing, message;
        if (!package_constraints_satisfied(*p, s, failing, message)) plan.errors.push_back(id + "/" + failing + ": " + message);
        if (effective.count(id)) {
            for (const ModOption& o : p->options) {
                const ModFeature* f = find_feature(*p, o.feature);
                if (!f || !feature_in_effect(*p, s, *f)) continue;
                const std::map<std::string, std::string>* values = &s.values;
                if (!f->legacy) {
                    const auto fs_it = s.features.find(f->id);
                    if (fs_it == s.features.end()) continue;
                    values = &fs_it->second.values;
                }
                const auto v = values->find(o.id);
                if (v != values->end() && !valid_option_value(o, v->second)) {
                    plan.errors.push_back(id + "/" + f->id + ": invalid value for " + o.id);
                }
            }
        }
        if (p->resolver.rfind("builtin:", 0) == 0 && !builtin_resolvers().count(p->resolver.substr(8))) {
            plan.errors.push_back(id + ": built-in resolver is unavailable: " + p->resolver.substr(8));
        }
    }

    // Dependency order: a package after the active packages it depends on.
    std::map<std::string, int> mark;  // 1 visiting, 2 done
    std::vector<const ModPackage*> order;
    std::function<void(const std::string&)> visit = [&](const std::string& id) {
        int& m = mark[id];
        if (m == 2) return;
        if (m == 1) {
            plan.errors.push_back("dependency cycle includes " + id);
            return;
        }
        m = 1;
        const ModPackage* p = active.at(id);
        std::vector<std::string> deps;
        for (const ModRequirement& d : p->dependencies) {
            if (active.count(d.id)) deps.push_back(d.id);
        }
        std::sort(deps.begin(), deps.end());
        for (const std::string& d : deps) visit(d);
        mark[id] = 2;
        order.push_back(p);
    };
    for (const auto& [id, p] : active) visit(id);

    if (plan.errors.empty()) {
        for (const ModPackage* p : order) {
            PackageBuilder(*this, *p, selection_of(p->id), plan, active, effective, light).build();
        }
        check_plan(plan);
    }
    if (!plan.errors.empty()) {
        plan.packages.clear();
        plan.writes.clear();
        plan.overlays.clear();
        plan.derived_discs.clear();
        plan.plugins.clear();
        plan.resources.clear();
        return plan;
    }
    for (const ModPackage* p : order) plan.packages.push_back(std::make_shared<const ModPackage>(*p));
    plan.fingerprint = fingerprint_text(canonical_resolution(plan.packages, effective, plan.writes, plan.overlays,
                                                             plan.derived_discs, plan.plugins, plan.resources,
                                                             disc_sha256));
    plan.selections = effective;
    plan.ok = true;
    return plan;
}

}  // namespace TamarindV4
