// The package catalog under the mods folder (scan and the move of the older
// "packages" layout), feature status lines, and the player's selection file
// state.toml.
#include "config/atomic_file.h"
#include "config/config_toml.h"
#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"
#include "platform/regular_file.h"

#include <toml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

bool set_error(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Entries of folder that are folders (links followed); false when the
// listing fails (the shared error code says why).
bool list_folders(const fs::path& folder, std::vector<fs::path>& out, std::error_code& ec) {
    out.clear();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) out.push_back(it->path());
    }
    return !ec;
}

}  // namespace

void ModPackageManager::set_root(fs::path path) {
    root = std::move(path);
    packages.clear();
    selections.clear();
    sources.clear();
    generated_resource_defaults.clear();
    stored_state_text_.reset();
}

bool ModPackageManager::scan(std::string* error) {
    packages.clear();
    scan_errors.clear();
    migrate_legacy_root();
    if (!scan_root(root / "bundled", kModOriginBundled, error)) return false;
    return scan_root(root / "installed", kModOriginInstalled, error);
}

bool ModPackageManager::scan_root(const fs::path& folder, ModPackageOrigin origin, std::string* error) {
    std::error_code ec;
    if (!fs::exists(folder, ec) || ec) return true;
    std::vector<fs::path> package_dirs, version_dirs;
    if (!list_folders(folder, package_dirs, ec)) return set_error(error, "cannot scan packages: " + ec.message());
    for (const fs::path& package_dir : package_dirs) {
        if (!list_folders(package_dir, version_dirs, ec)) {
            return set_error(error, "cannot scan packages: " + ec.message());
        }
        for (const fs::path& version_dir : version_dirs) {
            const fs::path manifest = version_dir / "manifest.toml";
            // Only nothing at all under the name is passed over: a link that
            // leads nowhere is a manifest that cannot be read, and is reported.
            std::error_code exists_ec;
            if (fs::symlink_status(manifest, exists_ec).type() == fs::file_type::not_found) continue;
            ModPackage package;
            std::string message;
            if (!read_manifest(manifest, package, &message)) {
                scan_errors.push_back(mod_path_text(manifest) + ": " + message);
                continue;
            }
            if (package_dir.filename().string() != package.id || version_dir.filename().string() != package.version) {
                scan_errors.push_back(mod_path_text(manifest) + ": package path does not match manifest id/version");
                continue;
            }
            if (!developer_features && !strip_developer_features(package)) continue;
            package.origin = origin;
            const std::string id = package.id, version = package.version;
            packages[id][version] = std::move(package);
        }
    }
    return true;
}

void ModPackageManager::migrate_legacy_root() {
    const fs::path legacy = root / "packages";
    const fs::path installed = root / "installed";
    const fs::path shipped = root / "bundled";
    std::error_code ec;
    if (!fs::exists(legacy, ec) || ec) return;
    unsigned failures = 0;
    // The listing follows links, but nothing is moved or deleted through one:
    // the folder behind it lies outside the catalog.
    auto is_link = [](const fs::path& p) {
        std::error_code link_ec;
        return fs::is_symlink(fs::symlink_status(p, link_ec));
    };
    auto refuse_link = [&](const fs::path& through, const fs::path& version_dir) {
        scan_errors.push_back(mod_path_text(version_dir) + ": not migrated: " + mod_path_text(through) +
                              " is a symbolic link, and the migration moves or deletes nothing through a link");
        ++failures;
    };
    std::vector<fs::path> package_dirs, version_dirs;
    bool listed = list_folders(legacy, package_dirs, ec);
    for (size_t i = 0; listed && i < package_dirs.size(); ++i) {
        const std::string id = package_dirs[i].filename().string();
        if (!(listed = list_folders(package_dirs[i], version_dirs, ec))) break;
        for (const fs::path& version_dir : version_dirs) {
            const std::string version = version_dir.filename().string();
            std::error_code e;
            if (is_link(legacy) || is_link(package_dirs[i]) || is_link(version_dir)) {
                refuse_link(is_link(legacy) ? legacy : is_link(package_dirs[i]) ? package_dirs[i] : version_dir,
                            version_dir);
                continue;
            }
            if (fs::exists(shipped / id / version, e) || fs::exists(installed / id / version, e)) {
                fs::remove_all(version_dir, e);
                continue;
            }
            fs::create_directories(installed / id, e);
            if (e) {
                ++failures;
                continue;
            }
            fs::rename(version_dir, installed / id / version, e);
            if (!e) continue;
            e.clear();
            std::error_code status_ec;
            const fs::file_status before = fs::symlink_status(installed / id / version, status_ec);
            const bool fresh = before.type() == fs::file_type::not_found;
            fs::copy(version_dir, installed / id / version, fs::copy_options::recursive, e);
            if (e) {
                // The remains would pass for an installed copy at the next
                // scan, and the old folder would be deleted for it.
                std::error_code ignored;
                if (fresh) fs::remove_all(installed / id / version, ignored);
                ++failures;
                continue;
            }
            fs::remove_all(version_dir, e);
        }
    }
    if (!listed || failures != 0) {
        scan_errors.push_back(mod_path_text(legacy) + ": could not migrate " + std::to_string(failures) +
                              " package version(s) to " + mod_path_text(installed) +
                              "; the old catalog was left in place");
        return;
    }
    fs::remove_all(legacy, ec);
}

