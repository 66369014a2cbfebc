/* Rewind: a short history of machine states taken every few frames at safe
 * points, each with a thumbnail and the HD-texture residency of its moment,
 * and the strip over the paused picture from which the player resumes an
 * earlier one (every newer state is then dropped). The host frame only
 * marks a capture due or queues a load; the safe-point poll does them.
 * Emulation thread only. The per-frame, strip and status calls are declared
 * in host_frame_state.h, session_services.h and state_hooks.h. */
#ifndef TAMARIND_STATE_REWIND_H
#define TAMARIND_STATE_REWIND_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The player's settings (the PSX_REWIND switches override them). Depth
 * snaps to 50, 100, 150 or 200, the interval to 1, 4, 8, 12 or 15 frames,
 * each to the nearest with ties to the smaller. */
void psx_rewind_set_enabled(int on);
void psx_rewind_set_depth(uint32_t n);
void psx_rewind_set_interval(uint32_t n);
/* Once savestates are configured: creates the history when rewind is on. */
void psx_rewind_configure(uint32_t bios_checksum, uint32_t entry_pc);
/* The strip's actions as navigation performs them. */
int psx_rewind_cancel(void);
int psx_rewind_accept(void);
int psx_rewind_move(int delta);

/* The settings in force (after resolution). */
uint32_t psx_rewind_interval(void);
uint32_t psx_rewind_fmv_interval(void);
uint32_t psx_rewind_depth(void);
/* 1 when a capture waits for the next safe point. */
int psx_rewind_capture_due(void);
/* The ticks held, oldest first (up to cap); the count. */
int psx_rewind_ticks(uint32_t* ticks, int cap);
int psx_rewind_selected(void);

/* Where captures take the HD-texture residency record of their moment
 * (malloc'd, or null for none) and where a load hands the loaded moment's
 * record back; both default to the texture-replacement session (null puts
 * the default back). Tests supply their own. */
typedef uint8_t* (*PsxRewindResidencySource)(size_t* size);
typedef int (*PsxRewindResidencySink)(const uint8_t* record, size_t size);
void psx_rewind_set_residency_source(PsxRewindResidencySource source);
void psx_rewind_set_residency_sink(PsxRewindResidencySink sink);
/* Tests: the held image of a tick (null when none), for tests that damage it. */
const uint8_t* psx_rewind_image_for_test(uint32_t tick, uint64_t* size);
/* Tests: back to unresolved settings and no history. */
void psx_rewind_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
