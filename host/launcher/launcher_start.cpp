// The launcher step of the start: the launcher's hooks over the start-up's
// disc checks, the launcher run seeded from the start so far, and its play
// result carried back into the start.
#include "host/launcher/launcher_start.h"

#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "host/audio/host_volume.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/input/pad_input.h"
#include "host/launcher/launcher_host.h"
#include "host/media/disc_resolve.h"
#include "host/startup/host_start.h"
#include "host/startup/start_refusal.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/sio/sio_pads.h"
#include "runtime/core/switches.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

bool launcher_wanted(const StartState& st) {
    return ::launcher_wanted(st.cli.launcher_requested, psx_switch(PSX_SW_NO_LAUNCHER) != nullptr, st.cli.no_launcher,
                           st.skip_launcher);
}

// The launcher's required-disc check and roster, over the start-up's own.
bool required_disc_check(const fs::path& disc, std::string& reason) {
    return TamarindV4::required_original_disc_matches(disc, &reason);
}

std::string roster_expected_serial(const fs::path& disc, const std::string& fallback) {
    return TamarindV4::disc_roster_expected_serial(g_disc_metadata_roster, g_disc_serials, g_program_discs, disc,
                                                   fallback);
}

bool roster_judgement(const fs::path& disc, const std::string& disc_serial, std::string& list, bool& matches) {
    if (g_disc_serials.empty() || TamarindV4::disc_roster_index(g_disc_metadata_roster, disc) >= 0) return false;
    for (const std::string& serial : g_disc_serials) {
        if (serial.empty()) return false;
    }
    list = TamarindV4::disc_roster_serial_list(g_disc_serials);
    const std::string key = TamarindV4::disc_roster_serial_key(disc_serial);
    matches = std::any_of(g_disc_serials.begin(), g_disc_serials.end(), [&](const std::string& serial) {
        return TamarindV4::disc_roster_serial_key(serial) == key;
    });
    return true;
}

}  // namespace

void install_launcher_hooks() {
    g_lnch_required_disc_check = required_disc_check;
    g_lnch_disc_roster = {roster_expected_serial, roster_judgement};
    g_lnch_direct_shortcut = g_title_direct_shortcut;
}