std::string mod_feature_status_text(const fs::path& base, const std::string& status_file) {
    const fs::path rel = relative_status_file(status_file);
    if (rel.empty()) return {};
    const fs::path file = canonical_contained_path(base, base / rel);
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return {};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(Tamarind::platform::open_regular_stream(file, nullptr),
                                                       std::fclose);
    if (!in) return {};
    char buffer[256];
    const size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
    if (std::ferror(in.get())) return {};
    std::string bytes(buffer, got);
    const size_t lf = bytes.find('\n');
    std::string line = lf == std::string::npos ? bytes : bytes.substr(0, lf);
    if (line.size() == 256) {
        size_t n = 255;
        while (n >= 1 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) --n;
        if (n == 0) return {};
        line.resize(n);
        return line;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// ---- state.toml ---------------------------------------------------------------

namespace {

std::vector<std::pair<std::string, const toml::value*>> sorted_entries(const toml::value& table) {
    std::vector<std::pair<std::string, const toml::value*>> out;
    for (const auto& [k, v] : table.as_table()) out.push_back({k, &v});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

std::map<std::string, std::string> scalar_values(const toml::value& table, const char* message) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : sorted_entries(table)) {
        if (v->is_string()) out[k] = v->as_string().str;
        else if (v->is_boolean()) out[k] = v->as_boolean() ? "true" : "false";
        else if (v->is_integer()) out[k] = std::to_string(v->as_integer());
        else throw std::runtime_error(message);
    }
    return out;
}

const toml::value* member(const toml::value& table, const char* key) {
    return table.contains(key) ? &table.as_table().at(key) : nullptr;
}

// TOML basic string. Control bytes other than tab, LF and CR become \uXXXX
// so that no stored value can make the whole file unreadable.
std::string quote_toml(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '"' || c == '\\') (out += '\\') += c;
        else if ((u < 0x20 && c != '\t') || u == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// An option or resource id as a key: bare when TOML reads it back as the
// same single key, quoted otherwise (a dot would make it a dotted key).
std::string toml_key(const std::string& key) {
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    return bare ? key : quote_toml(key);
}

}  // namespace

bool ModPackageManager::load_state(std::string* error) {
    selections.clear();
    quick_mods.clear();
    sources.clear();
    const fs::path path = root / "state.toml";
    std::error_code ec;
    // A file whose state cannot be looked up is read (and fails there), not
    // taken for a missing one.
    if (!fs::exists(path, ec) && !ec) {
        remember_stored_state(false);
        return true;
    }
    try {
        ModBytes bytes;
        std::string message;
        if (!mod_read_file(path, bytes, &message)) throw std::runtime_error(message);
        const toml::value doc = cfg::parse_text(std::string(bytes.begin(), bytes.end()), mod_path_text(path));
        const int64_t format = toml::find<int64_t>(doc, "format_version");
        if (format != 1 && format != 2) throw std::runtime_error("unsupported state format_version");
        if (const toml::value* quick = member(doc, "quick_mods")) {
            for (const auto& [k, v] : sorted_entries(*quick)) {
                if (v->is_boolean()) quick_mods[k] = v->as_boolean();
            }
        }
        if (const toml::value* bound = member(doc, "sources")) {
            for (const auto& [k, v] : sorted_entries(*bound)) {
                if (!valid_id(k) || !v->is_string()) throw std::runtime_error("invalid shared source binding");
                sources[k] = mod_path_from_text(v->as_string().str);
            }
        }
        if (const toml::value* list = member(doc, "package")) {
            for (const toml::value& p : list->as_array()) {
                const std::string id = toml::find<std::string>(p, "id");
                if (!valid_id(id)) throw std::runtime_error("invalid state package id");
                ModSelection s;
                if (const toml::value* v = member(p, "enabled"); v && v->is_boolean()) s.enabled = v->as_boolean();
                if (const toml::value* v = member(p, "version"); v && v->is_string()) s.version = v->as_string().str;
                if (const toml::value* v = member(p, "values")) s.values = scalar_values(*v, "state option values must be scalar");
                selections[id] = std::move(s);
            }
        }
        if (format == 2) {
            if (const toml::value* list = member(doc, "feature")) {
                for (const toml::value& f : list->as_array()) {
                    const std::string package = toml::find<std::string>(f, "package_id");
                    const std::string id = toml::find<std::string>(f, "id");
                    if (!valid_id(package) || !valid_id(id)) throw std::runtime_error("invalid state feature identity");
                    ModFeatureSelection fs;
                    fs.enabled = toml::find<bool>(f, "enabled");
                    if (const toml::value* v = member(f, "values")) {
                        fs.values = scalar_values(*v, "state feature option values must be scalar");
                    }
                    if (const toml::value* r = member(f, "resources")) {
                        for (const auto& [k, v] : sorted_entries(*r)) {
                            if (!valid_id(k)) throw std::runtime_error("invalid state feature resource id");
                            if (!v->is_string()) throw std::runtime_error("state feature resource paths must be strings");
                            fs.resources[k] = v->as_string().str;
                        }
                    }
                    selections[package].features[id] = std::move(fs);
                }
            }
        }
    } catch (const std::exception& e) {
        // Nothing of a damaged file is used, and the file is never rewritten
        // for the empty selection this leaves: only a choice of the player's
        // replaces it.
        selections.clear();
        quick_mods.clear();
        sources.clear();
        remember_stored_state(true);
        return set_error(error, mod_path_text(path) + ": " + e.what());
    }
    remember_stored_state(true);
    return true;
}

void ModPackageManager::remember_stored_state(bool on_disk) const {
    stored_state_text_ = state_text();
    stored_state_on_disk_ = on_disk;
}

bool ModPackageManager::save_state(std::string* error) const {
    const std::string text = state_text();
    // A start that changed nothing writes nothing: the folder may be one the
    // player cannot write, and the file may be another program's to change.
    // A file removed (or something else put there) since is written again.
    std::error_code ec;
    const bool on_disk = fs::is_regular_file(root / "state.toml", ec);
    if (stored_state_text_ && *stored_state_text_ == text && stored_state_on_disk_ == on_disk) return true;
    ec.clear();
    fs::create_directories(root, ec);
    if (ec) return set_error(error, "cannot create mods directory: " + ec.message());
    std::string why;
    if (!psx::atomic_write_file(root / "state.toml", text, &why)) {
        return set_error(error, "cannot write " + mod_path_text(root / "state.toml") + ": " + why);
    }
    stored_state_text_ = text;
    stored_state_on_disk_ = true;
    return true;
}

std::string ModPackageManager::state_text() const {
    std::string text = "format_version = 2\n";
    if (!quick_mods.empty()) {
        text += "\n[quick_mods]\n";
        for (const auto& [k, v] : quick_mods) text += quote_toml(k) + " = " + (v ? "true" : "false") + "\n";
    }
    if (!sources.empty()) {
        text += "\n[sources]\n";
        for (const auto& [k, v] : sources) text += quote_toml(k) + " = " + quote_toml(mod_path_text(v)) + "\n";
    }
    auto value_table = [&](const char* header, const std::map<std::string, std::string>& values) {
        if (values.empty()) return;
        text += std::string(header) + "\n";
        for (const auto& [k, v] : values) text += toml_key(k) + " = " + quote_toml(v) + "\n";
    };
    for (const auto& [id, sel] : selections) {
        text += "\n[[package]]\nid = " + quote_toml(id) + "\n";
        if (!sel.version.empty()) text += "version = " + quote_toml(sel.version) + "\n";
        const ModPackage* p = find_selected(packages, id, sel);
        if (p && p->features.size() == 1 && p->features[0].legacy) {
            text += std::string("enabled = ") + (sel.enabled ? "true" : "false") + "\n";
            value_table("[package.values]", sel.values);
        }
    }
    for (const auto& [id, sel] : selections) {
        const ModPackage* p = find_selected(packages, id, sel);
        for (const auto& [fid, fs] : sel.features) {
            text += "\n[[feature]]\npackage_id = " + quote_toml(id) + "\nid = " + quote_toml(fid) + "\n";
            bool enabled = false;
            if (fs.enabled.has_value()) enabled = *fs.enabled;
            else if (const ModFeature* f = p ? find_feature(*p, fid) : nullptr) enabled = f->default_enabled;
            text += std::string("enabled = ") + (enabled ? "true" : "false") + "\n";
            value_table("[feature.values]", fs.values);
            value_table("[feature.resources]", fs.resources);
        }
    }

    return text;
}

}  // namespace TamarindV4
