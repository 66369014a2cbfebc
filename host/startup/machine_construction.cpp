// The emulated machine built from the settled inputs of the session, in its
// fixed order: guest memory with the BIOS, the renderer backend and the GPU,
// the video options, the devices, the controller ports, the sound processor,
// the CD-ROM drive with the identified disc, the memory cards and the debug
// server.
#include "host/startup/machine_construction.h"

#include "config/game_options.h"
#include "config/user_settings.h"
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/event_ring.h"
#include "debug/freeze_heartbeat.h"
#include "debug/guest_tty.h"
#include "debug/host_sampler.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/present_cadence.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/launcher/launcher_host.h"
#include "host/media/disc_resolve.h"
#include "host/media/disc_roster.h"
#include "host/media/disc_tray.h"
#include "host/replay/replay_host.h"
#include "host/startup/dynamic_start.h"
#include "host/startup/overlay_worker.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/startup/start_sequence.h"
#include "host/startup/teardown.h"
#include "host/startup/text_image_guard.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/video_startup.h"
#include "mods/mod_disc_view.h"
#include "platform/exit_handlers.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/bios/boot_state.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/switches.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/disc/disc_path.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/dispatch/execution_install.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/interp/fntrace.h"
#include "runtime/machine/machine.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"
#include "runtime/spu/spu.h"
#include "runtime/spu/spu_shadow.h"
#include "runtime/timers/timers.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "state/host_frame_state.h"
#include "state/replay_services.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"
#include "state/netplay_title_profile.h"
#include "state/state_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the serial port records of the running guest in its diagnostics.
const SioContextHooks kSioContext = {
    [] { return g_debug_current_func_addr; },
    [] { return g_debug_last_store_pc; },
    debug_server_poll,
    [](int kind, uint32_t detail, uint32_t value) { event_ring_record_aux(kind, detail, value); },
};

// What the CD-ROM drive records of the running guest and asks of the
// session (netplay's CD log, savestate names scoped by disc).
const CdromHostHooks kCdromHooks = {
    [](int kind, uint32_t value) { event_ring_record(kind, value); },
    [](int kind, uint32_t detail, uint32_t value) { event_ring_record_aux(kind, detail, value); },
    [] { return g_debug_current_func_addr; },
    [] { return g_debug_last_store_pc; },
    psx_netplay_cd_bisect_active,
    psx_netplay_sim_tick,
    psx_netplay_is_resimulating,
    savestate_set_disc_scope,
};

}  // namespace

int choose_renderer(const StartState& st) {
    int requested = g_video_renderer;
    if (g_headless_opengl) requested = 1;
    // A title whose match shares retained textures cannot be played on a
    // renderer that has none.
    if (st.netplay.enabled && !psx_mod_netplay_renderer_allowed(requested)) {
        std::fprintf(stderr, "tamarind: this title's netplay profile requires OpenGL retained textures; select the "
                             "OpenGL renderer\n");
        return 1;
    }
    if (requested == 2) {
        std::printf("tamarind: Vulkan renderer is not available in this build (PSX_ENABLE_VULKAN=OFF); using OpenGL "
                    "instead.\n");
        requested = 1;
    }
    g_video_renderer = requested;
    s_netplay_gl_present = 0;
    s_netplay_sim_native_scale = 0;
    gl_renderer_set_cpu_auth_dual(0);
    if (st.netplay.enabled) {
        s_netplay_sim_native_scale = 1;
        if (requested == 1) {
            s_netplay_gl_present = 1;
            g_gl_fbo_present = 1;
            // The software rasteriser stays the authority; OpenGL only
            // presents what it drew.
            gl_renderer_set_cpu_auth_dual(1);
            gr_set_backend(1);
            std::printf("tamarind: netplay \xE2\x80\x94 dual-raster (SW@1x CPU-auth + OpenGL present quality; no FBO "
                        "readback)\n");
            std::printf("tamarind: renderer backend requested: opengl (netplay dual-raster)\n");
        } else {
            gr_set_backend(0);
            std::printf("tamarind: renderer backend requested: software (netplay sim)\n");
        }
    } else {
        const bool plain_headless = g_headless && !g_headless_opengl;
        const int backend = plain_headless ? 0 : (requested == 1 ? 1 : 0);
        gr_set_backend(backend);
        const char* suffix = g_headless_opengl                    ? " (hidden context)"
                             : plain_headless && requested != 0 ? " (headless)"
                                                                  : "";
        std::printf("tamarind: renderer backend requested: %s%s\n", backend == 1 ? "opengl" : "software", suffix);
    }
    std::fflush(stdout);
    return -1;
}

