// The assets folder resolver, the mod text-path registry and the language
// service.
#include "launcher/model/assets.h"

#include <cstring>
#include <filesystem>
#include <list>
#include <string>

namespace {

constexpr size_t kPathMax = 4095;
constexpr size_t kIdMax = 96;

struct AssetsCache {
    bool valid = false;
    std::string base;
    std::string resolved;
};
AssetsCache s_assets;

struct TextPathEntry {
    const RecompLauncherCModProvider* owner;
    std::string package_id, feature_id, option_id;
    RecompLauncherCModTextPath descriptor;
};
std::list<TextPathEntry> s_paths;

// Non-null, ending within its field of size bytes.
bool terminated_within(const char* text, size_t size) { return text && std::memchr(text, '\0', size) != nullptr; }

bool ids_ok(const char* package_id, const char* feature_id, const char* option_id) {
    auto fits = [](const char* id) { return std::strlen(id) < kIdMax; };
    return package_id && package_id[0] && fits(package_id) && option_id && option_id[0] && fits(option_id) &&
           (!feature_id || fits(feature_id));
}

bool descriptor_ok(const RecompLauncherCModTextPath& d) {
    if (!terminated_within(d.filter_description, sizeof d.filter_description)) return false;
    if (d.pattern_count < 0 || d.pattern_count > LAUNCHER_MOD_TEXT_PATH_PATTERNS) return false;
    for (int i = 0; i < d.pattern_count; ++i)
        if (!d.patterns[i][0] || !terminated_within(d.patterns[i], sizeof d.patterns[i])) return false;
    return true;
}

std::list<TextPathEntry>::iterator find_entry(const RecompLauncherCModProvider* owner, const char* package_id,
                                              const char* feature_id, const char* option_id) {
    const char* feature = feature_id ? feature_id : "";
    for (auto it = s_paths.begin(); it != s_paths.end(); ++it)
        if (it->owner == owner && it->package_id == package_id && it->feature_id == feature &&
            it->option_id == option_id)
            return it;
    return s_paths.end();
}

// The descriptor as stored: cleared, then the description, the count and the
// counted patterns.
RecompLauncherCModTextPath stored_copy(const RecompLauncherCModTextPath& d) {
    RecompLauncherCModTextPath out{};
    std::memcpy(out.filter_description, d.filter_description, std::strlen(d.filter_description) + 1);
    out.pattern_count = d.pattern_count;
    for (int i = 0; i < d.pattern_count; ++i)
        std::memcpy(out.patterns[i], d.patterns[i], std::strlen(d.patterns[i]) + 1);
    return out;
}

constexpr const char* kSettingsPackage = "psx.runtime.settings";

bool hides_hidden(const RecompLauncherCModProvider* provider) {
    return provider && provider->hide_hidden_features != 0;
}

bool can_list(const RecompLauncherCModProvider* provider) {
    return provider && provider->feature_count && provider->feature_get;
}


}  // namespace

size_t launcher_assets_dir_resolve(const char* base, char* out, size_t out_size) {
    if (!out || out_size == 0) return 0;
    out[0] = '\0';
    if (!base || !base[0]) return 0;
    if (!s_assets.valid || s_assets.base != base) {
        const size_t n = std::strlen(base);
        if (n > kPathMax) return 0;
        std::string stripped(base, n);
        while (stripped.size() > 1 && (stripped.back() == '/' || stripped.back() == '\\')) stripped.pop_back();
        std::string resolved = stripped;
        if (stripped.size() + 8 <= kPathMax) {
            const std::string formed = stripped + "/assets";
            std::error_code ec;
            if (std::filesystem::is_directory(formed, ec)) resolved = formed;
        }
        s_assets = {true, base, resolved};
    }
    if (s_assets.resolved.size() + 1 > out_size) return 0;
    std::memcpy(out, s_assets.resolved.c_str(), s_assets.resolved.size() + 1);
    return s_assets.resolved.size();
}

