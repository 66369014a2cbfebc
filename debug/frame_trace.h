/* The frame trace: one fixed-size record per stereo or local-view render
 * pair (a stretch of guest code re-run once per eye), with the time of 33
 * named stages, draw counts, GPU figures and the publish outcome, in a ring
 * of up to 4,096 records that exports as JSON, CSV or a Chrome trace. Off
 * unless PSX_FRAME_TRACE or psx_frame_trace_set_enabled turns it on; while
 * off every recording call returns at once. Emulation thread only. */
#ifndef TAMARIND_DEBUG_FRAME_TRACE_H
#define TAMARIND_DEBUG_FRAME_TRACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_FRAME_TRACE_STAGES = 33, PSX_FRAME_TRACE_MAX = 4096 };

enum {
    PSX_FT_PUBLISHED = 0x1,
    PSX_FT_STALE = 0x2,
    PSX_FT_SHED = 0x4,
    PSX_FT_FAILED = 0x8,
    PSX_FT_XR_EMPTY = 0x10,
    PSX_FT_SCENE = 0x20,
    PSX_FT_IO = 0x40,
    PSX_FT_NO_TELEMETRY = 0x80,
    PSX_FT_BASELINE_REUSED = 0x100,
    PSX_FT_XR_REPEAT = 0x200
};

/* Forty 64-bit words. */
typedef struct PsxFrameTraceRecord {
    uint64_t seq, open_ms, guest_frame, guest_cycle, attempt, pair_id, pair_age_ms;
    uint32_t stages_us[PSX_FRAME_TRACE_STAGES];
    uint32_t shed, shed_ms, prims, tex_prims, prims_l, prims_r, tex_prims_l, tex_prims_r, cycles_l, cycles_r;
    uint32_t vram_leaks;
    uint64_t tex_bytes;
    uint32_t gpu_scene_us, gpu_present_us, gpu_sample_age_frames, xr_display_delta_us, flags;
    int32_t eye_failed;
    uint8_t source, xr_submit_fresh;
    char note[24];
    char failure[24];
} PsxFrameTraceRecord;

void psx_frame_trace_configure_from_env(void);
int psx_frame_trace_enabled(void);
int psx_frame_trace_set_enabled(int on);
void psx_frame_trace_set_clock(uint64_t (*clock_ms)(void));
void psx_frame_trace_reset(void);
void psx_frame_trace_session(const char* name, uint32_t target_period_us);

int psx_frame_trace_open(void);
int psx_frame_trace_add(int stage, uint32_t microseconds);
int psx_frame_trace_ids(uint64_t guest_frame, uint64_t guest_cycle);
int psx_frame_trace_attempt(uint64_t attempt, uint32_t shed, uint32_t shed_ms);
int psx_frame_trace_result(int published, uint64_t pair_id, int eye_failed, const char* reason);
int psx_frame_trace_source(uint8_t source);
int psx_frame_trace_draw(int eye, uint32_t prims, uint32_t tex_prims);
int psx_frame_trace_eye_cycles(int eye, uint32_t cycles);
int psx_frame_trace_gpu(uint64_t bytes, uint32_t count);
int psx_frame_trace_gpu_sample(uint32_t scene_us, uint32_t present_us, uint32_t age_frames);
int psx_frame_trace_xr_cadence(uint32_t delta_us, int fresh);
int psx_frame_trace_flag(uint32_t bits);
int psx_frame_trace_note(const char* text);
int psx_frame_trace_io(const char* text);
int psx_frame_trace_commit(void);

uint32_t psx_frame_trace_capacity(void);
uint64_t psx_frame_trace_committed(void);
uint64_t psx_frame_trace_missing(void);
uint64_t psx_frame_trace_dropped(void);
uint32_t psx_frame_trace_read(PsxFrameTraceRecord* out, uint32_t max);
const char* psx_frame_trace_stage_name(int index);
char* psx_frame_trace_flag_names(uint32_t flags, char* out, int size);
/* Exports: the length of the whole text (without the terminator); nothing
 * is written for a null out; a negative size, or 0 with a buffer, gives 0. */
int psx_frame_trace_to_json(char* out, int size, int max);
int psx_frame_trace_to_csv(char* out, int size, int max);
int psx_frame_trace_to_chrome_json(char* out, int size, int max);

/* Tests: unconfigured, disabled, default capacity, empty. */
void psx_frame_trace_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