void player_inputs(const StartState& st) {
    for (int i = 0; i < kInputPlayers; ++i) {
        set_player_device(g_players[i], st.pad_device[i], st.pad_mode[i]);
        // The launcher's gamepad number pins that controller to the player
        // (SDL numbers the controllers of a run from 0); 0 takes any.
        g_players[i].pinned_instance = st.pad_number[i] > 0 ? uint32_t(st.pad_number[i] - 1) : kNoInstance;
        g_players[i].deadzone = st.pad_deadzone[i];
    }
}

TamarindV4::DiscIdentity started_disc_identity(const fs::path& disc) {
    // A disc whose boot file names no serial takes its region from the game
    // id the launcher checked it against.
    return TamarindV4::identify_disc(disc, g_lnch_expected_serial, g_lnch_expected_crc, g_lnch_has_crc);
}

void install_mounted_disc_resolvers() {
    mod_runtime_set_mounted_disc_resolver([] { return psx_disc_tray_disc_path(psx_disc_tray_mounted_disc()); },
                                          psx_disc_tray_mounted_disc);
}

namespace {

// What savestates record of the disc in the drive: its boot serial, its
// table of contents and the digest of its first sectors and boot file (which
// tells apart discs without a serial, or with the same one and the same
// tracks), worked out once per mounted image.
const char* mounted_disc_text() {
    static std::string& path = *new std::string;
    static std::string& text = *new std::string;
    const char* now = cdrom_mounted_path();
    if (!now || !*now) return "";
    if (path != now) {
        path = now;
        const TamarindV4::DiscIdentity id = TamarindV4::identify_disc(path);
        text = id.serial.empty() && id.toc_fingerprint.empty()
                   ? ""
                   : id.serial + "|" + id.toc_fingerprint + "|" + TamarindV4::disc_content_digest(path);
    }
    return text.c_str();
}

void controller_ports(const StartState& st) {
    if (st.netplay.enabled) {
        int n = st.netplay.slots;
        sio_netplay_canonicalize_session_pads(n < 2 ? 2 : n > 5 ? 5 : n);
        return;
    }
    bool any_device = false;
    for (int i = 0; i < kInputPlayers; ++i) any_device = any_device || g_players[i].device != kDeviceNone;
    for (int pad = 0; pad < 5; ++pad) {
        const int mode = assert_sio_pad_profile(pad, pad == 0 && any_device);
        if (live_pad_mode(pad)) {
            sio_reset_dualshock(pad);
            continue;
        }
        int type = mod_pad_transform_initial_type(pad);
        if (type < 0) {
            type = g_players[pad].steering_wheel ? SIO_PAD_JOGCON
                   : mode == 3                   ? SIO_PAD_NEGCON
                   : mode == 1                   ? SIO_PAD_ANALOG
                                                 : SIO_PAD_DIGITAL;
        }
        sio_set_pad_type(pad, unsigned(type), 128, 128, 128, 128);
    }
}

// The drive with the disc; -1 to go on, else the exit status.
int cdrom_drive(StartState& st) {
    cdrom_set_host_hooks(&kCdromHooks);
    psx_machine_set_guest_text_sink(psx_guest_tty_putchar);
    g_fntrace_disc_speed_hook = [](CPUState*) { cdrom_notify_game_started(); };
    const std::string disc = st.disc.string();
    cdrom_init(st.disc.empty() ? nullptr : disc.c_str());
    if (!st.disc.empty() && !cdrom_has_disc()) {
        const TamarindV4::DiscPathResolution res = TamarindV4::resolve_disc_path(st.disc);
        // Only an image whose PlayStation data track was found counts as
        // verified; an unrecognised one was let through with a warning.
        const TamarindV4::DiscIdentity seen = TamarindV4::identify_disc(st.disc);
        // The drive's own reader says why it could not mount the image (a
        // gap that runs past the largest sector address, a track file that
        // went missing); an image it cannot lay out is not verified either.
        PS1::ISOReader drive_reader;
        const std::string why = drive_reader.Open(res.mount_path.string()) ? std::string() : drive_reader.LastError();
        const bool verified = seen.image_opened && seen.iso_header_found && seen.toc_opened;
        std::string message = verified ? "The disc image was found and verified, but the CD-ROM drive could not mount "
                                         "it, so the game would boot with an empty drive.\n\nSelected:\n"
                                       : "The disc image was found, but it is not a disc image the CD-ROM drive can "
                                         "mount, so the game would boot with an empty drive.\n\nSelected:\n";
        message += disc;
        if (res.mount_path != st.disc) message += "\nMounted as:\n" + res.mount_path.string();
        if (!res.message.empty()) message += "\n\n" + res.message;
        else if (!why.empty()) message += "\n\nThe drive could not mount the image: " + why + ".";
        message += "\n\nIf this is a .cue, check that every FILE line it names exists next to it; selecting the .bin "
                   "directly also works.";
        // The warning is what the player sees; the refusal records it.
        const unsigned seq = s_player_message_seq;
        launcher_warning("Disc Could Not Be Mounted", message.c_str());
        return refuse_start("disc_not_mounted", "Disc Could Not Be Mounted", message.c_str(), seq);
    }
    // A cue sheet that could not be used was replaced by one of its files:
    // the game runs, without the CD audio the sheet describes.
    if (const std::string note = disc_fallback_note(st.disc); !st.disc.empty() && !note.empty()) {
        launcher_warning("Disc Image Warning", note.c_str());
    }
    // A sheet with impossible tracks or indexes boots, but the player hears
    // why its music or its data may be wrong.
    if (const std::string note = disc_sheet_note(st.disc); !st.disc.empty() && !note.empty()) {
        launcher_warning("Disc Image Warning", note.c_str());
    }
    if (g_disc_metadata_roster.size() > 1) {
        std::vector<std::string> paths;
        for (const fs::path& p : g_disc_metadata_roster) paths.push_back(normalize_disc_path_for_launch(p).string());
        std::vector<const char*> c_paths;
        for (const std::string& p : paths) c_paths.push_back(p.c_str());
        const int at = TamarindV4::disc_roster_index(g_disc_metadata_roster, st.disc);
        cdrom_disc_roster_set(c_paths.data(), int(c_paths.size()), at >= 0 ? at + 1 : st.disc_number);
        std::vector<uint32_t> tokens(g_program_discs.begin(), g_program_discs.end());
        cdrom_disc_scope_tokens_set(tokens.data(), int(tokens.size()));
    }
    if (g_disc_metadata_roster.size() > 1) install_mounted_disc_resolvers();
    // A slot saved on another disc of the set is found under its number
    // (and its disc mounted); a diagnostic replay keeps states on their disc.
    const std::vector<int> save_discs =
        TamarindV4::disc_roster_savestate_numbers(g_disc_metadata_roster.size(), g_program_discs);
    savestate_set_disc_roster(save_discs.data(), int(save_discs.size()));
    savestate_set_cross_disc(psx_switch(PSX_SW_DIAGNOSTIC_REPLAY) ? 0 : 1);
    psx_disc_tray_set_host_hook(disc_tray_host_changed, &st);
    for (const GameConfigHandoff::WarmRoute& w : st.game.warm_routes) {
        cdrom_register_warm_route(w.arm_lba, w.lbas.data(), int(w.lbas.size()), w.rate);
        std::printf("tamarind: warm CD route armed at LBA %d (%zu entries, %d sectors/frame)\n", w.arm_lba,
                    w.lbas.size(), w.rate);
    }
    int pal = 0;
    if (!st.disc.empty()) {
        const TamarindV4::DiscIdentity id = started_disc_identity(st.disc);
        note_mounted_disc_warning(st.disc, id.serial);
        pal = id.region == "PAL" ? 1 : 0;
        if (!id.region.empty()) std::printf("tamarind: disc region %s (serial %s)\n", id.region.c_str(), id.serial.c_str());
        // Replays are tied to this disc, its boot serial and the BIOS file.
        replay_identity_set_product(id.serial.c_str(), st.disc.string().c_str(), st.bios.string().c_str());
        // And savestates to the disc in the drive when they are made.
        boot_state_set_disc_source(mounted_disc_text);
        mounted_disc_text();
        replay_host_set_run_identity(id.serial.c_str(), st.bios.string().c_str(), overlay_loader_codegen_hash());
    }
    gpu_set_power_on_video_mode(pal);
    sync_guest_cadence_to_video_standard();
    // Whether the configuration was named on the command line or found
    // beside the program: without the reference image no translated game
    // function may run, and the whole game would be interpreted.
    if (st.game.in_use) arm_text_image_guard(st.game.exe_path.string(), st.game.load_address, disc);
    // What the selected mods change on the disc reaches the drive from here
    // on: the BIOS and the game read the patched sectors.
    mod_runtime_enable_disc_patches();
    const std::string& speed = st.game.disc_speed;
    int divisor = speed == "instant" ? 0 : speed == "4x" ? 4 : speed == "2x" ? 2 : 1;
    if (g_mod_disc_speed_divisor >= 0) divisor = g_mod_disc_speed_divisor;
    cdrom_set_game_speed(divisor);
    if (g_mod_disc_instant_rate > 0) cdrom_set_instant_rate(g_mod_disc_instant_rate);
    else if (st.game.instant_max_per_frame > 0) cdrom_set_instant_rate(int(st.game.instant_max_per_frame));
    if (divisor != 1) {
        std::printf("tamarind: disc speed divisor=%d (applied post-BIOS, instant budget %d/frame)\n", divisor,
                    cdrom_get_instant_rate());
    }
    std::fflush(stdout);
    return -1;
}

// The program-set lock and the memory cards; -1 to go on, else the exit
// status.
int memory_cards(const StartState& st) {
    const std::string dir = st.memcard_dir.string();
    if (!g_program_discs.empty()) {
        std::error_code ec;
        fs::create_directories(st.memcard_dir, ec);
        const int lock = psx_program_set_lock_acquire(dir.c_str());
        if (lock < 0) {
            return refuse_start("program_set_lock", "Memory cards unavailable",
                                "Exclusive access to this game's shared memory cards could not be established. Check "
                                "the saves folder's permissions and try again.",
                                s_player_message_seq);
        }
        if (lock == 0) {
            const char* text = "Another program of this game is running from this folder. They share the same memory "
                               "cards, so only one can run at a time.\n\nClose the other one, then start this one "
                               "again.";
            const unsigned seq = s_player_message_seq;
            launcher_warning("Already running", text);
            return refuse_start("already_running", "Already running", text, seq);
        }
    }
    const std::string card1 = st.card_path[0].string(), card2 = st.card_path[1].string();
    const MemcardSlotConfig slots{card1.empty() ? nullptr : card1.c_str(), st.card_enabled[0] ? 1 : 0,
                                  card2.empty() ? nullptr : card2.c_str(), st.card_enabled[1] ? 1 : 0};
    memcard_init_slots(dir.c_str(), &slots);
    // A card that another running copy of the game holds is used read-only.
    host_osd_push(memcard_shared_notice(), 12000);
    // A card the start could not create or may not write back (a read-only
    // folder, a damaged file) loses every save made on it: the player hears
    // of it before playing, not only the terminal.
    std::string notes;
    for (int card = 0; card < 2; ++card) {
        const char* note = memcard_status_message(card);
        if (note && note[0]) notes += std::string(notes.empty() ? "" : "\n\n") + note;
    }
    if (!notes.empty()) {
        launcher_warning("Memory Card Warning",
                         (notes + "\n\nWhat is saved on that card in this session will not be kept.").c_str());
    }
    return -1;
}

void flush_cards_at_exit() { memcard_flush_all(); }

}  // namespace

