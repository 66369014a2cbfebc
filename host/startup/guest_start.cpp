#include "host/startup/guest_start.h"

#include "config/atomic_file.h"
#include "debug/debug_server.h"
#include "debug/device_trace.h"
#include "debug/parity_trace.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/present_cadence.h"
#include "host/frame/openxr_ready.h"
#include "host/input/host_keymap.h"
#include "host/input/input_players.h"
#include "host/input/pad_input.h"
#include "host/media/disc_resolve.h"
#include "host/media/disc_roster.h"
#include "host/menus/savestate_menu.h"
#include "host/replay/replay_host.h"
#include "host/startup/netplay_soft_exit.h"
#include "host/startup/start_flags.h"
#include "host/startup/standalone.h"
#include "host/video/host_osd.h"
#include "host/video/netplay_view.h"
#include "host/video/video_settings.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_services.h"
#include "host/startup/start_refusal.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/core/fatal.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/icache.h"
#include "runtime/core/switches.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/precise.h"
#include "state/host_frame_state.h"
#include "state/netplay_glue.h"
#include "state/netplay_profiles.h"
#include "state/netplay_required_profile.h"
#include "state/netplay_services.h"
#include "state/netplay_title_profile.h"
#include "state/rewind.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/self_check.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>


std::filesystem::path savestate_root_folder(const std::filesystem::path& memcard_dir,
                                            bool memcard_dir_from_command_line) {
    return psx_standalone_mode() && !memcard_dir_from_command_line ? standalone_internal_dir(memcard_dir)
                                                                   : memcard_dir;
}

