/* High-definition replacement frames for full-motion video. Each 24-bit
 * movie frame the present path shows from a CPU image is identified by a
 * small luma signature (narrowed by the CD position when the movie's index
 * carries it) against the movies of a replacement folder, and the matching
 * high-definition frame, decoded ahead by six workers into a 32-entry
 * cache, is shown instead. */
#ifndef TAMARIND_GPU_FMV_HD_H
#define TAMARIND_GPU_FMV_HD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Movie-timeline facts handed with every CPU-image present. */
typedef struct FmvTimeline {
    uint64_t cycle;             /* guest cycle counter */
    uint64_t frame;             /* host frame counter */
    uint64_t epoch;             /* advanced by savestate and rewind loads */
    uint64_t stream_generation; /* CD stream generation */
    int32_t stream_start_lba;
    int32_t delivered_lba;      /* CD sector last delivered */
    int32_t decode_count;       /* movie decoder frames decoded */
} FmvTimeline;

/* A frame to show: RGBA pixels owned here, valid until the next lookup; the
 * serial changes when the picture does. */
typedef struct FmvHdFrame {
    const uint8_t* pixels;
    uint32_t width, height;
    uint64_t serial;
} FmvHdFrame;

/* 1 with *out filled when a replacement is to be shown for this BGRA source
 * (width x height pixels, the picture in the first content_width columns). */
int gpu_fmv_hd_lookup(const uint8_t* bgra, int width, int height, int content_width, const FmvTimeline* timeline,
                      FmvHdFrame* out);
/* Forgets the current and shown movie frame (any present but a 24-bit one). */
void gpu_fmv_hd_reset_tracking(void);
/* Stops the workers and frees everything; the next lookup scans again. */
void gpu_fmv_hd_shutdown(void);
void gpu_fmv_hd_stats(uint64_t* replaced, uint64_t* queries, uint64_t* misses);
/* The "fmv_hd" debug fragment; returns its length. */
int gpu_fmv_hd_debug_json(char* buf, size_t size);

/* The readers of the folder's files, for tests and fuzzing. */
typedef struct FmvHdIndex {
    uint32_t version; /* 2 or 3 */
    uint32_t frame_count, sig_w, sig_h, per_source, rate_num, rate_den;
    uint32_t crop_w, crop_h, ref_w, ref_h;
    int32_t crop_x, crop_y, first_lba, last_lba;
    const uint8_t* signatures; /* into the parsed data */
    const uint8_t* sectors;    /* u32 little-endian per frame; null for version 2 */
    uint64_t data_bytes;       /* signature and table bytes */
} FmvHdIndex;
/* 1 when data holds a valid index ("FMVHD003", or "FMVHD002" when legacy). */
int gpu_fmv_hd_parse_index(const uint8_t* data, size_t size, int legacy, FmvHdIndex* out);
/* Calls fn for each accepted movie name of a liste.txt text, in order, until
 * fn returns 0; returns the number of names passed. */
typedef int (*FmvHdNameFn)(void* user, const char* name);
int gpu_fmv_hd_parse_list(const char* text, size_t size, FmvHdNameFn fn, void* user);
/* Decodes a frame image (JPEG or PNG, sides 1..8192) to RGBA; the pixels are
 * freed with free(). Null when the file is refused or fails to decode. */
uint8_t* gpu_fmv_hd_decode_image(const uint8_t* data, size_t size, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif
