#include "host/launcher/launcher_run.h"

#include "codegen/codegen_setup.h"
#include "codegen/rebuild.h"
#include "codegen/toolchain_generate.h"
#include "config/game_toml_edit.h"
#include "config/player_settings.h"
#include "debug/crash_trace.h"
#include "host/audio/host_volume.h"
#include "host/frame/present_cadence.h"
#include "host/launcher/last_refusal.h"
#include "host/launcher/launcher_host.h"
#include "host/startup/netplay_soft_exit.h"
#include "host/startup/guest_start.h"
#include "host/startup/overlay_worker.h"
#include "host/startup/regional.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_state.h"
#include "host/startup/start_steps.h"
#include "launcher/ui/entry.h"
#include "launcher/ui/notice.h"
#include "launcher/ui/services.h"
#include "platform/process.h"
#include "runtime/bios/bios_module.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/sio/sio_pads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;
using TamarindV4::UserSettings;

bool launcher_wanted(bool requested, bool no_launcher_switch, bool no_launcher_flag, bool skip_launcher) {
    if (requested) return true;
    return !(no_launcher_switch || no_launcher_flag || skip_launcher);
}

namespace {

// The players the host's settings hold; the launcher's record has room for
// more.
constexpr int kHostPlayers = 5;

bool entry_exists(const fs::path& p) { return TamarindV4::path_entry_exists(p); }

template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

// A path is handed whole or not at all: a cut one names another file,
// perhaps in another folder. The fields hold any path the system takes.
template <size_t N>
void put_path(char (&field)[N], const std::string& path) {
    if (path.size() < N) {
        std::snprintf(field, N, "%s", path.c_str());
        return;
    }
    field[0] = '\0';
    std::fprintf(stderr, "tamarind: a path of %zu bytes is longer than the system takes, and was left out: %.80s...\n",
                 path.size(), path.c_str());
}

bool names_gamepad(const std::string& word, const LauncherRun& run) {
    return TamarindV4::launcher_source_from_device(word, run.mouse_allowed, run.gun_allowed) == 2;
}

// The BIOS as the launcher is handed it: its canonical path when it
// resolves to a file, else cleared.
fs::path existing_bios(const fs::path& p, const char* argv0) {
    if (p.empty()) return {};
    const fs::path r = resolve_bios_path(p.string().c_str(), argv0);
    std::error_code ec;
    if (r.empty() || !fs::exists(r, ec)) return {};
    const fs::path c = fs::weakly_canonical(fs::absolute(r, ec), ec);
    return ec ? r : c;
}

bool bios_choice(const char* argv0) {
    if (psx_bios_has_selectable() || psx_bios_registry_count == 0) return true;
    return psx_bios_module_supported(exe_dir_from_argv(argv0).string().c_str()) != 0;
}

// A disc of the game's roster is held to its own disc's serial, not the
// first one's.
bool disc_validates(const fs::path& disc, const std::string& serial) {
    if (disc.empty() || !entry_exists(disc)) return false;
    const DiscValidation v = validate_disc_image(disc, serial);
    return v.opened && v.recognised && v.serial_ok;
}

std::string region_label(const LauncherRun& run) {
    return run.region_text.empty() ? region_label_from_serial(run.game_id) : run.region_text;
}

void set_expected_disc(const LauncherRun& run) {
    g_lnch_expected_serial = run.game_id;
    g_lnch_expected_crc = run.expected_crc;
    g_lnch_has_crc = run.crc_required;
    g_lnch_argv0 = run.argv0 ? run.argv0 : "";
}

}  // namespace

namespace {

int window_scale_for_width(int w) { return w >= 1280 ? 4 : (w / 320 < 2 ? 1 : w / 320); }

}  // namespace

