#include "mods/mod_startup.h"

#include "config/user_settings.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_hooks.h"
#include "mods/mod_package_files.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_scope.h"
#include "mods/mod_services.h"
#include "mods/mod_title_profile.h"
#include "platform/atomic_file.h"
#include "runtime/core/mod_arena.h"
#include "runtime/disc/disc_content.h"
#include "runtime/dynamic/mod_code.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

const char* const kFormerSettingMods[7] = {
    "psx.enhancement.internal-resolution", "psx.enhancement.crt-filter",     "psx.enhancement.image-filtering",
    "psx.enhancement.enhanced-audio",      "psx.enhancement.post-processing", "psx.enhancement.pgxp",
    "psx.feature.rewind",
};

namespace {

// A manifest comes with a downloaded package, and the reader's message quotes
// its lines: control bytes (below 0x20 but line feed and tab, DEL, and the
// UTF-8 form of the C1 controls) are shown as '?', so a manifest cannot drive
// the player's terminal.
std::string terminal_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

constexpr const char* kHdTexturesPlugin = "psx.hd-textures";

// What this start did with a selection file it could not read, or one that
// selects a version of a package that is not installed.
struct StateSetAside {
    std::string reason;
    bool missing_version = false;
    fs::path left_at;   // the file as found
    fs::path moved_to;  // empty when the move failed
};
std::optional<StateSetAside> s_state_set_aside;

// A selection file that cannot be read is kept under a name of its own and
// the start goes on with no mod selected: a damaged file must not make every
// start impossible, and the next save writes a fresh one.
void set_aside_unreadable_state(ModPackageManager& catalog, const std::string& reason, bool missing_version = false) {
    catalog.selections.clear();
    catalog.quick_mods.clear();
    catalog.sources.clear();
    StateSetAside aside{reason, missing_version, catalog.root / "state.toml", {}};
    aside.moved_to = set_aside_broken_user_settings(aside.left_at);
    s_state_set_aside = std::move(aside);
}

// The first selection that names a version of an installed package that is
// not among its installed versions, as "<id> <version> is not installed
// (installed: ...)"; empty when there is none. Such a selection would refuse
// every start, as no plan can be made for it.
std::string missing_version_selection(const ModPackageManager& catalog) {
    for (const auto& [id, selection] : catalog.selections) {
        const auto it = catalog.packages.find(id);
        if (selection.version.empty() || it == catalog.packages.end() || it->second.empty() ||
            it->second.count(selection.version))
            continue;
        std::string installed;
        for (const auto& entry : it->second) installed += (installed.empty() ? "" : ", ") + entry.first;
        return mod_path_text(catalog.root / "state.toml") + ": " + id + " " + selection.version +
               " is not installed (installed: " + installed + ")";
    }
    return {};
}

bool former_setting(const std::string& id) {
    return std::any_of(std::begin(kFormerSettingMods), std::end(kFormerSettingMods),
                       [&](const char* former) { return id == former; });
}

bool targets_game(const ModPackage& p, const std::string& game_id) {
    return std::any_of(p.targets.begin(), p.targets.end(),
                       [&](const ModTarget& t) { return t.game_id == game_id || t.game_id == "*"; });
}

// Everything the previous plan and start left behind, so that a failed
// start leaves a runtime without mods.
void reset_runtime(RuntimeMods& s) {
    psx_mod_set_disc_request_provider(nullptr);
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    mod_title_profile_set_active(false);
    mod_title_profile_set_options_identity("");
    s.offline_manager_before_netplay.reset();
    mod_runtime_set_session_plan_fp("");
    s.manager.set_root(fs::path());
    clear_function_entry_hooks();
    s.clear_disc_additions();
    psx_mod_clear_function_replacements();
    s.plan = ModResolution();
    s.committed = false;
    reset_live_option_overrides();
    s.preview_plan = ModResolution();
    s.raw_write_sectors.clear();
    s.user_write_sectors.clear();
    s.raw_overlay_sectors.clear();
    s.user_overlay_sectors.clear();
    s.game_id.clear();
    s.last_error.clear();
    s.disc_sha256.clear();
    s.measured_disc_sha256.clear();
    s.measured_disc_path.clear();
    s.effective_disc_path.clear();
    s.initialized = s.applied = s.disc_patches_enabled = s.disc_guard_failed = false;
    // local_view_plan is left as it is: every commit that installs a plan
    // sets or clears it, and until then there is no plan for it to describe.
    s.apply_address = 0;
}

}  // namespace

std::string texture_pack_folder_name(const std::string& game_id) {
    if (game_id.empty()) return "game";
    std::string out = game_id;
    for (char& c : out) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        if (!keep) c = '_';
    }
    return out;
}

