// One textured draw as the texture-replacement session hands it to packs.
#pragma once

#include <cstdint>

struct DuckTextureDrawQuery {
    uint16_t page_x;  // texture page x in VRAM words (64 x the page-x bits)
    uint16_t page_y;  // 0 or 256
    uint8_t mode;     // 0 4-bit indexed, 1 8-bit indexed, 2 16-bit direct; 3 is never replaced
    uint8_t u_min, u_max, v_min, v_max;  // texels read, texture window applied
    uint16_t clut_x, clut_y;
    const uint16_t* vram;  // the 1024 x 512 words of VRAM
    uint64_t vram_words;
};