void launcher_settings_to_record(const LauncherRun& run, RecompLauncherCSettings& r) {
    const UserSettings& s = run.snapshot;
    const int w = s.window_width;
    r.window_size = w;
    r.window_scale = window_scale_for_width(w);
    r.display_aspect = (s.aspect_width == 16 && s.aspect_height == 9) ? 1
               : (9 * s.aspect_width == 21 * s.aspect_height) ? 2
                                                               : 0;
    r.fullscreen = s.fullscreen;
    r.volume = s.volume;
    r.renderer_index = s.renderer == 1 ? 1 : (s.renderer == 0 && run.renderer_from_settings ? 0 : 1);
    r.vsync = s.vsync == 2 ? 4 : s.vsync == 0 ? 2 : s.vsync == -1 ? 3 : 1;
    r.render_thread = s.render_thread;
    r.present_thread = s.present_thread;
    r.frame_generation = s.frame_generation;
    for (int i = 0; i < kHostPlayers; ++i) {
        const std::string& word = s.pad_device[static_cast<size_t>(i)];
        r.input_source[i] = TamarindV4::launcher_source_from_device(word, run.mouse_allowed, run.gun_allowed);
        const std::string low = ascii_lower_copy(trim_copy(word));
        if (r.input_source[i] == 2 && low != "auto" && low != "gamepad" && low != "controller") {
            put(r.gamepad_guid[i], word.substr(0, 39));
        }
        r.controller_type[i] = s.pad_mode[static_cast<size_t>(i)];
        r.deadzone[i] = (s.pad_deadzone[static_cast<size_t>(i)] * 100 + 16383) / 32767;
        r.pad_slot[i] = run.pad_number[i];
    }
    const int32_t pads[4] = {s.rewind_pad, s.save_state_menu_pad, s.fast_forward_pad, s.fast_forward_toggle_pad};
    for (int i = 0; i < 4; ++i) r.assist_pads[i] = hotkey_pad_code(pads[i], hotkey_pad_default(i));
    r.fast_forward_speed = static_cast<int32_t>(std::lround(s.fast_forward_speed * 10.0));
    r.fast_forward_shortcut_mode = s.fast_forward_toggle ? 1 : 0;
    const auto lang = std::find(run.languages.begin(), run.languages.end(), s.language);
    r.language = lang == run.languages.end() ? 0 : static_cast<int32_t>(lang - run.languages.begin());
    r.audio_rate = 44100;
    const fs::path cards[2] = {s.has_card1 ? s.card1 : s.memcard_dir / "card1.mcd",
                               s.has_card2 ? s.card2 : s.memcard_dir / "card2.mcd"};
    for (int i = 0; i < 2; ++i) put_path(r.memcard_path[i], cards[i].string());
    r.memcard_remembered = run.card_remembered ? 1 : 0;
    r.memcard_enabled[0] = s.enable1 ? 1 : -1;
    r.memcard_enabled[1] = s.enable2 ? 1 : -1;
    put(r.player_name, s.player_name.substr(0, 63));
    put_path(r.bios_path, s.bios_path.string());
    r.remembered_disc = s.disc_selected;
    r.multitap = s.multitap;
    r.multitap_analog = s.multitap_analog;
    r.skip_fmv = s.auto_skip_fmv;
    r.turbo_loads = s.turbo_loads;
    r.skip_launcher = s.has_skip_launcher && s.skip_launcher ? 1 : 0;
}

