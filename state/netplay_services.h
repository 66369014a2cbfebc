/* The netplay session, lobby client, rollback engine and tick scheduler as
 * this build has them: none of them is built in, and every operation gives a
 * fixed answer that together make a session impossible. The operations that
 * other headers already declare (state_hooks.h, host_frame_state.h,
 * session_services.h) are defined beside these. */
#ifndef TAMARIND_STATE_NETPLAY_SERVICES_H
#define TAMARIND_STATE_NETPLAY_SERVICES_H

#include <stdint.h>

#include "cpu_state.h"
#include "state/netplay_profiles.h"
#include "state/session_services.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lobby records handed out by pointer; in this build always zero-filled. */
typedef struct PsxLobbyMatchCaps {
    int valid;
    /* The match's display aspect (its picture width and height). */
    uint32_t aspect_width;
    uint32_t aspect_height;
    uint32_t caps[8];
} PsxLobbyMatchCaps;
typedef struct PsxLobbyJoinInfo {
    uint32_t valid;
    char room[64];
    char address[64];
    int slot;
    uint32_t ice_hub_seat; /* the seat joins through an ICE hub */
} PsxLobbyJoinInfo;
typedef struct PsxLobbyOffer {
    int present;
    char name[64];
    uint64_t size;
    uint8_t digest[32];
} PsxLobbyOffer;
typedef struct PsxLobbyTurnCredentials {
    int valid;
    char user[64];
    char password[64];
    char url[128];
} PsxLobbyTurnCredentials;

/* ---- Session ---- */
int psx_netplay_is_running(void);
int psx_netplay_ice_failed(void);
int psx_netplay_is_spectator(void);
int psx_netplay_host_spectates(void);
int psx_netplay_peer_seats(void);
int psx_netplay_seat_count(void);
int psx_netplay_sim_pad(int seat, uint32_t tick, uint16_t* buttons);
int psx_netplay_content_note(const char* what);
/* The local capability record and the title's catalog (null, null: forget
 * them); 0: refused. */
int psx_netplay_host_profile_register(const PsxHostCaps* caps, const PsxHostProfileCatalog* catalog);
/* Fills the first five fields of out (name .. selected_sha256); 0: none. */
int psx_netplay_host_profile_selection(PsxHostMatch* out);
int psx_netplay_host_profile_failed(void);
int psx_netplay_host_profile_ready(void);
int psx_netplay_host_profile_initial_settlement(uint64_t* cycles, uint32_t* tick);
int psx_netplay_direct_loopback_scope(const PsxNetplayConfig* config);
int psx_netplay_take_deferred_rb_sync(void);
int psx_netplay_local_view(void);
// The VRAM rectangle a local pair view shows: 1 with it, 0 when there is none.
int psx_netplay_local_view_rect(int* x, int* y, int* w, int* h);
int psx_netplay_local_view_shed(void);
int psx_netplay_ice_stash_from_lobby(void);
int psx_netplay_ice_stash_held(void);
int psx_netplay_collective_transfer_active(void);
int psx_netplay_defer_recovery_for_transfer(void);
int psx_netplay_needs_local_sample(void);
int psx_netplay_peer_disconnected(void);
int psx_netplay_in_load_barrier(void);
int psx_netplay_consume_load_apply_failed(void);
int psx_netplay_remote_lead(void);
uint32_t psx_netplay_hash_confirm_through(void);
/* -1: a session cannot be started in this build. */
int psx_netplay_start(PsxNetplayConfig* config);
/* The report text a refused start would give. */
const char* psx_netplay_start_refusal_text(void);
int psx_netplay_local_slot(void);
int psx_netplay_local_port(void);
int psx_netplay_poll_admit(void);
int psx_netplay_input_delay(void);
int psx_netplay_running_liveness_timeout_ms(void);
const char* psx_netplay_transport_name(void);
const char* psx_netplay_host_profile_status(void);
int psx_netplay_live_pad_buttons(uint16_t* out);
void psx_netplay_link_diag(char* text, uint64_t size);
int psx_netplay_release_pads(void);
void psx_netplay_diag_tick(void);
void psx_netplay_present_local_view(void);
void psx_netplay_local_view_clear(void);
void psx_netplay_ice_stash_discard(void);
void psx_netplay_stage_local(int seat, uint16_t buttons);
/* The staged pad of a player: source 1 is the device itself. */
void psx_netplay_pad_trace_dev(int player, int source, int start_held, uint16_t buttons);
void psx_netplay_hc_fork_recovery_restart(void);
void psx_netplay_hc_fork_recovery_clear(void);
void psx_netplay_cd_bisect_arm(void);
void psx_netplay_touch_peer_liveness(void);
void psx_netplay_bind_guest_saves(void);
void psx_netplay_pump(void);
void psx_netplay_wait_recv(int timeout_ms);
void psx_netplay_bind_cpu(CPUState* cpu);

