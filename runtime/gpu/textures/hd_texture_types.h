/* Records that both texture-pack formats and the texture-replacement session
 * share: one textured draw as the packs see it, and what a preload reports. */
#ifndef TAMARIND_HD_TEXTURE_TYPES_H
#define TAMARIND_HD_TEXTURE_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A textured draw: its page, colour mode (0 4-bit, 1 8-bit, 2 15-bit), the
 * inclusive texel bounds inside the page with the texture window applied
 * (a max below its min wraps), the palette position and VRAM. */
typedef struct HdTextureDrawQuery {
    uint16_t page_x;
    uint16_t page_y;
    uint8_t colour_mode;
    uint8_t u_min;
    uint8_t u_max;
    uint8_t v_min;
    uint8_t v_max;
    uint16_t clut_x;
    uint16_t clut_y;
    const uint16_t* vram;
    uint64_t vram_words;
} HdTextureDrawQuery;

/* What one preload did: images looked at, now resident, left out by the
 * cap, unreadable or undecodable, worker exceptions, bytes resident. */
typedef struct TexturePreloadStats {
    int32_t considered;
    int32_t loaded;
    int32_t over_budget;
    int32_t failed;
    int32_t worker_errors;
    uint64_t loaded_bytes;
} TexturePreloadStats;

#define HD_TEXTURE_VRAM_WORDS 0x80000u

#ifdef __cplusplus
}
#endif

#endif