namespace {

void hex_member(std::string& out, const char* name, uint32_t value, bool comma = true) {
    char line[64];
    std::snprintf(line, sizeof line, "  \"%s\": \"0x%08X\"%s\n", name, value, comma ? "," : "");
    out += line;
}

// PSX_LOAD_SLOT: a savestate slot staged before the first frame.
void stage_load_slot() {
    const char* v = psx_switch(PSX_SW_LOAD_SLOT);
    if (!v || !*v) return;
    const int slot = openxr_ready_parse_slot(v);
    if (slot < 0) {
        std::fprintf(stderr, "tamarind: PSX_LOAD_SLOT=%s ignored (expected 0..%d)\n", v, 11);
        openxr_ready_record_load_request(-1, "state_load_request_invalid");
        return;
    }
    if (psx_netplay_active()) {
        std::printf("tamarind: PSX_LOAD_SLOT=%d ignored (use the save-state menu after netplay starts)\n", slot);
        openxr_ready_record_load_request(slot, "state_load_unavailable_netplay");
    } else if (savestate_request_load(slot)) {
        std::printf("tamarind: PSX_LOAD_SLOT=%d staged\n", slot);
        openxr_ready_record_load_request(slot, nullptr);
    } else {
        std::fprintf(stderr, "tamarind: PSX_LOAD_SLOT=%d could not be staged\n", slot);
        openxr_ready_record_load_request(slot, "state_load_request_refused");
    }
}

// Slot files live with the memory cards (standalone: in the internal
// folder unless the command line named the card folder), per BIOS; rewind
// follows the player's settings.
void configure_savestates(const StartState& st) {
    static const SavestateFrontendHooks frontend = {psx_frontend_on_savestate_notify,
                                                    psx_frontend_on_savestate_refused,
                                                    psx_frontend_on_savestate_loaded, host_keymap_label,
                                                    host_osd_push};
    savestate_set_frontend_hooks(&frontend);
    replay_host_install_session();
    const std::filesystem::path root = savestate_root_folder(st.memcard_dir, st.cli.memcard_dir_given);
    // States are named by the disc they were taken on, so a state of one
    // disc never loads over another.
    const int position = TamarindV4::disc_roster_index(g_disc_metadata_roster, st.disc) + 1;
    savestate_set_disc_scope(savestate_disc_scope_at_start(position > 0 ? position : st.disc_number));
    const bool builtin = psx_bios_active == &Zovirarodu_psx_bios_backend;
    savestate_configure(root.string().c_str(), memory_get_bios_checksum(), st.game.entry_pc,
                        builtin ? "zovirarodu" : "scph1001", Zovirarodu_psx_bios_image.image_wordsum);
    psx_rewind_set_enabled(g_rewind_enabled);
    psx_rewind_set_depth(static_cast<uint32_t>(g_rewind_depth));
    psx_rewind_set_interval(static_cast<uint32_t>(g_rewind_interval));
    psx_rewind_configure(memory_get_bios_checksum(), st.game.entry_pc);
}

// The self-check re-runs its window with the recorded pads and tells the
// host of each reload as a rewind load does.
void selfcheck_pad_apply(unsigned port, const SelfcheckPad* pad) {
    const PsxNetPad p{static_cast<uint16_t>(pad->buttons), {pad->axis[0], pad->axis[1], pad->axis[2], pad->axis[3]},
                      pad->type, 1};
    psx_pad_apply_to_sio(port, &p);
}

// The guest's start state; -1 to go on, else the exit status.
int initial_state(const StartState& st) {
    const char* staged = psx_capture_load_state_path();
    if (st.game.entry_pc == 0) {
        if (staged) {
            std::fprintf(stderr, "tamarind capture: --load-state requires a game save-state context\n");
            return 2;
        }
        return -1;
    }
    configure_savestates(st);
    if (staged) {
        const char* replay_env = psx_switch(PSX_SW_REPLAY_FILE);
        if (g_replay_cli_path || (replay_env && *replay_env)) {
            std::fprintf(stderr, "tamarind capture: the replay supplies its own initial state\n");
            return 2;
        }
        if (!savestate_request_load_file_quiet(staged)) {
            std::fprintf(stderr, "tamarind capture: cannot stage --load-state '%s'\n", staged);
            return 2;
        }
        return -1;
    }
    stage_load_slot();
    return -1;
}

// A match's disc: the one selected must pass the game's online disc
// expectations with a table-of-contents fingerprint; with none selected, a
// disc verified earlier in the process stands. -1 to go on, else the exit
// status.
int netplay_disc(const StartState& st) {
    const unsigned seq = s_player_message_seq;
    if (st.disc.empty()) {
        if (g_session_netplay_disc_ok && !g_session_disc_fp.empty()) return -1;
        std::fprintf(stderr, "tamarind: netplay refused \xE2\x80\x94 no verified disc TOC fingerprint (mount the "
                             "supported .cue dump)\n");
        return refuse_start("netplay_disc", "Disc not valid for online play",
                            "Online play needs a verified disc image and none is selected, so the match cannot "
                            "start. Select the disc image this build needs, with its .cue file.",
                            seq);
    }
    const std::string serial = TamarindV4::disc_roster_expected_serial(g_disc_metadata_roster, g_disc_serials,
                                                                       g_program_discs, st.disc, std::string());
    // A multi-disc game names each disc's own fingerprint.
    const TamarindV4::NetplayDiscExpect expect = netplay_expect_for_disc(st.disc);
    const TamarindV4::DiscIdentity id = TamarindV4::identify_disc(st.disc, serial, 0, false, false, &expect);
    g_session_disc_fp = id.toc_fingerprint;
    psx_lobby_set_disc_fp(g_session_disc_fp.c_str());
    g_session_netplay_disc_ok = id.netplay_ok && !id.toc_fingerprint.empty();
    if (g_session_netplay_disc_ok) return -1;
    const std::string& reason = id.netplay_message;
    std::fprintf(stderr, "tamarind: netplay refused \xE2\x80\x94 disc mount not valid for online (%s)\n",
                 reason.empty() ? "TOC fingerprint missing or policy failed" : reason.c_str());
    const std::string message =
        "This disc image cannot be used for online play, so the match cannot start.\n\n" +
        (reason.empty() ? std::string("Its track list could not be read or does not match the disc this build needs.")
                        : reason);
    return refuse_start("netplay_disc", "Disc not valid for online play", message.c_str(), seq);
}

// The netplay checks this start can make, and the match's local slot and
// slot count; -1 to go on, else the exit status.
int netplay_preconditions(StartState& st) {
    if (!st.netplay.enabled) return -1;
    if (int rc = netplay_disc(st); rc >= 0) return rc;
    if (!st.netplay.bind[0]) {
        std::fprintf(stderr, "tamarind: netplay refused \xE2\x80\x94 empty bind (bind='%s' peer='%s' session=%u)\n",
                     st.netplay.bind, st.netplay.peer, st.netplay.session_id);
        return refuse_start("netplay_address", "Match could not start",
                            "No address to listen on was given for this match, so it cannot start.",
                            s_player_message_seq);
    }
    int devices[kInputPlayers] = {};
    for (int i = 0; i < kInputPlayers; ++i) devices[i] = g_players[i].device != kDeviceNone ? 1 : 0;
    st.netplay.slot = netplay_local_slot(st.netplay.slot, st.netplay.input_player, devices);
    st.netplay.slots = netplay_slot_count(st.netplay.slots, st.game.players);
    netplay_content_plan(st.netplay);
    return -1;
}

// A match that cannot start: from the lobby it ends there, the player
// reading the refusal in the lobby (-1: the start goes on to the lobby);
// otherwise the start is refused.
int netplay_start_refused(const char* text, const char* kind, unsigned seq) {
    std::fprintf(stderr, "tamarind: netplay refused: %s\n", text);
    psx_lobby_set_last_error(text);
    if (!netplay_from_lobby()) return refuse_start(kind, "Match could not start", text, seq);
    // The code has no text of its own: the refusal explains the end.
    const std::string reason = text;
    netplay_soft_exit("netplay_host_profile_start_failed");
    netplay_set_exit_reason(reason.c_str());
    return -1;
}

}  // namespace