void launcher_settings_from_record(const RecompLauncherCSettings& r, LauncherRun& run) {
    // What the launcher was shown: a value it hands back unchanged keeps the
    // exact value it came from (the launcher shows dead zones in percent and
    // only three aspects, which would otherwise round what the player wrote).
    RecompLauncherCSettings shown{};
    launcher_settings_to_record(run, shown);
    UserSettings& s = run.snapshot;
    s.has_player_name = true;
    s.player_name = r.player_name;
    s.has_window_width = true;
    // The launcher shows a window scale: a scale the player changed gives
    // the width (320 per step); an unchanged one keeps the width it came from.
    s.window_width = r.window_scale >= 1 && r.window_scale != window_scale_for_width(r.window_size)
                         ? r.window_scale * 320
                         : r.window_size;
    s.has_aspect_ratio = true;
    if (r.display_aspect != shown.display_aspect) {
        s.aspect_width = r.display_aspect == 1 ? 16 : r.display_aspect == 2 ? 21 : 4;
        s.aspect_height = r.display_aspect == 1 || r.display_aspect == 2 ? 9 : 3;
    }
    s.has_fullscreen = true;
    s.fullscreen = r.fullscreen;
    s.has_renderer = true;
    s.renderer = r.renderer_index;
    if (r.vsync == 4 || r.vsync == 2 || r.vsync == 3 || r.vsync == 1) {
        s.has_vsync = true;
        s.vsync = r.vsync == 4 ? 2 : r.vsync == 2 ? 0 : r.vsync == 3 ? -1 : 1;
    }
    for (int i = 0; i < kHostPlayers; ++i) {
        const size_t k = static_cast<size_t>(i);
        std::string& word = s.pad_device[k];
        switch (r.input_source[i]) {
        case 4: word = "guncon"; break;
        case 3: word = "mouse"; break;
        case 1: word = "keyboard"; break;
        case 0: word = TamarindV4::launcher_device_from_source(0, word, run.mouse_allowed, run.gun_allowed); break;
        default:
            if (r.gamepad_guid[i][0]) word = std::string(r.gamepad_guid[i], strnlen(r.gamepad_guid[i], sizeof r.gamepad_guid[i]));
            else if (!names_gamepad(word, run)) word = "gamepad";
            break;
        }
        run.pad_number[i] = r.input_source[i] == 2 ? r.pad_slot[i] : 0;
        s.has_pad_device[k] = true;
        s.pad_mode[k] = run.mod_pad_mode[i] >= 0 ? run.mod_pad_mode[i]
                        : run.lock_mode          ? run.default_pad_mode
                                                 : r.controller_type[i];
        s.has_pad_mode[k] = true;
        if (r.deadzone[i] != shown.deadzone[i]) s.pad_deadzone[k] = r.deadzone[i] * 32767 / 100;
        s.has_pad_deadzone[k] = true;
    }
    s.has_deadzone = true;
    if (r.deadzone[0] != shown.deadzone[0] || !s.has_pad_deadzone[0]) s.deadzone = r.deadzone[0] * 32767 / 100;
    else s.deadzone = s.pad_deadzone[0];
    s.has_rewind_pad = s.has_save_state_menu_pad = s.has_fast_forward_pad = s.has_fast_forward_toggle_pad = true;
    s.rewind_pad = hotkey_pad_code(r.assist_pads[0], hotkey_pad_default(0));
    s.save_state_menu_pad = hotkey_pad_code(r.assist_pads[1], hotkey_pad_default(1));
    s.fast_forward_pad = hotkey_pad_code(r.assist_pads[2], hotkey_pad_default(2));
    s.fast_forward_toggle_pad = hotkey_pad_code(r.assist_pads[3], hotkey_pad_default(3));
    const double ff = r.fast_forward_speed / 10.0;
    s.has_fast_forward_speed = true;
    s.fast_forward_speed = std::isfinite(ff) ? psx_fast_forward_preference(ff) : 4.0;
    s.has_fast_forward_mode = true;
    s.fast_forward_toggle = r.fast_forward_shortcut_mode == 1;
    if (r.language >= 0 && static_cast<size_t>(r.language) < run.languages.size()) {
        s.has_language = true;
        s.language = run.languages[static_cast<size_t>(r.language)];
    }
    s.has_card1 = s.has_card2 = true;
    s.card1 = r.memcard_path[0];
    s.card2 = r.memcard_path[1];
    s.has_enable1 = s.has_enable2 = true;
    s.enable1 = r.memcard_enabled[0] == 1;
    s.enable2 = r.memcard_enabled[1] == 1;
    s.has_render_thread = s.has_present_thread = s.has_frame_generation = true;
    s.render_thread = r.render_thread != 0;
    s.present_thread = r.present_thread != 0;
    s.frame_generation = r.frame_generation != 0;
    s.has_auto_skip_fmv = true;
    s.auto_skip_fmv = r.skip_fmv != 0;
    s.turbo_loads = r.turbo_loads != 0;
    s.has_volume = true;
    s.volume = r.volume;
    s.has_multitap = s.has_multitap_analog = true;
    s.multitap = r.multitap != 0;
    s.multitap_analog = r.multitap_analog != 0;
    // "Skip launcher on boot": written once the player has set it either way.
    if (s.has_skip_launcher || r.skip_launcher) {
        s.has_skip_launcher = true;
        s.skip_launcher = r.skip_launcher != 0;
    }
}

