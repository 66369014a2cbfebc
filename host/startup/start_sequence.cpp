#include "host/startup/start_sequence.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/core/switches.h"

#include "codegen/codegen_services.h"
#include "codegen/overlay_capture.h"
#include "config/build_identity.h"
#include "config/game_config.h"
#include "config/game_options.h"
#include "config/player_settings.h"
#include "config/project_root.h"
#include "debug/crash_trace.h"
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/freeze_heartbeat.h"
#include "mods/launch_timing.h"
#include "config/runtime_settings.h"
#include "host/audio/host_volume.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/frame/host_mod_settings.h"
#include "host/input/host_input.h"
#include "host/launcher/launcher_start.h"
#include "host/media/disc_tray.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/command_line.h"
#include "host/startup/diagnostics_start.h"
#include "host/startup/guest_start.h"
#include "host/startup/host_start.h"
#include "host/startup/machine_construction.h"
#include "host/startup/mod_plugin_audit.h"
#include "host/startup/overlay_worker.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/startup/start_seams.h"
#include "host/startup/start_state.h"
#include "host/startup/teardown.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "launcher/ui/services.h"
#include "launcher/ui/theme.h"
#include "mods/mod_activation.h"
#include "mods/mod_builtin.h"
#include "mods/mod_commit.h"
#include "host/media/disc_roster.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_services.h"
#include "mods/mod_startup.h"
#include "platform/locale_codeset.h"
#include "platform/utf8_text.h"
#include "state/netplay_services.h"
#include "psx_cycles.h"
#include "runtime/bios/bios_module.h"
#include "runtime/boot/boot_services.h"
#include "runtime/core/trace_context.h"
#include "state/host_frame_state.h"
#include "state/netplay_glue.h"
#include "state/replay_session.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int g_main_argc = 0;
char** g_main_argv = nullptr;
const char* g_active_config_path = nullptr;

namespace {

// The settings the builtin mods change live up here; the mods reach them
// through these.
void install_builtin_mod_services() {
    TamarindV4::ModBuiltinServices services;
    services.load_acceleration = psx_mod_set_load_acceleration;
    services.disc_speed = psx_mod_set_disc_speed;
    services.debug_server_request = debug_server_request;
    services.bezel_artwork = psx_mod_set_bezel_artwork;
    services.replay_recording_request = replay_recording_request;
    TamarindV4::mod_builtin_set_services(services);
}

const char* argv0_of(int argc, char** argv) { return argc > 0 && argv ? argv[0] : nullptr; }

void print_banner() {
    static char out_buf[512];
    static char err_buf[512];
    std::setvbuf(stdout, out_buf, _IOLBF, sizeof out_buf);
    std::setvbuf(stderr, err_buf, _IOLBF, sizeof err_buf);
    std::fprintf(stderr, "tamarind: main() entered\n");
    const std::string codeset = Tamarind::platform::environment_codeset();
    if (codeset != "UTF-8") {
        std::fprintf(stderr,
                     "tamarind: UTF-8 code page not active (locale codeset %s, a UTF-8 locale such as C.UTF-8 "
                     "needed); non-ASCII file paths may fail\n",
                     codeset.c_str());
    }
    std::fprintf(stderr, "tamarind: execution=%s identity=%s\n", build_execution_label(), build_identity());
    std::fflush(stderr);
}

// Before anything else: a rejected legacy precision environment ends the
// start at once.
bool legacy_precision_rejected(int argc, char** argv) {
    try {
        TamarindV4::precision::validate_legacy_environment();
        return false;
    } catch (const std::exception& e) {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--headless") == 0 || std::strcmp(argv[i], "--headless-opengl") == 0) {
                g_headless = 1;
            } else if (std::strcmp(argv[i], "--hidden-window") == 0) {
                g_hidden_window = 1;
            }
        }
        if (psx_switch_on(PSX_SW_HEADLESS)) g_headless = 1;
        if (psx_switch_on(PSX_SW_HIDDEN_WINDOW)) g_hidden_window = 1;
        launcher_warning("Deprecated PGXP method", e.what());
        return true;
    }
}

