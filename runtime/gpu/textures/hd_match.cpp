// Matching a textured draw to a native replacement: the one tracked upload
// that still holds every texel the draw reads gives the texture hash, the
// palette the draw uses gives the CLUT hash.
#include <algorithm>
#include <array>

#include "runtime/gpu/textures/hd_pack_native_internal.h"

namespace hdpack {
namespace {

constexpr size_t kFixedCandidates = 64;

struct Footprint {
    std::array<Rect, 16> rects;
    size_t count = 0;
};

Footprint footprint_of(const HdTextureDrawQuery& q) {
    const uint32_t n = 4u >> q.colour_mode;
    struct Range {
        uint32_t a, b;
    };
    Range us[2], vs[2];
    size_t nu = 0, nv = 0;
    if (q.u_max < q.u_min) {
        us[nu++] = {q.u_min, 255};
        us[nu++] = {0, q.u_max};
    } else {
        us[nu++] = {q.u_min, q.u_max};
    }
    if (q.v_max < q.v_min) {
        vs[nv++] = {q.v_min, 255};
        vs[nv++] = {0, q.v_max};
    } else {
        vs[nv++] = {q.v_min, q.v_max};
    }
    Footprint fp;
    for (size_t iv = 0; iv < nv; ++iv)
        for (size_t iu = 0; iu < nu; ++iu) {
            const uint32_t x = q.page_x + us[iu].a / n, w = us[iu].b / n - us[iu].a / n + 1;
            const uint32_t y = q.page_y + vs[iv].a, h = vs[iv].b - vs[iv].a + 1;
            for (const Rect& r : physical_rects(x, y, w, h)) fp.rects[fp.count++] = r;
        }
    return fp;
}

uint32_t clut_hash_of(const uint16_t* vram, uint32_t clut_x, uint32_t clut_y, uint32_t colour_mode) {
    const uint32_t count = colour_mode == 0 ? 16 : colour_mode == 1 ? 256 : 0;
    if (!count) return 0;
    uint16_t words[256];
    const uint32_t row = (clut_y % 512) * 1024;
    const uint16_t x16 = static_cast<uint16_t>(clut_x);
    for (uint32_t k = 0; k < count; ++k) words[k] = vram[row + (x16 + k) % 1024];
    return hd_texture_crc32_words_le(words, count);
}

// Whether the upload's fragments leave nothing of the footprint.
bool covers(const Upload& u, const Footprint& fp) {
    if (u.fragments.empty()) return false;
    std::vector<Fragment> rest, next;
    for (size_t i = 0; i < fp.count; ++i) {
        rest.assign(1, Fragment{fp.rects[i].x, fp.rects[i].y, fp.rects[i].w, fp.rects[i].h, 0, 0});
        for (const Fragment& f : u.fragments) {
            next.clear();
            for (const Fragment& piece : rest) subtract_fragment(piece, Rect{f.x, f.y, f.w, f.h}, next);
            rest.swap(next);
            if (rest.empty()) break;
        }
        if (!rest.empty()) return false;
    }
    return true;
}

}  // namespace
}  // namespace hdpack

using namespace hdpack;

