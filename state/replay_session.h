/* The replay session: records player 1's input of a run into a replay file
 * and plays one back with its identity, digest and end checks. At most one
 * session exists (idle, recording or playing); the replay front end drives
 * it once per emulated frame. Everything it needs of the running program it
 * asks through the host record below, which the host installs. Emulation
 * thread only. */
#ifndef TAMARIND_STATE_REPLAY_SESSION_H
#define TAMARIND_STATE_REPLAY_SESSION_H

#include <stddef.h>
#include <stdint.h>

#include "state/replay_services.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Code events of the compile tier: 'L' unit loaded, 'I' unit indexed by a
 * rescan, 'R' rescan ended, 'C' a capture write started. */
typedef void (*ReplaySessionCodeWatcher)(char kind, const char* unit);

/* Null members count as absent: the session then refuses what needs them. */
typedef struct ReplaySessionHost {
    void (*osd)(const char* text, int ms);
    int (*identity)(ReplayIdentity* out, char* err, size_t size);
    void (*product)(char* buf, size_t size);
    int (*at_power_on)(void);
    int (*can_record)(char* err, size_t size);
    int (*input_contract)(uint64_t* profile, char* err, size_t size);
    int (*request_anchor)(void);
    int (*take_anchor)(uint8_t** blob, size_t* size, uint8_t* cards, uint32_t* mask);
    int (*load_anchor)(const uint8_t* blob, size_t size);
    int (*take_load_result)(void);
    void (*settings_capture)(char* buf, size_t size);
    void (*settings_apply)(const char* text, char* mismatch, size_t size);
    void (*settings_restore)(void);
    /* 256 KiB: card 1 at 0, card 2 at 128 KiB; mask bit 0 card 1, bit 1 card 2. */
    int (*cards_capture)(uint8_t* images, uint32_t* mask);
    int (*cards_install)(const uint8_t* images, unsigned mask);
    void (*cards_restore)(void);
    const uint8_t* (*ram)(void);
    uint64_t (*cycle)(void);
    /* core, av, aux, ext; 0 when they cannot be had. */
    int (*state_digest)(uint32_t out[4]);
    char* (*code_set)(int* count);
    void (*code_watch)(ReplaySessionCodeWatcher watcher);
    void (*code_admit)(int on);
    int (*code_admit_unit)(const char* unit);
    void (*code_rescan)(void);
    void (*code_capture_schedule)(int mode);
    int (*code_capture)(void);
    int (*code_unit)(const char* unit, int load, int wait);
    /* What the replay front end asks besides. */
    int (*fast_forward)(void);
    void (*set_fast_forward)(int on);
    void (*boot_path)(char* buf, size_t size);
    void (*exit)(int status, const char* reason);
} ReplaySessionHost;
/* The record as installed. */
const ReplaySessionHost* replay_session_host(void);

/* The record is copied; null installs an empty one. */
void replay_session_set_host(const ReplaySessionHost* host);

enum {
    REPLAY_STATE_IDLE = 0,
    REPLAY_STATE_ARMING = 1,
    REPLAY_STATE_RECORDING = 2,
    REPLAY_STATE_ANCHOR_LOADING = 3,
    REPLAY_STATE_PLAYING = 4
};
enum {
    REPLAY_RESULT_INCOMPLETE = 0,
    REPLAY_RESULT_IN_SYNC = 1,
    REPLAY_RESULT_DIVERGED = 2,
    REPLAY_RESULT_STOPPED_BY_INPUT = 3,
    REPLAY_RESULT_FAILED = 4
};

int replay_session_record_to(const char* path);
int replay_session_record_power_on(const char* path);
/* Removes the temporary files that replay writes of a killed run left
 * (never one a running process may still be writing): those of the
 * recording named path, or, with in_folder, of every recording (".psxrpl")
 * in the folder path. Says so on standard error; answers how many. */
unsigned replay_session_clear_leftovers(const char* path, int in_folder);
void replay_session_prepare_record_boundary(void);
/* Records (states 1, 2; answers 0) or plays (states 3, 4; 1 with the
 * frame's input in the outputs). */
int replay_session_boundary(int16_t live_buttons, const uint8_t live_sticks[4], int16_t* out_buttons,
                            uint8_t out_sticks[4]);
int replay_session_stop_record(void);
/* The catch-up checkpoint at teardown is in session_services.h; the restore
 * notice and whether playback owns player 1 in host_frame_state.h. */
void replay_session_shutdown(void);
/* Tests: the save's read-back finds no memory for its buffers (on != 0). */
void replay_session_fail_readback_buffers_for_test(int on);
int replay_session_state(void);

int replay_session_play_file(const char* path);
void replay_session_set_verdict_path(const char* path);
int replay_session_last_result(void);
uint32_t replay_session_digests_checked(void);
/* 1 with the first divergence (parts: bit 0 core, 1 av, 2 aux, 3 ext). */
int replay_session_first_divergence(uint32_t* frame, uint32_t* parts);

/* The replay front end: configured once per run, then driven by the host
 * frame before the pads are written (prepare) and after (observe). */
typedef struct ReplayFrontendConfig {
    const char* play_path;
    const char* verdict_path;
    const char* record_file;
    int32_t record_power_on;
    int32_t exit_at_end;
    int32_t fast;
    int64_t record_at;
    int64_t frame_limit;
} ReplayFrontendConfig;
/* The record from the command line and the switches record. */
void replay_frontend_config_from_switches(ReplayFrontendConfig* out);
int replay_frontend_configure(const ReplayFrontendConfig* config);
int replay_frontend_configured(void);
/* 1 while a replay plays, or the next prepared frame starts one: the host
 * then hands prepare the live player-1 pad for the take-over test. */
int replay_frontend_wants_live_pad(void);
int replay_frontend_prepare(int16_t live_buttons, const uint8_t live_sticks[4], int16_t* out_buttons,
                            uint8_t out_sticks[4]);
void replay_frontend_observe(int16_t buttons, const uint8_t sticks[4]);
/* The front-end frame counter: -1 before the first prepared frame. */
int64_t replay_frontend_frame_signed(void);
int replay_recording_request(int on);
int replay_recording_requested(void);

/* The code-set text of a unit list (lines, count): "count=", "digest=" and,
 * when it fits, one "unit=" line per sorted unit. */
void replay_code_set_text(const char* lines, int count, char* out, size_t size);
/* The number of events of a code log of a replay of frames frames, or -1
 * when it breaks the log's grammar (a NUL byte included). */
long replay_code_log_events(const char* text, size_t size, uint32_t frames);
/* 1 when name may stand in a code log. */
int replay_code_unit_name_ok(const char* name);

#ifdef __cplusplus
}
#endif

#endif
