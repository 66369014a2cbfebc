// Draw matching: which replacements of the pack cover the texels a draw
// reads, through tracked uploads (texupload keys) and page placements
// (texpage keys). Answers are cached per draw; the search is bounded.
#include <algorithm>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_pack.h"

namespace duck_pack {

namespace {

constexpr size_t kMatchCacheLimit = 256;
constexpr size_t kExaminedLimit = 4096;
constexpr size_t kPageLimit = 4096;
constexpr uint64_t kHashedLimit = 4u << 20;
constexpr size_t kCandidateLimit = 256;
constexpr size_t kHitLimit = 64;

struct Search {
    DuckTexturePack& pack;
    const DuckTextureDrawQuery& q;
    bool st;
    unsigned tpw;
    std::vector<DuckTextureMatch> found;
    std::vector<bool> ambiguous;
    size_t examined = 0, pages = 0;
    uint64_t hashed = 0;
    bool over = false;
};

bool palette_ok(const Search& s, const DuckTextureKey& k) {
    if (s.q.mode == 2) return k.palette_hash == 0;
    const unsigned n = s.q.mode == 0 ? 16 : 256;
    if (k.palette_max < k.palette_min || k.palette_max >= n || s.q.clut_x > 1023 || s.q.clut_y > 511 ||
        s.q.clut_x % 16)
        return false;
    size_t count;
    if (k.palette_min == 0 && k.palette_max == n - 1) {
        count = std::min<size_t>(n, 1024u - s.q.clut_x);
    } else {
        if (s.q.clut_x + k.palette_max > 1023u) return false;
        count = size_t{k.palette_max} - k.palette_min + 1;
    }
    return duck_texture_hash_words_le(s.q.vram + size_t{s.q.clut_y} * 1024 + s.q.clut_x, count) == k.palette_hash;
}

// Palette test and clipping of one candidate against the limiting rectangle.
void consider(Search& s, uint32_t index, int32_t origin_u, int32_t origin_v, const Rect& lim) {
    const Entry& e = s.pack.entries[index];
    if (!palette_ok(s, e.key)) return;
    const int32_t tpw = static_cast<int32_t>(s.tpw);
    const int32_t px = s.q.page_x, py = s.q.page_y;
    const int32_t lx = static_cast<int32_t>(lim.x), ly = static_cast<int32_t>(lim.y);
    const int32_t lw = static_cast<int32_t>(lim.w), lh = static_cast<int32_t>(lim.h);
    const int32_t cu = std::max({int32_t{s.q.u_min}, origin_u, (lx - px) * tpw});
    const int32_t ue = std::min({origin_u + int32_t{e.key.width}, (lx + lw - px) * tpw, int32_t{s.q.u_max} + 1});
    const int32_t cv = std::max({int32_t{s.q.v_min}, origin_v, ly - py});
    const int32_t ve = std::min({origin_v + int32_t{e.key.height}, ly + lh - py, int32_t{s.q.v_max} + 1});
    if (cu >= ue || cv >= ve) return;
    DuckTextureMatch m{};
    m.key = e.key;
    m.handle = uint64_t{index} + 1;
    m.file = e.file.c_str();
    m.origin_u = origin_u;
    m.origin_v = origin_v;
    m.width = e.key.width;
    m.height = e.key.height;
    m.cover_u = cu;
    m.cover_v = cv;
    m.cover_width = static_cast<uint16_t>(ue - cu);
    m.cover_height = static_cast<uint16_t>(ve - cv);
    s.found.push_back(m);
    s.ambiguous.push_back(e.ambiguous);
}

bool budget(Search& s) {
    if (s.examined > kExaminedLimit || s.pages > kPageLimit || s.hashed > kHashedLimit ||
        s.found.size() >= kCandidateLimit) {
        s.over = true;
        return false;
    }
    return true;
}

void texupload_candidates(Search& s, const Rect& draw) {
    const HashIndex& index = s.pack.texupload_index[s.q.mode];
    for (const Upload& u : s.pack.uploads) {
        if (!overlaps(u.rect, draw)) continue;
        u.source->drawn = 1;
        const auto list = index.find(u.source->hash);
        if (list == index.end()) continue;
        const Rect& src = u.source->rect;
        for (uint32_t i : list->second) {
            ++s.examined;
            if (s.examined > kExaminedLimit) {
                s.over = true;
                return;
            }
            const DuckTextureKey& k = s.pack.entries[i].key;
            if (k.source_width != src.w || k.source_height != src.h) continue;
            const Rect area{src.x + k.offset_x / s.tpw, src.y + k.offset_y, k.width / s.tpw, k.height};
            if (!overlaps(area, draw)) continue;
            if (!budget(s)) return;
            const int32_t ou = k.offset_x + (static_cast<int32_t>(src.x) - s.q.page_x) * static_cast<int32_t>(s.tpw);
            const int32_t ov = k.offset_y + (static_cast<int32_t>(src.y) - s.q.page_y);
            consider(s, i, ou, ov, u.rect);
        }
    }
}

void texpage_candidates(Search& s, const Rect& draw) {
    for (const auto& [placement, bucket] : s.pack.texpage_index[s.q.mode]) {
        (void)placement;
        const Rect r{s.q.page_x + static_cast<uint32_t>(bucket.offset_x) / s.tpw, s.q.page_y + static_cast<uint32_t>(bucket.offset_y),
                     static_cast<uint32_t>(bucket.width) / s.tpw, static_cast<uint32_t>(bucket.height)};
        if (!overlaps(r, draw)) continue;
        ++s.pages;
        const RectHash* cached = nullptr;
        for (const RectHash& h : s.pack.rect_hashes)
            if (h.vram == s.q.vram && h.x == r.x && h.y == r.y && h.width == r.w && h.height == r.h) cached = &h;
        if (!cached) s.hashed += uint64_t{r.w} * r.h * 2;
        if (s.pages > kPageLimit || s.hashed > kHashedLimit) {
            s.over = true;
            return;
        }
        uint64_t hash;
        if (cached) {
            hash = cached->hash;
        } else {
            hash = duck_texture_hash_rect(s.q.vram, s.q.vram_words, r.x, r.y, r.w, r.h);
            if (s.pack.hash_cache_entry_limit > 0) {
                if (s.pack.rect_hashes.size() >= s.pack.hash_cache_entry_limit)
                    s.pack.rect_hashes.erase(s.pack.rect_hashes.begin());
                s.pack.rect_hashes.push_back(RectHash{r.x, r.y, r.w, r.h, hash, s.q.vram});
            }
        }
        const auto list = bucket.by_hash.find(hash);
        if (list == bucket.by_hash.end()) continue;
        for (uint32_t i : list->second) {
            ++s.examined;
            if (!budget(s)) return;
            consider(s, i, bucket.offset_x, bucket.offset_y, r);
        }
    }
}

bool same_hit(const DuckTextureMatch& a, const DuckTextureMatch& b) {
    return a.key.kind == b.key.kind && a.key.format == b.key.format && a.key.texture_hash == b.key.texture_hash &&
           a.key.palette_hash == b.key.palette_hash && a.key.palette_min == b.key.palette_min &&
           a.key.palette_max == b.key.palette_max && a.origin_u == b.origin_u && a.origin_v == b.origin_v &&
           a.width == b.width && a.height == b.height && a.cover_u == b.cover_u && a.cover_v == b.cover_v &&
           a.cover_width == b.cover_width && a.cover_height == b.cover_height;
}

int verdict(Search& s, std::vector<DuckTextureMatch>& kept) {
    std::vector<bool> kept_ambiguous;
    for (size_t i = 0; i < s.found.size(); ++i) {
        const DuckTextureMatch& m = s.found[i];
        bool dup = false;
        for (size_t k = 0; k < kept.size(); ++k) {
            if (!same_hit(kept[k], m)) continue;
            dup = true;
            const uint8_t flag = s.st ? 1 : 0;
            if (m.key.semi_transparent == flag && kept[k].key.semi_transparent != flag) {
                kept[k] = m;
                kept_ambiguous[k] = s.ambiguous[i];
            }
            break;
        }
        if (!dup) {
            kept.push_back(m);
            kept_ambiguous.push_back(s.ambiguous[i]);
        }
    }
    if (s.over) {
        kept.clear();
        return -1;
    }
    if (kept.empty()) return 0;
    if (kept.size() > kHitLimit) {
        kept.clear();
        return -1;
    }
    if (std::find(kept_ambiguous.begin(), kept_ambiguous.end(), true) != kept_ambiguous.end()) {
        kept.clear();
        return 2;
    }
    std::sort(kept.begin(), kept.end(), [](const DuckTextureMatch& a, const DuckTextureMatch& b) {
        if (a.key.kind != b.key.kind) return a.key.kind > b.key.kind;
        const uint32_t aa = uint32_t{a.width} * a.height, ba = uint32_t{b.width} * b.height;
        if (aa != ba) return aa > ba;
        if (a.handle != b.handle) return a.handle < b.handle;
        if (a.cover_v != b.cover_v) return a.cover_v < b.cover_v;
        return a.cover_u < b.cover_u;
    });
    return 1;
}

bool same_query(const MatchCache& c, const DuckTextureDrawQuery& q, uint32_t st) {
    const DuckTextureDrawQuery& a = c.query;
    return c.semi_transparent == st && a.vram == q.vram && a.page_x == q.page_x && a.page_y == q.page_y &&
           a.mode == q.mode && a.u_min == q.u_min && a.u_max == q.u_max && a.v_min == q.v_min &&
           a.v_max == q.v_max && a.clut_x == q.clut_x && a.clut_y == q.clut_y;
}

int hand_out(const std::vector<DuckTextureMatch>& matches, int result, DuckTextureMatch* out, size_t capacity,
             size_t* out_count) {
    if (capacity < matches.size()) return -1;
    std::copy(matches.begin(), matches.end(), out);
    *out_count = matches.size();
    return result;
}

}  // namespace

bool query_rect(const DuckTextureDrawQuery* q, Rect& rect) {
    if (!q || !q->vram || q->vram_words < 1024 * 512 || q->mode > 2 || q->u_max < q->u_min || q->v_max < q->v_min ||
        q->page_x > 1023 || q->page_x % 64 || (q->page_y != 0 && q->page_y != 256))
        return false;
    const unsigned tpw = texels_per_word(q->mode);
    const unsigned page_w = q->mode == 0 ? 64 : q->mode == 1 ? 128 : 256;
    if (q->page_x + page_w > 1024) return false;
    rect.x = q->page_x + q->u_min / tpw;
    rect.y = q->page_y + q->v_min;
    rect.w = (q->u_max / tpw + 1) - q->u_min / tpw;
    rect.h = uint32_t{q->v_max} - q->v_min + 1;
    return rect.x + rect.w <= 1024 && rect.y + rect.h <= 512;
}

}  // namespace duck_pack