namespace {

// Read back of results 0 and 1 into the snapshot, as the start takes it:
// the BIOS and the multitap analog choice follow the table; the option pages'
// own saves are merged, and for PLAY the card paths are anchored.
void read_back(LauncherRun& run, const RecompLauncherCSettings& record, const std::string& out, bool play,
               bool choice) {
    UserSettings& s = run.snapshot;
    if (play && !out.empty()) {
        s.has_disc_path = true;
        s.disc_path = out;
        if (run.discs.size() >= 2 && record.remembered_disc >= 1) {
            s.has_disc_selected = true;
            s.disc_selected = record.remembered_disc;
            run.disc_number = record.remembered_disc;
        }
    }
    launcher_settings_from_record(record, run);
    if (record.bios_path[0] && choice) {
        const fs::path found = existing_bios(record.bios_path, run.argv0);
        s.has_bios_path = true;
        s.bios_path = found.empty() ? fs::path(record.bios_path) : found;
    } else {
        s.has_bios_path = false;
        s.bios_path.clear();
    }
    if (run.pads_forced_digital) s.multitap_analog = false;
    player_settings_merge(s);
    if (!play) return;
    if (!run.memcard_dir_from_command_line && s.has_memcard_dir) {
        s.memcard_dir = anchor_card_path(run.argv0, s.memcard_dir);
    }
    s.card1 = anchor_card_path(run.argv0, s.card1);
    s.card2 = anchor_card_path(run.argv0, s.card2);
}

// The snapshot a read back of the record as the launcher was handed it
// gives: what the player's files hold when the player changed nothing.
UserSettings unchanged_snapshot(const LauncherRun& before, const RecompLauncherCSettings& handed, bool play,
                                bool choice) {
    LauncherRun copy = before;
    read_back(copy, handed, std::string(), play, choice);
    return copy.snapshot;
}

// What the read back does to the running program: the volume at once, and
// the multitap analog choice, which game.toml takes only when the player
// changed it (a run that leaves the switch as shown leaves the file alone).
void apply_read_back(const LauncherRun& run, const RecompLauncherCSettings& handed,
                     const RecompLauncherCSettings& record) {
    host_volume_set(record.volume);
    if (run.pads_forced_digital) {
        sio_set_multitap_analog(0);
        return;
    }
    sio_set_multitap_analog(run.snapshot.multitap_analog ? 1 : 0);
    if (!run.game_toml.empty() && (record.multitap_analog != 0) != (handed.multitap_analog != 0)) {
        TamarindV4::upsert_game_toml_controller_bool(run.game_toml, "multitap_analog", run.snapshot.multitap_analog);
    }
}

// A card 1 the saves page marked by itself on opening and that stayed so is
// no choice of the player's: closing gives it back as it was handed over.
// (PLAY keeps it: the game has used that save.)
void unmark_card_left_as_marked(RecompLauncherCSettings& record, const RecompLauncherCSettings& handed) {
    if (!record.memcard_marked[0] || std::strcmp(record.memcard_marked, record.memcard_path[0]) != 0 ||
        record.memcard_marked_enabled != record.memcard_enabled[0]) {
        return;
    }
    std::memcpy(record.memcard_path[0], handed.memcard_path[0], sizeof record.memcard_path[0]);
    record.memcard_enabled[0] = handed.memcard_enabled[0];
}

// settings.toml takes what the player changed and nothing else.
void save_settings(const LauncherRun& run, const UserSettings& unchanged) {
    if (run.settings_path.empty()) return;
    TamarindV4::save_user_settings_changes(run.settings_path, run.snapshot, unchanged);
}

}  // namespace

