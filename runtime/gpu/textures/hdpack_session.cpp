// The Duck-format pack as the texture-replacement session reaches it: the
// session's `HdSecondFormat` table, with adapters where the two describe a
// draw, a decoded image or a preload differently.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/gpu/textures/hd_session_internal.h"
#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_image.h"
#include "runtime/gpu/textures/hdpack_names.h"
#include "runtime/gpu/textures/hdpack_pack.h"

namespace {

DuckTexturePack* pack_of(void* pack) { return static_cast<DuckTexturePack*>(pack); }

uint16_t u16(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF)); }

DuckTextureDrawQuery duck_query(const HdTextureDrawQuery& q, uint8_t u_min, uint8_t u_max, uint8_t v_min,
                                uint8_t v_max) {
    DuckTextureDrawQuery d{};
    d.page_x = q.page_x;
    d.page_y = q.page_y;
    d.mode = q.colour_mode;
    d.u_min = u_min;
    d.u_max = u_max;
    d.v_min = v_min;
    d.v_max = v_max;
    d.clut_x = q.clut_x;
    d.clut_y = q.clut_y;
    d.vram = q.vram;
    d.vram_words = q.vram_words;
    return d;
}

bool wraps(const HdTextureDrawQuery& q) { return q.u_max < q.u_min || q.v_max < q.v_min; }

int create(const char* folder, void** out, char* message, size_t message_size) {
    DuckTexturePack* pack = nullptr;
    const int r = duck_texture_pack_create(folder, &pack, message, message_size);
    *out = r == 1 ? pack : nullptr;
    return r == 1 ? 1 : 0;
}

void destroy(void* pack) { duck_texture_pack_destroy(pack_of(pack)); }

void get_info(void* pack, HdSecondFormatInfo* info) {
    *info = HdSecondFormatInfo{};
    DuckTexturePackInfo d{};
    duck_texture_pack_get_info(pack_of(pack), &d);
    info->root = d.root;
    info->diagnostic = d.info_text;
    info->replacement_count = d.replacement_count;
    info->ambiguous_names = d.ambiguous_count;
    info->ignored_files = d.ignored_count;
    info->dumped_textures = d.dumped_count;
    info->pending_dump_sources = d.pending_dump_sources;
    info->decoded_images = d.decoded_images;
    info->decode_evictions = d.decode_evictions;
    info->decoded_bytes = d.decoded_bytes;
}

int preload(void* pack, uint64_t budget_bytes, int workers, TexturePreloadStats* stats) {
    DuckTexturePreloadReport r{};
    const int result =
        duck_texture_pack_preload(pack_of(pack), budget_bytes, static_cast<uint32_t>(std::max(workers, 0)), &r);
    auto i32 = [](uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX)); };
    *stats = TexturePreloadStats{i32(r.candidates), i32(r.loaded),       i32(r.over_cap),
                                 i32(r.not_loaded), i32(r.worker_errors), r.loaded_bytes};
    return result;
}

int flush_dumps(void* pack, char* message, size_t message_size) {
    return duck_texture_pack_flush_dumps(pack_of(pack), message, message_size);
}

int copy_tracking(void* destination, void* source) {
    return duck_texture_pack_copy_tracking(pack_of(destination), pack_of(source)) > 0 ? 1 : 0;
}

void reset_tracking(void* pack) { duck_texture_pack_reset_tracking(pack_of(pack)); }

void invalidate(void* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    duck_texture_pack_invalidate(pack_of(pack), u16(x), u16(y), u16(w), u16(h));
}

void track_upload(void* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint16_t* vram,
                  uint64_t vram_words) {
    duck_texture_pack_track_upload(pack_of(pack), u16(x), u16(y), u16(w), u16(h), vram, vram_words);
}

int begin_copy(void* pack, uint32_t src_x, uint32_t src_y, uint32_t dst_x, uint32_t dst_y, uint32_t w, uint32_t h,
               const uint16_t* vram, uint64_t vram_words) {
    return duck_texture_pack_begin_copy(pack_of(pack), u16(src_x), u16(src_y), u16(dst_x), u16(dst_y), u16(w), u16(h),
                                        vram, vram_words);
}

int end_copy(void* pack, const uint16_t* vram, uint64_t vram_words) {
    return duck_texture_pack_end_copy(pack_of(pack), vram, vram_words);
}

