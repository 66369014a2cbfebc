// The reader of manifest.toml: one package version, accepted whole or
// refused with the first fault in file order.
#include "config/config_toml.h"
#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"

#include <toml.hpp>

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw std::runtime_error(message); }

// Key readers. Required keys and optional keys that are present must have
// their exact type (the library's own error otherwise); lenient keys fall
// back on a missing key or another type.
std::string req_str(const toml::value& t, const std::string& key) { return toml::find<std::string>(t, key); }
int64_t req_int(const toml::value& t, const std::string& key) { return toml::find<int64_t>(t, key); }
bool req_bool(const toml::value& t, const std::string& key) { return toml::find<bool>(t, key); }

bool has(const toml::value& t, const std::string& key) { return t.is_table() && t.contains(key); }

std::string opt_str(const toml::value& t, const std::string& key, const std::string& fallback = {}) {
    return has(t, key) ? req_str(t, key) : fallback;
}
std::string len_str(const toml::value& t, const std::string& key, const std::string& fallback = {}) {
    if (!has(t, key)) return fallback;
    const toml::value& v = t.as_table().at(key);
    return v.is_string() ? v.as_string().str : fallback;
}
int64_t len_int(const toml::value& t, const std::string& key, int64_t fallback) {
    if (!has(t, key)) return fallback;
    const toml::value& v = t.as_table().at(key);
    return v.is_integer() ? v.as_integer() : fallback;
}
bool len_bool(const toml::value& t, const std::string& key, bool fallback = false) {
    if (!has(t, key)) return fallback;
    const toml::value& v = t.as_table().at(key);
    return v.is_boolean() ? v.as_boolean() : fallback;
}

const std::vector<toml::value>& entries(const toml::value& doc, const std::string& key) {
    return toml::find(doc, key).as_array();
}

// Keys of a table in byte order, so that the first unknown one reported
// does not depend on the library's hashing.
std::vector<std::string> sorted_keys(const toml::value& t) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : t.as_table()) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

void only_keys(const toml::value& t, std::initializer_list<const char*> known, const std::string& message) {
    for (const std::string& k : sorted_keys(t)) {
        if (std::none_of(known.begin(), known.end(), [&](const char* n) { return k == n; })) refuse(message + k);
    }
}

bool lui_ori_pair(const ModBytes& guard, size_t at) {
    if (guard.size() < at + 8) return false;
    auto word = [&](size_t i) {
        return uint32_t(guard[i]) | uint32_t(guard[i + 1]) << 8 | uint32_t(guard[i + 2]) << 16 |
               uint32_t(guard[i + 3]) << 24;
    };
    const uint32_t lui = word(at), ori = word(at + 4);
    const uint32_t r = cfg::rt(lui);
    return cfg::op(lui) == 15 && cfg::rs(lui) == 0 && r != 0 && cfg::op(ori) == 13 && cfg::rs(ori) == r &&
           cfg::rt(ori) == r;
}

bool encoding_from_name(const std::string& text, ModValueEncoding& out) {
    static const std::pair<const char*, ModValueEncoding> kTable[] = {
        {"u8", kModEncodingU8}, {"u16le", kModEncodingU16le}, {"u32le", kModEncodingU32le},
        {"mips_lui_ori_u32", kModEncodingMipsLuiOri}};
    for (const auto& [name, value] : kTable) {
        if (text == name) {
            out = value;
            return true;
        }
    }
    return false;
}

bool op_from_name(const std::string& text, ModIntegerPredicateOp& out) {
    static const std::pair<const char*, ModIntegerPredicateOp> kTable[] = {
        {"eq", kModOpEq}, {"ne", kModOpNe}, {"lt", kModOpLt}, {"le", kModOpLe}, {"gt", kModOpGt}, {"ge", kModOpGe}};
    for (const auto& [name, value] : kTable) {
        if (text == name) {
            out = value;
            return true;
        }
    }
    return false;
}

class ManifestReader {
public:
    ManifestReader(const toml::value& doc, ModPackage& p) : doc_(doc), p_(p) {}

    void read(const fs::path& manifest) {
        read_identity(manifest);
        read_targets();
        read_features();
        read_options();
        read_resources();
        read_constraints();
        read_requirements();
        read_patches();
        read_overlays();
        read_plugins();
        read_derived_discs(manifest);
        host_only_rule();
    }

private:
    const toml::value& doc_;
    ModPackage& p_;
    bool legacy_ = false;

    void gate(int32_t version, const char* message) const {
        if (p_.format_version < version) refuse(message);
    }

    std::string feature_of(const toml::value& t) const { return legacy_ ? "legacy" : req_str(t, "feature"); }

