#include "host/start_sequence.h"
#include "host/ingame_menu.h"
#include "runtime/core/switches.h"

#include "codegen/codegen_services.h"
#include "config/game_config.h"
#include "config/user_settings.h"
#include "debug/crash_trace.h"
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/dispatch_diag.h"
#include "debug/freeze_heartbeat.h"
#include "debug/host_sampler.h"
#include "host/command_line.h"
#include "host/dynamic_start.h"
#include "host/host_frame.h"
#include "host/host_osd.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/launch_timing.h"
#include "host/runtime_paths.h"
#include "host/start_flags.h"
#include "host/start_refusal.h"
#include "host/start_seams.h"
#include "host/start_steps.h"
#include "host/teardown.h"
#include "host/sw_present.h"
#include "host/text_image_guard.h"
#include "host/video_frontend.h"
#include "host/video_settings.h"
#include "launcher/launcher_services.h"
#include "mods/mod_services.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "mods/mod_hooks.h"
#include "runtime/bios/bios_module.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/core/mod_arena.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "host/host_mod_settings.h"
#include "runtime/machine/machine.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"
#include "runtime/spu/spu_shadow.h"
#include "runtime/timers/timers.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"

#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int g_main_argc = 0;
char** g_main_argv = nullptr;
const char* g_active_config_path = nullptr;

namespace {

constexpr uint16_t kDefaultDebugPort = 4370;

// Everything main owns for the whole run.
struct StartState {
    CommandLine cli;
    PsxNetplayConfig netplay{};
    GameConfigHandoff game;
    std::string active_config_path;
    fs::path current_disc;
    fs::path memcard_dir;
    fs::path disc;
    fs::path bios;
    std::string window_title = "Ruckus Zovirarodu";
    std::string language = "en";
    uint16_t debug_port = kDefaultDebugPort;
    int renderer = 1;
    bool skip_launcher = false;
    bool returned_to_lobby = false;
    std::unique_ptr<CPUState> cpu;
};

const char* argv0_of(int argc, char** argv) { return argc > 0 && argv ? argv[0] : nullptr; }

// The host's equivalent of the process code page: the codeset of the locale
// the environment names.
std::string environment_codeset() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return "unknown";
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return codeset;
}

void print_banner() {
    static char out_buf[512];
    static char err_buf[512];
    std::setvbuf(stdout, out_buf, _IOLBF, sizeof out_buf);
    std::setvbuf(stderr, err_buf, _IOLBF, sizeof err_buf);
    std::fprintf(stderr, "tamarind: main() entered\n");
    const std::string codeset = environment_codeset();
    if (codeset != "UTF-8") {
        std::fprintf(stderr,
                     "tamarind: UTF-8 code page not active (locale codeset %s, a UTF-8 locale such as C.UTF-8 "
                     "needed); non-ASCII file paths may fail\n",
                     codeset.c_str());
    }
    std::fprintf(stderr, "tamarind: execution=%s identity=%s\n", host_execution_label(), host_build_identity());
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
        if (env_switch_on(PSX_SW_HEADLESS)) g_headless = 1;
        if (env_switch_on(PSX_SW_HIDDEN_WINDOW)) g_hidden_window = 1;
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
    if (!st.cli.game_config_given && TamarindV4::regional::has_profiles()) {
        std::fprintf(stderr, "Missing regional backend game.toml\n");
        return 1;
    }
    const fs::path path = locate_game_config(st, argv0);
    if (path.empty()) return -1;
    try {
        TamarindV4::GameConfig config = TamarindV4::load_game_config(path);
        game_config_handoff(config, st.game);
    } catch (const std::exception& e) {
        const std::string p = path.string();
        std::fprintf(stderr, "tamarind: failed to load --game %s: %s\n", p.c_str(), e.what());
        const std::string message =
            "This program could not read its configuration file and cannot start.\n\n" + p + "\n\n" + e.what();
        psx_start_refusal_set("config_unreadable", "Configuration could not be read", message.c_str());
        psx_crash_trace_set_exit_origin("start_refused");
        return 1;
    }
    st.active_config_path = st.game.path.string();
    g_active_config_path = st.active_config_path.c_str();
    st.language = st.game.language;
    st.renderer = st.game.renderer;
    if (st.game.window_title_set) st.window_title = st.game.window_title;
    if (!st.game.discs.empty()) st.current_disc = st.game.discs.front();
    return -1;
}

