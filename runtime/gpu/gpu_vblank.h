/* The GPU's vertical blank as the host frame, menus and state loads see it:
 * the one host callback and the deferred present used while netplay runs,
 * and what the layers above install for it: execution's present gate and
 * the mod runtime's hooks. */
#ifndef TAMARIND_GPU_VBLANK_H
#define TAMARIND_GPU_VBLANK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host frame, called once per vertical blank; null unregisters. */
void gpu_set_vblank_callback(void (*fn)(void));
/* Arms one deferred present; returns the previous pending count. */
int gpu_vblank_arm_deferred_present(void);
int gpu_vblank_present_pending(void);
void gpu_vblank_release_present_flush_guard(void);

/* Whether a finished frame waits for a safe point (a netplay session runs)
 * and whether the guest sits where a present must not interrupt it; guest
 * execution installs it (psx_execution_install). Without it every frame is
 * handed over at its vertical blank. */
typedef struct GpuPresentGate {
    int (*presents_wait)(void);
    int (*present_unsafe_now)(void);
} GpuPresentGate;
void gpu_set_present_gate(const GpuPresentGate* gate);

/* The mod runtime's per-vertical-blank hook and its translated text patches
 * inside a finished VRAM upload; installed by the mod runtime, none by
 * default. */
typedef struct GpuModHooks {
    void (*on_vblank)(void);
    void (*vram_upload)(int x, int y, int w, int h);
} GpuModHooks;
void gpu_set_mod_hooks(const GpuModHooks* hooks);
/* The upload hook, called by the VRAM transfer when an upload finishes. */
void gpu_mod_vram_upload(int x, int y, int w, int h);

#ifdef __cplusplus
}
#endif

#endif