    void read_identity(const fs::path& manifest) {
        const int64_t format_version = req_int(doc_, "format_version");
        p_.format_version = static_cast<int32_t>(std::clamp<int64_t>(format_version, -1, 15));
        p_.id = req_str(doc_, "id");
        p_.version = req_str(doc_, "version");
        p_.name = req_str(doc_, "name");
        p_.author = opt_str(doc_, "author");
        if (has(doc_, "author_link")) {
            std::set<std::string> names;
            for (const toml::value& e : entries(doc_, "author_link")) {
                ModAuthorLink link{req_str(e, "name"), req_str(e, "url")};
                if (link.name.empty() || !names.insert(link.name).second) refuse("empty or duplicate author link name");
                if (link.url.rfind("https://", 0) != 0 && link.url.rfind("http://", 0) != 0) {
                    refuse("author link URL must use http or https");
                }
                p_.author_links.push_back(std::move(link));
            }
        }
        p_.description = opt_str(doc_, "description");
        p_.license = opt_str(doc_, "license");
        p_.source_name = opt_str(doc_, "source_name");
        p_.source_url = opt_str(doc_, "source_url");
        if (!p_.source_url.empty()) {
            if (p_.source_url.rfind("https://", 0) != 0 && p_.source_url.rfind("http://", 0) != 0) {
                refuse("source URL must use http or https");
            }
            if (p_.source_name.empty()) p_.source_name = "Project page";
        }
        p_.resolver = opt_str(doc_, "resolver", "declarative");
        p_.save_compatibility = opt_str(doc_, "save_compatibility", "shared");
        if (has(doc_, "channel") && !mod_channel_from_name(req_str(doc_, "channel"), p_.channel)) {
            refuse("channel must be stable, experimental or developer");
        }
        p_.directory = manifest.parent_path();

        if (format_version < 1 || format_version > 14) refuse("unsupported format_version");
        if (!valid_id(p_.id)) refuse("invalid package id");
        if (!parse_semver(p_.version).valid) refuse("invalid semantic version");
        if (p_.name.empty()) refuse("package name is empty");
        if (p_.resolver != "declarative" && p_.resolver.rfind("builtin:", 0) != 0) {
            refuse("resolver must be declarative or builtin:<id>");
        }
        if (p_.save_compatibility != "shared" && p_.save_compatibility != "isolated") {
            refuse("save_compatibility must be shared or isolated");
        }
        p_.prepare = len_str(doc_, "prepare");
        if (!p_.prepare.empty() && (p_.format_version < 9 || !valid_id(p_.prepare))) {
            refuse("media preparation requires format_version 9 and a valid provider id");
        }
    }

    void read_targets() {
        if (has(doc_, "target")) {
            for (const toml::value& e : entries(doc_, "target")) {
                ModTarget t{req_str(e, "game_id"), opt_str(e, "exe_sha256"), opt_str(e, "disc_sha256")};
                if (t.game_id.empty()) refuse("target game_id is empty");
                p_.targets.push_back(std::move(t));
            }
        }
        if (p_.targets.empty()) refuse("package has no [[target]] entries");
        if (has(doc_, "dependency")) {
            for (const toml::value& e : entries(doc_, "dependency")) {
                ModRequirement r{req_str(e, "id"), opt_str(e, "version", "*")};
                if (!valid_id(r.id)) refuse("invalid dependency id");
                p_.dependencies.push_back(std::move(r));
            }
        }
        if (has(doc_, "conflicts")) {
            for (const std::string& id : toml::find<std::vector<std::string>>(doc_, "conflicts")) {
                if (!valid_id(id)) refuse("invalid conflict id");
                p_.conflicts.push_back(id);
            }
        }
    }

    void read_features() {
        legacy_ = !has(doc_, "feature");
        if (legacy_) {
            ModFeature f;
            f.id = "legacy";
            f.name = p_.name;
            f.author = p_.author;
            f.description = p_.description;
            f.channel = p_.channel;
            f.legacy = true;
            p_.features.push_back(std::move(f));
            return;
        }
        std::set<std::string> ids;
        for (const toml::value& e : entries(doc_, "feature")) {
            ModFeature f;
            f.id = req_str(e, "id");
            f.name = req_str(e, "name");
            f.author = opt_str(e, "author");
            f.description = opt_str(e, "description");
            f.group = opt_str(e, "group", "General");
            f.default_enabled = len_bool(e, "default_enabled");
            f.hidden = len_bool(e, "hidden");
            f.quick = len_bool(e, "quick");
            if (has(e, "vsync")) {
                gate(11, "feature vsync requires format_version 11");
                if (req_str(e, "vsync") != "off") refuse("feature vsync must be \"off\"");
                f.vsync_off = true;
            }
            if (has(e, "status_file")) {
                gate(14, "feature status_file requires format_version 14");
                f.status_file = req_str(e, "status_file");
                if (relative_status_file(f.status_file).empty()) {
                    refuse("feature status_file must be a relative path inside the game folder");
                }
            }
            f.channel = p_.channel;
            if (has(e, "channel")) {
                gate(6, "per-feature channel requires format_version 6");
                if (!mod_channel_from_name(req_str(e, "channel"), f.channel)) {
                    refuse("channel must be stable, experimental or developer");
                }
            }
            if (!valid_id(f.id) || !ids.insert(f.id).second) refuse("invalid or duplicate feature id");
            if (f.name.empty()) refuse("feature name is empty");
            p_.features.push_back(std::move(f));
        }
        if (p_.features.empty()) refuse("package has no [[feature]] entries");
    }

