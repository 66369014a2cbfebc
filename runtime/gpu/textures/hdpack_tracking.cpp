// Which CPU uploads are still intact in VRAM: recorded as they arrive,
// split or forgotten as VRAM is overwritten, carried across copies, reset,
// and moved into a reopened pack.
#include <algorithm>
#include <map>
#include <new>

#include "runtime/gpu/textures/hdpack_pack.h"

namespace duck_pack {

namespace {

constexpr uint64_t kVramWords = 1024 * 512;
constexpr size_t kUploadLimit = 8192;

bool valid_view(const uint16_t* vram, uint64_t words) { return vram && words >= kVramWords; }

bool contains(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

Rect page_rect(const DuckTextureDrawQuery& q) {
    return {q.page_x, q.page_y, q.mode == 0 ? 64u : q.mode == 1 ? 128u : 256u, 256u};
}

bool palette_row(uint8_t mode, uint16_t clut_x, uint16_t clut_y, uint16_t count, Rect& out) {
    if (mode >= 2) return false;
    out = {clut_x, clut_y, count, 1};
    return true;
}

bool cache_touches(const MatchCache& m, const Rect& p) {
    if (overlaps(page_rect(m.query), p)) return true;
    if (m.query.mode >= 2 || m.query.clut_x >= 1024) return false;
    const uint32_t n = std::min<uint32_t>(m.query.mode == 0 ? 16 : 256, 1024u - m.query.clut_x);
    return overlaps(Rect{m.query.clut_x, m.query.clut_y, n, 1}, p);
}

bool page_source_touches(const PageSource& ps, const Rect& p) {
    if (overlaps(ps.source->rect, p)) return true;
    if (ps.mode >= 2) return false;
    for (const Usage& u : ps.source->usages) {
        Rect row;
        if (palette_row(u.mode, u.clut_x, u.clut_y, u.palette_count, row) && overlaps(row, p)) return true;
    }
    return false;
}

bool rect_hash_touches(const RectHash& r, const Rect& p) { return overlaps(Rect{r.x, r.y, r.width, r.height}, p); }

bool anything_touches(const DuckTexturePack& pack, const Rect& p) {
    for (const Upload& u : pack.uploads)
        if (overlaps(u.rect, p)) return true;
    for (const PageSource& ps : pack.page_sources)
        if (page_source_touches(ps, p)) return true;
    for (const RectHash& r : pack.rect_hashes)
        if (rect_hash_touches(r, p)) return true;
    for (const MatchCache& m : pack.match_cache)
        if (cache_touches(m, p)) return true;
    return false;
}

// One wrapped part of an invalidation; true when uploads or page sources changed.
bool invalidate_part(DuckTexturePack& pack, const Rect& p) {
    bool changed = false;
    const bool hit = std::any_of(pack.uploads.begin(), pack.uploads.end(),
                                 [&](const Upload& u) { return overlaps(u.rect, p); });
    if (hit) {
        std::vector<Upload> next;
        next.reserve(pack.uploads.size());
        for (Upload& u : pack.uploads) {
            if (!overlaps(u.rect, p)) {
                if (next.size() < kUploadLimit) next.push_back(std::move(u));
                else changed = true;
                continue;
            }
            changed = true;
            if (u.splits >= pack.config.max_vram_write_splits || contains(p, u.rect) || next.size() > 8188)
                continue;
            const Rect i = intersection(u.rect, p);
            const Rect& r = u.rect;
            const Rect pieces[4] = {
                {r.x, r.y, r.w, i.y - r.y},
                {r.x, i.y + i.h, r.w, r.y + r.h - i.y - i.h},
                {r.x, i.y, i.x - r.x, i.h},
                {i.x + i.w, i.y, r.x + r.w - i.x - i.w, i.h},
            };
            for (const Rect& piece : pieces)
                if (piece.w && piece.h) next.push_back(Upload{u.source, piece, u.splits + 1});
        }
        pack.uploads = std::move(next);
    }
    const size_t pages = pack.page_sources.size();
    std::erase_if(pack.page_sources, [&](const PageSource& ps) { return page_source_touches(ps, p); });
    changed |= pack.page_sources.size() != pages;
    std::erase_if(pack.rect_hashes, [&](const RectHash& r) { return rect_hash_touches(r, p); });
    std::erase_if(pack.match_cache, [&](const MatchCache& m) { return cache_touches(m, p); });
    return changed;
}

void clear_copy(DuckTexturePack& pack) {
    pack.copy_sources.clear();
    pack.copy_pending = false;
}

}  // namespace

}  // namespace duck_pack

using namespace duck_pack;

extern "C" void duck_texture_pack_reset_tracking(DuckTexturePack* pack) {
    if (!pack) return;
    const bool flushed = duck_texture_pack_flush_dumps(pack, nullptr, 0) == 1;
    pack->uploads.clear();
    pack->page_sources.clear();
    clear_copy(*pack);
    if (flushed) {
        pack->sources.clear();
        pack->source_bytes = 0;
        pack->usage_count = 0;
    }
    pack->rect_hashes.clear();
    pack->match_cache.clear();
    ++pack->revision;
}

extern "C" void duck_texture_pack_invalidate(DuckTexturePack* pack, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    if (!pack || !w || !h) return;
    if (w > 1024 || h > 512) {
        duck_texture_pack_reset_tracking(pack);
        return;
    }
    const uint32_t px = x % 1024u, py = y % 512u;
    const uint32_t w1 = std::min<uint32_t>(w, 1024 - px), w2 = w - w1;
    const uint32_t h1 = std::min<uint32_t>(h, 512 - py), h2 = h - h1;
    const Rect all[4] = {{px, py, w1, h1}, {0, py, w2, h1}, {px, 0, w1, h2}, {0, 0, w2, h2}};
    Rect parts[4];
    size_t n = 0;
    for (const Rect& r : all)
        if (r.w && r.h) parts[n++] = r;
    bool touched = false;
    for (size_t i = 0; i < n && !touched; ++i) touched = anything_touches(*pack, parts[i]);
    if (!touched) return;
    ++pack->revision;
    bool changed = false;
    try {
        for (size_t i = 0; i < n; ++i) changed |= invalidate_part(*pack, parts[i]);
    } catch (const std::bad_alloc&) {
        // Better forget everything than keep a half-rebuilt list.
        pack->uploads.clear();
        pack->page_sources.clear();
        pack->rect_hashes.clear();
        pack->match_cache.clear();
        changed = true;
    }
    if (changed) retire_unused(*pack);
}

extern "C" int duck_texture_pack_track_upload(DuckTexturePack* pack, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                                              const uint16_t* vram, uint64_t vram_words) {
    if (!pack) return 0;
    duck_texture_pack_invalidate(pack, x, y, w, h);
    if (!valid_view(vram, vram_words) || !w || !h || uint32_t{x} + w > 1024 || uint32_t{y} + h > 512) return 0;
    try {
        Rect rect{x, y, w, h};
        const DuckTexturePackConfig& c = pack->config;
        bool continues = false;
        if (!pack->uploads.empty()) {
            const Upload& last = pack->uploads.back();
            const Rect& s = last.source->rect;
            if (last.splits == 0 && !last.source->drawn) {
                continues = (x == s.x && w == s.w && y == s.y + s.h && h <= c.max_vram_write_coalesce_height) ||
                            (y == s.y && h == s.h && x == s.x + s.w && w <= c.max_vram_write_coalesce_width);
            }
        }
        if (continues) {
            const Rect s = pack->uploads.back().source->rect;
            pack->uploads.pop_back();
            retire_unused(*pack);
            const uint32_t rx = std::min(s.x, rect.x), ry = std::min(s.y, rect.y);
            rect = {rx, ry, std::max(s.x + s.w, rect.x + rect.w) - rx, std::max(s.y + s.h, rect.y + rect.h) - ry};
        }
        std::shared_ptr<Source> src = capture_source(*pack, rect, vram, 0);
        if (!src) return 0;
        pack->uploads.push_back(Upload{std::move(src), rect, 0});
        pack->match_cache.clear();
        return 1;
    } catch (const std::exception& e) {
        pack->dump_error = e.what();
        return 0;
    }
}

extern "C" int duck_texture_pack_begin_copy(DuckTexturePack* pack, uint16_t src_x, uint16_t src_y, uint16_t dst_x,
                                            uint16_t dst_y, uint16_t w, uint16_t h, const uint16_t* vram,
                                            uint64_t vram_words) {
    if (!pack || !valid_view(vram, vram_words)) return 0;
    clear_copy(*pack);
    const Rect d{dst_x, dst_y, w, h};
    if (!w || !h || uint32_t{src_x} + w > 1024 || uint32_t{src_y} + h > 512 || uint32_t{dst_x} + w > 1024 ||
        uint32_t{dst_y} + h > 512) {
        duck_texture_pack_invalidate(pack, dst_x, dst_y, w, h);
        return 0;
    }
    try {
        if (pack->config.convert_copies_to_writes) {
            const std::vector<Upload> order = pack->uploads;
            for (const Upload& u : order) {
                if (!overlaps(u.rect, d)) continue;
                if (!finalize_source(*pack, *u.source, false)) return 0;
                if (contains(u.rect, d)) pack->copy_sources.push_back({u.source->rect, u.rect, u.splits});
            }
            std::erase_if(pack->uploads, [&](const Upload& u) { return contains(u.rect, d); });
        }
        duck_texture_pack_invalidate(pack, dst_x, dst_y, w, h);
        pack->copy_rect = d;
        pack->copy_pending = true;
        return 1;
    } catch (const std::exception& e) {
        pack->dump_error = e.what();
        clear_copy(*pack);
        return 0;
    }
}

extern "C" int duck_texture_pack_end_copy(DuckTexturePack* pack, const uint16_t* vram, uint64_t vram_words) {
    if (!pack || !pack->copy_pending || !valid_view(vram, vram_words)) return 0;
    pack->copy_pending = false;
    try {
        for (const CopySource& c : pack->copy_sources) {
            std::shared_ptr<Source> s = capture_source(*pack, c.source_rect, vram, 0);
            if (!s) {
                pack->copy_sources.clear();
                return 0;
            }
            pack->uploads.push_back(Upload{std::move(s), c.upload_rect, c.splits});
        }
    } catch (const std::exception& e) {
        pack->dump_error = e.what();
        pack->copy_sources.clear();
        return 0;
    }
    pack->copy_sources.clear();
    pack->match_cache.clear();
    ++pack->revision;
    return 1;
}

extern "C" int duck_texture_pack_copy_tracking(DuckTexturePack* dst, const DuckTexturePack* src) {
    if (!dst || !src) return 0;
    if (dst == src) return 1;
    try {
        std::map<const Source*, std::shared_ptr<Source>> clones;
        std::deque<std::shared_ptr<Source>> sources;
        uint64_t bytes = 0, usages = 0;
        const bool same_root = dst->root == src->root;
        auto clone = [&](const std::shared_ptr<Source>& s) {
            auto found = clones.find(s.get());
            if (found != clones.end()) return found->second;
            auto c = std::make_shared<Source>(*s);
            c->owner = dst;
            if (!same_root && !c->usages.empty()) c->dirty = 1;
            clones.emplace(s.get(), c);
            sources.push_back(c);
            bytes += c->pixels.size() * 2;
            usages += c->usages.size();
            return c;
        };
        std::vector<Upload> uploads;
        for (const Upload& u : src->uploads) uploads.push_back(Upload{clone(u.source), u.rect, u.splits});
        std::vector<PageSource> pages;
        for (const PageSource& p : src->page_sources) pages.push_back(PageSource{clone(p.source), p.mode, p.clut_x, p.clut_y});
        if (bytes > dst->hash_cache_byte_limit) return 0;
        if (duck_texture_pack_flush_dumps(dst, nullptr, 0) != 1) return 0;
        dst->uploads = std::move(uploads);
        dst->page_sources = std::move(pages);
        dst->sources = std::move(sources);
        dst->source_bytes = bytes;
        dst->usage_count = usages;
        if (same_root) dst->dump_history = src->dump_history;
        clear_copy(*dst);
        dst->rect_hashes.clear();
        dst->match_cache.clear();
        ++dst->revision;
        return 1;
    } catch (...) {
        return 0;
    }
}
