// Netplay as this build has it: no transport, lobby client, rollback engine
// or tick scheduler is built in. Every operation still exists, since many
// subsystems ask them every frame, and each gives the fixed answer that
// leaves no session possible: nothing is active, a start is refused and
// every tick is admitted at once.
#include "state/netplay_services.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/switches.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

namespace {

// Copies src cut to size - 1 characters, always terminated; nothing when
// the buffer is null or empty.
void put_text(char* text, uint64_t size, const char* src) {
    if (!text || size == 0) return;
    std::snprintf(text, static_cast<size_t>(size), "%s", src);
}

}  // namespace

extern "C" {

// ---- Session ----

int psx_netplay_active(void) { return 0; }
int psx_netplay_is_running(void) { return 0; }
int psx_netplay_ice_failed(void) { return 0; }
int psx_netplay_is_spectator(void) { return 0; }
int psx_netplay_host_spectates(void) { return 0; }
int psx_netplay_input_player(void) { return 0; }
uint32_t psx_netplay_sim_tick(void) { return 0; }
int psx_netplay_peer_seats(void) { return 0; }
int psx_netplay_seat_count(void) { return 0; }
int psx_netplay_sim_pad(int, uint32_t, uint16_t*) { return 0; }
int psx_netplay_content_note(const char*) { return 0; }
int psx_netplay_host_profile_register(const PsxHostCaps*, const PsxHostProfileCatalog*) { return 0; }
int psx_netplay_host_profile_selection(PsxHostMatch*) { return 0; }
int psx_netplay_host_profile_failed(void) { return 0; }
int psx_netplay_host_profile_ready(void) { return 0; }
int psx_netplay_host_profile_initial_settlement(uint64_t*, uint32_t*) { return 0; }
int psx_netplay_direct_loopback_scope(const PsxNetplayConfig*) { return 0; }
int psx_netplay_take_deferred_rb_sync(void) { return 0; }
int psx_netplay_local_view(void) { return 0; }
int psx_netplay_local_view_rect(int*, int*, int*, int*) { return 0; }
int psx_netplay_local_view_shed(void) { return 0; }
int psx_netplay_ice_stash_from_lobby(void) { return 0; }
int psx_netplay_ice_stash_held(void) { return 0; }
int psx_netplay_collective_transfer_active(void) { return 0; }
int psx_netplay_defer_recovery_for_transfer(void) { return 0; }
int psx_netplay_cd_bisect_active(void) { return 0; }
int psx_netplay_needs_local_sample(void) { return 0; }
int psx_netplay_input_desync(uint32_t*, uint32_t*, uint32_t*) { return 0; }
int psx_netplay_peer_disconnected(void) { return 0; }
int psx_netplay_is_host(void) { return 0; }
int psx_netplay_request_save(void) { return 0; }
int psx_netplay_request_load(void) { return 0; }
int psx_netplay_in_load_barrier(void) { return 0; }
int psx_netplay_consume_load_apply_failed(void) { return 0; }
int psx_netplay_remote_lead(void) { return 0; }
int psx_netplay_catchup_budget(void) { return 0; }
uint32_t psx_netplay_resolved_through(void) { return 0; }
uint32_t psx_netplay_hash_confirm_through(void) { return 0; }
int psx_netplay_rollback_mode(void) { return 0; }
int psx_netplay_is_resimulating(void) { return 0; }

int psx_netplay_start(PsxNetplayConfig*) { return -1; }
const char* psx_netplay_start_refusal_text(void) {
    return "This build has no netplay: it was built without the netplay library.";
}
int psx_netplay_local_slot(void) { return -1; }
int psx_netplay_local_port(void) { return -1; }
int psx_netplay_poll_admit(void) { return 1; }
int psx_netplay_input_delay(void) { return 2; }
int psx_netplay_running_liveness_timeout_ms(void) { return 1500; }
const char* psx_netplay_transport_name(void) { return "none"; }
const char* psx_netplay_host_profile_status(void) { return "host_profile_netplay_unavailable"; }
int psx_netplay_live_pad_buttons(uint16_t* out) {
    if (out) *out = 0xFFFF;  // active-low: nothing pressed
    return 0;
}
int psx_netplay_diag_snapshot(char arch[32], int* max_players, int* players) {
    put_text(arch, arch ? 32 : 0, "off");
    if (max_players) *max_players = 0;
    if (players) *players = 0;
    return 0;
}
void psx_netplay_link_diag(char* text, uint64_t size) { put_text(text, size, "off"); }
int psx_netplay_admit_wait_info(char* stall, int cap, uint32_t* tick, int* remote_lead) {
    put_text(stall, cap > 0 ? static_cast<uint64_t>(cap) : 0, "off");
    if (tick) *tick = 0;
    if (remote_lead) *remote_lead = 0;
    return 0;
}
int psx_netplay_release_pads(void) {
    sio_netplay_canonicalize_session_pads(2);
    return 0;
}

void psx_netplay_diag_tick(void) {}
void psx_netplay_present_local_view(void) {}
void psx_netplay_local_view_clear(void) {}
void psx_netplay_ice_stash_discard(void) {}
void psx_netplay_shutdown(void) {}
void psx_netplay_cold_reset(void) {}
void psx_netplay_stage_local(int, uint16_t) {}
void psx_netplay_pad_trace_dev(int, int, int, uint16_t) {}
void psx_netplay_on_rb_snap_loaded(void) {}
void psx_netplay_hc_fork_recovery_restart(void) {}
void psx_netplay_hc_fork_recovery_clear(void) {}
void psx_netplay_cd_bisect_arm(void) {}
void psx_netplay_touch_peer_liveness(void) {}
void psx_netplay_bind_guest_saves(void) {}
void psx_netplay_pump(void) {}
void psx_netplay_finish_frame(void) {}
void psx_netplay_catchup_consume_frame(void) {}
void psx_netplay_wait_recv(int) {}
void psx_netplay_bind_cpu(CPUState*) {}
void psx_netplay_poll_snap(CPUState*, uint32_t) {}

// ---- Lobby client ----

const char* psx_lobby_default_url(void) {
    const char* v = psx_switch(PSX_SW_NET_LOBBY_URL);
    if (v && *v) return v;
    return "ws://lobby.tamarind.invalid:8765";
}
int psx_lobby_connect(const char*) { return -1; }
int psx_lobby_create(const char*, int) { return -1; }
int psx_lobby_join(const char*) { return -1; }
int psx_lobby_leave(void) { return -1; }
int psx_lobby_kick(const char*) { return -1; }
int psx_lobby_move_member(const char*, int) { return -1; }
int psx_lobby_ice_take_hub(void) { return -1; }
int psx_lobby_spectator_slot(void) { return -1; }
int psx_lobby_local_wire_slot(void) { return -1; }
int psx_lobby_member_latency_ms(int) { return -1; }
int psx_lobby_set_match_caps(const PsxLobbyMatchCaps*) { return -1; }
int psx_lobby_mod_xfer_start(const char*) { return -1; }
int psx_lobby_mod_xfer_progress(void) { return -1; }
int psx_lobby_send_server_chat(const char*) { return -1; }
int psx_lobby_send_signal(const char*, const char*) { return -1; }
int psx_lobby_request_turn_credentials(void) { return -1; }
int psx_lobby_set_ready(int) { return -1; }
int psx_lobby_send_chat(const char*) { return -1; }
int psx_lobby_report_chat(int) { return -1; }
int psx_lobby_set_blocks(const char*) { return -1; }
int psx_lobby_automatch_request_rulesets(void) { return -1; }
int psx_lobby_automatch_queue(int) { return -1; }
int psx_lobby_automatch_cancel(void) { return -1; }
int psx_lobby_automatch_accept(void) { return -1; }
int psx_lobby_seat_move_self(int) { return -1; }
int psx_lobby_seat_swap_request(int) { return -1; }
int psx_lobby_seat_swap_respond(int) { return -1; }
int psx_lobby_request_start(void) { return -1; }
int psx_lobby_ready_message(void) { return -1; }
int psx_lobby_start_message(void) { return -1; }

int psx_lobby_connected(void) { return 0; }
int psx_lobby_connecting(void) { return 0; }
int psx_lobby_in_lobby(void) { return 0; }
int psx_lobby_is_host(void) { return 0; }
int psx_lobby_list_count(void) { return 0; }
int psx_lobby_online_count(void) { return 0; }
int psx_lobby_member_count(void) { return 0; }
int psx_lobby_member_is_host(int) { return 0; }
int psx_lobby_relay_host_pref(void) { return 0; }
int psx_lobby_host_relay_status(void) { return 0; }
int psx_lobby_relay_via_ice_pref(void) { return 0; }
int psx_lobby_ice_available(void) { return 0; }
int psx_lobby_host_ice_status(void) { return 0; }
int psx_lobby_allow_spectators_pref(void) { return 0; }
int psx_lobby_allow_spectators(void) { return 0; }
int psx_lobby_max_spectators(void) { return 0; }
int psx_lobby_spectator_count(void) { return 0; }
int psx_lobby_local_is_spectator(void) { return 0; }
int psx_lobby_need_mods_count(void) { return 0; }
int psx_lobby_need_mods_can_transfer(void) { return 0; }
int psx_lobby_encode_match_caps(const PsxLobbyMatchCaps*, char*, uint64_t) { return 0; }
int psx_lobby_decode_match_caps(const char*, PsxLobbyMatchCaps*) { return 0; }
int psx_lobby_server_chat_count(void) { return 0; }
int psx_lobby_poll_signal(char*, uint64_t, char*, uint64_t) { return 0; }
int psx_lobby_local_ready(void) { return 0; }
int psx_lobby_all_ready(void) { return 0; }
int psx_lobby_automatch_available(void) { return 0; }
int psx_lobby_automatch_ruleset_count(void) { return 0; }
int psx_lobby_automatch_state(void) { return 0; }
int psx_lobby_automatch_queued_secs(void) { return 0; }
int psx_lobby_automatch_pool(void) { return 0; }
int psx_lobby_automatch_room(void) { return 0; }
int psx_lobby_seat_swap_incoming(void) { return 0; }
int psx_lobby_seat_swap_outgoing(void) { return 0; }
int psx_lobby_chat_count(void) { return 0; }
int psx_lobby_handoff_active(void) { return 0; }
int psx_lobby_launch_pending(void) { return 0; }

const void* psx_lobby_list_get(int) { return nullptr; }
const void* psx_lobby_online_get(int) { return nullptr; }
const void* psx_lobby_member_get(int) { return nullptr; }
const void* psx_lobby_need_mods_get(int) { return nullptr; }
const void* psx_lobby_server_chat_get(int) { return nullptr; }
const void* psx_lobby_chat_get(int) { return nullptr; }
const void* psx_lobby_automatch_ruleset_get(int) { return nullptr; }
const void* psx_lobby_automatch_found_get(void) { return nullptr; }
void* psx_lobby_ice_take_guest_agent(void) { return nullptr; }

const char* psx_lobby_display_name(void) { return ""; }
const char* psx_lobby_player_id(void) { return ""; }
const char* psx_lobby_host_player_id(void) { return ""; }
const char* psx_lobby_disc_fp(void) { return ""; }
const char* psx_lobby_ice_launch_error(void) { return ""; }
const char* psx_lobby_automatch_error(void) { return ""; }
const char* psx_lobby_game_version(void) { return "0.1.0"; }
int psx_lobby_spectator_slot_base(void) { return 64; }
int psx_lobby_seat_valid(int seat) { return static_cast<unsigned>(seat) < 8u ? 1 : 0; }

// Handed out read-only and never written, so they stay zero-filled.
static const PsxLobbyJoinInfo s_join_info{};
static const PsxLobbyMatchCaps s_match_caps{};
static const PsxLobbyOffer s_mod_offer{};
static const PsxLobbyOffer s_bios_offer{};
static const PsxLobbyOffer s_memcard_offer{};
static const PsxLobbyTurnCredentials s_turn_credentials{};
const PsxLobbyJoinInfo* psx_lobby_join_info(void) { return &s_join_info; }
static const PsxLobbyMatchCaps* s_match_caps_for_test = nullptr;
const PsxLobbyMatchCaps* psx_lobby_match_caps(void) {
    return s_match_caps_for_test ? s_match_caps_for_test : &s_match_caps;
}
void psx_lobby_set_match_caps_for_test(const PsxLobbyMatchCaps* caps) { s_match_caps_for_test = caps; }
const PsxLobbyOffer* psx_lobby_mod_offer(void) { return &s_mod_offer; }
const PsxLobbyTurnCredentials* psx_lobby_turn_credentials(void) { return &s_turn_credentials; }
const PsxLobbyOffer* psx_lobby_bios_offer(void) { return &s_bios_offer; }
const PsxLobbyOffer* psx_lobby_memcard_offer(void) { return &s_memcard_offer; }

int psx_lobby_mod_xfer_failed(char* text, uint64_t size) {
    put_text(text, size, "");
    return 0;
}
int psx_lobby_json_str(const char*, const char*, char* text, uint64_t size) {
    put_text(text, size, "");
    return 0;
}
int psx_lobby_settle_session_bios(char* token, uint64_t size, int32_t* mode, char* detail, uint64_t detail_size) {
    static const char kOwnBios[] = "zovirarodu";
    if (!token || size < 9) return -1;
    put_text(token, size, kOwnBios);
    if (mode) *mode = 0;
    put_text(detail, detail_size, "");
    return 0;
}
int psx_lobby_replay_room(const char*, char* text, uint64_t size) {
    put_text(text, size, "this build has no lobby client");
    return -1;
}
int psx_lobby_ingest_record(const char*, char* text, uint64_t size) {
    put_text(text, size, "this build has no lobby client");
    return -1;
}

void psx_lobby_disconnect(void) {}
void psx_lobby_set_display_name(const char*) {}
void psx_lobby_pump(void) {}
void psx_lobby_request_list(void) {}
void psx_lobby_set_game_identity(const char*, const char*) {}
void psx_lobby_set_disc_fp(const char*) {}
void psx_lobby_set_max_slots(int) {}
void psx_lobby_set_relay_host_pref(int) {}
void psx_lobby_host_relay_release_port(void) {}
void psx_lobby_set_relay_via_ice_pref(int) {}
void psx_lobby_ice_discard(void) {}
void psx_lobby_ice_destroy_agent(void*) {}
void psx_lobby_set_allow_spectators(int) {}
void psx_lobby_set_mod_offer(const PsxLobbyOffer*) {}
void psx_lobby_mod_xfer_cancel(void) {}
void psx_lobby_set_local_match_caps(const PsxLobbyMatchCaps*) {}
void psx_lobby_resume_waiting_room_rtt(void) {}
void psx_lobby_clear_signals(void) {}
void psx_lobby_set_ice_signal_accept(int) {}
void psx_lobby_set_bios_offer(const PsxLobbyOffer*) {}
void psx_lobby_set_memcard_offer(const PsxLobbyOffer*) {}
void psx_lobby_automatch_refuse_local(void) {}
void psx_lobby_seat_swap_clear(void) {}
void psx_lobby_chat_clear(void) {}
void psx_lobby_set_last_error(const char*) {}
void psx_lobby_clear_launch_pending(void) {}

// ---- Rollback engine ----

int psx_netplay_rb_active(void) { return 0; }
int psx_netplay_rb_is_resimulating(void) { return 0; }
int psx_netplay_rb_tip_holding(void) { return 0; }
int psx_netplay_rb_top_level_resume_active(void) { return 0; }
int psx_netplay_rb_recover_null_pc(CPUState*, uint32_t*) { return 0; }
int psx_netplay_rb_begin_rewind(uint32_t) { return 0; }
int psx_netplay_rb_tip_extend(void) { return 0; }
int psx_netplay_rb_rewind_suppressed(void) { return 0; }
int psx_netplay_rb_fmv_defer_rewind(void) { return 0; }
int psx_netplay_rb_fmv_media_active(void) { return 0; }
int psx_netplay_rb_lockstep_no_invent(void) { return 0; }
int psx_netplay_rb_fmv_settle_active(void) { return 0; }
int psx_netplay_rb_fmv_desync_hold(void) { return 0; }
int psx_netplay_rb_post_fmv_heal_eligible(void) { return 0; }
int psx_netplay_rb_fmv_episode_unsafe(void) { return 0; }
int psx_netplay_rb_media_kf_probe_match(void) { return 0; }
int psx_netplay_rb_media_kf_on_ready(void) { return 0; }
int psx_netplay_rb_media_kf_busy(void) { return 0; }
int psx_netplay_rb_take_promote_sweep(void) { return 0; }
int psx_netplay_rb_fmv_unlock_grace_active(void) { return 0; }
int psx_netplay_rb_boot_dig0_gate(void) { return 0; }
uint32_t psx_netplay_rb_boot_dig0_mismatch_since_ms(void) { return 0; }
uint32_t psx_netplay_rb_episode_target(void) { return 0; }
int psx_netplay_rb_tip_hold_invent_slack(void) { return 0; }
int psx_netplay_rb_tip_hold_rereplay_pending(void) { return 0; }
uint32_t psx_netplay_rb_tip_hold_rereplay_from(void) { return 0; }
int psx_netplay_rb_tip_runway(void) { return 0; }
int psx_netplay_rb_ignore_peer_frame_commit(void) { return 0; }
int psx_netplay_rb_abort_resim_core_mismatch(void) { return 0; }
int psx_netplay_rb_load_pending(void) { return 0; }
int psx_netplay_rb_baseline_fork_cap(void) { return 0; }
int psx_netplay_rb_try_admit(uint32_t) { return 0; }
uint32_t psx_netplay_rb_confirmed_frontier(void) { return 0; }
uint32_t psx_netplay_rb_confirmed_remaining(void) { return 0; }
uint32_t psx_netplay_rb_episode_count(void) { return 0; }
uint32_t psx_netplay_rb_take_replay_ticks(void) { return 0; }
uint64_t psx_netplay_rb_replay_ticks_total(void) { return 0; }
int psx_netplay_rb_phase(void) { return 0; }
uint32_t psx_netplay_rb_snap_count(void) { return 0; }
uint32_t psx_netplay_rb_sticky_bb_pc(void) { return 0; }
uint32_t psx_netplay_rb_rtt_estimate_ms(void) { return 0; }

CPUState* psx_netplay_rb_cpu_for_present_digest(CPUState* out, const CPUState* cpu) {
    if (!out || !cpu) return out;
    if (out != cpu) std::memcpy(out, cpu, sizeof *out);
    out->pc = 0;
    return out;
}

void psx_netplay_rb_bind(void) {}
void psx_netplay_rb_start(void) {}
void psx_netplay_rb_restart_after_load(void) {}
void psx_netplay_rb_shutdown(void) {}
void psx_netplay_rb_cold_reset(void) {}
void psx_netplay_rb_poll(CPUState*, uint32_t) {}
void psx_netplay_rb_flush_resume(void) {}
void psx_netplay_rb_request_snap(void) {}
void psx_netplay_rb_clear_fmv_desync_hold(void) {}
void psx_netplay_rb_request_post_fmv_heal_kf(void) {}
void psx_netplay_rb_poll_replay_stall(void) {}
void psx_netplay_rb_pump(void) {}
void psx_netplay_rb_boot_dig0_note_local(uint64_t) {}
void psx_netplay_rb_boot_dig0_note_peer(uint64_t) {}
void psx_netplay_rb_tip_hold_block_quiet(void) {}
void psx_netplay_rb_finish_frame(void) {}
void psx_netplay_rb_ownership_step(void) {}

// ---- Tick scheduler ----

uint32_t np_sched_wire_for_sim(uint32_t tick) { return tick; }
int np_sched_real_delay_enabled(void) { return 1; }
int np_sched_pre_admit(uint32_t) { return 0; }
int np_sched_on_remote_miss(uint32_t, int, int, int, int, const char** reason) {
    if (reason) *reason = "stub";
    return 1;
}
const char* np_sched_admit_stall_tag(void) { return ""; }
void np_sched_bind(void) {}
void np_sched_reset_session(void) {}
void np_sched_sync_delay_from_session(void) {}
void np_sched_note_remote_hit(uint32_t) {}
void np_sched_post_admit(uint32_t) {}
void np_sched_set_admit_stall(const char*) {}
void np_sched_clear_admit_stall(void) {}
void np_sched_note_mispredict(uint32_t) {}
void np_sched_note_episode_boundary(uint32_t) {}
void psx_netplay_timesync_on_episode_boundary(uint32_t) {}
void np_sched_arm_absurd_invent_catchup(void) {}

}  // extern "C"