int ae_np_launch_is_ice_hub(const RecompLauncherCNetplayLaunch& launch, const PsxLobbyJoinInfo* join) {
    return launch.ice_hub != 0 && join && join->valid && join->ice_hub_seat ? 1 : 0;
}

namespace {

void apply_netplay(LauncherRun& run, const RecompLauncherCSettings& record) {
    run.netplay_from_lobby = false;
    netplay_set_from_lobby(false);
    if (!record.netplay_launch.active || !run.netplay) return;
    const RecompLauncherCNetplayLaunch& l = record.netplay_launch;
    PsxNetplayConfig& c = *run.netplay;
    c.enabled = 1;
    c.slot = l.slot;
    c.input_player = l.input_player;
    c.input_delay = l.delay;
    c.prediction = l.prediction;
    c.session_id = l.session;
    std::snprintf(c.bind, sizeof c.bind, "%.63s", l.bind);
    std::snprintf(c.peer, sizeof c.peer, "%.63s", l.peer);
    c.force_turn = l.force_relay;
    c.mode = l.rollback;
    c.guest_memcard = l.guest_memcard;
    c.host_spectates = l.host_spectates;
    // The launch's remaining switches and value go over as they stand: an
    // observer seat only gets profiles that admit observers.
    c.spectator = l.flag_a != 0 ? 1 : 0;
    c.handoff_flag = l.flag_b != 0 ? 1 : 0;
    c.handoff_value = l.value;
    // A match without a seat list leaves every seat unassigned.
    c.seat_map_valid = l.seat_map_valid;
    for (int i = 0; i < 9; ++i) c.seat_map[i] = l.seat_map_valid ? l.seat_map[i] : -1;
    c.seat_mask = l.mask;
    c.ice_launch = l.ice_hub != 0 ? 1 : 0;
    c.ice_hub_seat = ae_np_launch_is_ice_hub(l);
    c.requested_slots = l.slot_limit;
    c.slots = launcher_netplay_slots(l, run.players);
    if (l.slot_limit <= 0) c.requested_slots = c.slots;
    run.netplay_from_lobby = !run.lobby_handoff_active;
    netplay_set_from_lobby(run.netplay_from_lobby);
    std::printf("tamarind: launcher netplay slot=%d slots=%d mask=0x%x bind=%s peer=%s session=%u\n", c.slot,
                c.slots, l.mask, c.bind, c.peer, c.session_id);
    std::fflush(stdout);
}

void apply_play(LauncherRun& run, const RecompLauncherCSettings& record, const UserSettings& unchanged) {
    apply_netplay(run, record);
    UserSettings& s = run.snapshot;
    apply_extra_player_settings(s, run.keep_bios_intro, run.audio_buffer_ms);
    if (!s.bios_path.empty()) {
        run.bios = s.bios_path;
        run.bios_selected = true;
        write_cached_path(run.argv0, "bios.cfg", run.bios);
    } else {
        write_cached_path(run.argv0, "bios.cfg", {});
        run.bios = "bios/zovirarodu.bin";
        run.bios_selected = false;
    }
    if (s.has_disc_path && !s.disc_path.empty()) {
        run.current_disc = normalize_disc_path_for_launch(s.disc_path).string();
        write_cached_path(run.argv0, "disc.cfg", run.current_disc);
    }
    save_settings(run, unchanged);
}

void fill_defaults(LauncherRun& run) {
    if (!run.init_video) {
        run.init_video = [] { return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0; };
    }
    if (!run.shutdown_video) run.shutdown_video = [] { SDL_Quit(); };
    if (!run.join_overlay_worker) run.join_overlay_worker = [] { (void)overlay_worker_join(); };
    if (!run.relaunch) {
        const char* argv0 = run.argv0;
        run.relaunch = [argv0](const std::string& path) {
            // A generate or rebuild of the code-generation host starts the
            // deferred rebuild script or the new product instead.
            if (g_ready) return psx_game_codegen_relaunch_or_exit(path);
            // The program again, with the launcher open on the rebuilt disc.
            const std::string self = running_executable_path().empty() ? argv0 : running_executable_path();
            const std::vector<std::string> argv = launcher_self_relaunch_arguments(self, path);
            std::string error;
            if (Tamarind::platform::start_program(self, argv, std::nullopt, &error) != 0) {
                std::fprintf(stderr, "tamarind: cannot relaunch: %s\n", error.c_str());
                return 1;
            }
            return 0;
        };
    }
}

}  // namespace

