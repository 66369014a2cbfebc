/* The native texture pack: a folder of hash-named PNG images (with an
 * optional Hashes.ini naming them), the tracking of texture uploads into
 * VRAM, draw matching, the decode cache and the tracking-state blob.
 * Every entry point accepts a null pack. */
#ifndef TAMARIND_HD_PACK_NATIVE_H
#define TAMARIND_HD_PACK_NATIVE_H

#include <stddef.h>
#include <stdint.h>

#include "runtime/gpu/textures/hd_texture_types.h"

#ifdef __cplusplus
#include <cstdint>
#include <functional>
extern "C" {
#endif

typedef struct HdTexturePack HdTexturePack;

typedef struct HdTexturePackInfo {
    const char* root;
    const char* replacement_dir;
    uint64_t numeric_pngs;
    uint64_t usable_keys;
    uint64_t ambiguous_keys;
    uint64_t hashes_ini_keys;
} HdTexturePackInfo;

typedef struct HdTextureEntryInfo {
    uint32_t texture_hash;
    uint32_t clut_hash;
    const char* path;
    const char* name;
} HdTextureEntryInfo;

typedef struct HdTextureMatch {
    uint32_t texture_hash;
    uint32_t clut_hash;
    const char* path;
    const char* name;
    uint64_t serial;
    uint16_t upload_w;
    uint16_t upload_h;
    uint16_t offset_x;
    uint16_t offset_y;
} HdTextureMatch;

/* A counted reference to a decoded RGBA image; all zero holds nothing. */
typedef struct HdTexturePixels {
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    void* holder;
} HdTexturePixels;

#define HD_TEXTURE_INDEX_CLUT 0xFFFFFFFFu

/* Opening, names and identity. */
int hd_texture_pack_create(const char* root, HdTexturePack** out, char* error, size_t error_size);
void hd_texture_pack_destroy(HdTexturePack* pack);
uint32_t hd_texture_pack_identity(const HdTexturePack* pack);
void hd_texture_pack_get_info(const HdTexturePack* pack, HdTexturePackInfo* out);
int hd_texture_pack_lookup(const HdTexturePack* pack, uint32_t texture_hash, uint32_t clut_hash,
                           HdTextureEntryInfo* out);
int hd_texture_pack_has_texture(const HdTexturePack* pack, uint32_t texture_hash);

/* Upload tracking. */
uint32_t hd_texture_crc32_words_le(const uint16_t* words, size_t count);
int hd_texture_pack_track_upload(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 const uint16_t* pixels, size_t count, uint32_t* out_hash);
void hd_texture_pack_invalidate(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
void hd_texture_pack_reset_tracking(HdTexturePack* pack);
size_t hd_texture_pack_tracking_upload_count(const HdTexturePack* pack);
int hd_texture_pack_debug_uploads_at(const HdTexturePack* pack, uint32_t x, uint32_t y, char* out,
                                     size_t size);

/* Matching. */
int hd_texture_pack_match(const HdTexturePack* pack, const HdTextureDrawQuery* query,
                          HdTextureMatch* out);
uint32_t hd_texture_hash_clut(const uint16_t* vram, size_t words, uint32_t clut_x, uint32_t clut_y,
                              uint32_t colour_mode);
int hd_texture_pack_match_draw(const HdTexturePack* pack, uint16_t tpage, uint16_t clut_x,
                               uint16_t clut_y, uint8_t u_min, uint8_t u_max, uint8_t v_min,
                               uint8_t v_max, const uint16_t* vram, size_t words, HdTextureMatch* out);

/* Decode cache and preload. */
int hd_texture_pack_request_decode(HdTexturePack* pack, uint32_t texture_hash, uint32_t clut_hash);
int hd_texture_pack_acquire_decoded(HdTexturePack* pack, uint32_t texture_hash, uint32_t clut_hash,
                                    HdTexturePixels* out);
void hd_texture_pixels_release(HdTexturePixels* pixels);
void hd_texture_pack_set_decode_budget(HdTexturePack* pack, uint64_t bytes);
int hd_texture_pack_preload(HdTexturePack* pack, uint64_t cap, uint32_t workers,
                            TexturePreloadStats* stats);

/* Tracking-state blob ("HDT1"); a saved blob is released with free(). */
int hd_texture_pack_tracking_state_save(const HdTexturePack* pack, void** out, size_t* size);
int hd_texture_pack_tracking_state_load(HdTexturePack* pack, const void* data, size_t length);
int hd_texture_pack_tracking_state_check(const void* data, size_t length);

#ifdef __cplusplus
}

#include "runtime/gpu/textures/hd_preload_run.h"
#endif

#endif
