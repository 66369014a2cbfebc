// A mod provider over features and options held in memory, for pages that
// read and change built-in mod features through the provider table.
#pragma once

#include "launcher/model/c_api.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Tamarind::test::fake_mods {

struct FakeOption {
    std::string id, group, value;
    std::string label;  // empty: the id shows
    int kind = 0;  // 1 choice
    std::vector<std::string> choices;
    bool disabled = false;
    int64_t min = 0, max = 0, step = 0;
};
struct FakeFeature {
    std::string package, id, name, group;
    bool enabled = true;
    bool vsync_off = false;
    std::vector<FakeOption> options;
    bool hidden = false;
};
struct FakeMods {
    std::vector<FakeFeature> features;
    std::string fail_option;  // set_option of this id is refused
    std::string error = "refused by the mod";
    int set_calls = 0;

    FakeFeature* find(const char* package, const char* feature) {
        for (FakeFeature& f : features)
            if (f.package == package && f.id == feature) return &f;
        return nullptr;
    }
    FakeOption* option(const char* package, const char* feature, const char* id) {
        FakeFeature* f = find(package, feature);
        if (!f) return nullptr;
        for (FakeOption& o : f->options)
            if (o.id == id) return &o;
        return nullptr;
    }
    std::string value(const char* package, const char* feature, const char* id) {
        FakeOption* o = option(package, feature, id);
        return o ? o->value : "(missing)";
    }
};
inline FakeMods* g_mods = nullptr;

inline int feature_count(void*) { return static_cast<int>(g_mods->features.size()); }
inline int feature_get(void*, int i, RecompLauncherCModFeature* out) {
    if (i < 0 || i >= feature_count(nullptr)) return 0;
    const FakeFeature& f = g_mods->features[static_cast<size_t>(i)];
    *out = RecompLauncherCModFeature{};
    std::snprintf(out->id, sizeof out->id, "%s", f.id.c_str());
    std::snprintf(out->package_id, sizeof out->package_id, "%s", f.package.c_str());
    std::snprintf(out->name, sizeof out->name, "%s", f.name.c_str());
    std::snprintf(out->group, sizeof out->group, "%s", f.group.c_str());
    out->enabled = f.enabled;
    out->vsync_off = f.vsync_off;
    out->option_count = static_cast<int32_t>(f.options.size());
    out->hidden = f.hidden;
    return 1;
}
inline int option_get(void*, const char* package, const char* feature, int i, RecompLauncherCModOption* out) {
    FakeFeature* f = g_mods->find(package, feature);
    if (!f || i < 0 || i >= static_cast<int>(f->options.size())) return 0;
    const FakeOption& o = f->options[static_cast<size_t>(i)];
    *out = RecompLauncherCModOption{};
    std::snprintf(out->id, sizeof out->id, "%s", o.id.c_str());
    std::snprintf(out->label, sizeof out->label, "%s", (o.label.empty() ? o.id : o.label).c_str());
    std::snprintf(out->group, sizeof out->group, "%s", o.group.c_str());
    std::snprintf(out->value, sizeof out->value, "%s", o.value.c_str());
    out->kind = o.kind;
    out->choice_count = static_cast<int32_t>(o.choices.size());
    out->disabled = o.disabled;
    out->min = o.min;
    out->max = o.max;
    out->step = o.step;
    return 1;
}
inline int choice_get(void*, const char* package, const char* feature, const char* option, int i,
               RecompLauncherCModChoice* out) {
    FakeOption* o = g_mods->option(package, feature, option);
    if (!o || i < 0 || i >= static_cast<int>(o->choices.size())) return 0;
    *out = RecompLauncherCModChoice{};
    std::snprintf(out->value, sizeof out->value, "%s", o->choices[static_cast<size_t>(i)].c_str());
    std::snprintf(out->label, sizeof out->label, "%s", o->choices[static_cast<size_t>(i)].c_str());
    return 1;
}
inline int feature_enable(void*, const char* package, const char* feature, int on) {
    FakeFeature* f = g_mods->find(package, feature);
    if (!f) return 0;
    f->enabled = on != 0;
    return 1;
}
inline int set_option(void*, const char* package, const char* feature, const char* option, const char* value) {
    ++g_mods->set_calls;
    FakeOption* o = g_mods->option(package, feature, option);
    if (!o || g_mods->fail_option == option) return 0;
    o->value = value;
    return 1;
}
inline const char* error_of(void*) { return g_mods->error.c_str(); }

inline FakeOption choice(const char* id, std::vector<std::string> values, const char* current) {
    FakeOption o;
    o.id = id;
    o.kind = 1;
    o.choices = std::move(values);
    o.value = current;
    return o;
}
inline FakeOption plain(const char* id, const char* current, const char* group = "") {
    FakeOption o;
    o.id = id;
    o.value = current;
    o.group = group;
    return o;
}

// The table with every slot the fake answers.
inline RecompLauncherCModProvider provider_table() {
    RecompLauncherCModProvider p{};
    p.feature_count = feature_count;
    p.feature_get = feature_get;
    p.feature_option_get = option_get;
    p.feature_choice_get = choice_get;
    p.feature_enable = feature_enable;
    p.feature_set_option = set_option;
    p.error = error_of;
    return p;
}

}  // namespace Tamarind::test::fake_mods