// Where game.toml is, or an empty path when the run has none.
fs::path locate_game_config(const StartState& st, const char* argv0) {
    if (st.cli.game_config_given) {
        const fs::path given(st.cli.game_config);
        if (TamarindV4::host_path_is_absolute(given)) return given;
        fs::path found = resolve_existing_runtime_path(st.cli.game_config.c_str(), argv0);
        return found.empty() ? given : found;
    }
    if (fs::path exe_specific = exe_specific_game_config(argv0); !exe_specific.empty()) return exe_specific;
    return resolve_existing_runtime_path("game.toml", argv0);
}

// Reads game.toml into the start state. Answers -1 to go on, else the exit
// status.
int load_game_config_step(StartState& st, const char* argv0) {
    // Paths in a file beside the program are taken from the program's folder.
    TamarindV4::set_program_folder(exe_dir_from_argv(argv0));
    fs::path path;
    if (!st.cli.game_config_given && TamarindV4::regional::has_profiles()) {
        // A backend of a program set always plays with the game.toml of its
        // own folder.
        path = TamarindV4::regional::self().parent_path() / "game.toml";
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            std::fprintf(stderr, "Missing regional backend game.toml\n");
            return 1;
        }
    } else {
        path = locate_game_config(st, argv0);
    }
    // An empty "--game" names no file: it is refused like any other name
    // that cannot be read, never taken as a run without a configuration.
    if (path.empty() && !st.cli.game_config_given) return -1;
    try {
        TamarindV4::GameConfig config = TamarindV4::load_game_config(path);
        for (const std::string& w : config.warnings) std::fprintf(stderr, "tamarind: %s\n", w.c_str());
        game_config_handoff(config, st.game);
        netplay_set_content_negotiation(config.netplay_content_negotiation ? 1 : 0);
        for (const auto& language : config.runtime.languages) st.languages.push_back(language.code);
        st.overlay_worker_wanted = config.runtime.overlay_cache;
        if (st.overlay_worker_wanted) st.overlay_inputs = overlay_worker_inputs(config, argv0);
    } catch (const std::exception& e) {
        const std::string p = path.string();
        // "--game" only when the command line named the file.
        std::fprintf(stderr, "tamarind: failed to load %s %s: %s\n",
                     st.cli.game_config_given ? "--game" : "the game configuration", p.c_str(), e.what());
        const std::string message =
            "This program could not read its configuration file and cannot start.\n\n" + p + "\n\n" + e.what();
        // The player may have edited the file by hand: a windowed start
        // says why on screen.
        return refuse_start_logged("config_unreadable", "Configuration could not be read", message.c_str());
    }
    st.active_config_path = st.game.path.string();
    g_active_config_path = st.active_config_path.c_str();
    st.language = st.game.language;
    st.renderer = st.game.renderer;
    if (st.game.window_title_set) st.window_title = st.game.window_title;
    if (!st.game.discs.empty()) st.current_disc = st.game.discs.front();
    st.audio_buffer_ms = st.game.audio_buffer_ms;
    st.multitap = st.game.multitap;
    st.fast_boot = st.game.fast_boot;
    st.bios_hle = st.game.bios_hle;
    st.keep_bios_intro = st.game.bios_hle_keep_intro;
    st.deadzone = st.game.deadzone;
    for (int i = 0; i < 5; ++i) {
        st.pad_mode[i] = st.game.pad_mode[i];
        st.pad_device[i] = st.game.pad_device[i];
        st.pad_deadzone[i] = st.game.pad_deadzone[i];
    }
    if (st.game.debug_port_set) st.debug_port = st.game.debug_port;
    return -1;
}

// The memory-card folder given on the command line, absolute and normal
// (an absolute one too: "a/../cards" must not create "a" on the way).
fs::path command_line_memcard_dir(const StartState& st, const char* argv0) {
    return anchor_card_path(argv0, fs::path(st.cli.memcard_dir)).lexically_normal();
}

