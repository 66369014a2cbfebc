/* The presentation's one point of contact with an OpenXR runtime. This build
 * carries no runtime: every runtime-facing operation reports that nothing was
 * done, enabling fails with the stage "not_compiled" and no session ever
 * runs. What does run is the bookkeeping: the statistics block, the input and
 * hand snapshots with their sequence counters, recentring, validation of the
 * records mods hand in, the surface store and the head-pose offset.
 *
 * Records handed in begin with their own size in bytes; a wrong size, a
 * number that is not finite or out of its range rejects the record whole and
 * leaves the state as it was. Emulation thread, or the thread that owns the
 * GL context (the swap); no locks. */
#ifndef TAMARIND_GPU_OPENXR_BRIDGE_H
#define TAMARIND_GPU_OPENXR_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#include "runtime/gpu/gl/openxr_stats.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One tracked pose of a hand (flags: 4 bits, bits 0 and 1 say the numbers
 * are meaningful). */
typedef struct PsxOpenxrHandPose {
    uint32_t active;
    uint32_t flags;
    float position[3];    /* metres */
    float orientation[4]; /* x, y, z, w */
} PsxOpenxrHandPose;

typedef struct PsxOpenxrHands {
    uint32_t size; /* 240 */
    uint32_t focused;
    uint32_t synthetic;
    uint32_t origin_valid;
    uint64_t sequence;
    uint64_t predicted_time;
    uint32_t age_ms; /* 0xFFFFFFFF: no age */
    double origin_position[3];
    double origin_orientation[4];
    PsxOpenxrHandPose pose[2][2]; /* hand, pose */
} PsxOpenxrHands;

typedef struct PsxOpenxrInput {
    uint32_t size; /* 96 */
    uint32_t focused;
    uint32_t active[2]; /* left, right */
    uint32_t synthetic;
    float stick[2][2]; /* x, y per hand, -1..1 */
    uint64_t sequence;
    float trigger[2]; /* 0..1 */
    float squeeze[2]; /* 0..1 */
    uint32_t trigger_active[2];
    uint32_t squeeze_active[2];
    uint32_t buttons[2];        /* 4 bits each */
    uint32_t buttons_active[2]; /* 4 bits each */
} PsxOpenxrInput;

/* A textured panel placed in space; bit 0 of flags turns it to face the
 * viewer. Pixels: RGBA8, width x height x 4 bytes, rows packed. */
typedef struct PsxOpenxrSurface {
    uint32_t size; /* 64 */
    uint32_t slot; /* 0 or 1 */
    uint32_t width, height; /* pixels, 1..1024 */
    uint32_t flags;
    float position[3];
    float orientation[4]; /* x, y, z, w */
    float width_m, height_m;
    const uint8_t* pixels;
} PsxOpenxrSurface;

/* Fills one swapchain image: an eye (first argument the eye) or the native
 * rectangle (first argument ignored). 1 when the image was filled. */
typedef int (*PsxOpenxrCopyFn)(uint64_t which, uint32_t swapchain_texture, int width, int height);

/* Runtime-facing operations: nothing is done without a runtime. */
int psx_openxr_begin(uint32_t eye_width, uint32_t eye_height, double units_per_meter);
int psx_openxr_quad(double distance_m, double width_m, double height_m);
int psx_openxr_view(uint32_t index, uintptr_t out);
/* The copy callback is never called here. */
int psx_openxr_end(uint32_t submit, PsxOpenxrCopyFn copy);
void psx_openxr_pair_metadata(const void* metadata, uint64_t tag);
void psx_openxr_native_metadata(uint64_t frame);
/* 1 only while a session runs (compiled, enabled, initialized and running):
 * never in this build. */
int psx_openxr_session_active(const void* unused, int unused_flag);
/* 1 when all four are nonzero. */
int psx_openxr_interp_gate(int a, int b, int c, int d);