/* ---- Lobby client ---- */
/* PSX_NET_LOBBY_URL when set and not empty, else the built-in server. */
const char* psx_lobby_default_url(void);
int psx_lobby_connect(const char* url);
int psx_lobby_create(const char* name, int max_slots);
int psx_lobby_join(const char* room);
int psx_lobby_leave(void);
int psx_lobby_kick(const char* player);
int psx_lobby_move_member(const char* player, int seat);
int psx_lobby_ice_take_hub(void);
int psx_lobby_spectator_slot(void);
int psx_lobby_local_wire_slot(void);
int psx_lobby_member_latency_ms(int index);
int psx_lobby_set_match_caps(const PsxLobbyMatchCaps* caps);
int psx_lobby_mod_xfer_start(const char* mod);
int psx_lobby_mod_xfer_progress(void);
int psx_lobby_send_server_chat(const char* text);
int psx_lobby_send_signal(const char* to, const char* text);
int psx_lobby_request_turn_credentials(void);
int psx_lobby_set_ready(int ready);
int psx_lobby_send_chat(const char* text);
int psx_lobby_report_chat(int index);
int psx_lobby_set_blocks(const char* list);
int psx_lobby_automatch_request_rulesets(void);
int psx_lobby_automatch_queue(int ruleset);
int psx_lobby_automatch_cancel(void);
int psx_lobby_automatch_accept(void);
int psx_lobby_seat_move_self(int seat);
int psx_lobby_seat_swap_request(int seat);
int psx_lobby_seat_swap_respond(int accept);
int psx_lobby_request_start(void);
int psx_lobby_ready_message(void);
int psx_lobby_start_message(void);
int psx_lobby_connected(void);
int psx_lobby_connecting(void);
int psx_lobby_in_lobby(void);
int psx_lobby_is_host(void);
int psx_lobby_list_count(void);
int psx_lobby_online_count(void);
int psx_lobby_member_count(void);
int psx_lobby_member_is_host(int index);
int psx_lobby_relay_host_pref(void);
int psx_lobby_host_relay_status(void);
int psx_lobby_relay_via_ice_pref(void);
int psx_lobby_ice_available(void);
int psx_lobby_host_ice_status(void);
int psx_lobby_allow_spectators_pref(void);
int psx_lobby_allow_spectators(void);
int psx_lobby_max_spectators(void);
int psx_lobby_spectator_count(void);
int psx_lobby_local_is_spectator(void);
int psx_lobby_need_mods_count(void);
int psx_lobby_need_mods_can_transfer(void);
int psx_lobby_encode_match_caps(const PsxLobbyMatchCaps* caps, char* text, uint64_t size);
int psx_lobby_decode_match_caps(const char* text, PsxLobbyMatchCaps* caps);
int psx_lobby_server_chat_count(void);
int psx_lobby_poll_signal(char* from, uint64_t from_size, char* text, uint64_t size);
int psx_lobby_local_ready(void);
int psx_lobby_all_ready(void);
int psx_lobby_automatch_available(void);
int psx_lobby_automatch_ruleset_count(void);
int psx_lobby_automatch_state(void);
int psx_lobby_automatch_queued_secs(void);
int psx_lobby_automatch_pool(void);
int psx_lobby_automatch_room(void);
int psx_lobby_seat_swap_incoming(void);
int psx_lobby_seat_swap_outgoing(void);
int psx_lobby_chat_count(void);
int psx_lobby_handoff_active(void);
int psx_lobby_launch_pending(void);
const void* psx_lobby_list_get(int index);
const void* psx_lobby_online_get(int index);
const void* psx_lobby_member_get(int index);
const void* psx_lobby_need_mods_get(int index);
const void* psx_lobby_server_chat_get(int index);
const void* psx_lobby_chat_get(int index);
const void* psx_lobby_automatch_ruleset_get(int index);
const void* psx_lobby_automatch_found_get(void);
void* psx_lobby_ice_take_guest_agent(void);
const char* psx_lobby_display_name(void);
const char* psx_lobby_player_id(void);
const char* psx_lobby_host_player_id(void);
const char* psx_lobby_disc_fp(void);
const char* psx_lobby_ice_launch_error(void);
const char* psx_lobby_automatch_error(void);
const char* psx_lobby_game_version(void);
int psx_lobby_spectator_slot_base(void);
/* 1 for seats 0..7, else 0. */
int psx_lobby_seat_valid(int seat);
const PsxLobbyJoinInfo* psx_lobby_join_info(void);
const PsxLobbyMatchCaps* psx_lobby_match_caps(void);
/* Tests: the record psx_lobby_match_caps hands out (null: the zero one). */
void psx_lobby_set_match_caps_for_test(const PsxLobbyMatchCaps* caps);
const PsxLobbyOffer* psx_lobby_mod_offer(void);
const PsxLobbyTurnCredentials* psx_lobby_turn_credentials(void);
const PsxLobbyOffer* psx_lobby_bios_offer(void);
const PsxLobbyOffer* psx_lobby_memcard_offer(void);
int psx_lobby_mod_xfer_failed(char* text, uint64_t size);
int psx_lobby_json_str(const char* json, const char* key, char* text, uint64_t size);
/* The BIOS both sides run: always this build's own; -1 when the token
 * buffer cannot hold it. */