    void read_options() {
        if (!has(doc_, "option")) return;
        std::set<std::pair<std::string, std::string>> ids;
        for (const toml::value& e : entries(doc_, "option")) {
            ModOption o;
            o.feature = feature_of(e);
            o.id = req_str(e, "id");
            o.label = req_str(e, "label");
            o.description = opt_str(e, "description");
            o.group = opt_str(e, "group", "General");
            o.disabled_by = opt_str(e, "disabled_by");
            const std::string type = req_str(e, "type");
            o.slider = len_bool(e, "slider");
            o.allow_wheel = len_bool(e, "allow_wheel");
            o.display_divisor = len_int(e, "display_divisor", 1);
            if (has(e, "display_divisor")) {
                if (p_.format_version < 13 || type != "integer" || !o.slider) {
                    refuse("display_divisor requires a format-13 integer slider");
                }
                bool power = false;
                for (int64_t d = 1; d <= 1000000; d *= 10) power = power || o.display_divisor == d;
                if (!power) refuse("display_divisor must be a power of ten from 1 to 1000000");
            }
            if (o.slider || type == "binding" || o.allow_wheel) gate(12, "binding/slider options require format_version 12");
            if (o.slider && type != "integer") refuse("slider requires an integer option");
            if (o.allow_wheel && type != "binding") refuse("allow_wheel requires a binding option");
            if (!find_feature(p_, o.feature)) refuse("option references unknown feature");
            if (!valid_id(o.id) || !ids.insert({o.feature, o.id}).second) refuse("invalid or duplicate option id");
            read_option_type(e, type, o);
            p_.options.push_back(std::move(o));
        }
        for (const ModOption& o : p_.options) {
            if (o.disabled_by.empty()) continue;
            if (o.disabled_by == o.id) refuse("option disabled_by references itself");
            const ModOption* by = find_option(p_, o.feature, o.disabled_by);
            if (!by || by->type != kModOptionBoolean) {
                refuse("option disabled_by must name a boolean option in the same feature");
            }
        }
    }

    static void read_option_type(const toml::value& e, const std::string& type, ModOption& o) {
        if (type == "boolean") {
            o.type = kModOptionBoolean;
            // A TOML boolean means what it says, as the text form does.
            if (has(e, "default") && e.as_table().at("default").is_boolean()) {
                o.default_value = e.as_table().at("default").as_boolean() ? "true" : "false";
            } else {
                o.default_value = len_str(e, "default", "false");
            }
            if (o.default_value != "true" && o.default_value != "false") refuse("boolean default must be true or false");
        } else if (type == "choice") {
            o.type = kModOptionChoice;
            o.default_value = req_str(e, "default");
            for (const toml::value& c : toml::find(e, "choice").as_array()) {
                o.choices.push_back({req_str(c, "value"), req_str(c, "label")});
            }
            if (!valid_option_value(o, o.default_value)) refuse("choice default is not declared");
        } else if (type == "integer") {
            o.type = kModOptionInteger;
            o.min = req_int(e, "min");
            o.max = req_int(e, "max");
            const int64_t def = req_int(e, "default");
            o.step = len_int(e, "step", 1);
            const bool ok = o.min <= def && def <= o.max && o.step >= 1 &&
                            (static_cast<uint64_t>(def) - static_cast<uint64_t>(o.min)) %
                                    static_cast<uint64_t>(o.step) ==
                                0;
            if (!ok) refuse("invalid integer bounds/default");
            o.default_value = std::to_string(def);
        } else if (type == "decimal") {
            o.type = kModOptionDecimal;
            o.min = req_int(e, "min");
            o.max = req_int(e, "max");
            o.default_value = req_str(e, "default");
            if (o.max < o.min || !valid_option_value(o, o.default_value)) refuse("invalid decimal bounds/default");
        } else if (type == "binding") {
            o.type = kModOptionBinding;
            o.default_value = req_str(e, "default");
            if (!valid_option_value(o, o.default_value)) refuse("invalid input binding default");
        } else {
            refuse("unknown option type");
        }
    }

