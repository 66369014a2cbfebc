/* What the host frame uses of savestates, rewind, replay, scripted capture,
 * the determinism self-check and the netplay session, once per vertical
 * blank: their per-frame hooks, the overlays they draw over the picture, and
 * the netplay queries that steer pacing and presentation. */
#ifndef TAMARIND_STATE_HOST_FRAME_STATE_H
#define TAMARIND_STATE_HOST_FRAME_STATE_H

#include <stdint.h>

#include "state/netplay_config.h"
#include "state/netplay_title_profile.h" /* whether the title allows states in a session */

#ifdef __cplusplus
extern "C" {
#endif

/* Savestates and their menu. Read-and-clear flags of the last state load. */
int savestate_take_load_failed(void);
int savestate_take_load_completed(void);
int savestate_title_blocked(void);
/* The notice shown instead of the key help (null: none); the length of a
 * new notice, 0 when it did not change. */
int psx_savestate_menu_set_unavailable(const char* text);
/* The selection is clamped to 0..11; returns the open flag. */
int psx_savestate_menu_set_state(int open, int slot);
int psx_savestate_menu_needs_present(void);
/* The save-state menu drawn as an ARGB image (1 when shown). */
int psx_savestate_menu_overlay_image(const uint32_t** pixels, int* w, int* h);
/* A slot was written: the menu reads its slots again. */
void psx_savestate_menu_note_slots_changed(void);
/* Slot 0..12 (12 = quick) has a file; its modification time (seconds); its
 * thumbnail scaled into w x h ARGB pixels. */
int savestate_slot_exists(int slot);
int savestate_slot_mtime(int slot, int64_t* mtime);
int savestate_read_thumb(int slot, uint32_t* pixels, int w, int h);

/* Rewind. */
int psx_rewind_is_open(void);
int psx_rewind_title_blocked(void);
void psx_rewind_note_frame(void);
void psx_rewind_present_tick(uint32_t ms);
int psx_rewind_needs_present(void);
/* The rewind strip as an ARGB image (1), and how far it has slid in (0..1). */
int psx_rewind_overlay_image(const uint32_t** pixels, int* w, int* h);
float psx_rewind_slide(void);
/* The rewind strip's navigation inputs as held now; it steps and restores by
 * itself. */
void psx_rewind_nav_held(int back, int forward, int confirm, int cancel, uint32_t now_ms);

/* Scripted capture. */
void psx_capture_begin(void);
/* 1 when the capture is complete (or failed) and the run should end. */
int psx_capture_vblank(void);
/* 1 with the held pad words when a script is loaded (port2 -1 when the script
 * has no player-2 line); else 0 with nothing pressed. */
int psx_capture_input(int* port1, int* port2);
int psx_capture_active(void);
int psx_capture_failed(void);
uint64_t psx_capture_frame_index(void);
/* The presenting side: whether the next picture may be captured, and the
 * picture (RGB rows, top first). */
int psx_capture_wants_readback(void);
void psx_capture_store_frame(const uint8_t* rgb, int width, int height);
/* Every block of output sample frames (stereo 16-bit). */
void psx_capture_audio(const void* samples, uint32_t sample_frames);

/* Determinism self-check. */
void psx_selfcheck_flush_load(void);
int psx_selfcheck_input_locked(void);
int psx_selfcheck_resim_active(void);
void psx_selfcheck_finish_frame(int flag);

/* What host input asks of replays, the self-check, rewind, savestates and
 * netplay. */
int replay_session_owns_p1(void);
/* Fills a pseudo-random pad word while the self-check mashes buttons. */
int psx_selfcheck_mash_override(uint16_t* word);
void psx_selfcheck_note_pad(int port, uint16_t buttons, uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3, uint8_t type);
/* The Start-button diagnostics are in state/netplay_config.h. */
int netplay_sdl_start_held(int player);
/* The local player's port in a netplay session (0..4; other values: none). */
int psx_netplay_input_player(void);
void netplay_soft_exit(const char* reason);
/* The netplay host's save and load of the menu's slot; non-zero when queued. */
int psx_netplay_request_save(void);
int psx_netplay_request_load(void);
/* A rewind restore happened. */
void psx_netplay_on_rb_snap_loaded(void);
/* A machine state was restored: the replay recorder or player hears of it. */
void replay_session_on_state_restore(void);
/* The pause refusal start-up installs: refuses while netplay is active. */
int host_pause_refuse_netplay(const char* name);
/* Opens or closes the rewind strip; 1 when it did. */
int psx_rewind_toggle(void);
int psx_rewind_set_title_blocked(int on);
void savestate_set_title_blocked(int on);
/* Queue a save or load of slot 0..12 (12 = quick); non-zero when queued. */
int savestate_request_save(int slot);
int savestate_request_load(int slot);
/* The save-state folder ("" when none). */
const char* savestate_root_dir(void);
/* Replay frames run so far. */
uint64_t replay_frontend_frame(void);
/* 1 once a machine state was restored into the guest. */
int savestate_restored_into_guest(void);

/* Netplay session queries (no session exists in this system). */
int psx_netplay_is_resimulating(void);
int psx_netplay_is_host(void);
void psx_netplay_finish_frame(void);
int psx_netplay_catchup_budget(void);
void psx_netplay_catchup_consume_frame(void);
void psx_netplay_rb_flush_resume(void);
int psx_netplay_rb_tip_holding(void);
void netplay_barrier_admit(int input_word);
uint64_t netplay_note_present(void);
/* Shows the last frame again, at most once per guest frame period. */
void netplay_hold_last_present_tick(void);
uint32_t psx_netplay_sim_tick(void);

#ifdef __cplusplus
}
#endif

#endif