// An enabled match installs its host profile and starts its session before
// the guest runs; -1 to go on, else the exit status.
int netplay_session_start(StartState& st, const CPUState& ctx) {
    if (!st.netplay.enabled && !st.netplay.host_profile_required) return -1;
    if (psx_return_to_lobby_requested()) return -1;
    const unsigned seq = s_player_message_seq;
    const bool memory = ctx.read_word && ctx.write_word && ctx.read_half && ctx.write_half && ctx.read_byte &&
                        ctx.write_byte;
    const uint32_t available = memory ? static_cast<uint32_t>(psx_host_compiled_backend()) : 0;
    const int renderer = g_gl_active ? 1 : g_vk_active ? 2 : 0;
    const int banks = psx_mod_texture_banks_supported();
    std::string error;
    if (!psx_install_required_host_profile(st.netplay, available, netplay_profile_bios_backend(), renderer, banks,
                                           error)) {
        return netplay_start_refused(error.c_str(), "netplay_host_profile", seq);
    }
    if (const int code = psx_netplay_start(&st.netplay); code != 0) {
        return netplay_start_refused(netplay_start_failure(code, &st.netplay), "netplay_start", seq);
    }
    apply_netplay_local_viewport_aspect(true);
    return -1;
}

int netplay_first_admit() {
    if (!psx_netplay_active() || psx_return_to_lobby_requested()) return -1;
    if (!g_headless && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_QUIT);
    }
    std::printf("tamarind: netplay waiting for peer START + tick-0 admit\xE2\x80\xA6\n");
    std::fflush(stdout);
    netplay_barrier_admit(-1);
    if (psx_return_to_lobby_requested()) return -1;
    std::string reason;
    if (!psx_log_required_host_profile_settled(psx_cycle_count, psx_netplay_sim_tick(), reason)) {
        std::fprintf(stderr, "tamarind: netplay refused: %s\n", reason.c_str());
        if (!netplay_from_lobby()) return 1;
        netplay_soft_exit("netplay_host_profile_unsettled");
        return -1;
    }
    // Lockstep: the pacing is the session's, never the display's.
    g_netplay_vsync_forced_off = 1;
    apply_present_cadence();
    if (psx_idle_skip_setting()) {
        psx_idle_skip_set_enabled(0);
        std::printf("tamarind: netplay \xE2\x80\x94 idle_skip forced off\n");
    }
    g_auto_skip_fmv = 0;
    std::printf("tamarind: netplay lockstep armed (sim_tick=%u, vsync off)\n", psx_netplay_sim_tick());
    std::fflush(stdout);
    return -1;
}

namespace {

// The exit report after the run.
void exit_report(const CPUState& ctx) {
    write_exit_trace(ctx, "psx_cps_exit_trace.json");
    if (const char* v = psx_switch(PSX_SW_EXIT_HALT); v && v[0] && v[0] != '0') {
        psx_fatal_halt("top-level dispatch returned PC=0 (abnormal boot exit \xE2\x80\x94 inspect live)");
    }
    std::printf("tamarind runtime: execution completed, PC=0x%08X\n", ctx.pc);
    std::printf("tamarind runtime: [slice diag] slice_fired=%llu slice_irq_taken=%llu dirty_insns=%llu "
                "exit_pc=0x%08X reason=%u iter=%u dispatchable=%u dirty=%u in_text=%u want=%u\n",
                static_cast<unsigned long long>(g_slice_fired), static_cast<unsigned long long>(g_slice_irq_taken),
                static_cast<unsigned long long>(g_dirty_ram_insns_run), g_slice_exit_pc, g_slice_exit_reason,
                g_slice_exit_iter, g_slice_exit_dispatchable, g_slice_exit_dirty, g_slice_exit_in_text,
                g_slice_exit_want);
    std::fflush(stdout);
}

}  // namespace