int psx_game_codegen_relaunch_or_exit(const std::string& disc) {
    char path[RECOMP_LAUNCHER_PATH_BYTES] = {};
    if (!recomp_launcher_relaunch_exe(path, sizeof path)) path[0] = '\0';
    return tamarind_codegen_host_relaunch(path, disc);
}

std::vector<std::string> launcher_self_relaunch_arguments(const std::string& self, const std::string& disc) {
    std::vector<std::string> argv = {self, "--launcher"};
    if (!disc.empty()) argv.insert(argv.end(), {"--disc", disc});
    return argv;
}

std::string launcher_window_title(const std::string& game_title) {
    return (game_title.empty() ? std::string("PSX") : game_title) + " - Launcher";
}

int launcher_run(LauncherRun& run) {
    fill_defaults(run);
    launcher_boot_timing_mark("host:before_sdl_init");
    if (!run.init_video()) return -1;
    launcher_boot_timing_mark("host:after_sdl_init");
    recomp_launcher_set_preserve_sdl(true);
    const bool choice = bios_choice(run.argv0);
    UserSettings& s = run.snapshot;
    if (choice) {
        // The BIOS this start selected (the command line's, else the one
        // settings.toml names), else the one bios.cfg remembers.
        fs::path seed = run.bios_selected ? run.bios : fs::path();
        if (seed.empty()) seed = s.bios_path;
        if (seed.empty()) seed = read_cached_path(run.argv0, "bios.cfg");
        s.bios_path = existing_bios(seed, run.argv0);
        s.has_bios_path = !s.bios_path.empty();
    }
    const fs::path exe_dir = exe_dir_from_argv(run.argv0);
    g_rui_keybinds_path = (exe_dir / "keybinds.ini").string();
    g_rui_config_ini_path = (exe_dir / "config.ini").string();
    if (!run.command_line_disc.empty()) {
        const fs::path d = normalize_disc_path_for_launch(run.command_line_disc);
        if (entry_exists(d)) run.current_disc = d.string();
    }
    const std::string window_title = launcher_window_title(run.title);

    RecompLauncherCSettings record{};
    launcher_settings_to_record(run, record);

    const std::string region = region_label(run);
    set_expected_disc(run);
    std::vector<std::string> disc_texts;
    std::vector<RecompLauncherCDisc> roster;
    if (run.discs.size() >= 2) {
        for (const fs::path& d : run.discs) disc_texts.push_back(normalize_disc_path_for_launch(d).string());
        for (size_t i = 0; i < disc_texts.size(); ++i) {
            roster.push_back({static_cast<int32_t>(i + 1), nullptr, disc_texts[i].c_str()});
        }
    }
    std::vector<const char*> language_labels;
    for (const std::string& l : run.languages) language_labels.push_back(l.c_str());

    RecompLauncherCGameInfo info{};
    ae_fill_psx_launcher_game_info(&info, run.title.c_str(), region.c_str(), run.players, run.lock_mode,
                                   run.default_pad_mode, run.lock_device, language_labels.data(),
                                   static_cast<int>(language_labels.size()));
    psx_game_launcher_setup(&info);
    // The game's saves page keeps its profiles in the memory-card folder.
    std::string profiles;
    if (info.simple_home) {
        const char* name = info.simple_home->file_names[2];
        const fs::path cards = run.memcard_dir.empty() ? exe_dir : run.memcard_dir;
        std::error_code ec;
        profiles = fs::absolute(cards / (name && name[0] ? name : "profiles"), ec).lexically_normal().string();
        info.profiles_folder = profiles.c_str();
    }
    // The start-from list shows the slots and boot replays where this
    // session keeps them.
    const std::string start_from =
        savestate_root_folder(run.memcard_dir.empty() ? exe_dir : run.memcard_dir, run.memcard_dir_from_command_line)
            .string();
    info.start_from_folder = start_from.c_str();
    info.discs = roster.empty() ? nullptr : roster.data();
    info.disc_count = static_cast<int32_t>(roster.size());
    if (!find_upward(exe_dir, "tools/prepare_disc.py").empty()) {
        info.prepare_disc = ae_prepare_disc;
        info.prepare_title = kPrepareDiscLabel;
        info.prepare_note = kPrepareDiscHelp;
    }
    RecompLauncherCBiosVerify bios_verify{};
    bool bios_usable = false;
    if (record.bios_path[0] && ae_bios_verify(record.bios_path, &bios_verify) && bios_verify.usable) {
        const fs::path found = existing_bios(record.bios_path, run.argv0);
        if (!found.empty()) put_path(record.bios_path, found.string());
        bios_usable = true;
    } else {
        record.bios_path[0] = '\0';
        ae_bios_verify("", &bios_verify);
        bios_usable = bios_verify.usable != 0;
    }
    const bool disc_ok = disc_validates(run.current_disc, run.game_id);
    // A disc the player named that does not validate still goes to the
    // launcher, which says why it cannot be used and lets the player choose:
    // withheld, it would be replaced by whatever image the launcher finds.
    const bool disc_there = !run.current_disc.empty() && entry_exists(run.current_disc);
    // A remembered disc that is gone is named as gone and asked for again:
    // the launcher is handed its path, which it does not swap for an older
    // record.
    const bool disc_gone = !disc_there && !run.current_disc.empty() && run.command_line_disc.empty();
    const std::string disc_for_launcher = disc_there || disc_gone ? run.current_disc : std::string();
    if (disc_gone) {
        const std::string text = "The disc chosen last time is no longer at:\n" + run.current_disc +
                                 "\n\nChoose it again where it is now; it is remembered from then on.";
        recomp_launcher_set_start_notice("Disc Image Not Found", text.c_str());
    }
    info.setup_needed = disc_ok && bios_usable ? 0 : 1;
    // The code-generation host offers its setup actions last, so its answers
    // win over the plain defaults above. With them the launcher regenerates
    // the code (a BIOS among it); without them, only a build without any BIOS
    // backend can, and a supported BIOS is prepared as a module instead.
    psx_game_codegen_setup_apply(&info);
    const bool codegen = info.generate_offered != 0;
    g_lnch_can_regen = codegen || psx_bios_registry_count == 0;
    const bool modules = psx_bios_module_supported(exe_dir.string().c_str()) != 0;
    info.bios_applies = psx_bios_has_selectable() || g_lnch_can_regen || modules;
    if (modules && !codegen) {
        info.bios_prepare = ae_bios_prepare;
        info.bios_prepare_title = kBiosPrepareTexts[0];
        info.bios_prepare_note = kBiosPrepareTexts[1];
        info.bios_prepare_button = kBiosPrepareTexts[2];
        info.bios_prepare_status = kBiosPrepareTexts[3];
        info.bios_ready_text = kBiosPrepareTexts[4];
    }
    // Why the game did not start the last time comes before anything else.
    if (const std::optional<LastRefusal> last = last_run_refusal(run.last_report)) {
        const std::string text = "The game did not start the last time.\n\n" + last->message;
        recomp_launcher_set_start_notice(last->title.empty() ? "The game could not start" : last->title.c_str(),
                                         text.c_str());
    }
    launcher_boot_timing_mark("host:setup_checks_done");
    char out[RECOMP_LAUNCHER_PATH_BYTES] = {};
    launcher_boot_timing_mark("host:before_run_window");
    const std::string folder = exe_dir.string();
    // What the launcher is handed: a value it gives back as it was is no
    // choice of the player's.
    const RecompLauncherCSettings handed = record;
    const LauncherRun before = run;
    run.result = recomp_launcher_run_window(window_title.c_str(), &record, &info, folder.c_str(),
                                            disc_for_launcher.c_str(), out, sizeof out);
    launcher_boot_timing_mark("host:after_run_window");
    out[sizeof out - 1] = '\0';
    switch (run.result) {
    case 0:
        read_back(run, record, out, true, choice);
        apply_read_back(run, handed, record);
        apply_play(run, record, unchanged_snapshot(before, handed, true, choice));
        return -1;
    case 1:
        unmark_card_left_as_marked(record, handed);
        read_back(run, record, out, false, choice);
        apply_read_back(run, handed, record);
        // The disc chosen in the picker, accepted and not played, is kept as
        // PLAY would keep it.
        if (out[0]) {
            run.snapshot.has_disc_path = true;
            run.snapshot.disc_path = out;
            run.current_disc = normalize_disc_path_for_launch(out).string();
            write_cached_path(run.argv0, "disc.cfg", run.current_disc);
        }
        save_settings(run, unchanged_snapshot(before, handed, false, choice));
        std::printf("tamarind: launcher closed; exiting.\n");
        std::fflush(stdout);
        psx_crash_trace_set_exit_origin("launcher_closed");
        run.join_overlay_worker();
        run.shutdown_video();
        return 0;
    case 3: {
        const std::string path = out[0] ? std::string(out) : run.current_disc;
        std::printf("tamarind: relaunch after generate/rebuild\n");
        std::fflush(stdout);
        psx_crash_trace_set_exit_origin("setup_relaunch");
        run.join_overlay_worker();
        return run.relaunch(path);
    }
    case 4:
        run.join_overlay_worker();
        run.shutdown_video();
        return TamarindV4::regional::handoff();
    default:
        return -1;
    }
}