int recomp_launcher_register_mod_text_path_v1(const RecompLauncherCModProvider* owner, const char* package_id,
                                              const char* feature_id, const char* option_id,
                                              const RecompLauncherCModTextPath* descriptor) {
    if (!ids_ok(package_id, feature_id, option_id)) return 0;
    const auto it = find_entry(owner, package_id, feature_id, option_id);
    if (!descriptor) {
        if (it != s_paths.end()) s_paths.erase(it);
        return 1;
    }
    if (!descriptor_ok(*descriptor)) return 0;
    if (it != s_paths.end()) {
        it->descriptor = stored_copy(*descriptor);
        return 1;
    }
    if (s_paths.size() >= LAUNCHER_MOD_TEXT_PATHS_MAX) return 0;
    try {
        s_paths.push_back({owner, package_id, feature_id ? feature_id : "", option_id, stored_copy(*descriptor)});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int recomp_launcher_get_mod_text_path_v1(const RecompLauncherCModProvider* owner, const char* package_id,
                                         const char* feature_id, const char* option_id,
                                         RecompLauncherCModTextPath* out) {
    if (out) *out = RecompLauncherCModTextPath{};
    if (!ids_ok(package_id, feature_id, option_id)) return 0;
    const auto it = find_entry(owner, package_id, feature_id, option_id);
    if (it == s_paths.end()) return 0;
    if (out) *out = it->descriptor;
    return 1;
}

void recomp_launcher_unregister_mod_text_paths(const RecompLauncherCModProvider* owner) {
    s_paths.remove_if([owner](const TextPathEntry& e) { return e.owner == owner; });
}

int launcher_mod_text_path_set(const RecompLauncherCModProvider* provider, const char* package_id,
                               const char* feature_id, const char* option_id, const char* path) {
    if (!provider || !package_id || !option_id || !path || std::strlen(path) >= 128) return 0;
    if (feature_id && feature_id[0]) {
        if (!provider->feature_set_option) return 0;
        return provider->feature_set_option(provider->user, package_id, feature_id, option_id, path) != 0 ? 1 : 0;
    }
    if (!provider->set_option) return 0;
    return provider->set_option(provider->user, package_id, option_id, path) != 0 ? 1 : 0;
}

int launcher_mod_feature_concealed(const RecompLauncherCModProvider* provider,
                                   const RecompLauncherCModFeature* feature) {
    return feature && feature->hidden && hides_hidden(provider) ? 1 : 0;
}

int launcher_mod_feature_listed(const RecompLauncherCModProvider* provider, const RecompLauncherCModFeature* feature) {
    if (!feature || std::strncmp(feature->package_id, kSettingsPackage, sizeof feature->package_id) == 0) return 0;
    if (!feature->hidden) return 1;
    return !hides_hidden(provider) && feature->enabled ? 1 : 0;
}

int launcher_mod_package_listed(const RecompLauncherCModProvider* provider, const char* package_id) {
    if (!can_list(provider) || !package_id || !hides_hidden(provider)) return 1;
    const int count = provider->feature_count(provider->user);
    if (count <= 0) return 1;
    bool seen = false;
    for (int i = 0; i < count; ++i) {
        RecompLauncherCModFeature f{};
        if (!provider->feature_get(provider->user, i, &f)) continue;
        if (std::strncmp(f.package_id, package_id, sizeof f.package_id) != 0) continue;
        if (!f.hidden) return 1;
        seen = true;
    }
    return seen ? 0 : 1;
}

int launcher_mod_listed_feature_count(const RecompLauncherCModProvider* provider) {
    if (!can_list(provider)) return 0;
    const int count = provider->feature_count(provider->user);
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        RecompLauncherCModFeature f{};
        if (provider->feature_get(provider->user, i, &f) && launcher_mod_feature_listed(provider, &f)) ++listed;
    }
    return listed;
}

const char* launcher_i18n_language(void) { return "en"; }

const char* launcher_i18n_text(const char* text) { return text ? text : ""; }