// Chooses (and for the command line's, creates) the memory-card folder.
// Answers -1 to go on, else the exit status.
int memcard_dir_step(StartState& st, const char* argv0) {
    if (st.cli.memcard_dir_given) {
        const fs::path dir = command_line_memcard_dir(st, argv0);
        const unsigned seq = s_player_message_seq;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            const std::string d = dir.string();
            const std::string why = ec.message();
            std::fprintf(stderr, "tamarind: cannot create --memcard-dir %s: %s\n", d.c_str(), why.c_str());
            const std::string message =
                "The folder for memory cards could not be created, so the game cannot start.\n\n" + d + "\n\n" + why;
            return refuse_start("memcard_dir", "Save folder could not be created", message.c_str(), seq);
        }
        std::printf("tamarind: CLI writable-state directory = %s\n", dir.string().c_str());
        st.memcard_dir = dir;
        st.card_path[0].clear();
        st.card_path[1].clear();
    } else if (!st.memcard_dir.empty()) {
        // settings.toml named it.
    } else if (st.game.memcard_dir_set) {
        st.memcard_dir = anchor_card_path(argv0, st.game.memcard_dir);
    } else {
        st.memcard_dir = exe_dir_from_argv(argv0);
    }
    return -1;
}


// Standalone mode without a memory-card folder on the command line: the
// runtime's files move into "internal" and the second card goes with them.
// Outside it, what an earlier standalone start moved there comes back.
void standalone_card_layout(StartState& st) {
    if (st.cli.memcard_dir_given) return;
    const fs::path card2 = st.card_path[1].empty() ? st.memcard_dir / "card2.mcd" : st.card_path[1];
    if (!g_standalone) {
        standalone_normal_layout(st.memcard_dir, card2);
        return;
    }
    st.card_path[1] = standalone_internal_layout(st.memcard_dir, card2);
}

// Joins the overlay worker, timed as a launch stage; its error refuses the
// start. Answers -1 to go on, else the exit status.
int overlay_join_step() {
    if (!overlay_worker_started()) return -1;
    const unsigned seq = s_player_message_seq;
    std::exception_ptr error;
    {
        HostLaunchTimingScope scope(HostLaunchStage::overlay_join, TamarindV4::host_launch_timing_ring());
        error = overlay_worker_join();
        if (!error) scope.mark_ok();
    }
    if (!error) return -1;
    std::string why = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "tamarind: overlay cache init failed: %s\n", why.c_str());
    const std::string message =
        "The cache of compiled game code could not be prepared, so the game cannot start.\n\n" + why;
    return refuse_start("overlay_cache", "Game could not start", message.c_str(), seq);
}

// Settles the disc image for the run. Answers -1 to go on, else the exit
// status.
int disc_step(StartState& st, const char* argv0) {
    if (!st.cli.disc_given && !st.game.in_use && st.current_disc.empty()) return -1;
    const unsigned seq = s_player_message_seq;
    st.disc = resolve_disc_for_runtime(st.current_disc, st.cli.disc_given ? st.cli.disc : std::string(),
                                       st.game.game_id, argv0);
    st.current_disc = st.disc;
    if (!st.disc.empty()) return -1;
    if (!s_wrong_disc_sentence.empty()) {
        return refuse_start("wrong_disc", "Disc verification failed", s_wrong_disc_sentence.c_str(), seq);
    }
    if (!st.game.in_use) return -1;
    std::fprintf(stderr, "tamarind: no disc image selected; exiting.\n");
    return refuse_start("no_disc", "No disc selected", "No disc image was selected, so the game cannot start.", seq);
}

// Commits the selected mods (none for netplay). Answers -1 to go on, else
// the exit status.
int mod_commit_step(StartState& st) {
    const unsigned seq = s_player_message_seq;
    HostLaunchTimingScope scope(HostLaunchStage::runtime_commit, TamarindV4::host_launch_timing_ring());
    std::string reason;
    // A match commits what its peers agree on, never the player's own
    // selection as it stands.
    const bool committed = st.netplay.enabled ? netplay_commit_mods(st.disc, &reason) != 0
                                              : TamarindV4::mod_runtime_commit(st.disc, reason, 1);
    if (committed) {
        scope.mark_ok();
        return -1;
    }
    if (st.netplay.enabled) {
        std::fprintf(stderr, "tamarind: %s: %s\n",
                     TamarindV4::mod_runtime_netplay_content_negotiation() ? "cannot apply netplay mods"
                                                                            : "cannot clear mods for netplay",
                     reason.c_str());
        const std::string message = "A netplay match runs without mods, and they could not be switched off, so the "
                                    "match cannot start.\n\n" + reason;
        return refuse_start("mods", "Mods could not be switched off", message.c_str(), seq);
    }
    std::fprintf(stderr, "tamarind: cannot launch with selected mods: %s\n", reason.c_str());
    const std::string message = "The game cannot start with the selected mods.\n\n" + reason;
    return refuse_start("mods", "Mods could not be applied", message.c_str(), seq);
}