void disc_tray_host_changed(void* context, int disc, const char* path) {
    auto* st = static_cast<StartState*>(context);
    if (replay_terminal_boundary_pending()) replay_session_checkpoint_at_boundary();
    replay_frontend_shutdown();
    if (st) {
        st->disc_number = disc;
        st->disc = path ? fs::path(path) : fs::path();
        TamarindV4::UserSettings s = TamarindV4::load_user_settings(st->settings_path);
        if (!s.load_failed && !st->settings_path.empty()) {
            s.has_disc_selected = true;
            s.disc_selected = disc;
            s.has_disc_path = true;
            s.disc_path = st->disc;
            TamarindV4::save_user_settings(st->settings_path, s);
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "Disc %d inserted", disc);
    host_osd_push(text, 2500);
    if (path) note_mounted_disc_warning(path, TamarindV4::identify_disc(path).serial);
}

int construct_machine(StartState& st) {
    const std::string bios = st.bios.string();
    psx_machine_wire();
    psx_execution_install();
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();
    if (memory_init(bios.c_str()) != PSX_MEMORY_INIT_OK) {
        std::fprintf(stderr, "%s\n", memory_init_error());
        return 1;
    }
    // The overlay worker started the loader when it ran (it was joined before
    // this, and its join ends its "started" state): a second start would scan
    // the cache again and empty the range index of the shards it had loaded.
    dynamic_layer_start(exe_dir_from_argv(g_main_argc > 0 ? g_main_argv[0] : nullptr), st.game.game_id,
                        st.game.overlay_cache && !st.overlay_worker_wanted, st.game.overlay_config_hash);
    if (int rc = choose_renderer(st); rc >= 0) return rc;
    gpu_init();
    video_startup_options(st.netplay.enabled != 0);
    dma_init();
    mdec_init();
    timers_init();
    interrupts_init();
    // Idle skip counts a memory countdown down through a host store and sees
    // the guest's last store through the bus.
    psx_idle_skip_set_host_writer(psx_host_write_word);
    psx_idle_skip_set_store_tracker(&g_psx_track_last_store, &g_guest_last_store_addr, &g_guest_last_store_val);
    sio_set_context_hooks(&kSioContext);
    sio_init();
    psx_event_step_conservative_env_init();
    player_inputs(st);
    controller_ports(st);
    spu_shadow_set_enabled(g_audio_spu_hq);
    if (g_audio_spu_hq) std::printf("tamarind: SPU float-shadow enabled (verified-enhancement)\n");
    std::fflush(stdout);
    spu_init();
    if (int rc = cdrom_drive(st); rc >= 0) return rc;
    if (int rc = memory_cards(st); rc >= 0) return rc;
    debug_server_set_shutdown_callback(shutdown_runtime);
    debug_server_apply_request(st.debug_port);
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Also at a soft exit (an interrupt signal), which ends the process
        // from another thread.
        psx_register_exit_handler(flush_cards_at_exit);
    }
    TamarindV4::game_options_save_at_exit();
    host_sampler_start();
    freeze_heartbeat_start("psx-runtime");
    if (st.game.entry_pc != 0) fntrace_set_game_range(st.game.entry_pc);
    return -1;
}
