#include "mods/mod_launcher_provider.h"

#include "mods/launch_timing.h"
#include "mods/mod_commit.h"
#include "mods/mod_edits.h"
#include "mods/mod_live_options.h"
#include "mods/mod_netplay_commit.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_pack_checks.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mods/mod_title_profile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace TamarindV4 {

namespace {

template <size_t N>
void put(char (&out)[N], const std::string& text) {
    std::snprintf(out, N, "%s", text.c_str());
}

// The installed package of the chosen version, or null.
const ModPackage* chosen(const char* package) {
    return package ? state().manager.selected_package(package) : nullptr;
}

template <typename Record>
void put_links(const ModPackage& p, Record& out) {
    int n = 0;
    for (const ModAuthorLink& link : p.author_links) {
        if (n == static_cast<int>(std::size(out.author_links))) break;
        put(out.author_links[n].name, link.name);
        put(out.author_links[n].url, link.url);
        ++n;
    }
    out.author_link_count = n;
}

std::vector<const ModOption*> provider_feature_options(const ModPackage& p, const std::string& feature) {
    std::vector<const ModOption*> out;
    for (const ModOption& o : p.options) {
        if (o.feature == feature) out.push_back(&o);
    }
    return out;
}

// The package-level value: the selection's entry, else the default.
std::string selected_value(const ModPackage& p, const ModOption& option) {
    const ModSelections& selections = state().manager.selections;
    const auto it = selections.find(p.id);
    if (it != selections.end()) {
        const auto v = it->second.values.find(option.id);
        if (v != it->second.values.end()) return v->second;
    }
    return option.default_value;
}

using ValueOf = std::function<std::string(const ModOption&)>;

// Disabled while the option named by disabled_by (of the same feature)
// reads "true" from the same source the slot reports values from.
bool option_is_disabled(const ModPackage& p, const ModOption& option, const ValueOf& value_of) {
    if (option.disabled_by.empty()) return false;
    for (const ModOption& o : p.options) {
        if (o.feature == option.feature && o.id == option.disabled_by) return value_of(o) == "true";
    }
    return false;
}

void fill_option(const ModPackage& p, const ModOption& o, const ValueOf& value_of, RecompLauncherCModOption* out) {
    *out = RecompLauncherCModOption{};
    put(out->id, o.id);
    put(out->label, o.label);
    put(out->description, o.description);
    put(out->group, o.group);
    put(out->feature, o.feature);
    put(out->value, value_of(o));
    put(out->default_value, o.default_value);
    out->kind = static_cast<uint32_t>(o.type);
    out->min = o.min;
    out->max = o.max;
    out->step = o.step;
    out->choice_count = static_cast<uint32_t>(o.choices.size());
    out->disabled = option_is_disabled(p, o, value_of) ? 1 : 0;
    out->slider = o.slider ? 1 : 0;
    out->allow_wheel = o.allow_wheel ? 1 : 0;
    out->display_divisor = o.display_divisor;
}

int fill_choice(const ModOption* o, int index, RecompLauncherCModChoice* out) {
    if (!o || index < 0 || static_cast<size_t>(index) >= o->choices.size()) return 0;
    *out = RecompLauncherCModChoice{};
    put(out->value, o->choices[static_cast<size_t>(index)].value);
    put(out->label, o->choices[static_cast<size_t>(index)].label);
    return 1;
}

bool involves(const ModResolution::Diagnostic& d, const std::string& package, const std::string& feature) {
    return (d.package == package && d.feature == feature) ||
           (d.other_package == package && d.other_feature == feature);
}

// The features the launcher lists, in package order, then declaration order.
// The netplay lobby's view of a title profile with a loading feature shows
// that feature alone: it is all a match lets the player choose.
std::vector<std::pair<const ModPackage*, const ModFeature*>> listed_features() {
    std::vector<std::pair<const ModPackage*, const ModFeature*>> out;
    const ModPackageManager& catalog = state().manager;
    const ModNetplayProfile* profile = mod_runtime_netplay_lobby_view() ? mod_title_profile() : nullptr;
    const bool loading_only = profile && !profile->loading_feature.empty();
    for (const auto& entry : catalog.packages) {
        const ModPackage* p = catalog.selected_package(entry.first);
        if (!p) continue;
        for (const ModFeature& f : p->features) {
            if (!loading_only || profile->is_loading_feature(p->id, f.id)) out.emplace_back(p, &f);
        }
    }
    return out;
}

// ---- Queries -----------------------------------------------------------------

int provider_package_count(void*) { return static_cast<int>(state().manager.packages.size()); }

int provider_package_get(void*, int index, RecompLauncherCModPackage* out) {
    const ModCatalog& packages = state().manager.packages;
    if (!out || index < 0 || static_cast<size_t>(index) >= packages.size()) return 0;
    auto it = packages.begin();
    std::advance(it, index);
    const ModPackage* p = chosen(it->first.c_str());
    if (!p) return 0;
    *out = RecompLauncherCModPackage{};
    put(out->id, p->id);
    put(out->version, p->version);
    put(out->name, p->name);
    put(out->author, p->author);
    put_links(*p, *out);
    put(out->description, p->description);
    put(out->license, p->license);
    put(out->source_name, p->source_name);
    put(out->source_url, p->source_url);
    out->enabled = package_has_enabled_feature(*p) ? 1 : 0;
    out->option_count = static_cast<int32_t>(p->options.size());
    out->removable = p->origin == kModOriginInstalled && !package_in_use(*p) ? 1 : 0;
    return 1;
}

int provider_option_get(void*, const char* package, int index, RecompLauncherCModOption* out) {
    const ModPackage* p = chosen(package);
    if (!p || !out || index < 0 || static_cast<size_t>(index) >= p->options.size()) return 0;
    fill_option(*p, p->options[static_cast<size_t>(index)], [p](const ModOption& o) { return selected_value(*p, o); },
                out);
    return 1;
}

int provider_choice_get(void*, const char* package, const char* option, int index, RecompLauncherCModChoice* out) {
    const ModPackage* p = chosen(package);
    if (!p || !option || !out) return 0;
    for (const ModOption& o : p->options) {
        if (o.id == option) return fill_choice(&o, index, out);
    }
    return 0;
}

int provider_version_count(void*, const char* package) {
    if (!package) return 0;
    const ModCatalog& packages = state().manager.packages;
    const auto it = packages.find(package);
    return it == packages.end() ? 0 : static_cast<int>(it->second.size());
}

int provider_version_get(void*, const char* package, int index, RecompLauncherCModVersion* out) {
    const ModPackage* p = chosen(package);
    if (!p || !out || index < 0) return 0;
    const auto& versions = state().manager.packages.at(package);
    if (static_cast<size_t>(index) >= versions.size()) return 0;
    auto it = versions.begin();
    std::advance(it, index);
    *out = RecompLauncherCModVersion{};
    put(out->version, it->first);
    const bool selected = it->first == p->version;
    out->selected = selected ? 1 : 0;
    const bool installed = it->second.origin == kModOriginInstalled;
    out->removable = (selected ? installed && !package_in_use(*p) : installed) ? 1 : 0;
    return 1;
}

const char* provider_error(void*) { return state().last_error.c_str(); }

int provider_feature_count(void*) { return static_cast<int>(listed_features().size()); }

int provider_feature_get(void*, int index, RecompLauncherCModFeature* out) {
    if (!out || index < 0) return 0;
    const auto features = listed_features();
    if (static_cast<size_t>(index) >= features.size()) return 0;
    const ModPackage& p = *features[static_cast<size_t>(index)].first;
    const ModFeature& f = *features[static_cast<size_t>(index)].second;
    const RuntimeMods& s = state();
    *out = RecompLauncherCModFeature{};
    put(out->id, f.id);
    put(out->package_id, p.id);
    put(out->package_version, p.version);
    put(out->package_name, p.name);
    put(out->name, f.name);
    put(out->author, f.author.empty() ? p.author : f.author);
    put_links(p, *out);
    put(out->description, f.description);
    put(out->source_name, p.source_name);
    put(out->source_url, p.source_url);
    put(out->group, f.group);
    out->option_count = static_cast<uint32_t>(provider_feature_options(p, f.id).size());
    const bool enabled = s.manager.feature_enabled(p.id, f.id);
    out->enabled = enabled ? 1 : 0;
    out->quick = s.manager.quick_visible(p.id, f.id) ? 1 : 0;
    out->hidden = f.hidden ? 1 : 0;
    out->channel = f.channel;
    out->vsync_off = f.vsync_off || mod_runtime_vsync_forced(p.id + "/" + f.id) ? 1 : 0;
    for (const ModResolution::Diagnostic& d : s.preview_plan.diagnostics) {
        if (!involves(d, p.id, f.id)) continue;
        out->conflict = 1;
        put(out->status, d.message);
        return 1;
    }
    if (enabled && !f.status_file.empty()) {
        put(out->status, mod_feature_status_text(s.manager.root.parent_path(), f.status_file));
    }
    return 1;
}

int provider_feature_option_get(void*, const char* package, const char* feature, int index,
                                RecompLauncherCModOption* out) {
    const ModPackage* p = chosen(package);
    if (!p || !feature || !out || index < 0) return 0;
    const auto options = provider_feature_options(*p, feature);
    if (static_cast<size_t>(index) >= options.size()) return 0;
    const std::string feature_id = feature;
    fill_option(*p, *options[static_cast<size_t>(index)],
                [p, feature_id](const ModOption& o) {
                    return state().manager.feature_option_value(p->id, feature_id, o.id);
                },
                out);
    return 1;
}

int provider_feature_choice_get(void*, const char* package, const char* feature, const char* option, int index,
                                RecompLauncherCModChoice* out) {
    const ModPackage* p = chosen(package);
    if (!p || !feature || !option || !out) return 0;
    return fill_choice(find_option(*p, feature, option), index, out);
}

int provider_diagnostic_count(void*, const char* package, const char* feature) {
    if (!chosen(package) || !feature) return 0;
    int n = 0;
    for (const ModResolution::Diagnostic& d : state().preview_plan.diagnostics) n += involves(d, package, feature);
    return n;
}

int provider_diagnostic_get(void*, const char* package, const char* feature, int index,
                            RecompLauncherCModDiagnostic* out) {
    if (!chosen(package) || !feature || !out || index < 0) return 0;
    for (const ModResolution::Diagnostic& d : state().preview_plan.diagnostics) {
        if (!involves(d, package, feature) || index-- > 0) continue;
        *out = RecompLauncherCModDiagnostic{};
        out->severity = 2;
        put(out->resource, d.resource);
        put(out->message, d.message);
        const bool first_party = d.package == package && d.feature == feature;
        put(out->other_package, first_party ? d.other_package : d.package);
        put(out->other_feature, first_party ? d.other_feature : d.feature);
        return 1;
    }
    return 0;
}

int provider_feature_resource_count(void*, const char* package, const char* feature) {
    const ModPackage* p = chosen(package);
    if (!p || !feature) return 0;
    int n = 0;
    for (const ModResource& r : p->resources) {
        n += r.feature == feature && !r.hidden && state().manager.feature_resource_active(p->id, feature, r.id);
    }
    return n;
}

// ---- Edits and commits ---------------------------------------------------------

int provider_commit(void*, const char* disc) {
    HostLaunchTimingScope timing(HostLaunchStage::provider_commit, host_launch_timing_ring());
    RuntimeMods& s = state();
    std::string error;
    // No launcher progress is reported and nothing can cancel this commit.
    const ModProgressScope no_progress(nullptr);
    if (!mod_runtime_commit(disc ? std::filesystem::u8path(disc) : std::filesystem::path(), error, 1)) {
        s.last_error = error;
        return 0;
    }
    s.last_error.clear();
    timing.mark_ok();
    return 1;
}

// Saved at once by the catalog; the preview stays as it is.
int provider_feature_set_quick(void*, const char* package, const char* feature, int visible) {
    if (!package || !feature) return 0;
    std::string error;
    if (!state().manager.set_quick_visible(package, feature, visible != 0, &error)) {
        state().last_error = error;
        return 0;
    }
    state().last_error.clear();
    return 1;
}

RecompLauncherCModProvider make_table() {
    RecompLauncherCModProvider t{};
    t.package_count = provider_package_count;
    t.package_get = provider_package_get;
    t.option_get = provider_option_get;
    t.choice_get = provider_choice_get;
    t.version_count = provider_version_count;
    t.version_get = provider_version_get;
    t.install = provider_install;
    t.remove = provider_remove;
    t.enable = provider_enable;
    t.select = provider_select;
    t.set_option = provider_set_option;
    t.commit = provider_commit;
    t.error = provider_error;
    t.feature_count = provider_feature_count;
    t.feature_get = provider_feature_get;
    t.feature_option_get = provider_feature_option_get;
    t.feature_choice_get = provider_feature_choice_get;
    t.feature_enable = provider_feature_enable;
    t.feature_set_option = provider_feature_set_option;
    t.diagnostic_count = provider_diagnostic_count;
    t.diagnostic_get = provider_diagnostic_get;
    t.feature_resource_count = provider_feature_resource_count;
    t.feature_resource_get = provider_feature_resource_get;
    t.feature_resource_set_path = provider_feature_resource_set_path;
    t.commit_netplay = provider_commit_netplay;
    return t;
}

RecompLauncherCModProvider& table() {
    static RecompLauncherCModProvider* t = new RecompLauncherCModProvider(make_table());
    return *t;
}

}  // namespace

// The table is published as 36 pointer-size words; slot 30 holds two
// 32-bit words rather than a pointer.
static_assert(sizeof(RecompLauncherCModProvider) == 36 * sizeof(void*));

void* provider_slot(const RecompLauncherCModProvider& t, int slot) {
    if (slot < 1 || slot > 35 || (slot >= 13 && slot <= 19) || slot == 30) return nullptr;
    void* word = nullptr;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&t) + slot * sizeof(void*), sizeof word);
    return word;
}

RecompLauncherCModProvider* mod_runtime_launcher_provider() {
    RecompLauncherCModProvider& t = table();
    t.feature_set_quick = provider_feature_set_quick;
    return &t;
}

void mod_runtime_set_hide_hidden_features(bool hide) {
    table().hide_hidden_features = hide ? 1u : 0u;
}

}  // namespace TamarindV4
