// Netplay mod plans: any bytes as the host's mod description (fields need
// not end in a NUL) applied to a small catalog; a host-only feature never
// changes, and a success leaves every shared feature as the host's list says.
#include <cstdint>
#include <cstring>
#include <string>

#include "harness.h"
#include "mods/mod_netplay_plans.h"

namespace {

using namespace TamarindV4;

ModFeature feature(const char* id, bool host_only) {
    ModFeature f;
    f.id = id;
    f.name = id;
    f.host_only = host_only;
    return f;
}

// fx 1.0.0 and 2.0.0 with the features sharp, music and the host-only hud
// (sharp has a choice option "scale"), and the legacy package old.
ModPackageManager catalog() {
    ModPackageManager m{std::filesystem::path()};
    for (const char* version : {"1.0.0", "2.0.0"}) {
        ModPackage p;
        p.id = "fx";
        p.version = version;
        p.features = {feature("sharp", false), feature("music", false), feature("hud", true)};
        ModOption o;
        o.feature = "sharp";
        o.id = "scale";
        o.type = kModOptionChoice;
        o.choices = {{"1", "1"}, {"2", "2"}, {"", ""}};
        o.default_value = "1";
        p.options = {o};
        m.packages["fx"][version] = p;
    }
    ModPackage old;
    old.id = "old";
    old.version = "1.0.0";
    ModFeature legacy = feature("legacy", false);
    legacy.legacy = true;
    old.features = {legacy};
    m.packages["old"]["1.0.0"] = old;
    m.select_version("fx", "1.0.0", nullptr);
    m.set_feature_enabled("fx", "hud", true, nullptr);
    m.select_version("old", "1.0.0", nullptr);
    return m;
}

template <size_t N>
void fill(Tamarind::fuzz::Cursor& in, char (&field)[N]) {
    const size_t n = in.u8() % (N + 1);
    for (size_t i = 0; i < n; ++i) field[i] = static_cast<char>(in.u8());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    HostModPlan host;
    host.count = static_cast<int8_t>(in.u8());  // negative and over-long counts too
    for (HostModEntry& e : host.entries) {
        if (!in.left()) break;
        fill(in, e.package);
        fill(in, e.version);
        const size_t n = in.u16() % (sizeof e.features + 1);
        for (size_t i = 0; i < n; ++i) e.features[i] = static_cast<char>(in.u8());
    }
    ModPackageManager m = catalog();
    std::string error;
    const bool ok = apply_host_mod_plan(m, host, &error);
    if (!m.feature_enabled("fx", "hud")) __builtin_trap();
    if (ok) {
        // The last entry of a package is the one that stays in effect.
        const HostModEntry* last = nullptr;
        for (int i = 0; i < host.count && i < 12; ++i) {
            const HostModEntry& e = host.entries[i];
            if (std::string(e.package, strnlen(e.package, sizeof e.package)) == "fx") last = &e;
        }
        if (last) {
            const std::string list(last->features, strnlen(last->features, sizeof last->features));
            for (const char* f : {"sharp", "music"}) {
                if (m.feature_enabled("fx", f) != feat_csv_wants(list.c_str(), f)) __builtin_trap();
            }
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    feat_csv_apply_options(m, "fx", "sharp", text.c_str(), &error);
    return 0;
}
