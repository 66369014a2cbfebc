/* The presentation GPU: a provider (a mod) may take over what the window
 * shows. It snapshots the emulated VRAM into versioned textures that stay
 * valid while the game keeps drawing, re-renders frames from them into an
 * output image at the output scale, and the VRAM present shows that output
 * in place of the display area. With a display-rate callback it also shows
 * frames between two emulated frames, one per display refresh, from the
 * render thread's idle tick.
 *
 * Results are 1 for success and 0 for failure; nothing is logged. Entry
 * points that touch OpenGL take the renderer from the render thread first
 * when it runs. */
#ifndef TAMARIND_GPU_PRESENTATION_GPU_H
#define TAMARIND_GPU_PRESENTATION_GPU_H

#include <stddef.h>
#include <stdint.h>

#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/present/presentation_draw.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Renders the frame (x, y, w, h) into the output; nonzero when the output
 * now holds it. It may move info's display x and y to the frame's origin
 * in the output, keeping width and height. */
typedef int (*PsxPresentationProvider)(void* user, int x, int y, int w, int h, int same_as_last,
                                       GpuDisplayInfo* info);
/* Renders the in-between frame for phase 0.5..1; the output version, or 0.
 * The two last values carry nothing. */
typedef uint64_t (*PsxPresentationPrepare)(void* user, double phase, uint64_t reserved_a, uint64_t reserved_b);
typedef void (*PsxPresentationSnapshotDone)(void* user, uint64_t id);

/* Draws are the draw lists' records (presentation_draw.h): three
 * screen-space vertices in output VRAM pixels; resource is the index of the
 * draw state, flags bit 2 makes texturing affine. */

/* Draw state, 48 bytes. */
typedef struct PsxPresentationDrawState {
    uint64_t texture_version;
    uint32_t flags; /* bit 0 textured, 1 raw, 2 set mask, 3 check mask, 4 dither */
    uint32_t texture_window;
    uint16_t texture_page;
    uint16_t palette_x, palette_y;
    int16_t semi; /* -1 opaque, 0..3 */
    int16_t clip_x0, clip_y0, clip_x1, clip_y1;
    uint16_t u_min, v_min, u_max, v_max;
    uint8_t filter;
    uint8_t pad[5];
} PsxPresentationDrawState;

void psx_presentation_gpu_set_provider(PsxPresentationProvider fn, void* user);
void psx_presentation_gpu_acquire(void);
void psx_presentation_gpu_set_display_rate(PsxPresentationPrepare prepare);
uint64_t psx_presentation_gpu_output_version(void);
int psx_presentation_gpu_output_ready(uint64_t version);
uint64_t psx_presentation_gpu_snapshot(void);
int psx_presentation_gpu_snapshot_async(PsxPresentationSnapshotDone fn, void* user);
int psx_presentation_gpu_history_replace_async(uint64_t old_id, PsxPresentationSnapshotDone fn, void* user);
int psx_presentation_gpu_retain(uint64_t id);
void psx_presentation_gpu_release(uint64_t id);
void psx_presentation_gpu_history_set_shutdown(void (*fn)(void));
int psx_presentation_gpu_snapshot_read_vram(uint64_t id, uint16_t* dst);
int psx_presentation_gpu_render(const PsxPresentationDraw* draws, uint32_t draw_count,
                                const PsxPresentationDrawState* states, uint32_t state_count);
int psx_presentation_gpu_read_rgba(uint8_t* dst, size_t dst_bytes, int x, int y, int w, int h);
/* name: a bare file name, written into the diagnostics folder. */
int psx_presentation_gpu_write_png(const char* name, int x, int y, int w, int h);
int psx_presentation_gpu_test_versions(void);

/* The next extra frame between start and end (ns) at the display period. */
typedef struct PsxPresentationSlot {
    uint64_t time, deadline;
    double phase;
} PsxPresentationSlot;
int psx_presentation_extra_slot(uint64_t start, uint64_t end, uint64_t period, uint32_t slot,
                                PsxPresentationSlot* out);

/* The render thread's idle tick; the next time it wants (ns), 0 none. */
uint64_t presentation_display_tick(void* context, uint64_t now);

/* Extra frames swapped by the tick. */
uint64_t psx_presentation_display_rate_submitted(void);
/* The history pool's snapshot (no acquire; the caller owns the context). */
uint64_t pgpu_snapshot_pool(void);

#ifdef __cplusplus
}
#endif

#endif
