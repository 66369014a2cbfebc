/* Player settings that the host presentation applies at each session start
 * (screen model, filtering, dithering, post chain, enhanced audio, rewind,
 * internal resolution, automatic-resolution floor, supersampling). The player
 * record collects them from settings; psx_host_enh_reset copies it into the
 * request record that the session reads, so a session sees the values of its
 * own start. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_HOST_ENH_SHADER_PATH_BYTES = 4096 };

/* A group's fields mean something only while its present field is 1; -1
 * (0 where noted) leaves the choice to the reader. */
typedef struct PsxHostEnhRequests {
    int32_t screen_present;
    int32_t screen_model;         /* -1, 0 raw, 1 crt, 2 composite, 3 trinitron */
    int32_t scanlines;            /* -1, 0 off, 1 on */
    int32_t scanline_strength;    /* percent */
    int32_t image_present;
    int32_t smooth_scaling;       /* -1, 0 off, 1 on */
    int32_t texture_filter;       /* -1, 0 nearest, 1 bilinear, 2 stable, 3 xbr */
    int32_t fmv_filter;           /* -1, 0 nearest, 1 bilinear, 2 sharp, 3 bicubic */
    int32_t dithering;            /* -1, 0 off, 1 native, 2 fine */
    int32_t spu_hq;               /* 0 unset, 1 on, 2 off */
    int32_t rewind;               /* 0 off, 1 on */
    int32_t rewind_depth;         /* 50, 100, 150 or 200 */
    int32_t rewind_interval;      /* frames: 1, 4, 8, 12 or 15 */
    int32_t internal_res_present;
    int32_t internal_res;         /* 0 the game's own, else an internal-resolution value */
    int32_t resolution_min;       /* 0 unset, else a resolution value or a line count */
    int32_t supersample_milli;    /* 0 unset */
    int32_t dynamic_resolution;   /* 0 unset, 1 off, 2 on */
    int32_t post_present;
    int32_t post_aa;              /* -1, 0 off, 1 fxaa, 2 fxaa_hq */
    int32_t bloom_enabled;        /* -1, 0 off, 1 on */
    int32_t bloom_strength;       /* percent */
    int32_t post_shader_enabled;  /* -1, 0 off, 1 on */
    char post_shader[PSX_HOST_ENH_SHADER_PATH_BYTES];
} PsxHostEnhRequests;

/* Player record to its defaults (internal resolution "4x", rewind 50 states
 * every 15 frames, scanline strength 50). Returns 0. */
int psx_host_enh_player_clear(void);
/* Records one player setting ("video.crt_filter", ...); 1 when the key is
 * one of the requests, else 0 (also for null arguments). */
int psx_host_enh_player_set(const char* full_key, const char* text);
/* Start of a session: the player record becomes the request record. */
void psx_host_enh_reset(void);
/* A copy of the request record; nothing for a null out. */
void psx_host_enh_requests(PsxHostEnhRequests* out);

int psx_host_enh_parse_screen_kind(const char* text);
int psx_host_enh_parse_tristate(const char* text);
int psx_host_enh_parse_strength(const char* text);
int psx_host_enh_parse_smoothing(const char* text);
int psx_host_enh_parse_dithering(const char* text);
int psx_host_enh_parse_texture_filter(const char* text);
int psx_host_enh_parse_fmv_filter(const char* text);
int psx_host_enh_parse_rewind_depth(const char* text);
int psx_host_enh_parse_rewind_interval(const char* text);
int psx_host_enh_parse_internal_resolution(const char* text);
int psx_host_enh_parse_resolution_min(const char* text);
int psx_host_enh_parse_supersample(const char* text);
int psx_host_enh_parse_post_aa(const char* text);

#ifdef __cplusplus
}
#endif