    void read_conditions(const toml::value& e, const std::string& feature, ModConditions& conditions,
                         const std::string& name) const {
        const std::string when_option = opt_str(e, "when_option");
        const std::string when_value = opt_str(e, "when_value");
        if (when_option.empty() != when_value.empty()) refuse(name + " condition requires both when_option and when_value");
        if (!when_option.empty()) conditions[when_option] = when_value;
        if (has(e, "when")) {
            const toml::value& when = toml::find(e, "when");
            const auto table = toml::get<std::map<std::string, std::string>>(when);
            for (const auto& [key, value] : table) {
                const auto it = conditions.find(key);
                if (it != conditions.end() && it->second != value) refuse(name + " has conflicting conditions for " + key);
                conditions[key] = value;
            }
        }
        for (const auto& [key, value] : conditions) {
            const ModOption* o = find_option(p_, feature, key);
            if (!o) refuse(name + " references unknown option");
            if (!valid_option_value(*o, value)) refuse(name + " condition has invalid option value");
        }
    }

    void read_resources() {
        if (!has(doc_, "resource")) return;
        gate(5, "resources require format_version 5");
        std::set<std::pair<std::string, std::string>> ids;
        for (const toml::value& e : entries(doc_, "resource")) {
            ModResource r;
            r.feature = feature_of(e);
            r.id = req_str(e, "id");
            r.label = req_str(e, "label");
            r.description = len_str(e, "description");
            r.file_patterns = len_str(e, "file_patterns");
            r.file_description = len_str(e, "file_description");
            r.texture_game_id = len_str(e, "texture_game_id");
            r.format = len_str(e, "format", "file");
            r.required = len_bool(e, "required");
            read_conditions(e, r.feature, r.conditions, "resource");
            if (!r.conditions.empty()) gate(10, "conditional resources require format_version 10");
            const bool media = r.format == "n64-rom" || r.format == "psx-disc" || r.format == "psx-mode2";
            if (has(e, "size") || has(e, "sha256") || media) {
                gate(8, "verified media requires format_version 8");
                r.size = req_int(e, "size");
                r.sha256 = req_str(e, "sha256");
                const int64_t limit = r.format == "psx-mode2" ? 1051200000 : 536870912;
                if (r.size < 1 || r.size > limit || !valid_sha256(r.sha256) || !(media || r.format == "file")) {
                    refuse("invalid verified media identity or format");
                }
            }
            r.shared_source = len_str(e, "shared_source");
            r.input_only = len_bool(e, "input_only");
            r.hidden = len_bool(e, "hidden");
            r.default_path = len_str(e, "default");
            if (!r.default_path.empty()) {
                const bool folder_or_file = r.format == "file" || r.format == "directory" || r.format == "folder";
                if (!safe_archive_name(r.default_path) || r.input_only || !r.shared_source.empty() || !folder_or_file) {
                    refuse("resource default must be a safe package-relative file or folder");
                }
            }
            if (r.input_only) {
                gate(9, "source bindings require format_version 9");
                if (!r.shared_source.empty() && !valid_id(r.shared_source)) {
                    refuse("shared_source requires an input resource and valid id");
                }
                if (p_.prepare.empty()) refuse("source inputs require a trusted preparer");
            } else if (r.hidden) {
                gate(9, "source bindings require format_version 9");
                if (!r.shared_source.empty()) refuse("shared_source requires an input resource and valid id");
            } else if (!r.shared_source.empty()) {
                gate(9, "source bindings require format_version 9");
                refuse("shared_source requires an input resource and valid id");
            }
            if (!find_feature(p_, r.feature)) refuse("resource references unknown feature");
            if (!valid_id(r.id) || !ids.insert({r.feature, r.id}).second) refuse("invalid or duplicate resource id");
            if (r.label.empty()) refuse("resource label is empty");
            static const char* const kFormats[] = {"file", "directory", "folder", "n64-rom", "psx-disc", "psx-mode2"};
            if (std::none_of(std::begin(kFormats), std::end(kFormats), [&](const char* f) { return r.format == f; })) {
                refuse("unsupported resource format");
            }
            p_.resources.push_back(std::move(r));
        }
    }

    void read_constraints() {
        if (!has(doc_, "constraint")) return;
        gate(3, "constraints require format_version 3");
        for (const toml::value& e : entries(doc_, "constraint")) {
            ModConstraint c;
            c.feature = req_str(e, "feature");
            const std::string kind = req_str(e, "kind");
            if (!find_feature(p_, c.feature)) refuse("constraint references unknown feature");
            if (kind == "requires_feature") {
                c.kind = kModConstraintRequiresFeature;
                gate(4, "requires_feature constraints require format_version 4");
                c.requires_feature = req_str(e, "requires_feature");
                if (!find_feature(p_, c.requires_feature)) refuse("requires_feature references unknown feature");
                c.requires_option = len_str(e, "requires_option");
                c.requires_value = len_str(e, "requires_value");
                if (c.requires_option.empty() != c.requires_value.empty()) {
                    refuse("requires_feature option constraint requires both requires_option and requires_value");
                }
                if (!c.requires_option.empty()) {
                    const ModOption* o = find_option(p_, c.requires_feature, c.requires_option);
                    if (!o) refuse("requires_feature references unknown option");
                    if (!valid_option_value(*o, c.requires_value)) refuse("requires_feature references invalid option value");
                }
            } else if (kind == "ordered_integer") {
                c.kind = kModConstraintOrderedInteger;
                const std::string direction = req_str(e, "direction");
                if (direction == "nondecreasing") c.direction = kModOrderNondecreasing;
                else if (direction == "nonincreasing") c.direction = kModOrderNonincreasing;
                else refuse("ordered_integer direction must be nondecreasing or nonincreasing");
                c.options = toml::find<std::vector<std::string>>(e, "options");
                if (c.options.size() < 2) refuse("ordered_integer requires at least two options");
                std::set<std::string> seen;
                for (const std::string& id : c.options) {
                    const ModOption* o = find_option(p_, c.feature, id);
                    if (!o || o->type != kModOptionInteger) refuse("ordered_integer must reference same-feature integer options");
                    if (!seen.insert(id).second) refuse("ordered_integer contains a duplicate option");
                }
                std::string reason;
                if (!constraint_satisfied(p_, c, option_default_lookup(p_, c.feature), &reason)) {
                    refuse("constraint defaults are invalid: " + reason);
                }
            } else {
                refuse("unknown constraint kind");
            }
            p_.constraints.push_back(std::move(c));
        }
    }