std::string netplay_plan_with_cycle_scale(const std::string& plan, uint32_t scale, bool batch) {
    if (scale == 1) return plan;
    // Shared by every peer of every build: the plan when none was negotiated,
    // and the tag's high byte, one marker for each batch profile.
    static const char kDefaultPlan[] = "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c00000000";
    const uint32_t marker = batch ? 0x6D000000u : 0x6C000000u;
    const uint32_t tag = scale == 0 ? 0u : (scale & 0x00FFFFFFu) | marker;
    std::string out = plan.size() == 64 ? plan : std::string(kDefaultPlan);
    char tag_text[9];
    std::snprintf(tag_text, sizeof tag_text, "%08x", tag);
    static const char kHex[] = "0123456789abcdef";
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    for (int i = 0; i < 8; ++i) {
        char& digit = out[56 + size_t(i)];
        digit = kHex[value(digit) ^ value(tag_text[i])];
    }
    return out;
}

const PsxBiosBackend* netplay_profile_bios_backend() {
    for (uint32_t i = 0; i < psx_bios_builtin_registry_count; ++i) {
        if (psx_bios_builtin_registry[i] && psx_bios_builtin_registry[i] == psx_bios_active) return psx_bios_active;
    }
    return nullptr;
}

std::string g_session_disc_fp;
bool g_session_netplay_disc_ok = false;

int netplay_local_slot(int chosen, int input_player_hint, const int has_device[5]) {
    if (chosen >= 0 && chosen < 5) return chosen;
    if (has_device[0]) return 0;
    if (input_player_hint >= 0 && input_player_hint < 5 && has_device[input_player_hint]) return input_player_hint;
    int only = -1, count = 0;
    for (int i = 0; i < 5; ++i) {
        if (has_device[i]) {
            only = i;
            ++count;
        }
    }
    return count == 1 ? only : 0;
}

int savestate_disc_scope_at_start(int position) {
    return TamarindV4::disc_roster_savestate_scope(position, g_disc_metadata_roster.size(), g_program_discs);
}

int netplay_slot_count(int count, int game_players) {
    if (count <= 1) return game_players < 2 ? 2 : game_players > 5 ? 5 : game_players;
    return count > 5 ? 5 : count;
}

void guest_cpu_context_create(CPUState& ctx) {
    psx_cpu_context_reset(&ctx);
    psx_icache_reset();
}

std::string exit_trace_json(const CPUState& ctx) {
    std::string out = "{\n";
    hex_member(out, "final_pc", ctx.pc);
    hex_member(out, "final_ra", ctx.gpr[31]);
    hex_member(out, "final_sp", ctx.gpr[29]);
    char line[256];
    const uint64_t seq = g_fntrace_seq;
    std::snprintf(line, sizeof line, "  \"fntrace_seq\": %llu,\n", static_cast<unsigned long long>(seq));
    out += line;
    out += "  \"tail\": [\n";
    const uint64_t n = g_fntrace_ring ? (seq < 128 ? seq : 128) : 0;
    for (uint64_t i = seq - n; i < seq; ++i) {
        const uint32_t* e = g_fntrace_ring[i % FNTRACE_RING];
        std::snprintf(line, sizeof line,
                      "    {\"seq\":%llu,\"frame\":%u,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                      "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\"}%s\n",
                      static_cast<unsigned long long>(i), e[0], e[1], e[2], e[8], e[3], e[4], i + 1 < seq ? "," : "");
        out += line;
    }
    out += "  ],\n  \"stack\": [\n";
    const uint32_t base = (ctx.gpr[29] - 64u) & ~3u;
    for (uint32_t k = 0; k < 40; ++k) {
        const uint32_t addr = base + 4u * k;
        const uint32_t val = ctx.read_word ? ctx.read_word(addr) : 0;
        std::snprintf(line, sizeof line, "    {\"addr\":\"0x%08X\",\"val\":\"0x%08X\"}%s\n", addr, val,
                      k + 1 < 40 ? "," : "");
        out += line;
    }
    out += "  ]\n}\n";
    return out;
}

bool write_exit_trace(const CPUState& ctx, const std::filesystem::path& file) {
    return psx::atomic_write_file(file, exit_trace_json(ctx), nullptr);
}

int netplay_texture_banks_check(const StartState& st) {
    if (!st.netplay.enabled || !psx_mod_netplay_requires_texture_banks() || psx_mod_texture_banks_supported()) {
        return -1;
    }
    std::fprintf(stderr, "tamarind: this title's netplay profile requires OpenGL retained texture banks; the backend "
                         "is unavailable\n");
    return 1;
}

