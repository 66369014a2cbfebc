/* The GPU's vertical blank as the host frame, menus and state loads see it:
 * the one host callback and the deferred present used while netplay runs. */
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

#ifdef __cplusplus
}
#endif

#endif