    void read_requirements() {
        if (!has(doc_, "requirement")) return;
        if (legacy_) refuse("requirements require explicit [[feature]] ownership");
        gate(7, "requirements require format_version 7");
        for (const toml::value& e : entries(doc_, "requirement")) {
            only_keys(e, {"feature", "package", "version", "requires_feature", "when", "when_option", "when_value"},
                      "requirement has unknown field: ");
            ModFeatureRequirement r;
            r.feature = req_str(e, "feature");
            if (!find_feature(p_, r.feature)) refuse("requirement references unknown feature");
            r.package = req_str(e, "package");
            r.requires_feature = req_str(e, "requires_feature");
            r.version = len_str(e, "version", "*");
            if (!valid_id(r.package) || !valid_id(r.requires_feature)) refuse("requirement references an invalid id");
            if (r.package == p_.id) refuse("requirement names its own package; use a requires_feature [[constraint]] instead");
            if (r.version.empty()) refuse("requirement version is empty");
            read_conditions(e, r.feature, r.conditions, "requirement");
            p_.requirements.push_back(std::move(r));
        }
    }

    const ModOption* same_feature_integer(const std::string& feature, const std::string& option) const {
        const ModOption* o = find_option(p_, feature, option);
        return o && o->type == kModOptionInteger ? o : nullptr;
    }

    void read_replace_from(const toml::value& e, ModPatch& patch) const {
        gate(2, "replace_from requires format_version 2");
        const toml::value& rf = toml::find(e, "replace_from");
        only_keys(rf, {"option", "encoding", "offset", "addend", "omit_when_default"}, "replace_from has unknown field: ");
        patch.replace_from_option = req_str(rf, "option");
        const std::string encoding = req_str(rf, "encoding");
        patch.replace_from_offset = len_int(rf, "offset", 0);
        patch.addend = len_int(rf, "addend", 0);
        patch.omit_when_default = len_bool(rf, "omit_when_default");
        if (patch.replace_from_offset < 0) refuse("replace_from offset must not be negative");
        if (!encoding_from_name(encoding, patch.encoding)) refuse("replace_from encoding is unsupported");
        if (patch.encoding == kModEncodingMipsLuiOri || patch.omit_when_default) {
            gate(3, "typed MIPS encodings and omit_when_default require format_version 3");
        }
        const ModOption* o = same_feature_integer(patch.feature, patch.replace_from_option);
        if (!o) refuse("replace_from must reference a same-feature integer option");
        const uint64_t width = mod_encoding_width(patch.encoding);
        if (static_cast<uint64_t>(patch.replace_from_offset) > patch.expected.size() ||
            width > patch.expected.size() - static_cast<uint64_t>(patch.replace_from_offset)) {
            refuse("replace_from value exceeds expected byte range");
        }
        if (!option_range_fits_encoding(*o, patch.encoding, patch.addend)) {
            refuse("replace_from option range/addend does not fit encoding");
        }
        if (patch.encoding == kModEncodingMipsLuiOri) {
            if (patch.target != kModTargetMainExe || patch.expected.size() != 8 || patch.replace_from_offset != 0 ||
                patch.addend != 0 || patch.address % 4 != 0) {
                refuse("typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset "
                       "zero without an addend");
            }
            if (!lui_ori_pair(patch.expected, 0)) refuse("typed MIPS encoding guard is not a linked LUI/ORI register pair");
        }
    }