using namespace duck_pack;

extern "C" int duck_texture_pack_match_parts(DuckTexturePack* pack, const DuckTextureDrawQuery* query,
                                             int semi_transparent, DuckTextureMatch* out, size_t capacity,
                                             size_t* out_count) {
    if (!out_count) return -1;
    *out_count = 0;
    if (!pack || !query || (!out && capacity > 0)) return -1;
    Rect draw;
    if (!query_rect(query, draw)) return 0;
    const uint32_t st = semi_transparent ? 1 : 0;
    try {
        for (const MatchCache& c : pack->match_cache)
            if (same_query(c, *query, st)) return hand_out(c.matches, c.result, out, capacity, out_count);
        Search s{*pack, *query, st != 0, texels_per_word(query->mode), {}, {}};
        texupload_candidates(s, draw);
        if (!s.over) texpage_candidates(s, draw);
        if (s.over && !pack->budget_noted) {
            note(*pack, "page candidate geometry/hash budget exceeded");
            pack->budget_noted = true;
        }
        std::vector<DuckTextureMatch> kept;
        const int result = verdict(s, kept);
        if (pack->match_cache.size() >= kMatchCacheLimit) pack->match_cache.erase(pack->match_cache.begin());
        pack->match_cache.push_back(MatchCache{*query, st, result, kept});
        return hand_out(kept, result, out, capacity, out_count);
    } catch (...) {
        return -1;
    }
}

extern "C" int duck_texture_pack_match_draw(DuckTexturePack* pack, const DuckTextureDrawQuery* query,
                                            int semi_transparent, DuckTextureMatch* out) {
    if (!out) return -1;
    *out = DuckTextureMatch{};
    if (!pack || !query) return -1;
    DuckTextureMatch hits[kHitLimit];
    size_t count = 0;
    const int r = duck_texture_pack_match_parts(pack, query, semi_transparent, hits, kHitLimit, &count);
    if (r != 1) return r;
    const DuckTextureMatch* whole = nullptr;
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const DuckTextureMatch& m = hits[i];
        if (m.cover_u <= query->u_min && m.cover_v <= query->v_min && m.cover_u + m.cover_width > query->u_max &&
            m.cover_v + m.cover_height > query->v_max) {
            whole = &m;
            ++n;
        }
    }
    if (n >= 2) return 2;
    if (!n) return 0;
    *out = *whole;
    return 1;
}

extern "C" int duck_texture_pack_match(DuckTexturePack* pack, const DuckTextureDrawQuery* query, DuckTextureMatch* out) {
    return duck_texture_pack_match_draw(pack, query, 0, out);
}