int launcher_netplay_slots(const RecompLauncherCNetplayLaunch& l, int game_players) {
    const int largest = l.host_spectates ? 6 : 5;
    int n = 0;
    if (l.slot_limit >= 2) {
        n = l.slot >= l.slot_limit ? l.slot + 1 : l.slot_limit;
    } else {
        n = l.player_count >= 2 ? l.player_count : std::max(game_players, 2);
        if (l.slot >= n) n = l.slot + 1;
    }
    return std::min(n, largest);
}

int launcher_disc_check(const std::string& game_id, uint32_t expected_crc, bool crc_required,
                        const std::string& disc, const std::string& config_path, const char* argv0) {
    (void)overlay_worker_join();
    g_lnch_expected_serial = game_id;
    g_lnch_expected_crc = expected_crc;
    g_lnch_has_crc = crc_required;
    g_lnch_argv0 = argv0 ? argv0 : "";
    RecompLauncherCDiscVerify v{};
    const std::string path = disc.empty() ? disc : normalize_disc_path_for_launch(disc).string();
    const int ok = ae_disc_verify(path.c_str(), &v);
    std::printf("launcher-disc-check expected=%s serial=%s verdict=%d iso=%d handoff=%d crc_required=%d config=%s\n",
                game_id.c_str(), v.serial, v.verdict, v.iso_header_matches, v.regional_handoff, crc_required ? 1 : 0,
                config_path.c_str());
    std::fflush(stdout);
    if (ok && v.verdict == 1 && v.iso_header_matches) return v.regional_handoff ? 1 : 0;
    return 1;
}