    void read_fields(const toml::value& e, ModPatch& patch) const {
        gate(4, "sparse patch fields require format_version 4");
        const auto& list = toml::find(e, "fields").as_array();
        if (list.empty()) refuse("sparse patch fields must not be empty");
        std::vector<std::pair<uint64_t, uint64_t>> spans;
        auto claim = [&](uint64_t start, uint64_t length) {
            for (const auto& [s, l] : spans) {
                if (start < s + l && s < start + length) refuse("sparse patch fields overlap");
            }
            spans.push_back({start, length});
        };
        for (const toml::value& f : list) {
            only_keys(f, {"offset", "replace", "option", "encoding", "addend"}, "sparse patch field has unknown field: ");
            ModPatchField field;
            field.offset = len_int(f, "offset", 0);
            const bool literal = has(f, "replace");
            const bool dynamic = has(f, "option") || has(f, "encoding") || has(f, "addend");
            const std::string replace = opt_str(f, "replace");
            field.option = opt_str(f, "option");
            const std::string encoding = opt_str(f, "encoding");
            field.addend = len_int(f, "addend", 0);
            if (field.offset < 0) refuse("sparse patch field offset must not be negative");
            if (literal == dynamic) refuse("sparse patch field requires exactly one of literal replace or option encoding");
            uint64_t width = 0;
            if (literal) {
                if (!parse_hex_bytes(replace, field.replace) || field.replace.empty()) {
                    refuse("sparse patch literal field must be non-empty hex");
                }
                width = field.replace.size();
            } else {
                if (!has(f, "option") || !has(f, "encoding")) refuse("sparse dynamic field requires option and encoding");
                if (!encoding_from_name(encoding, field.encoding)) refuse("sparse dynamic field encoding is unsupported");
                const ModOption* o = same_feature_integer(patch.feature, field.option);
                if (!o) refuse("sparse dynamic field must reference a same-feature integer option");
                if (!option_range_fits_encoding(*o, field.encoding, field.addend)) {
                    refuse("sparse dynamic field option range/addend does not fit encoding");
                }
                if (field.encoding == kModEncodingMipsLuiOri &&
                    (patch.target != kModTargetMainExe || field.addend != 0 ||
                     (static_cast<uint64_t>(patch.address) + static_cast<uint64_t>(field.offset)) % 4 != 0 ||
                     !lui_ori_pair(patch.expected, static_cast<size_t>(std::min<int64_t>(field.offset, INT32_MAX))))) {
                    refuse("sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend");
                }
                width = mod_encoding_width(field.encoding);
            }
            const uint64_t offset = static_cast<uint64_t>(field.offset);
            if (offset > patch.expected.size() || width > patch.expected.size() - offset) {
                refuse("sparse patch field exceeds expected guard");
            }
            if (!literal && field.encoding == kModEncodingMipsLuiOri) {
                claim(offset, 2);
                claim(offset + 4, 2);
            } else {
                claim(offset, width);
            }
            patch.fields.push_back(std::move(field));
        }
    }

    void read_when_integer(const toml::value& e, ModPatch& patch) const {
        gate(4, "when_integer requires format_version 4");
        const toml::value& w = toml::find(e, "when_integer");
        only_keys(w, {"option", "op", "value"}, "when_integer has unknown field: ");
        patch.when_integer = true;
        patch.when_integer_option = req_str(w, "option");
        if (!op_from_name(req_str(w, "op"), patch.when_integer_op)) {
            refuse("when_integer op must be eq, ne, lt, le, gt, or ge");
        }
        patch.when_integer_value = req_int(w, "value");
        const ModOption* o = same_feature_integer(patch.feature, patch.when_integer_option);
        if (!o) refuse("when_integer must reference a same-feature integer option");
        const int64_t v = patch.when_integer_value;
        if (v < o->min || v > o->max) refuse("when_integer value is outside option bounds");
        if ((patch.when_integer_op == kModOpEq || patch.when_integer_op == kModOpNe) &&
            (o->step < 1 ||
             (static_cast<uint64_t>(v) - static_cast<uint64_t>(o->min)) % static_cast<uint64_t>(o->step) != 0)) {
            refuse("when_integer equality value is not selectable");
        }
    }

