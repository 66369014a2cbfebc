/* What the input replay recorder and player reach of the running program:
 * the on-screen message, the product text, the name of a new recording, the
 * settings text that influences determinism, the memory cards, guest RAM
 * and cycles, fast forward, and the replay exit. Emulation thread only. */
#ifndef TAMARIND_HOST_REPLAY_HOST_H
#define TAMARIND_HOST_REPLAY_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "state/replay_services.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ReplayCardRecord {
    uint32_t flags; /* 1 card 1 exported, 2 card 2 exported */
} ReplayCardRecord;

void replay_host_osd(const char* text, int duration_ms);
void replay_host_product(char* buf, size_t size);
void replay_host_boot_path(char* buf, size_t size);
int replay_host_at_power_on(void);
void replay_host_settings_capture(char* buf, size_t size);
void replay_host_settings_apply(const char* text, char* mismatch, size_t size);
void replay_host_settings_restore(void);
/* buffer: 256 KiB, card 1 at 0 and card 2 at 0x20000. */
int replay_host_cards_capture(uint8_t* buffer, ReplayCardRecord* record);
int replay_host_cards_install(const uint8_t* images, unsigned count);
void replay_host_cards_restore(void);
int replay_host_can_record(char* reason, size_t size);
/* Anchors: 1 when the save-state layer accepted a request for an anchor
 * snapshot at the next safe point; the take answers 0 while pending, -1 on
 * failure, 1 with the image (the caller frees it), its size, both card
 * images (256 KiB into cards) and their mask. */
int replay_host_request_anchor(void);
int replay_host_take_anchor(uint8_t** blob, size_t* size, uint8_t* cards, uint32_t* cards_mask);
/* The identity of the current run with the BIOS services' two switches; 0
 * with the reason when it cannot be formed. */
int replay_host_identity(ReplayIdentity* out, char* reason, size_t size);
/* Four digests of the running machine; 1 when filled, 0 (record untouched)
 * before the host has registered the CPU context. */
typedef struct ReplayStateDigest {
    uint32_t core, av, aux, ext;
} ReplayStateDigest;
int replay_host_state_digest(ReplayStateDigest* out);
/* 1 when a quiet load of the anchor image was queued; the result is then 1
 * loaded, -1 failed, 0 pending (reading takes it). */
int replay_host_load_anchor(const uint8_t* blob, size_t size);
int replay_host_take_load_result(void);
/* 1 with the recording input profile; 0 with the reason. */
int replay_host_recording_input_contract(uint64_t* profile, char* reason, size_t size);

/* Code loaded at run time. The observer sees 'L' unit loaded, 'I' unit
 * indexed by a rescan, 'R' rescan ended and 'C' an automatic capture write
 * started; null removes it. */
typedef void (*ReplayCodeObserver)(char kind, const char* unit);
void replay_host_code_watch(ReplayCodeObserver observer);
void replay_host_code_admit(int on);
int replay_host_code_admit_unit(const char* unit);
void replay_host_code_rescan(void);
/* The overlay loader's known code units, one a line (free() it), and their
 * count; null while the loader is inactive. */
char* replay_host_code_set(int* count);
/* 1 when the unit is present (loaded when load is set: the load's result),
 * 0 when it is missing; wait lets code still being produced arrive first. */
int replay_host_code_unit(const char* unit, int load, int wait);
/* The automatic capture's replay pacing: 0 off, 1 on, 2 on even without an
 * observer. */
void replay_host_code_capture_schedule(int mode);
/* Pumps the automatic capture and the code provider every 5 ms while either
 * has work; then whether a capture of the code loaded so far was started. */
int replay_host_code_capture(void);

uint8_t* replay_host_ram(void);
uint64_t replay_host_cycle(void);
int replay_host_fast_forward(void);
void replay_host_set_fast_forward(int on);
void replay_host_exit(int status, const char* reason);

/* The settings text applied to the running program; mismatch (when given)
 * lists the names that did not apply, separated by ", ". */
void replay_settings_apply_text(const char* text, char* mismatch, size_t size);
/* The run's identity as start-up records it: the disc serial ("" none), the
 * BIOS image path ("" none) and the overlay code-generation hash. */
void replay_host_set_run_identity(const char* serial, const char* bios_path, uint32_t codegen_hash);
/* The replay front end's two calls of each emulated frame: before the pads
 * are written (configures the front end on the first frame and takes
 * playback's input, handing it the live player-1 pad while a replay plays),
 * and after (puts playback's input on port 1, port 2
 * released, then hands the applied pad to a recording). */
void replay_host_frame_prepare(int live_override);
/* The live player-1 pad of playback's take-over test: the frame's input
 * override (the debug server's, or the script's in a capture run) when it is
 * 0 or above, else the host pad as the pad adapter sees it; with neither,
 * nothing pressed (-1) and centred sticks. */
void replay_host_live_pad(int live_override, int16_t* buttons, uint8_t sticks[4]);
void replay_host_frame_observe(void);
/* Hands the replay session these hooks (start-up, before the first frame). */
void replay_host_install_session(void);
/* Tests: back to program start. */
void replay_host_reset(void);

#ifdef __cplusplus
}
#endif

#endif