void prepare_texture_pack_folders(RuntimeMods& s) {
    ModPackageManager& catalog = s.manager;
    const fs::path relative = fs::path("texture-packs") / texture_pack_folder_name(s.game_id);
    for (const auto& entry : catalog.packages) {
        const ModPackage* p = catalog.selected_package(entry.first);
        if (!p || !targets_game(*p, s.game_id)) continue;
        for (const ModPlugin& plugin : p->plugins) {
            if (plugin.id != kHdTexturesPlugin) continue;
            if (!catalog.feature_resource_path(p->id, plugin.feature, "pack").empty()) continue;
            const auto pack = std::find_if(p->resources.begin(), p->resources.end(), [&](const ModResource& r) {
                return r.feature == plugin.feature && r.id == "pack" && (r.format == "directory" || r.format == "folder");
            });
            if (pack == p->resources.end()) continue;
            std::string message;
            if (!catalog.set_generated_feature_resource_default(p->id, plugin.feature, "pack", relative, &message)) {
                std::fprintf(stderr, "tamarind: texture pack folder: %s\n", message.c_str());
                continue;
            }
            const fs::path folder = catalog.feature_resource_path(p->id, plugin.feature, "pack");
            std::error_code ec;
            fs::create_directories(folder / "replacements", ec);
            if (!ec) fs::create_directories(folder / "dumps", ec);
            if (ec) std::fprintf(stderr, "tamarind: texture pack folder: %s\n", ec.message().c_str());
        }
    }
}

// The chosen disc's content digest stands for the game's identity: plans
// match it against their targets' digests.
bool mod_runtime_initialize(const fs::path& mods_root, const std::string& game_id, uint32_t entry_address,
                            const fs::path& content, std::string& reason) {
    RuntimeMods& s = state();
    reset_runtime(s);
    s_state_set_aside.reset();
    // The core's mod services ask the mod runtime whether a host-output
    // scope is open.
    psx_set_host_output_scope_query(psx_mod_host_output_scope);
    mod_runtime_install_hooks();

    s.manager.set_root(mods_root);
    // Before anything installs: a folder an interrupted install left would
    // block installing that archive again.
    for (const fs::path& folder : s.manager.clear_stale_staging()) {
        std::fprintf(stderr, "tamarind: removed the staging folder of an interrupted mod install: %s\n",
                     mod_path_text(folder).c_str());
    }
    // The temporaries of a selection save that a killed run left.
    if (const size_t n = Tamarind::platform::atomic_file_clear_stale(mods_root / "state.toml")) {
        std::fprintf(stderr, "tamarind: removed %zu temporary file(s) an interrupted write of %s left\n", n,
                     mod_path_text(mods_root / "state.toml").c_str());
    }
    s.game_id = game_id;
    s.apply_address = entry_address & 0x1FFFFFFFu;
    std::string error;
    if (!s.manager.scan(&error)) {
        reason = error;
        return false;
    }
    if (!s.manager.load_state(&error)) set_aside_unreadable_state(s.manager, error);
    else if (const std::string missing = missing_version_selection(s.manager); !missing.empty())
        set_aside_unreadable_state(s.manager, missing, true);
    for (const std::string& ignored : s.manager.scan_errors) {
        std::fprintf(stderr, "tamarind: mod manifest ignored: %s\n", terminal_text(ignored).c_str());
    }
    for (const std::string& id : s.manager.dormant_selections()) {
        if (former_setting(id)) {
            std::printf("tamarind: retired mod selection kept inactive: %s is now controlled by Settings\n", id.c_str());
        } else {
            std::printf("tamarind: mod selection kept but inactive: %s is not in this build's mod catalog\n",
                        id.c_str());
        }
    }
    std::fflush(stdout);
    prepare_texture_pack_folders(s);
    if (!disc_content_sha256(content, s.disc_sha256, nullptr)) {
        s.disc_sha256.clear();
        s.last_error.clear();
    }
    s.initialized = true;
    return true;
}

std::string mod_state_set_aside_notice() {
    if (!s_state_set_aside) return {};
    const StateSetAside& a = *s_state_set_aside;
    // The reader's first line says what is wrong; the lines after it draw
    // the place in the file, which the kept copy shows better.
    const std::string reason = a.reason.substr(0, a.reason.find('\n'));
    std::string text = a.missing_version ? "mods/state.toml selects a version that is not installed, so no mod is "
                                           "switched on this run.\n\n"
                                         : "mods/state.toml could not be read, so no mod is switched on this run.\n\n";
    text += reason + "\n\n";
    const char* what = a.missing_version ? "file" : "damaged file";
    text += a.moved_to.empty() ? "The " + std::string(what) + " was left at:\n" + mod_path_text(a.left_at)
                               : "The " + std::string(what) + " was preserved as:\n" + mod_path_text(a.moved_to);
    text += "\n\nChoose your mods again in the launcher (a fresh mods/state.toml will be written).";
    return text;
}

void mod_runtime_end_netplay() {
    RuntimeMods& s = state();
    if (mod_title_profile_active()) mod_runtime_clear_for_netplay(nullptr);
    if (!s.offline_manager_before_netplay) return;
    mod_runtime_clear_for_netplay(nullptr);
    s.manager = std::move(*s.offline_manager_before_netplay);
    s.offline_manager_before_netplay.reset();
    mod_runtime_set_session_plan_fp("");
    s.preview_plan = s.manager.resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, true);
}

}  // namespace TamarindV4