    void read_patches() {
        if (!has(doc_, "patch")) return;
        int64_t index = 0;
        for (const toml::value& e : entries(doc_, "patch")) {
            ModPatch patch;
            patch.feature = feature_of(e);
            if (!find_feature(p_, patch.feature)) refuse("patch references unknown feature");
            const std::string target = req_str(e, "target");
            if (target == "main_exe") patch.target = kModTargetMainExe;
            else if (target == "disc_raw" || target == "disc") patch.target = kModTargetDiscRaw;
            else if (target == "disc_user") patch.target = kModTargetDiscUser;
            else refuse("patch target must be main_exe, disc_raw, or disc_user");
            if (patch.target == kModTargetMainExe) {
                patch.address = req_int(e, "address");
                if (patch.address < 0) refuse("patch address is negative");
            } else {
                patch.address = req_int(e, "offset");
                if (patch.address < 0) refuse("patch offset is negative");
            }
            if (!parse_hex_bytes(req_str(e, "expected"), patch.expected) || patch.expected.empty()) {
                refuse("patch expected must be non-empty hex");
            }
            const int forms = int(has(e, "replace")) + int(has(e, "replace_from")) + int(has(e, "fields"));
            if (forms != 1) refuse("patch requires exactly one of replace, replace_from, or fields");
            if (has(e, "replace")) {
                if (!parse_hex_bytes(req_str(e, "replace"), patch.replace) || patch.replace.empty() ||
                    patch.replace.size() != patch.expected.size()) {
                    refuse("patch expected/replace must be equal-length non-empty hex");
                }
            } else if (has(e, "replace_from")) {
                read_replace_from(e, patch);
            } else {
                read_fields(e, patch);
            }
            const uint64_t address = static_cast<uint64_t>(patch.address);
            const uint64_t length = patch.expected.size();
            if (patch.target == kModTargetMainExe) {
                if (address >= 4294967296ull || address + length > 4294967296ull) {
                    refuse("main_exe patch exceeds 32-bit guest address space");
                }
            } else {
                const uint64_t sector = patch.target == kModTargetDiscRaw ? 2352 : 2048;
                if (address % sector + length > sector) refuse("disc patch may not cross a sector boundary");
                if (address / sector > 0xFFFFFFFFull) refuse("disc patch LBA exceeds runtime index range");
            }
            patch.order = len_int(e, "order", index);
            read_conditions(e, patch.feature, patch.conditions, "patch");
            if (!patch.conditions.empty()) {
                patch.when_option = patch.conditions.begin()->first;
                patch.when_value = patch.conditions.begin()->second;
            }
            if (has(e, "when_integer")) read_when_integer(e, patch);
            p_.patches.push_back(std::move(patch));
            ++index;
        }
    }

    void read_overlays() {
        if (!has(doc_, "overlay")) return;
        if (legacy_) refuse("disc overlays require explicit [[feature]] ownership");
        int64_t index = 0;
        for (const toml::value& e : entries(doc_, "overlay")) {
            ModOverlay o;
            o.feature = req_str(e, "feature");
            if (!find_feature(p_, o.feature)) refuse("overlay references unknown feature");
            const std::string target = req_str(e, "target");
            if (target == "disc_raw") o.target = kModTargetDiscRaw;
            else if (target == "disc_user") o.target = kModTargetDiscUser;
            else refuse("overlay target must be disc_raw or disc_user");
            o.offset = req_int(e, "offset");
            if (o.offset < 0) refuse("overlay offset is negative");
            if (has(e, "file") == has(e, "resource")) refuse("overlay requires exactly one file or resource");
            std::string file_name;
            if (has(e, "resource")) {
                gate(10, "resource overlays require format_version 10");
                o.resource = req_str(e, "resource");
                const ModResource* r = find_resource(p_, o.feature, o.resource);
                if (!r || r->format != "file" || r->input_only || r->sha256.empty()) {
                    refuse("overlay requires a verified same-feature file resource");
                }
                o.resource_offset = len_int(e, "resource_offset", 0);
                o.size = req_int(e, "size");
                if (o.resource_offset < 0 || o.size < 1 || o.resource_offset > r->size ||
                    o.size > r->size - o.resource_offset) {
                    refuse("overlay resource slice is out of bounds");
                }
            } else {
                file_name = req_str(e, "file");
                if (!safe_archive_name(file_name)) refuse("overlay file path is unsafe");
                o.file = p_.directory / mod_path_from_text(file_name);
            }
            o.sha256 = req_str(e, "sha256");
            o.expected_sha256 = opt_str(e, "expected_sha256");
            if (!valid_sha256(o.sha256) || (!o.expected_sha256.empty() && !valid_sha256(o.expected_sha256))) {
                refuse("overlay hashes must be lowercase SHA-256");
            }
            if (!o.resource.empty() && o.expected_sha256.empty()) refuse("resource overlay requires expected_sha256");
            if (o.resource.empty()) {
                ModBytes payload;
                std::string message;
                if (!mod_read_file(o.file, payload, &message)) refuse(message);
                if (payload.empty()) refuse("overlay payload is empty");
                if (fingerprint_bytes(payload.data(), payload.size()) != o.sha256) refuse("overlay payload checksum failed");
                o.size = static_cast<int64_t>(payload.size());
            }
            if (o.offset > std::numeric_limits<int64_t>::max() - o.size) refuse("overlay range overflows");
            o.order = len_int(e, "order", index);
            read_conditions(e, o.feature, o.conditions, "overlay");
            if (has(e, "when_feature")) {
                gate(4, "overlay when_feature requires format_version 4");
                const toml::value& w = toml::find(e, "when_feature");
                only_keys(w, {"package", "feature", "enabled"}, "overlay when_feature has unknown field: ");
                o.when_feature = true;
                o.when_feature_package = req_str(w, "package");
                o.when_feature_feature = req_str(w, "feature");
                o.when_feature_enabled = req_bool(w, "enabled");
                if (!valid_id(o.when_feature_package) || !valid_id(o.when_feature_feature)) {
                    refuse("overlay when_feature references an invalid id");
                }
            }
            p_.overlays.push_back(std::move(o));
            ++index;
        }
        if (!p_.overlays.empty()) {
            for (const ModTarget& t : p_.targets) {
                if (!valid_sha256(t.disc_sha256)) refuse("feature disc overlays require an exact disc_sha256 on every [[target]]");
            }
        }
    }

