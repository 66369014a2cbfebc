/* The determinism self-check: now and then it snapshots the machine, records
 * a window of frames (input and state digests), reloads the snapshot several
 * times and re-runs the window with the recorded input, comparing the
 * digests frame by frame; it reports on standard error and never changes the
 * game's outcome. Off unless PSX_RB_SELFCHECK asks for it. Emulation thread
 * only. (Its per-frame, poll and pad entry points are declared with the
 * callers' headers: state/host_frame_state.h and state/state_hooks.h.) */
#ifndef TAMARIND_STATE_SELF_CHECK_H
#define TAMARIND_STATE_SELF_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Start-up, once the machine exists. */
void psx_selfcheck_init(CPUState* cpu, uint32_t bios_checksum, uint32_t entry_pc);
/* Phases 2..5 (a window is open). */
int psx_selfcheck_defer_present(void);
/* Phases 4 and 5: the recorded input drives the pads. */
int psx_selfcheck_replay_input(void);
/* 0 off, 1 idle, 2 armed, 3 recording, 4 waiting to reload, 5 re-simulating. */
int psx_selfcheck_phase(void);
/* Windows that passed and failed. */
void psx_selfcheck_counts(uint32_t* pass, uint32_t* fail);

/* One port's applied input as the window records it. */
typedef struct SelfcheckPad {
    int16_t buttons;
    uint8_t axis[4];
    uint8_t type;
    uint8_t valid;
} SelfcheckPad;

/* The digests of one frame, in the order they are compared. */
typedef struct SelfcheckDigests {
    uint32_t cpu, clk, tim, ram, dirty, mod, core;
    uint32_t av, aux, cd, spad, dma;
    uint32_t sio[5];
} SelfcheckDigests;

/* What the self-check asks of the machine; the defaults are the runtime's
 * own, the host installs the two it owns (pad apply, snapshot reaction). */
typedef struct SelfcheckMachine {
    int (*hle_scheduler)(void);
    int (*idle_skip)(int off); /* off: switch it off; answers whether it was on */
    int (*game_started)(void);
    int (*display_24bit)(void);
    int (*savestate_queued)(void);
    int (*netplay)(void);
    void (*overlay_freeze)(int on);
    void (*digests)(const CPUState* cpu, SelfcheckDigests* out);
    /* The first usable resume PC of the candidates (0: none yet). */
    uint32_t (*pick_pc)(CPUState* cpu, uint32_t hint);
    int (*save)(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** data, size_t* size);
    int (*load)(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry, CPUState* cpu);
    uint32_t (*cycles_since_vblank)(void);
    uint64_t (*host_frame)(void);
    uint64_t (*cycle)(void);
    /* Diagnostics before a reload (the ambient line). */
    void (*ambient)(uint32_t window, int pass, const char* via);
    /* Cycle and interrupt resync, vblank cycles and host frame put back,
     * caches of the loader and CD audio reset, presents released. */
    void (*after_load)(CPUState* cpu, uint32_t cycles_since_vblank, uint64_t host_frame);
    void (*irq_context)(const char* tag);
    void (*pad_apply)(unsigned port, const SelfcheckPad* pad);
    void (*snap_loaded)(void);
    /* Does not return in the running game. */
    void (*resume)(uint32_t pc);
} SelfcheckMachine;

/* The runtime's own operations. */
void psx_selfcheck_default_machine(SelfcheckMachine* out);
/* Installs the operations (null restores the defaults). */
void psx_selfcheck_set_machine(const SelfcheckMachine* machine);
/* The host's two: applying a recorded pad and its reaction to a snapshot
 * load (either may be null). */
void psx_selfcheck_set_host_hooks(void (*pad_apply)(unsigned port, const SelfcheckPad* pad),
                                  void (*snap_loaded)(void));

/* Tests: back to off with the defaults. */
void psx_selfcheck_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