int psx_lobby_settle_session_bios(char* token, uint64_t size, int32_t* mode, char* detail, uint64_t detail_size);
int psx_lobby_replay_room(const char* room, char* text, uint64_t size);
int psx_lobby_ingest_record(const char* record, char* text, uint64_t size);
void psx_lobby_disconnect(void);
void psx_lobby_set_display_name(const char* name);
void psx_lobby_pump(void);
void psx_lobby_request_list(void);
void psx_lobby_set_game_identity(const char* title, const char* serial);
void psx_lobby_set_disc_fp(const char* fingerprint);
void psx_lobby_set_max_slots(int slots);
void psx_lobby_set_relay_host_pref(int on);
void psx_lobby_host_relay_release_port(void);
void psx_lobby_set_relay_via_ice_pref(int on);
void psx_lobby_ice_discard(void);
void psx_lobby_ice_destroy_agent(void* agent);
void psx_lobby_set_allow_spectators(int on);
void psx_lobby_set_mod_offer(const PsxLobbyOffer* offer);
void psx_lobby_mod_xfer_cancel(void);
void psx_lobby_set_local_match_caps(const PsxLobbyMatchCaps* caps);
void psx_lobby_resume_waiting_room_rtt(void);
void psx_lobby_clear_signals(void);
void psx_lobby_set_ice_signal_accept(int on);
void psx_lobby_set_bios_offer(const PsxLobbyOffer* offer);
void psx_lobby_set_memcard_offer(const PsxLobbyOffer* offer);
void psx_lobby_automatch_refuse_local(void);
void psx_lobby_seat_swap_clear(void);
void psx_lobby_chat_clear(void);
void psx_lobby_set_last_error(const char* text);
void psx_lobby_clear_launch_pending(void);