// The command line wins over every file.
void command_line_overrides(StartState& st, const char* argv0) {
    if (st.cli.debug_port >= 0) st.debug_port = static_cast<uint16_t>(st.cli.debug_port & 0xFFFF);
    else if (st.game.debug_port_set) st.debug_port = st.game.debug_port;
    st.renderer = st.cli.renderer != -1 ? st.cli.renderer : g_video_renderer;
    if (st.cli.capture_requested && st.renderer != 1) {
        std::printf("tamarind: renderer = opengl for the capture (%s set aside)\n",
                    st.renderer == 0 ? "software" : "vulkan");
        st.renderer = 1;
    }
    if (st.cli.capture_requested) {
        // A capture paces and draws on the emulation thread alone, unpaced
        // by the display, and its sound is taken before the volume.
        g_render_thread = 0;
        g_present_thread = 0;
        g_runtime_settings.low_latency_input = false;
        g_video_vsync = 0;
        host_volume_set(100);
    }
    g_video_renderer = st.renderer;
    if (st.cli.window_title_given) st.window_title = st.cli.window_title;
    if (st.cli.memcard_dir_given) st.memcard_dir = command_line_memcard_dir(st, argv0);
}

// Settles the BIOS image for the run. Answers -1 to go on, else the exit
// status.
int bios_step(StartState& st, const char* argv0) {
    const unsigned seq = s_player_message_seq;
    st.bios = resolve_bios_for_runtime(st.cli.bios_path, argv0, st.cli.bios_selected);
    if (!st.bios.empty()) return -1;
    std::fprintf(stderr, "tamarind: no BIOS selected; exiting.\n");
    return refuse_start(psx_bios_registry_count == 0 ? "setup_program" : "no_bios", "No PlayStation BIOS selected",
                        "No PlayStation BIOS was selected, so the game cannot start.", seq);
}

// Resets the session, checks the original disc and makes the BIOS active.
// Answers -1 to go on, else the exit status.
int session_reset_and_bios_activation(StartState& st) {
    st.disc = fs::path(session_disc_path(st.disc));
    replay_frontend_reset();
    psx_native_card_bind(nullptr);
    std::string reason;
    psx_disc_tray_reset_session();
    if (!TamarindV4::required_original_disc_matches(st.disc, &reason)) {
        std::fprintf(stderr, "tamarind: %s\n", reason.c_str());
        return 1;
    }
    const std::string bios = st.bios.string();
    std::printf("tamarind runtime: loading BIOS from %s%s\n", bios.c_str(), "");
    psx_cycles_reset_for_boot();
    starvation_ring_reset();
    psx_netplay_cold_reset();
    g_debug_current_func_addr = 0;
    g_debug_last_store_pc = 0;
    const unsigned seq = s_player_message_seq;
    if (validate_bios_for_launch(st.bios)) return -1;
    std::fprintf(stderr, "tamarind: BIOS activate failed for %s%s\n", bios.c_str(), "");
    const std::string message =
        "The PlayStation BIOS could not be made active, so the game cannot start.\n\n" + bios;
    return refuse_start("bios_mismatch", "PlayStation BIOS could not be used", message.c_str(), seq);
}

// The BIOS module callback slots that name the debug server's and the mod
// runtime's entries.
void fill_module_host_slots(PsxBiosModuleCallbacks* r) {
    r->slots[11] = reinterpret_cast<void*>(debug_server_trace_dispatch);
    r->slots[12] = reinterpret_cast<void*>(debug_server_log_probe);
    r->slots[17] = &g_debug_current_func_addr;
    r->slots[21] = &g_psx_mod_guest_functions;
    r->slots[22] = reinterpret_cast<void*>(psx_mod_dispatch_guest_function);
}

