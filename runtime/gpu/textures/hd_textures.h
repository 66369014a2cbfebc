/* The texture-replacement session: one process-wide tie between a texture
 * pack folder and the renderer. The VRAM hooks the GPU core calls and the
 * renderer's image acquisition are declared in gpu_neighbours.h; this header
 * holds the session's own controls, its diagnostics and residency, and the
 * seams through which the second pack format and the renderer plug in. */
#ifndef TAMARIND_HD_TEXTURES_H
#define TAMARIND_HD_TEXTURES_H

#include <stddef.h>
#include <stdint.h>

#include "runtime/gpu/textures/hd_pack_native.h"
#include "runtime/gpu/textures/hd_texture_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Session. */
int gpu_hd_textures_configure(const char* folder, int replacements, int dump, char* message, size_t message_size);
int gpu_hd_textures_reload(char* message, size_t message_size);
void gpu_hd_textures_shutdown(void);
void gpu_hd_textures_set_dump_enabled(int enabled);
int gpu_hd_textures_replacements_enabled(void);
/* The session generation every replacement image carries. */
uint64_t gpu_hd_textures_generation(void);

/* Tracking beyond the GPU core's hooks. */
void gpu_hd_textures_reset_tracking(void);

/* Acquisition without the renderer's cache check. */
struct GpuHdTextureImage;
int gpu_hd_textures_acquire_draw(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4],
                                 uint32_t texture_window, int semi_transparent, struct GpuHdTextureImage* image);

/* Diagnostics. */
typedef struct GpuHdTextureDiag {
    const char* root;
    int32_t active;
    int32_t replacements;
    int32_t dump;
    int32_t format; /* 1 native pack, 2 the second format */
    uint64_t draw_queries;
    uint64_t matched_draws;
    uint64_t ready_draws;
    uint64_t applied_draws;
    uint64_t dumped_textures;
    uint64_t replacement_count;
    const char* diagnostic;
    uint64_t pending_dump_sources;
    uint64_t composition_hits;
    uint64_t composition_builds;
    uint64_t composition_pixels;
    uint64_t gl_uploads;
    uint64_t gl_evictions;
    uint64_t decoded_images;
    uint64_t decode_evictions;
    uint64_t decoded_bytes;
} GpuHdTextureDiag;
void gpu_hd_textures_get_diag(GpuHdTextureDiag* out);
uint32_t gpu_hd_textures_debug_uploads_at(int x, int y, char* text, size_t text_size);
void gpu_hd_textures_suppress_dumps(int flag);

/* Residency beside savestates ("PHDR"); a saved blob is released with free(). */
int gpu_hd_textures_residency_save(void** out_blob, size_t* out_size);
int gpu_hd_textures_residency_load(const void* blob, size_t size);

/* The second pack format, reached only through this table. A part is one
 * replacement piece of a draw: the entry, its semi-transparent tag, the
 * page rectangle it covers and where its image lies in page texels.
 * Each member is the second format's entry point of the same purpose
 * (create, destroy, get_info, preload, flush_dumps, copy_tracking,
 * reset_tracking, invalidate, track_upload, begin_copy, end_copy,
 * dump_draw, match_parts, request_decode, acquire_decoded, pixels_release,
 * linear_filter, hash_rect, hash_words_le, the name parser and the image
 * decoder), its pack passed as the opaque pointer; match_parts and get_info
 * copy the fields the session reads into the records below. */
typedef struct HdSecondFormatPart {
    uint64_t handle;
    int32_t semi_transparent;
    int32_t origin_u, origin_v;
    uint16_t span_u, span_v;
    int32_t dest_x, dest_y;
    uint16_t dest_w, dest_h;
} HdSecondFormatPart;

typedef struct HdSecondFormatInfo {
    const char* root;
    const char* diagnostic;
    uint64_t replacement_count;
    uint64_t ambiguous_names;
    uint64_t ignored_files;
    uint64_t dumped_textures;
    uint64_t pending_dump_sources;
    uint64_t decoded_images;
    uint64_t decode_evictions;
    uint64_t decoded_bytes;
} HdSecondFormatInfo;

typedef struct HdSecondFormat {
    int (*create)(const char* folder, void** out, char* message, size_t message_size);
    void (*destroy)(void* pack);
    void (*get_info)(void* pack, HdSecondFormatInfo* info);
    int (*preload)(void* pack, uint64_t budget_bytes, int workers, TexturePreloadStats* stats);
    int (*flush_dumps)(void* pack, char* message, size_t message_size);
    int (*copy_tracking)(void* destination, void* source);
    void (*reset_tracking)(void* pack);
    void (*invalidate)(void* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void (*track_upload)(void* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint16_t* vram,
                         uint64_t vram_words);
    int (*begin_copy)(void* pack, uint32_t src_x, uint32_t src_y, uint32_t dst_x, uint32_t dst_y, uint32_t w,
                      uint32_t h, const uint16_t* vram, uint64_t vram_words);
    int (*end_copy)(void* pack, const uint16_t* vram, uint64_t vram_words);
    int (*dump_draw)(void* pack, const HdTextureDrawQuery* query, int semi_transparency, char* message,
                     size_t message_size);
    int (*match_parts)(void* pack, const HdTextureDrawQuery* query, int semi_transparent, HdSecondFormatPart* parts,
                       uint64_t capacity, uint64_t* count);
    void (*request_decode)(void* pack, uint64_t handle);
    int (*acquire_decoded)(void* pack, uint64_t handle, HdTexturePixels* out);
    void (*pixels_release)(HdTexturePixels* pixels);
    int (*linear_filter)(void* pack);
    uint64_t (*hash_rect)(const uint16_t* vram, uint64_t vram_words, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    uint64_t (*hash_words_le)(const uint16_t* words, uint64_t count);
    /* The installation check: a replacement file name's declared size (1
     * when valid), and a whole image file decoded within max_decoded_bytes
     * (1 with its size, else 0 with the decoder's error text). */
    int (*parse_name)(const char* name, uint32_t* width, uint32_t* height);
    int (*decode_image)(const uint8_t* data, uint64_t size, uint64_t max_decoded_bytes, uint32_t* width,
                        uint32_t* height, char* error, size_t error_size);
} HdSecondFormat;

/* Installs the second format (null: none, so only native packs open). The
 * Duck-format pack's table is installed from the start; a table must
 * outlive every session that uses it. */
void gpu_hd_textures_set_second_format(const HdSecondFormat* format);
const HdSecondFormat* gpu_hd_textures_second_format(void);

/* What the session asks of the renderer: empty its replacement texture
 * cache, whether it holds an image, the replacement mode, and a halt of its
 * render thread. Null members do nothing; null restores the defaults. */
typedef struct HdTextureRendererHooks {
    void (*clear_cache)(void);
    int (*cached)(uint64_t key, uint64_t generation, uint32_t* width, uint32_t* height);
    void (*set_mode)(int on);
    void (*halt)(const char* label);
} HdTextureRendererHooks;
void gpu_hd_textures_set_renderer_hooks(const HdTextureRendererHooks* hooks);

#ifdef __cplusplus
}
#endif

#endif