/* ---- Rollback engine ---- */
int psx_netplay_rb_active(void);
int psx_netplay_rb_is_resimulating(void);
int psx_netplay_rb_top_level_resume_active(void);
int psx_netplay_rb_begin_rewind(uint32_t tick);
int psx_netplay_rb_tip_extend(void);
int psx_netplay_rb_rewind_suppressed(void);
int psx_netplay_rb_fmv_defer_rewind(void);
int psx_netplay_rb_fmv_media_active(void);
int psx_netplay_rb_lockstep_no_invent(void);
int psx_netplay_rb_fmv_settle_active(void);
int psx_netplay_rb_fmv_desync_hold(void);
int psx_netplay_rb_post_fmv_heal_eligible(void);
int psx_netplay_rb_fmv_episode_unsafe(void);
int psx_netplay_rb_media_kf_probe_match(void);
int psx_netplay_rb_media_kf_on_ready(void);
int psx_netplay_rb_media_kf_busy(void);
int psx_netplay_rb_take_promote_sweep(void);
int psx_netplay_rb_fmv_unlock_grace_active(void);
int psx_netplay_rb_boot_dig0_gate(void);
uint32_t psx_netplay_rb_boot_dig0_mismatch_since_ms(void);
uint32_t psx_netplay_rb_episode_target(void);
int psx_netplay_rb_tip_hold_invent_slack(void);
int psx_netplay_rb_tip_hold_rereplay_pending(void);
uint32_t psx_netplay_rb_tip_hold_rereplay_from(void);
int psx_netplay_rb_tip_runway(void);
int psx_netplay_rb_ignore_peer_frame_commit(void);
int psx_netplay_rb_abort_resim_core_mismatch(void);
int psx_netplay_rb_load_pending(void);
int psx_netplay_rb_baseline_fork_cap(void);
int psx_netplay_rb_try_admit(uint32_t tick);
uint32_t psx_netplay_rb_confirmed_frontier(void);
uint32_t psx_netplay_rb_confirmed_remaining(void);
uint32_t psx_netplay_rb_episode_count(void);
uint32_t psx_netplay_rb_take_replay_ticks(void);
uint64_t psx_netplay_rb_replay_ticks_total(void);
int psx_netplay_rb_phase(void);
uint32_t psx_netplay_rb_snap_count(void);
uint32_t psx_netplay_rb_rtt_estimate_ms(void);
/* A copy of cpu with pc 0, so a digest of it does not depend on where the
 * guest stopped; out, or null when either is null. */
CPUState* psx_netplay_rb_cpu_for_present_digest(CPUState* out, const CPUState* cpu);
void psx_netplay_rb_bind(void);
void psx_netplay_rb_start(void);
void psx_netplay_rb_restart_after_load(void);
void psx_netplay_rb_shutdown(void);
void psx_netplay_rb_cold_reset(void);
void psx_netplay_rb_poll(CPUState* ctx, uint32_t pc);
void psx_netplay_rb_request_snap(void);
void psx_netplay_rb_clear_fmv_desync_hold(void);
void psx_netplay_rb_request_post_fmv_heal_kf(void);
void psx_netplay_rb_poll_replay_stall(void);
void psx_netplay_rb_pump(void);
void psx_netplay_rb_boot_dig0_note_local(uint64_t digest);
void psx_netplay_rb_boot_dig0_note_peer(uint64_t digest);
void psx_netplay_rb_tip_hold_block_quiet(void);
void psx_netplay_rb_finish_frame(void);
void psx_netplay_rb_ownership_step(void);

/* ---- Tick scheduler ---- */
uint32_t np_sched_wire_for_sim(uint32_t tick);
int np_sched_real_delay_enabled(void);
int np_sched_pre_admit(uint32_t tick);
/* Sets *reason to "stub" when reason is given; 1. */
int np_sched_on_remote_miss(uint32_t tick, int seat, int have, int need, int lead, const char** reason);
const char* np_sched_admit_stall_tag(void);
void np_sched_bind(void);
void np_sched_reset_session(void);
void np_sched_sync_delay_from_session(void);
void np_sched_note_remote_hit(uint32_t tick);
void np_sched_post_admit(uint32_t tick);
void np_sched_set_admit_stall(const char* tag);
void np_sched_clear_admit_stall(void);
void np_sched_note_mispredict(uint32_t tick);
void np_sched_note_episode_boundary(uint32_t tick);
void psx_netplay_timesync_on_episode_boundary(uint32_t tick);
void np_sched_arm_absurd_invent_catchup(void);

#ifdef __cplusplus
}
#endif

#endif
