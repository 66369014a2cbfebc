/* What the start-up and the teardown use of the savestate, rewind, replay,
 * capture and netplay services: the netplay configuration, the capture
 * option reader and the shutdown entry points. */
#ifndef TAMARIND_STATE_SESSION_SERVICES_H
#define TAMARIND_STATE_SESSION_SERVICES_H

#include <stdint.h>

#include "state/netplay_config.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_netplay_cold_reset(void);
void psx_netplay_shutdown(void);

/* Replay values given on the command line. */
extern const char* g_replay_cli_path;
extern const char* g_replay_cli_verdict;
extern int g_replay_cli_fast;
void replay_frontend_reset(void);
/* 1 when a recording waits for its terminal boundary checkpoint: the host
 * frame answers it through the source it installs (the frame's inputs up to
 * the boundary are all recorded); 0 without one. */
int replay_terminal_boundary_pending(void);
void replay_set_terminal_boundary_source(int (*pending)(void));
void replay_session_checkpoint_at_boundary(void);
void replay_frontend_shutdown(void);

void psx_rewind_shutdown(void);
/* Drops the rewind history (a disc change makes it unusable); how many
 * entries were dropped. */
int psx_rewind_discard_history(void);

/* Reads one capture-family option at *index; non-zero (index moved onto its
 * value) when accepted. Prints its own messages for refused ones. */
int psx_capture_parse_arg(int argc, char** argv, int* index);
int psx_capture_requested(void);
void psx_capture_size(int* width, int* height);
const char* psx_capture_load_state_path(void);
void psx_capture_finish(void);
/* Tests: forget every accepted capture option. */
void psx_capture_reset_for_test(void);
/* Tests: count this many sample frames as already in the WAV (a WAV near its
 * size limit without writing gigabytes). */
void psx_capture_count_wav_samples_for_test(uint64_t sample_frames);

/* What the CD-ROM drive asks through its host hooks (with the netplay tick
 * and re-simulation of state/host_frame_state.h): whether the netplay CD
 * bisect log is on, and the disc that scopes savestate slot file names (a
 * negative disc becomes 0). */
int psx_netplay_cd_bisect_active(void);
void savestate_set_disc_scope(int disc);
int savestate_disc_scope(void);

/* What the debug server reads of savestates, rewind and netplay. */
/* JSON object members (no braces) describing the savestate service; the
 * length written, 0 when cap is too small. */
int savestate_status_json(char* buf, int cap);
/* The save-state slot menu: open flag, selected slot, whether its
 * "unavailable" notice is set (outputs may be null). */
void psx_savestate_menu_get_state(int* open, int* slot, int* unavailable);
int psx_rewind_enabled(void);
uint32_t psx_rewind_snap_count(void);
uint64_t psx_rewind_hd_residency_bytes(void);
/* Netplay diagnostics; each answers 0 and empties its outputs while no
 * session runs. */
int psx_netplay_diag_snapshot(char arch[32], int* max_players, int* players);
int psx_netplay_admit_wait_info(char* stall, int cap, uint32_t* tick, int* remote_lead);
int psx_netplay_input_desync(uint32_t* tick, uint32_t* local_hash, uint32_t* remote_hash);
uint32_t psx_netplay_resolved_through(void);
int psx_netplay_rollback_mode(void);

#ifdef __cplusplus
}
#endif

#endif