    void read_plugins() {
        if (!has(doc_, "plugin")) return;
        if (legacy_) refuse("plugins require explicit [[feature]] ownership");
        gate(5, "plugins require format_version 5");
        int64_t index = 0;
        for (const toml::value& e : entries(doc_, "plugin")) {
            ModPlugin plugin;
            plugin.feature = req_str(e, "feature");
            if (!find_feature(p_, plugin.feature)) refuse("plugin references unknown feature");
            plugin.id = req_str(e, "id");
            if (!valid_id(plugin.id)) refuse("invalid plugin id");
            plugin.order = len_int(e, "order", index);
            const std::string netplay = len_str(e, "netplay");
            if (!netplay.empty() && netplay != "local_view" && netplay != "input" && netplay != "host_output" &&
                netplay != "host_only") {
                refuse("plugin netplay must be \"local_view\", \"input\", \"host_output\" or \"host_only\"");
            }
            if (netplay == "host_only") gate(11, "plugin netplay = \"host_only\" requires format_version 11");
            plugin.netplay_local_view = netplay == "local_view";
            plugin.netplay_input = netplay == "input";
            plugin.netplay_host_output = netplay == "host_output";
            plugin.netplay_host_only = netplay == "host_only";
            read_conditions(e, plugin.feature, plugin.conditions, "plugin");
            p_.plugins.push_back(std::move(plugin));
            ++index;
        }
    }

    void read_derived_discs(const fs::path&) {
        if (!has(doc_, "derived_disc")) return;
        if (!legacy_) {
            refuse("derived_disc is a legacy conversion artifact and may not be used by feature-style packages");
        }
        for (const toml::value& e : entries(doc_, "derived_disc")) {
            ModDerivedDisc d;
            d.kind = len_str(e, "kind", "vcdiff");
            const std::string patch = req_str(e, "patch");
            d.patch_sha256 = req_str(e, "patch_sha256");
            d.output_size = req_int(e, "output_size");
            d.output_sha256 = req_str(e, "output_sha256");
            if (d.kind != "vcdiff") refuse("derived_disc kind must be vcdiff");
            if (!safe_archive_name(patch)) refuse("derived_disc patch path is unsafe");
            if (!valid_sha256(d.patch_sha256) || !valid_sha256(d.output_sha256)) {
                refuse("derived_disc hashes must be lowercase SHA-256");
            }
            if (d.output_size < 1) refuse("derived_disc output_size must be positive");
            read_conditions(e, "legacy", d.conditions, "derived_disc");
            if (!d.conditions.empty()) {
                d.when_option = d.conditions.begin()->first;
                d.when_value = d.conditions.begin()->second;
            }
            d.patch = p_.directory / mod_path_from_text(patch);
            std::error_code ec;
            if (!fs::is_regular_file(d.patch, ec)) refuse("derived_disc patch asset is missing: " + patch);
            p_.derived_discs.push_back(std::move(d));
        }
    }

    void host_only_rule() {
        if (p_.plugins.empty()) return;
        for (ModFeature& f : p_.features) {
            bool host_only = false, all = true;
            for (const ModPlugin& plugin : p_.plugins) {
                if (plugin.feature != f.id) continue;
                host_only = host_only || plugin.netplay_host_only;
                all = all && plugin.netplay_host_only;
            }
            if (!host_only) continue;
            auto owns = [&](const auto& list) {
                return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.feature == f.id; });
            };
            bool local_files = true;
            for (const ModResource& r : p_.resources) {
                if (r.feature == f.id && (r.format != "file" || r.input_only)) local_files = false;
            }
            if (!all || owns(p_.patches) || owns(p_.overlays) || !local_files || owns(p_.requirements)) {
                refuse("feature " + f.id +
                       ": a netplay = \"host_only\" plugin's feature may contribute only host_only plugins and local files");
            }
            f.host_only = true;
        }
    }
};

}  // namespace

bool ModPackageManager::read_manifest(const fs::path& manifest, ModPackage& package, std::string* error) {
    try {
        ModBytes bytes;
        std::string message;
        if (!mod_read_file(manifest, bytes, &message)) refuse(message);
        const toml::value doc = cfg::parse_text(std::string(bytes.begin(), bytes.end()), mod_path_text(manifest));
        package = ModPackage();
        ManifestReader(doc, package).read(manifest);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = mod_path_text(manifest) + ": " + e.what();
        return false;
    }
}

}  // namespace TamarindV4