int start_and_run(int argc, char** argv, StartState& st) {
    const char* argv0 = argv0_of(argc, argv);
    psx_disc_warning_set("");
    g_main_argc = argc;
    g_main_argv = argv;
    if (legacy_precision_rejected(argc, argv)) return 1;
    if (int rc = TamarindV4::regional::startup(argc, argv); rc >= 0) return rc;

    print_banner();
    launcher_boot_timing_mark("host:main_enter");
    psx_host_pause_set_refuse_probe(host_pause_refuse_netplay);

    if (int at = command_line_audit_index(argc, argv); at >= 0) return run_mod_plugin_audit(argc, argv, at);
    if (int rc = psx_game_codegen_forward_if_built(argc, argv); rc >= 0) return rc;

    diagnostics_host_controls_install();
    psx_crash_trace_install_handlers();
    debug_install_runtime_hooks();
    TamarindV4::host_launch_timing_install_mod_preparers();
    install_builtin_mod_services();
    overlay_capture_install();
    bios_phase_report_install();
    psx_bios_module_set_host_slots(fill_module_host_slots);
    g_fntrace_game_load_hook = dirty_ram_pc_table_game_load;
    launcher_boot_timing_mark("host:crash_handlers");

    psx_netplay_config_defaults(&st.netplay);
    psx_netplay_apply_env(&st.netplay);
    command_line_main_pass(argc, argv, st.cli, st.netplay);
    (void)command_line_check_bios(st.cli, argv0);
    if (command_line_refused(st.cli)) return 2;
    command_line_after_pass(st.cli);
    if (!st.cli.disc_given) {
        if (std::string selected = TamarindV4::regional::selected_disc(); !selected.empty()) {
            st.cli.disc = selected;
            st.cli.disc_given = true;
        }
    }

    // The game's colours reach the launcher, a refusal's notice and the
    // in-game menu alike, so they are read before any of them draws.
    const std::string theme_file = (exe_dir_from_argv(argv0) / "assets" / "theme_game.ini").string();
    launcher_theme_load_game_overrides(theme_file.c_str());
    if (int rc = load_game_config_step(st, argv0); rc >= 0) return rc;
    launcher_boot_timing_mark("host:game_config_done");
    // The translation tables sit under the game's project root, the
    // program's folder when there is no game.toml.
    const std::string xlate_base =
        Tamarind::platform::path_utf8(st.game.in_use ? st.game.project_root : exe_dir_from_argv(argv0));
    text_xlate_init(xlate_base.c_str(), st.language.c_str());
    player_settings_at_start(st, argv0);
    if (int rc = memcard_dir_step(st, argv0); rc >= 0) return rc;
    if (st.game.in_use) TamarindV4::game_options_start(st.game.path, st.memcard_dir, st.game.game_id);

    std::string mods_reason;
    mod_runtime_set_netplay_active_query(psx_netplay_active);
    // A mod commit refuses a disc that is not the build's required dump.
    TamarindV4::mod_runtime_set_required_disc_check(TamarindV4::required_original_disc_matches);
    // Each activation starts without the HUD a plugin drew last session.
    mod_runtime_set_hud_reset_hook([] { psx_host_set_hud_draw_cb(nullptr, nullptr); });
    // A title profile's netplay aspect follows the video setting.
    netplay_glue_set_video_aspect_probe([](int* num, int* den) {
        *num = g_video_aspect_num;
        *den = g_video_aspect_den;
    });
    // The content identity recorded at start is the chosen disc's (the
    // command line's, else the configuration's first); a commit measures
    // again whatever disc the launcher ends with.
    const std::filesystem::path chosen_disc = st.cli.disc_given ? std::filesystem::path(st.cli.disc) : st.current_disc;
    if (!TamarindV4::mod_runtime_initialize(exe_dir_from_argv(argv0) / "mods", st.game.game_id, st.game.entry_pc,
                                            chosen_disc, mods_reason)) {
        std::fprintf(stderr, "tamarind: mods unavailable: %s\n", mods_reason.c_str());
    }
    if (const std::string notice = TamarindV4::mod_state_set_aside_notice(); !notice.empty()) {
        launcher_warning("Mod choices ignored", notice.c_str());
    }
    launcher_boot_timing_mark("host:pre_overlay_worker");
    if (st.overlay_worker_wanted) overlay_worker_start(st.overlay_inputs);
    if (st.cli.launcher_disc_check) {
        install_launcher_hooks();
        const std::string disc = st.cli.disc_given ? st.cli.disc : st.current_disc.string();
        return launcher_disc_check(st.game.game_id, st.game.disc_crc, st.game.has_disc_crc, disc,
                                   st.active_config_path, argv0);
    }
    game_mode_and_game_data(st, argv0);
    // The launcher's option pages show the values this run would use and save
    // to the settings file beside the program.
    player_settings_configure(st.settings_path, player_settings_baseline(st.fast_boot, st.bios_hle, st.keep_bios_intro,
                                                                         st.audio_buffer_ms, st.memcard_dir));

    if (int rc = launcher_step(st, argv0); rc >= 0) return rc;
    if (int rc = overlay_join_step(); rc >= 0) return rc;
    if (int rc = disc_step(st, argv0); rc >= 0) return rc;
    if (int rc = mod_commit_step(st); rc >= 0) return rc;
    if (!session_start_hook(st.netplay.enabled != 0, st.audio_buffer_ms, &st.audio_sync_target, st.pad_mode)) {
        SDL_Quit();
        return 1;
    }
    text_xlate_set_language(st.language.c_str());
    command_line_overrides(st, argv0);
    if (int rc = bios_step(st, argv0); rc >= 0) return rc;
    if (int rc = session_reset_and_bios_activation(st); rc >= 0) return rc;
    standalone_card_layout(st);
    if (int rc = construct_machine(st); rc >= 0) return rc;
    if (int rc = host_start(st, argv0); rc >= 0) return rc;
    const int rc = guest_start_and_run(st, argv0);
    return rc >= 0 ? rc : 0;
}

