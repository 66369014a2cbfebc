/* The per-frame bookkeeping of the debug server: the FMV-quiet flag, the
 * frame history recorder and the single-frame access recorder. */
#ifndef TAMARIND_DEBUG_FRAME_HISTORY_H
#define TAMARIND_DEBUG_FRAME_HISTORY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* From this frame on the write and register traces stop; 0 = off. */
extern uint32_t g_capture_freeze_frame;

/* Sets the FMV-quiet flag (allowed unless PSX_DEBUG_FMV_QUIET starts with
 * 0) from whether a movie is decoding; returns it. */
int debug_server_set_fmv_quiet(int fmv_active);
int debug_server_fmv_quiet(void);
/* Pushes the frame fingerprint of the current frame into its ring (the host
 * frame calls it after advancing the frame counter); nothing while FMV quiet. */
void debug_server_history_frame(void);
/* Records the current frame into the history (unless FMV quiet) and
 * advances the frame counter; returns the frame recorded. */
uint64_t debug_server_record_frame(void);
/* Copies this frame's VRAM and display description into the display ring
 * (the host frame calls it once per frame); nothing while a mark holds it,
 * and unless PSX_DISPLAY_RING says otherwise nothing while the debug server
 * does not listen. */
void debug_server_record_display_frame(void);
/* Tests: the ring records as if the server listened. */
void debug_display_ring_record_without_server_for_test(int on);
/* Tests: forget every recorded frame, so one test's frames are not the next one's. */
void debug_display_ring_forget_for_test(void);
/* Takes a capture mark (freezes the display ring); 1 when one was held. */
int debug_server_capture_mark(void);

#ifdef __cplusplus
}

/* One access of the armed frame: kind 0 RAM store, 1 scratchpad store, 2 I/O
 * write, 3 I/O read, 4 watched RAM read. */
struct AccessRecord {
    uint8_t kind;
    uint32_t address, value, pc, ra;
    uint64_t cycle;
};

/* Allocates the history and the recorder once (server start). */
void debug_frame_history_alloc();
/* Arms the access recorder for the frame PSX_RECORD_FRAME names, if any. */
void debug_record_frame_arm_from_switch();
/* Whether the access recorder records during the current frame. */
int debug_recorder_armed_now();
void debug_recorder_add(const AccessRecord& r);
class SafeText;
/* The newest min(limit, 36,000) frames of the history as the entries of a
 * JSON list (oldest first; a frame whose slot holds another is skipped).
 * Allocates nothing: the freeze dump writes it. */
void debug_frame_history_entries(SafeText& out, uint64_t limit);
/* After a savestate load: when a fingerprint reset was requested, the
 * fingerprint words start again and the ring is emptied; 1 when it was. */
int debug_fingerprint_reset_if_requested();
#endif

#endif