// The memory-card folder given on the command line, absolute and normal.
fs::path command_line_memcard_dir(const StartState& st, const char* argv0) {
    return anchor_card_path(argv0, fs::path(st.cli.memcard_dir));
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
    } else if (st.game.memcard_dir_set) {
        st.memcard_dir = anchor_card_path(argv0, st.game.memcard_dir);
    } else {
        st.memcard_dir = exe_dir_from_argv(argv0);
    }
    return -1;
}

// The launcher's disc check in its smallest form: no disc verification
// exists yet, so the check reports an unverified disc and fails.
int launcher_disc_check(const StartState& st) {
    std::printf("launcher-disc-check expected=%s serial=%s verdict=%d iso=%d handoff=%d crc_required=%d config=%s\n",
                st.game.game_id.c_str(), "", 0, 0, 0, st.game.has_disc_crc ? 1 : 0, st.active_config_path.c_str());
    return 1;
}

bool launcher_wanted(const StartState& st) {
    if (st.cli.launcher_requested) return true;
    return !(psx_switch(PSX_SW_NO_LAUNCHER) || st.cli.no_launcher || st.skip_launcher);
}

// Opens the launcher window when wanted and takes the disc it chose.
// Answers -1 to go on, else the exit status.
int launcher_step(StartState& st, const char* argv0) {
    if (!launcher_wanted(st)) return -1;
    launcher_boot_timing_mark("host:before_sdl_init");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return -1;
    launcher_boot_timing_mark("host:after_sdl_init");
    recomp_launcher_set_preserve_sdl(true);
    launcher_boot_timing_mark("host:setup_checks_done");
    char out[1024] = {};
    launcher_boot_timing_mark("host:before_run_window");
    const std::string folder = exe_dir_from_argv(argv0).string();
    const std::string disc = st.current_disc.string();
    const int result = recomp_launcher_run_window(st.window_title.c_str(), nullptr, nullptr, folder.c_str(),
                                                  disc.c_str(), out, sizeof out);
    launcher_boot_timing_mark("host:after_run_window");
    switch (result) {
    case 0:
        if (out[0]) {
            st.cli.disc = out;
            st.cli.disc_given = true;
        }
        return -1;
    case 1:
        psx_crash_trace_set_exit_origin("launcher_closed");
        return 0;
    case 3:
        // A relaunch needs the code-generation host, which this build lacks.
        std::fprintf(stderr, "tamarind: cannot relaunch: %s\n", out);
        return 1;
    case 4:
        return TamarindV4::regional::handoff();
    default:
        return -1;
    }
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
    HostLaunchTimingScope scope(HostLaunchStage::runtime_commit, nullptr, nullptr,
                                TamarindV4::host_launch_timing_ring());
    std::string reason;
    if (TamarindV4::mod_runtime_commit(st.disc, reason, 1)) return -1;
    if (st.netplay.enabled) {
        std::fprintf(stderr, "tamarind: cannot clear mods for netplay: %s\n", reason.c_str());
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
    if (st.cli.renderer != -1) st.renderer = st.cli.renderer;
    if (st.cli.capture_requested) st.renderer = 1;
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
    if (!TamarindV4::required_original_disc_matches(st.disc, reason)) {
        std::fprintf(stderr, "tamarind: %s\n", reason.c_str());
        return 1;
    }
    const std::string bios = st.bios.string();
    std::printf("tamarind runtime: loading BIOS from %s%s\n", bios.c_str(), "");
    psx_cycles_reset_for_boot();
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

// What the serial port records of the running guest in its diagnostics.
const SioContextHooks kSioContext = {
    [] { return g_debug_current_func_addr; },
    [] { return g_debug_last_store_pc; },
    debug_server_poll,
    event_ring_record_aux,
};

// What the CD-ROM drive records of the running guest and asks of the
// session (netplay's CD log, savestate names scoped by disc).
const CdromHostHooks kCdromHooks = {
    event_ring_record,
    event_ring_record_aux,
    [] { return g_debug_current_func_addr; },
    [] { return g_debug_last_store_pc; },
    psx_netplay_cd_bisect_active,
    psx_netplay_sim_tick,
    psx_netplay_is_resimulating,
    savestate_set_disc_scope,
};

// The BIOS module callback slots that name the debug server's and the mod
// runtime's entries.
void fill_module_host_slots(PsxBiosModuleCallbacks* r) {
    r->slots[11] = reinterpret_cast<void*>(debug_server_trace_dispatch);
    r->slots[12] = reinterpret_cast<void*>(debug_server_log_probe);
    r->slots[17] = &g_debug_current_func_addr;
    r->slots[21] = &g_psx_mod_guest_functions;
    r->slots[22] = reinterpret_cast<void*>(psx_mod_dispatch_guest_function);
}

// Boots the disc's executable into the native kernel: the guest's first
// instruction is the executable's entry point. Answers -1 to go on, else the
// exit status.
int native_kernel_boot(StartState& st) {
    std::string error;
    if (!psx_prepare_native_bios_boot(*st.cpu, st.disc.string(), error)) {
        std::fprintf(stderr, "tamarind: native kernel startup: %s\n", error.c_str());
        return 1;
    }
    psx_bios_hle_configure_native();
    psx_native_card_bind(st.cpu.get());
    psx_idle_skip_set_hw_countdown_timing(1);
    psx_sched_save_context(st.cpu.get(), psx_sched_current_tcb(st.cpu.get()), st.cpu->pc);
    std::printf("tamarind: native kernel boot entry=0x%08x\n", st.cpu->pc);
    std::fflush(stdout);
    return -1;
}

// Builds the machine and runs it, in the smallest form: the machine is built
// from the devices that exist, the guest runs headless until the run loop
// returns.
int construct_and_run(StartState& st) {
    const std::string bios = st.bios.string();
    psx_machine_wire();
    psx_store_bookkeeping_install();
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();
    if (memory_init(bios.c_str()) != PSX_MEMORY_INIT_OK) {
        std::fprintf(stderr, "%s\n", memory_init_error());
        return 1;
    }
    dynamic_layer_start(exe_dir_from_argv(g_main_argc > 0 ? g_main_argv[0] : nullptr), st.game.game_id,
                        st.game.overlay_cache, st.game.overlay_config_hash, st.game.overlay_backend);
    gr_set_backend(st.renderer);
    g_video_renderer = st.renderer;
    gpu_init();
    video_settings_startup();
    dma_init();
    mdec_init();
    timers_init();
    interrupts_init();
    // Idle skip counts a memory countdown down through a host store and sees
    // the guest's last store through the bus.
    psx_idle_skip_set_host_writer(psx_host_write_word);
    psx_idle_skip_set_store_tracker(&g_psx_track_last_store, &g_guest_last_store_addr, &g_guest_last_store_val);
    psx_mod_memory_begin_session(0);
    sio_set_context_hooks(&kSioContext);
    sio_init();
    // The high-quality mix follows the player's setting (applied with the
    // video settings above); the audio buffer target is not handed to the
    // start yet and keeps its default.
    spu_shadow_set_enabled(g_audio_spu_hq);
    if (g_audio_spu_hq) {
        std::printf("tamarind: SPU float-shadow enabled (verified-enhancement)\n");
        std::fflush(stdout);
    }
    spu_init();
    memcard_init(st.memcard_dir.string().c_str());
    audio_trace_init();
    psx_audio_sync_set_enabled(0);
    host_session().audio_device = psx_host_audio_start(st.cli.capture_requested, psx_audio_sync_target(180));
    cdrom_set_host_hooks(&kCdromHooks);
    psx_machine_set_guest_text_sink(psx_guest_tty_putchar);
    g_fntrace_disc_speed_hook = [](CPUState*) { cdrom_notify_game_started(); };
    cdrom_init(st.disc.string().c_str());
    host_video_read_env();
    host_osd_set_plain(g_standalone ? 1 : 0);
    present_shot_set_folder(st.memcard_dir / "screenshots");
    present_session_reset();
    if (!g_headless) {
        HostVideoOptions video;
        if (!st.window_title.empty()) video.title = st.window_title;
        video.hidden = g_hidden_window != 0;
        video.argv0 = g_main_argc > 0 ? g_main_argv[0] : nullptr;
        std::string error;
        const unsigned seq = s_player_message_seq;
        if (host_video_open(video, &error) != 0) {
            return refuse_start("video_init", "Game window could not be opened", error.c_str(), seq);
        }
    } else {
        std::printf("tamarind: headless frontend enabled\n");
        gpu_set_vblank_callback(sdl_vblank_present);
    }
    {
        const char* argv0 = g_main_argc > 0 ? g_main_argv[0] : nullptr;
        host_input_startup(argv0, TamarindV4::load_user_settings(exe_dir_from_argv(argv0) / "settings.toml"));
        ingame_menus_startup(argv0, st.disc.string().c_str());
    }
    if (st.game.in_use) {
        arm_text_image_guard(st.game.exe_path.string(), st.game.load_address, st.disc.string());
    }
    st.cpu = std::make_unique<CPUState>();
    *st.cpu = CPUState{};
    st.cpu->read_word = psx_read_word;
    st.cpu->write_word = psx_write_word;
    st.cpu->read_half = psx_read_half;
    st.cpu->write_half = psx_write_half;
    st.cpu->read_byte = psx_read_byte;
    st.cpu->write_byte = psx_write_byte;
    if (int rc = native_kernel_boot(st); rc >= 0) return rc;
    debug_server_set_shutdown_callback(shutdown_runtime);
    debug_server_apply_request(st.debug_port);
    debug_server_set_cpu(st.cpu.get());
    host_sampler_start();
    freeze_heartbeat_start("psx-runtime");
    psx_start_refusal_reset();
    psx_scheduler_run(st.cpu.get());
    st.returned_to_lobby = psx_return_to_lobby_requested() != 0;
    return 0;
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

    psx_crash_trace_install_handlers();
    debug_install_bus_traces();
    bios_phase_report_install();
    psx_bios_module_set_host_slots(fill_module_host_slots);
    g_fntrace_game_load_hook = dirty_ram_pc_table_game_load;
    launcher_boot_timing_mark("host:crash_handlers");

    psx_netplay_config_defaults(&st.netplay);
    psx_netplay_apply_env(&st.netplay);
    command_line_main_pass(argc, argv, st.cli, st.netplay);
    command_line_after_pass(st.cli);
    if (!st.cli.disc_given) {
        if (std::string selected = TamarindV4::regional::selected_disc(); !selected.empty()) {
            st.cli.disc = selected;
            st.cli.disc_given = true;
        }
    }

    if (int rc = load_game_config_step(st, argv0); rc >= 0) return rc;
    launcher_boot_timing_mark("host:game_config_done");
    if (int rc = memcard_dir_step(st, argv0); rc >= 0) return rc;

    std::string mods_reason;
    if (!TamarindV4::mod_runtime_initialize(exe_dir_from_argv(argv0) / "mods", st.game.game_id, 0, st.game.exe_path,
                                            mods_reason)) {
        std::printf("tamarind: mods unavailable: %s\n", mods_reason.c_str());
    }
    launcher_boot_timing_mark("host:pre_overlay_worker");
    if (st.cli.launcher_disc_check) return launcher_disc_check(st);

    if (int rc = launcher_step(st, argv0); rc >= 0) return rc;
    if (int rc = disc_step(st, argv0); rc >= 0) return rc;
    if (int rc = mod_commit_step(st); rc >= 0) return rc;
    if (!session_start_hook(st.netplay.enabled != 0)) return 1;
    text_xlate_set_language(st.language.c_str());
    command_line_overrides(st, argv0);
    if (int rc = bios_step(st, argv0); rc >= 0) return rc;
    if (int rc = session_reset_and_bios_activation(st); rc >= 0) return rc;
    return construct_and_run(st);
}

// Every path ends here: the fixed teardown, then the diagnostics report.
void end_of_process(StartState& st) {
    if (st.returned_to_lobby) {
        teardown_game_session_keep_lobby();
        SDL_Quit();
    } else {
        shutdown_runtime();
        host_release_after_run();
    }
    psx_crash_trace_dump(nullptr, nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace

int tamarind_main(int argc, char** argv) {
    StartState st;
    const int status = start_and_run(argc, argv, st);
    end_of_process(st);
    return status;
}