// Every path ends here: the fixed teardown, then the diagnostics report.
void end_of_process(StartState& st) {
    // A start that ended early may leave the compile worker running; its
    // thread must not outlive the process's exit.
    (void)overlay_worker_join();
    if (st.returned_to_lobby) {
        teardown_game_session_keep_lobby();
        TamarindV4::mod_runtime_end_netplay();
        psx_lobby_disconnect();
        SDL_Quit();
    } else {
        shutdown_runtime();
        host_release_after_run();
    }
    psx_crash_trace_dump(nullptr, nullptr);
    // The heartbeat watches the teardown too; it ends before the process's
    // exit destroys what its ticks read.
    freeze_heartbeat_stop();
    std::fflush(stdout);
    std::fflush(stderr);
}


// The exit report, written after tamarind_main returns, reads the guest
// context the debug hooks point at: that context outlives the run (never
// destroyed at exit, which may run before the report).
void keep_for_exit_report(std::unique_ptr<CPUState>& cpu) {
    static CPUState* kept = nullptr;
    if (cpu && debug_cpu_ptr == cpu.get()) {
        delete kept;
        kept = cpu.release();
    }
}

}  // namespace

int tamarind_main(int argc, char** argv) {
    // Before anything starts or writes a file; the plugin audit still wins
    // over every other option, these two among them.
    const bool audit = command_line_audit_index(argc, argv) >= 0;
    if (!audit && command_line_help_requested(argc, argv)) {
        command_line_print_help(stdout);
        return 0;
    }
    if (!audit && command_line_version_requested(argc, argv)) {
        command_line_print_version(stdout);
        return 0;
    }
    StartState st;
    int status = start_and_run(argc, argv, st);
    end_of_process(st);
    // The teardown finishes a capture that ran to its end; one whose WAV
    // could not be finished there did not succeed.
    if (status == 0 && psx_capture_failed()) {
        status = 2;
        psx_crash_trace_set_exit_origin("capture-output-failed");
    }
    // The run report written at exit reads the CPU context, which would go with st.
    keep_for_exit_report(st.cpu);
    return status;
}