/* Enabling always fails (0) and disabling succeeds (1); both shut the bridge
 * down, zero the statistics and set the stage "not_compiled". */
int psx_openxr_enable(int flag);
/* Drops stored surfaces, overrides, the input and hand snapshots and the
 * quad distance. Returns 0. */
int psx_openxr_shutdown(void);
/* Resets the hand snapshot; returns its new sequence number. */
uint64_t psx_openxr_recenter(void);
/* 1 with rec filled (rec's size must read 240 / 96 first). */
int psx_openxr_hands(PsxOpenxrHands* rec);
int psx_openxr_input(PsxOpenxrInput* rec);
/* The current input snapshot as it stands (no new one is built). */
void psx_openxr_input_snapshot(PsxOpenxrInput* rec);
/* Null clears the override (1); else 1 when the record was accepted. */
int psx_openxr_hands_override(const PsxOpenxrHands* rec);
int psx_openxr_input_override(const PsxOpenxrInput* rec);

int psx_openxr_surface_valid(const PsxOpenxrSurface* rec);
/* Stores a valid surface while a frame is open and no quad is placed (never
 * in this build: 0). */
int psx_openxr_surface(const PsxOpenxrSurface* rec);
/* 1 with the stored record (pixels pointing at the bridge's own copy). */
int psx_openxr_surface_get(uint32_t slot, PsxOpenxrSurface* out);

/* Head-pose offset added to the eyes: metres (|v| <= 10), pitch in degrees
 * (|v| <= 90). 0 for a value out of range. */
int psx_openxr_pose_override(double x, double y, double z);
int psx_openxr_pose_pitch_override(double degrees);
void psx_openxr_pose_clear(void);
/* orientations: two eyes of x, y, z, w; positions: two eyes of x, y, z. */
void psx_openxr_pose_bob(double orientations[2][4], double positions[2][3]);

/* Desktop mirror mode from PSX_VR_DESKTOP_MIRROR, read once: 0 off, 1 one
 * eye, 2 both side by side, 3 the right eye. */
int xr_mirror_mode(void);
/* 0 in mode 0, else whether a session runs. */
int xr_mirror_active(void);

/* The native surface as the presenter's swap keeps it (the mod entry point
 * below writes it there). */
typedef struct PsxOpenxrNativeSurface {
    uint32_t enabled, pending;
    double distance, width, units;
    int32_t rect[4]; /* x, y, w, h of the window image the swap shows */
} PsxOpenxrNativeSurface;
void psx_openxr_native_surface_settings(PsxOpenxrNativeSurface* out);
/* The rectangle of the window image a native copy takes (the swap sets it
 * at every present). */
void psx_openxr_native_surface_set_rect(int32_t x, int32_t y, int32_t w, int32_t h);
/* The renderer's shutdown: the bridge down and the native surface off. */
void psx_openxr_renderer_shutdown(void);

/* Mod entry points: each takes the renderer from the render thread first. */
int psx_mod_openxr_enable(int flag);
uint64_t psx_mod_openxr_recenter(void);
int psx_mod_openxr_quad(double distance_m, double width_m, double height_m);
int psx_mod_openxr_surface(const PsxOpenxrSurface* rec);
int psx_mod_openxr_native_surface(double distance_m, double width_m, double units_per_meter);
int psx_mod_openxr_begin(uint32_t width, uint32_t height, double units_per_meter);
int psx_mod_openxr_view(uint32_t index, uintptr_t out);
int psx_mod_openxr_input(PsxOpenxrInput* rec);
int psx_mod_openxr_hands(PsxOpenxrHands* rec);
int psx_mod_openxr_end(uint32_t submit);

/* Tests: back to the state at process start (the mirror mode read again);
 * a statistics block as a runtime would have filled it. */
void psx_openxr_reset_for_test(void);
void psx_openxr_set_stats_for_test(const PsxOpenxrStats* stats);

#ifdef __cplusplus
}
#endif

#endif
