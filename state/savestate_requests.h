/* Savestate requests and the safe-point poll. Front ends only queue a save,
 * a load or an anchor; the machine core's interrupt check runs
 * savestate_poll, which serves them at the first point where the guest can
 * be resumed by address. A load is made with a rollback image in hand, so a
 * state that cannot be restored leaves the session as it was. Emulation
 * thread only. The requests the host frame, host input, the debug server and
 * the replay hooks make are declared in host_frame_state.h,
 * session_services.h, state_hooks.h and replay_services.h. */
#ifndef TAMARIND_STATE_SAVESTATE_REQUESTS_H
#define TAMARIND_STATE_SAVESTATE_REQUESTS_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* In-memory images above this size are refused. */
#define SAVESTATE_BLOB_MAX_BYTES (64u * 1024u * 1024u)

/* What the player is told. The host installs it at start; without it the
 * requests only log. is_load/op: 1 load, 0 save. */
typedef struct SavestateFrontendHooks {
    void (*notify)(int is_load, int slot, int ok);
    void (*refused)(int op, int slot, const char* reason);
    /* Any machine state was restored into the guest. */
    void (*loaded)(void);
    /* The label of a host key action (the menus show their own keys). */
    const char* (*key_label)(int action, char* buf, int size);
    /* An on-screen notice. */
    void (*osd)(const char* text, int duration_ms);
} SavestateFrontendHooks;
/* The hooks as installed (all null when none were). */
const SavestateFrontendHooks* savestate_frontend_hooks(void);
void savestate_set_frontend_hooks(const SavestateFrontendHooks* hooks);
/* Called after every savestate load that completed (slot, file or blob),
 * not after a failed one. The diagnostics install it at start: their
 * waits for a load (input routes, fingerprint resets) end there. Null
 * removes it. */
typedef void (*SavestateLoadObserver)(void);
void savestate_set_load_observer(SavestateLoadObserver observer);

/* The forms without the netplay check (1 queued, 0 refused). The slot-load
 * form keeps a queued blob load when it refuses. */
int savestate_request_save_protocol(unsigned slot);
int savestate_request_load_protocol(unsigned slot);
/* Copies 1 byte to 64 MiB and loads it instead of a slot file. */
int savestate_request_load_blob_protocol(const void* blob, size_t len);
/* Reads and checks a state file of 1 byte to 16 MiB whole, then queues it
 * as a quiet blob load. */
int savestate_request_load_file_quiet(const char* path);

/* What a reported save tells its requester once, when it is written (ok 1,
 * path the slot file) or has failed (ok 0, reason for a person), cancelled
 * saves included. */
typedef void (*SavestateSaveDone)(void* ctx, int ok, const char* path, const char* reason);
/* savestate_request_save, and done(ctx, ...) when that save is over. A save
 * requested while another one is queued is refused (with a reason): each
 * accepted save is made or reported failed. */
int savestate_request_save_reported(int slot, SavestateSaveDone done, void* ctx);
/* Gives up the reported save while it still waits for its safe point (the
 * game is paused): its requester is told it was not made, with reason. */
void savestate_cancel_reported_save(const char* reason);
/* Why the last slot request (savestate_request_save or _load) was refused
 * when it said why; "" otherwise. */
const char* savestate_last_refusal(void);

int savestate_take_save_failed(void);
uint32_t savestate_last_save_pc(void);
/* 1 while a save or a load is queued (a checkpoint alone does not count). */
int savestate_pending(void);

typedef struct PsxSavestateStatus {
    uint32_t generation; /* finished saves, anchors and loads */
    uint32_t pending;
    int32_t last_ok;
    uint32_t last_op_is_load;
    int32_t last_slot; /* -1 before any accepted request */
} PsxSavestateStatus;
void savestate_get_status(PsxSavestateStatus* status);

/* What every restore of a machine state into the running guest completes:
 * guest time, interrupt delivery, the CD-ROM drive's deadlines and its
 * post-load boost. */
void savestate_finish_restore(CPUState* cpu);
/* Guest time and interrupt delivery after a machine state was put in place,
 * also a rollback put back with the quiet loader: what it restored is taken
 * up at once, not left for the next load to take as its own. */
void savestate_resync_timing(CPUState* cpu);
/* Resumes the guest at pc, abandoning the interrupted native frames; outside
 * the run loop the PC is armed for the loop's entry and this returns. */
void savestate_resume_guest(uint32_t pc);
/* Installs the safe-point polls of savestates, rewind and the self-check
 * into guest execution (once is enough). */
void savestate_install_session_hooks(void);
/* An on-screen notice through the frontend hooks (nothing without). */
void savestate_osd(const char* text, int duration_ms);

/* Tests: the millisecond clock the save deferral reads (null: the
 * monotonic clock), and everything back to the state of a new session. */
void savestate_set_clock_for_test(double (*now_ms)(void));
void savestate_requests_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