extern "C" {

uint32_t hd_texture_hash_clut(const uint16_t* vram, size_t words, uint32_t clut_x, uint32_t clut_y,
                              uint32_t colour_mode) {
    if ((colour_mode & 0xFF) == 2 || !vram || words < HD_TEXTURE_VRAM_WORDS) return 0;
    return clut_hash_of(vram, clut_x, clut_y, colour_mode & 0xFF);
}

int hd_texture_pack_match(const HdTexturePack* pack, const HdTextureDrawQuery* query, HdTextureMatch* out) {
    if (out) *out = HdTextureMatch{};
    if (!pack || !query || query->colour_mode > 2 || !query->vram || query->vram_words < HD_TEXTURE_VRAM_WORDS)
        return -1;
    const HdTextureDrawQuery& q = *query;
    const Footprint fp = footprint_of(q);

    // Candidates, through a fixed list unless the cells are very busy.
    std::array<uint64_t, kFixedCandidates> fixed;
    size_t n = 0;
    bool overflow = false;
    for (size_t i = 0; i < fp.count && !overflow; ++i) {
        const Rect& r = fp.rects[i];
        const uint32_t cx0 = r.x / 32, cx1 = std::min((r.x + r.w - 1) / 32, 31u);
        const uint32_t cy0 = r.y / 32, cy1 = std::min((r.y + r.h - 1) / 32, 15u);
        for (uint32_t cy = cy0; cy <= cy1 && !overflow; ++cy)
            for (uint32_t cx = cx0; cx <= cx1 && !overflow; ++cx)
                for (uint64_t serial : pack->cells[cx + cy * 32]) {
                    if (n == kFixedCandidates) {
                        overflow = true;
                        break;
                    }
                    fixed[n++] = serial;
                }
    }
    std::vector<uint64_t> all;
    const uint64_t* cand = fixed.data();
    if (overflow) {
        all = pack->upload_index_collect(std::vector<Rect>(fp.rects.begin(), fp.rects.begin() + fp.count));
        cand = all.data();
        n = all.size();
    } else {
        std::sort(fixed.begin(), fixed.begin() + n);
        n = static_cast<size_t>(std::unique(fixed.begin(), fixed.begin() + n) - fixed.begin());
    }
    if (n == 0) return 0;

    bool known = false;
    for (size_t i = 0; i < n && !known; ++i) {
        const Upload* u = pack->upload_of(cand[i]);
        known = u && pack->texture_hashes.count(u->hash);
    }
    if (!known) return 0;
    const uint32_t clut = clut_hash_of(q.vram, q.clut_x, q.clut_y, q.colour_mode);

    const EntryRecord* entry = nullptr;
    const Upload* upload = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const Upload* u = pack->upload_of(cand[i]);
        if (!u) continue;
        auto it = pack->entries.find(make_key(u->hash, clut));
        if (it == pack->entries.end() && q.colour_mode <= 1)
            it = pack->entries.find(make_key(u->hash, HD_TEXTURE_INDEX_CLUT));
        if (it == pack->entries.end()) continue;
        if (!covers(*u, fp)) continue;
        if (it->second.ambiguous || entry) return 2;
        entry = &it->second;
        upload = u;
    }
    if (!entry) return 0;
    if (out) {
        out->texture_hash = entry->texture_hash;
        out->clut_hash = entry->clut_hash;
        out->path = entry->path.c_str();
        out->name = entry->name.c_str();
        out->serial = upload->serial;
        out->upload_w = upload->w;
        out->upload_h = upload->h;
        const uint32_t n_texels = 4u >> q.colour_mode;
        const uint32_t px = (q.u_min / n_texels + q.page_x) % 1024, py = (q.page_y + q.v_min) % 512u;
        for (const Fragment& f : upload->fragments) {
            if (f.x <= px && px < f.x + f.w && f.y <= py && py < f.y + f.h) {
                out->offset_x = static_cast<uint16_t>(px - f.x + f.src_x);
                out->offset_y = static_cast<uint16_t>(py - f.y + f.src_y);
                break;
            }
        }
    }
    return 1;
}

int hd_texture_pack_match_draw(const HdTexturePack* pack, uint16_t tpage, uint16_t clut_x, uint16_t clut_y,
                               uint8_t u_min, uint8_t u_max, uint8_t v_min, uint8_t v_max, const uint16_t* vram,
                               size_t words, HdTextureMatch* out) {
    const uint32_t mode = (tpage >> 7) & 3;
    if (mode == 3) {
        if (out) *out = HdTextureMatch{};
        return -1;
    }
    HdTextureDrawQuery q{};
    q.page_x = static_cast<uint16_t>((tpage & 0xF) * 64);
    q.page_y = static_cast<uint16_t>(tpage & 0x10 ? 256 : 0);
    q.colour_mode = static_cast<uint8_t>(mode);
    q.u_min = u_min;
    q.u_max = u_max;
    q.v_min = v_min;
    q.v_max = v_max;
    q.clut_x = clut_x;
    q.clut_y = clut_y;
    q.vram = vram;
    q.vram_words = words;
    return hd_texture_pack_match(pack, &q, out);
}

}  // extern "C"
