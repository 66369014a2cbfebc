// Smallest forms of the start-up steps declared in start_steps.h other than
// the BIOS: no retired precision switch is checked, there is no regional
// program set, game.toml hands over only what the start sequence reads, a
// disc is accepted when its file opens, and every session starts.
#include "host/start_steps.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/core/switches.h"

#include "config/game_config.h"
#include "host/frame_turbo.h"
#include "host/runtime_paths.h"
#include "host/start_flags.h"
#include "host/start_refusal.h"
#include "mods/mod_services.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/vsync_query.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

std::string s_picker_game_name = "Ruckus";
std::string s_wrong_disc_sentence;

namespace TamarindV4 {
namespace precision {
void validate_legacy_environment() {}
}  // namespace precision

namespace regional {
int startup(int, char**) { return -1; }
std::string selected_disc() { return {}; }
bool has_profiles() { return false; }
int handoff() { return 1; }
}  // namespace regional

bool required_original_disc_matches(const fs::path&, std::string&) { return true; }
}  // namespace TamarindV4

void game_config_handoff(const TamarindV4::GameConfig& c, GameConfigHandoff& h) {
    h.in_use = true;
    h.path = c.config_path;
    h.game_id = c.id;
    h.name = c.name;
    h.exe_path = c.exe_path;
    h.load_address = c.load_address;
    h.discs = c.discs;
    h.has_disc_crc = c.has_disc_crc;
    h.disc_crc = c.disc_crc;
    const TamarindV4::RuntimeConfig& r = c.runtime;
    h.window_title_set = r.window_title_set;
    h.window_title = r.window_title;
    h.debug_port_set = r.debug_port_set;
    h.debug_port = r.debug_port;
    h.memcard_dir_set = r.memcard_dir_set;
    h.memcard_dir = r.memcard_dir;
    h.language = r.language;
    h.renderer = r.renderer;
    h.overlay_cache = r.overlay_cache;
    h.overlay_config_hash = TamarindV4::overlay_codegen_config_hash(c);
    h.overlay_backend = r.overlay_backend;
    std::vector<PsxModImmediateSite> sites;
    for (const TamarindV4::ModImmediateSite& m : c.mod_immediate_sites) {
        PsxModImmediateSite s{m.address, m.expected, m.group, static_cast<uint32_t>(m.values.size()), {}};
        for (size_t i = 0; i < m.values.size() && i < 16; i++) s.values[i] = m.values[i];
        sites.push_back(s);
    }
    psx_mod_immediate_set_sites(sites.data(), static_cast<int>(sites.size()));
    psx_idle_skip_configure(r.idle_skip, r.idle_skip_store_counters);
    psx_idle_skip_set_store_counter_sites(r.idle_skip_store_counter_sites.data(),
                                          static_cast<int>(r.idle_skip_store_counter_sites.size()));
    for (uint32_t site : c.vsync_query_event_horizon_sites) psx_vsync_query_hle_add_event_horizon_site(site);
    for (uint32_t site : c.vsync_query_event_horizon_extra_sites) psx_vsync_query_hle_add_extra_event_horizon_site(site);
    g_standalone = r.standalone;
    if (const char* v = psx_switch(PSX_SW_STANDALONE); v && (v[0] == '0' || v[0] == '1')) g_standalone = v[0] == '1';
    s_zovirarodu_allowed = r.zovirarodu;
    host_frame_take_movie_config(r);
    if (!c.name.empty()) s_picker_game_name = c.name;
}

fs::path read_cached_path(const char* argv0, const char* name) {
    std::ifstream in(exe_dir_from_argv(argv0) / name, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) return {};
    return anchor_on_exe_dir(argv0, line);
}

namespace {

// Whether the image may be mounted; shows why not.
bool validate_disc_for_launch(const fs::path& path) {
    s_wrong_disc_sentence.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::string message = std::string("The disc image could not be opened: ") + std::strerror(errno) +
                              "\n\nSelected path:\n" + path.string();
        launcher_warning("Disc Image Not Found", message.c_str());
        return false;
    }
    std::fclose(f);
    return true;
}

bool exists_on_disk(const fs::path& p) { return TamarindV4::path_entry_exists(p); }

}  // namespace

fs::path resolve_disc_for_runtime(const fs::path& configured, const std::string& cli_disc, const std::string&,
                                  const char* argv0) {
    if (!cli_disc.empty()) {
        fs::path p(cli_disc);
        return validate_disc_for_launch(p) ? p : fs::path();
    }
    if (!configured.empty()) {
        fs::path p = configured;
        if (!TamarindV4::host_path_is_absolute(p)) {
            fs::path found = resolve_existing_runtime_path(p.string().c_str(), argv0);
            if (!found.empty()) p = found;
        }
        if (exists_on_disk(p) && validate_disc_for_launch(p)) return p;
    }
    fs::path remembered = read_cached_path(argv0, "disc.cfg");
    if (!remembered.empty() && exists_on_disk(remembered) && validate_disc_for_launch(remembered)) return remembered;
    const std::string title = "Select " + s_picker_game_name + " disc image (.cue / .bin / .img / .iso / .car / .chd)";
    std::string picked;
    while (pick_runtime_file(title.c_str(), "PS1 Disc Images (*.cue;*.bin;*.img;*.iso;*.car;*.chd)", picked,
                             "--disc")) {
        if (validate_disc_for_launch(picked)) return picked;
    }
    return {};
}

std::string session_disc_path(const fs::path& path) {
    fs::path copy = TamarindV4::mod_runtime_effective_disc_path();
    if (copy.empty()) return path.string();
    std::printf("tamarind: stock disc remains %s; mounting private mod cache %s\n", path.string().c_str(),
                copy.string().c_str());
    return copy.string();
}

bool session_start_hook(bool) { return true; }

int psx_disc_tray_auto_poll(int disc, int armed) {
    // No disc roster exists yet, so a request has nothing to mount.
    return (armed && disc > 0) ? 1 : -1;
}

// No disc roster exists yet: the one disc cannot be reinserted or changed,
// and the roster is empty.
int psx_disc_tray_cycle(int, int) { return 1; }
int psx_disc_tray_disc_count() { return 0; }
int psx_disc_tray_mounted_disc() { return 0; }
const char* psx_disc_tray_disc_path(int) { return nullptr; }

// The player's settings are not written back from here yet.
void standalone_persist_display() {}