// A draw whose window wraps reads two runs of texels per wrapped axis; the
// dump writer takes each run as a draw of its own, so every texel read is
// recorded and none that is not.
int dump_draw(void* pack, const HdTextureDrawQuery* query, int semi_transparency, char* message,
              size_t message_size) {
    if (!query) return -1;
    const HdTextureDrawQuery& q = *query;
    struct Run {
        uint8_t lo, hi;
    };
    Run us[2] = {{q.u_min, q.u_max}, {0, 0}}, vs[2] = {{q.v_min, q.v_max}, {0, 0}};
    size_t nu = 1, nv = 1;
    if (q.u_max < q.u_min) {
        us[0] = {q.u_min, 255};
        us[1] = {0, q.u_max};
        nu = 2;
    }
    if (q.v_max < q.v_min) {
        vs[0] = {q.v_min, 255};
        vs[1] = {0, q.v_max};
        nv = 2;
    }
    int result = 0;
    for (size_t i = 0; i < nv; ++i)
        for (size_t j = 0; j < nu; ++j) {
            const DuckTextureDrawQuery d = duck_query(q, us[j].lo, us[j].hi, vs[i].lo, vs[i].hi);
            const int r = duck_texture_pack_dump_draw(pack_of(pack), &d, semi_transparency, message, message_size);
            if (r < 0) return r;
            result = std::max(result, r);
        }
    return result;
}

constexpr size_t kMatchSlots = hdsession::kMaxParts;

// A wrapping draw is not matched: a replacement image maps one rectangle of
// the page, which such a draw does not read.
int match_parts(void* pack, const HdTextureDrawQuery* query, int semi_transparent, HdSecondFormatPart* parts,
                uint64_t capacity, uint64_t* count) {
    if (count) *count = 0;
    if (!query || !parts || !count) return -1;
    if (wraps(*query)) return 0;
    const DuckTextureDrawQuery d = duck_query(*query, query->u_min, query->u_max, query->v_min, query->v_max);
    DuckTextureMatch found[kMatchSlots];
    size_t n = 0;
    const int r = duck_texture_pack_match_parts(pack_of(pack), &d, semi_transparent, found,
                                                static_cast<size_t>(std::min<uint64_t>(capacity, kMatchSlots)), &n);
    if (r != 1) return r;
    for (size_t i = 0; i < n; ++i) {
        const DuckTextureMatch& m = found[i];
        HdSecondFormatPart& p = parts[i];
        p = HdSecondFormatPart{};
        p.handle = m.handle;
        p.semi_transparent = m.key.semi_transparent;
        p.origin_u = m.origin_u;
        p.origin_v = m.origin_v;
        p.span_u = m.width;
        p.span_v = m.height;
        p.dest_x = m.cover_u;
        p.dest_y = m.cover_v;
        p.dest_w = m.cover_width;
        p.dest_h = m.cover_height;
    }
    *count = n;
    return 1;
}

void request_decode(void* pack, uint64_t handle) { duck_texture_pack_request_decode(pack_of(pack), handle); }

int acquire_decoded(void* pack, uint64_t handle, HdTexturePixels* out) {
    *out = HdTexturePixels{};
    DuckTexturePixels px{};
    const int r = duck_texture_pack_acquire_decoded(pack_of(pack), handle, &px);
    if (r != 1) {
        duck_texture_pixels_release(&px);
        return r;
    }
    *out = HdTexturePixels{px.data, px.width, px.height, px.pitch, px.holder};
    return 1;
}

void pixels_release(HdTexturePixels* pixels) {
    if (!pixels) return;
    DuckTexturePixels px{pixels->pixels, pixels->width, pixels->height, pixels->stride, pixels->holder};
    duck_texture_pixels_release(&px);
    *pixels = HdTexturePixels{};
}

int linear_filter(void* pack) { return duck_texture_pack_linear_filter(pack_of(pack)); }

uint64_t hash_rect(const uint16_t* vram, uint64_t vram_words, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    return duck_texture_hash_rect(vram, static_cast<size_t>(vram_words), x, y, w, h);
}

uint64_t hash_words_le(const uint16_t* words, uint64_t count) {
    return duck_texture_hash_words_le(words, static_cast<size_t>(count));
}

// The installation check reads the size of the region the name replaces.
int parse_name(const char* name, uint32_t* width, uint32_t* height) {
    DuckTextureKey key{};
    if (!name || !duck_texture_parse_name(name, &key)) return 0;
    if (width) *width = key.width;
    if (height) *height = key.height;
    return 1;
}

int decode_image(const uint8_t* data, uint64_t size, uint64_t max_decoded_bytes, uint32_t* width, uint32_t* height,
                 char* error, size_t error_size) {
    DecodedTextureImage image;
    std::string text;
    const bool ok = texture_image_decode(data, static_cast<size_t>(size), static_cast<size_t>(max_decoded_bytes),
                                         image, text);
    if (ok) {
        if (width) *width = image.width;
        if (height) *height = image.height;
    }
    duck_pack::error_text(error, error_size, ok ? std::string() : text);
    return ok ? 1 : 0;
}

}  // namespace

namespace hdsession {

const HdSecondFormat kDuckSecondFormat = {
    create,         destroy,        get_info,   preload,         flush_dumps,    copy_tracking, reset_tracking,
    invalidate,     track_upload,   begin_copy, end_copy,        dump_draw,      match_parts,   request_decode,
    acquire_decoded, pixels_release, linear_filter, hash_rect, hash_words_le, parse_name,    decode_image,
};

}  // namespace hdsession