LauncherRun launcher_run_from_start(StartState& st, const char* argv0) {
    LauncherRun run;
    run.argv0 = argv0;
    run.title = st.game.name;
    run.game_id = st.game.game_id;
    run.region_text = st.game.region;
    run.expected_crc = st.game.disc_crc;
    run.crc_required = st.game.has_disc_crc;
    run.players = st.game.players;
    run.lock_mode = st.game.lock_mode;
    run.lock_device = st.game.lock_device;
    run.default_pad_mode = st.game.pad_mode[0];
    run.languages = st.languages;
    run.discs = st.game.discs;
    if (st.game.in_use) run.game_toml = st.game.path;
    run.settings_path = st.settings_path;
    run.memcard_dir = st.memcard_dir;
    run.memcard_dir_from_command_line = st.cli.memcard_dir_given;
    if (st.cli.disc_given) run.command_line_disc = st.cli.disc;
    run.snapshot = TamarindV4::load_user_settings(st.settings_path);
    if (run.snapshot.load_failed) run.snapshot = TamarindV4::UserSettings{};
    // Where settings.toml is silent the launcher shows the start's values.
    TamarindV4::UserSettings& s = run.snapshot;
    if (!s.has_language) s.language = st.language;
    if (!g_lnch_lobby_url.empty()) {
        s.has_lobby_url = true;
        s.lobby_url = g_lnch_lobby_url;
    }
    run.pads_forced_digital = g_force_digital_pads;
    // The software renderer is handed to the launcher only as the
    // player's own choice in settings.toml.
    run.renderer_from_settings = s.has_renderer;
    if (!s.has_renderer) s.renderer = g_video_renderer;
    // game.toml's own video choices are running already: a Play that changes
    // nothing must not replace them with the settings file's defaults.
    if (!s.has_volume) s.volume = host_volume_get();
    if (!s.has_vsync) s.vsync = g_video_vsync;
    if (!s.has_render_thread) s.render_thread = g_render_thread != 0;
    if (!s.has_present_thread) s.present_thread = g_present_thread != 0;
    if (!s.has_fullscreen) s.fullscreen = g_fullscreen;
    if (!s.has_aspect_ratio && g_video_aspect_num > 0 && g_video_aspect_den > 0) {
        s.aspect_width = g_video_aspect_num;
        s.aspect_height = g_video_aspect_den;
    }
    if (!s.has_window_width && g_video_win_w > 0) s.window_width = g_video_win_w;
    if (!s.has_multitap) s.multitap = st.multitap;
    if (!s.has_multitap_analog) s.multitap_analog = sio_get_multitap_analog() != 0;
    run.card_remembered = !st.card_path[0].empty();
    // The launcher is shown the run's own cards: those the start kept, else
    // the two in the memory-card folder it settled on (the command line's
    // or game.toml's when they name one), never a folder of the file's.
    for (size_t i = 0; i < 2; ++i) {
        const fs::path card = st.card_path[i].empty() ? st.memcard_dir / (i == 0 ? "card1.mcd" : "card2.mcd")
                                                      : st.card_path[i];
        (i == 0 ? s.card1 : s.card2) = card;
        (i == 0 ? s.has_card1 : s.has_card2) = true;
    }
    if (!s.has_enable1) s.enable1 = st.card_enabled[0];
    if (!s.has_enable2) s.enable2 = st.card_enabled[1];
    for (size_t i = 0; i < 5; ++i) {
        if (!s.has_pad_deadzone[i]) s.pad_deadzone[i] = st.pad_deadzone[i];
    }
    if (!s.has_deadzone && st.deadzone >= 0) s.deadzone = st.deadzone;
    // A game's own shortcuts (a direct shortcut, or none without Select
    // shortcuts) and pacing are running already, as are the mouse choices.
    if (!s.has_rewind_pad) s.rewind_pad = g_hotkey_pad_rewind;
    if (!s.has_save_state_menu_pad) s.save_state_menu_pad = g_hotkey_pad_save_state_menu;
    if (!s.has_fast_forward_pad) s.fast_forward_pad = g_hotkey_pad_fast_forward;
    if (!s.has_fast_forward_toggle_pad) s.fast_forward_toggle_pad = g_hotkey_pad_fast_forward_toggle;
    if (!s.has_fast_forward_speed) s.fast_forward_speed = psx_fast_forward_preference(g_fast_forward_preference);
    if (!s.has_fast_forward_mode) s.fast_forward_toggle = g_fast_forward_toggle_mode != 0;
    if (!s.has_mouse_sensitivity) s.mouse_sensitivity = g_runtime_settings.mouse_sensitivity;
    if (!s.has_mouse_capture) s.mouse_capture = g_runtime_settings.mouse_capture_wanted != 0;
    for (size_t i = 0; i < 5; ++i) {
        if (!s.has_pad_mode[i]) s.pad_mode[i] = st.pad_mode[i];
        if (!s.has_pad_device[i]) s.pad_device[i] = st.pad_device[i];
    }
    run.current_disc = st.current_disc.string();
    run.disc_number = st.disc_number;
    run.keep_bios_intro = st.keep_bios_intro;
    run.audio_buffer_ms = st.audio_buffer_ms;
    run.netplay = &st.netplay;
    for (int i = 0; i < 5; ++i) run.pad_number[i] = st.pad_number[i];
    if (st.cli.bios_selected) {
        run.bios = st.cli.bios_path;
        run.bios_selected = true;
    }
    return run;
}

int launcher_result_to_start(StartState& st, const LauncherRun& run, int rc, const char* argv0) {
    if (rc >= 0 || run.result != 0) return rc;
    st.cli.bios_path = run.bios.string();
    st.cli.bios_selected = run.bios_selected;
    if (!run.current_disc.empty()) {
        st.current_disc = run.current_disc;
        st.cli.disc = run.current_disc;
        st.cli.disc_given = true;
    }
    st.disc_number = run.disc_number;
    st.keep_bios_intro = run.keep_bios_intro;
    st.audio_buffer_ms = run.audio_buffer_ms;
    for (int i = 0; i < 5; ++i) st.pad_number[i] = run.pad_number[i];
    apply_launcher_snapshot(st, run.snapshot, argv0);
    // A start refused from here on is shown where the player pressed PLAY.
    start_dialogs_in_launcher_window(launcher_window_title(run.title));
    return -1;
}

int launcher_step(StartState& st, const char* argv0) {
    install_launcher_hooks();
    if (!launcher_wanted(st)) return -1;
    // Without a display the launcher would wait for a player who cannot see it.
    if (int rc = host_start_display_check(); rc >= 0) return rc;
    LauncherRun run = launcher_run_from_start(st, argv0);
    const int rc = launcher_run(run);
    return launcher_result_to_start(st, run, rc, argv0);
}