void netplay_content_plan(PsxNetplayConfig& config) {
    std::memset(config.content_fingerprint, 0, sizeof config.content_fingerprint);
    // The match's ticks start again from 0: a watermark left from before
    // would keep its first frames from being shown during a rollback.
    present_reset_sim_watermark();
    std::string plan;
    const PsxLobbyMatchCaps* caps = psx_lobby_match_caps();
    // A LAN match has no lobby to agree the content on: the plan stands for it.
    if (TamarindV4::mod_runtime_netplay_content_negotiation() &&
        (config.transport == PSX_NET_TRANSPORT_LAN || !(caps && caps->valid))) {
        plan = TamarindV4::mod_runtime_session_plan_fp();
    }
    // Peers running another guest cycle scale (or batch profile) must never
    // agree on one plan.
    if (const uint32_t scale = psx_guest_cycle_scale_config(); scale != 1) {
        plan = netplay_plan_with_cycle_scale(plan, scale, g_psx_gcs_batch != 0);
        std::printf("tamarind: netplay requires guest_cycle_scale %u, batch profile %d on every peer\n", scale,
                    g_psx_gcs_batch ? 1 : 0);
        std::fflush(stdout);
    }
    std::snprintf(config.content_fingerprint, sizeof config.content_fingerprint, "%s", plan.c_str());
}

void program_loader_read_the_mounted_disc() { psx_native_bios_set_disc_file_reader(psx_mod_read_disc_file); }

int guest_start_and_run(StartState& st, const char* argv0) {
    if (int rc = netplay_texture_banks_check(st); rc >= 0) return rc;
    gpu_set_vblank_callback(sdl_vblank_present);
    if (int rc = netplay_preconditions(st); rc >= 0) return rc;
    if (st.netplay.enabled && !psx_host_fp_environment_set_default()) {
        std::fprintf(stderr, "tamarind: canonical simulation FP setup failed\n");
        return refuse_start("netplay_fp", "Match could not start",
                            "This computer's floating-point set-up could not be made the same as the other player's.",
                            s_player_message_seq);
    }
    st.cpu = std::make_unique<CPUState>();
    CPUState& ctx = *st.cpu;
    guest_cpu_context_create(ctx);
    std::string error;
    if (!psx_prepare_native_bios_boot(ctx, st.disc.string(), error)) {
        std::fprintf(stderr, "tamarind: native kernel startup: %s\n", error.c_str());
        // A disc let through with a warning ends here when nothing on it
        // boots: the player is told why, as for the other refused starts.
        const unsigned seq = s_player_message_seq;
        const std::string message = "This disc image holds no game this program can start (" + error +
                                    ").\n\nSelected:\n" + st.disc.string();
        launcher_warning("Disc Could Not Be Started", message.c_str());
        return refuse_start("disc_not_bootable", "Disc Could Not Be Started", message.c_str(), seq);
    }
    psx_bios_hle_configure_native();
    program_loader_read_the_mounted_disc();
    psx_native_card_bind(&ctx);
    psx_idle_skip_set_hw_countdown_timing(1);
    psx_sched_save_context(&ctx, psx_sched_current_tcb(&ctx), ctx.pc);
    std::printf("tamarind: native kernel boot entry=0x%08x\n", ctx.pc);
    load_host_keymap(argv0);
    if (int rc = netplay_session_start(st, ctx); rc >= 0) return rc;
    openxr_ready_note_execution_start();
    if (int rc = initial_state(st); rc >= 0) return rc;
    psx_netplay_bind_guest_saves();
    memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
    psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
    debug_server_set_cpu(&ctx);
    psx_netplay_bind_cpu(&ctx);
    psx_selfcheck_set_host_hooks(selfcheck_pad_apply, psx_frontend_on_rb_snap_loaded);
    psx_selfcheck_init(&ctx, memory_get_bios_checksum(), st.game.entry_pc);
    psx_start_refusal_reset();
    std::printf("tamarind runtime: executing from PC=0x%08X\n", ctx.pc);
    std::printf("tamarind: thread scheduler = %s (PSX_HLE_SCHEDULER)\n",
                psx_hle_scheduler_enabled() ? "HLE (deterministic TCB)" : "LLE (host fibers)");
    std::fflush(stdout);
    // Once the CPU context is registered, whether or not the debug server
    // runs: the traces compare guest runs, not debug sessions.
    parity_trace_arm_from_switches();
    device_trace_arm_from_switches();
    if (int rc = netplay_first_admit(); rc >= 0) return rc;
    if (!psx_return_to_lobby_requested()) psx_scheduler_run(&ctx);
    if (psx_return_to_lobby_requested()) {
        st.returned_to_lobby = true;
        return -1;
    }
    exit_report(ctx);
    return -1;
}
