// Snapshots of VRAM taken for texture keys and dumps, the usage records
// draws leave on them, and their retirement once nothing refers to them.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_pack.h"

namespace duck_pack {

namespace {

constexpr size_t kSourceLimit = 8192;
constexpr uint64_t kUsageLimit = 8192;

void erase_source_refs(DuckTexturePack& pack, const Source* s) {
    std::erase_if(pack.uploads, [s](const Upload& u) { return u.source.get() == s; });
    std::erase_if(pack.page_sources, [s](const PageSource& p) { return p.source.get() == s; });
}

}  // namespace

Rect intersection(const Rect& a, const Rect& b) {
    Rect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    const uint32_t right = std::min(a.x + a.w, b.x + b.w);
    const uint32_t bottom = std::min(a.y + a.h, b.y + b.h);
    r.w = right > r.x ? right - r.x : 0;
    r.h = bottom > r.y ? bottom - r.y : 0;
    return r;
}

std::shared_ptr<Source> capture_source(DuckTexturePack& pack, Rect rect, const uint16_t* vram, uint8_t kind) {
    const uint64_t bytes = uint64_t{rect.w} * rect.h * 2;
    if (pack.hash_cache_byte_limit < bytes) {
        pack.dump_error = "upload snapshot exceeds bounded authoring budget";
        return nullptr;
    }
    while (!(pack.source_bytes + bytes <= pack.hash_cache_byte_limit && pack.uploads.size() < kSourceLimit &&
             pack.sources.size() < kSourceLimit)) {
        if (pack.sources.empty()) return nullptr;
        const std::shared_ptr<Source> oldest = pack.sources.front();
        if (!finalize_source(pack, *oldest, false)) return nullptr;
        erase_source_refs(pack, oldest.get());
        pack.source_bytes -= oldest->pixels.size() * 2;
        pack.sources.pop_front();
        pack.match_cache.clear();
    }
    auto s = std::make_shared<Source>();
    s->rect = rect;
    s->kind = kind;
    s->owner = &pack;
    s->pixels.resize(size_t{rect.w} * rect.h);
    for (uint32_t r = 0; r < rect.h; ++r)
        std::memcpy(&s->pixels[size_t{r} * rect.w], vram + size_t{rect.y + r} * 1024 + rect.x, size_t{rect.w} * 2);
    s->hash = duck_texture_hash_words_le(s->pixels.data(), s->pixels.size());
    pack.source_bytes += bytes;
    pack.sources.push_back(s);
    return s;
}

bool record_usage(DuckTexturePack& pack, Source& source, Rect rect, const DuckTextureDrawQuery& query,
                  bool semi_transparent) {
    source.drawn = 1;
    Usage u{};
    u.mode = query.mode;
    if (query.mode < 2) {
        if (query.clut_x >= 1024 || query.clut_x % 16 || query.clut_y >= 512) return false;
        const unsigned n = query.mode == 0 ? 16u : 256u;
        u.palette_count = static_cast<uint16_t>(std::min(n, 1024u - query.clut_x));
        std::memcpy(u.palette, query.vram + size_t{query.clut_y} * 1024 + query.clut_x, size_t{u.palette_count} * 2);
        u.palette_hash = duck_texture_hash_words_le(u.palette, u.palette_count);
        u.clut_x = query.clut_x;
        u.clut_y = query.clut_y;
    } else {
        // A direct-colour draw has no palette: its position does not tell records apart.
        u.clut_x = query.clut_x;
        u.clut_y = query.clut_y;
    }
    const Rect local{rect.x - source.rect.x, rect.y - source.rect.y, rect.w, rect.h};
    for (Usage& r : source.usages) {
        if (r.mode != u.mode || r.palette_hash != u.palette_hash ||
            std::memcmp(r.palette, u.palette, sizeof u.palette) != 0)
            continue;
        if (u.mode < 2 && (r.clut_x != u.clut_x || r.clut_y != u.clut_y)) continue;
        Rect box = local;
        if (r.rect.w && r.rect.h) {
            box.x = std::min(r.rect.x, local.x);
            box.y = std::min(r.rect.y, local.y);
            box.w = std::max(r.rect.x + r.rect.w, local.x + local.w) - box.x;
            box.h = std::max(r.rect.y + r.rect.h, local.y + local.h) - box.y;
        }
        const bool changed = !(box == r.rect) || (semi_transparent && !r.semi_transparent);
        r.rect = box;
        r.semi_transparent |= semi_transparent ? 1 : 0;
        source.dirty |= changed ? 1 : 0;
        return changed;
    }
    if (pack.usage_count > kUsageLimit - 1) {
        // Walk a copy: finalizing never drops sources, but keep the walk independent of them.
        const std::vector<std::shared_ptr<Source>> order(pack.sources.begin(), pack.sources.end());
        for (const std::shared_ptr<Source>& s : order) {
            if (pack.usage_count <= kUsageLimit - 1) break;
            if (s->owner != &pack || s->usages.empty()) continue;
            if (!finalize_source(pack, *s, false)) return false;
        }
        if (pack.usage_count > kUsageLimit - 1) {
            pack.dump_error = "palette record budget exhausted";
            return false;
        }
    }
    u.rect = local;
    u.semi_transparent = semi_transparent ? 1 : 0;
    source.usages.push_back(u);
    ++pack.usage_count;
    source.dirty = 1;
    return true;
}

void retire_unused(DuckTexturePack& pack) {
    std::unordered_set<const Source*> used;
    for (const Upload& u : pack.uploads) used.insert(u.source.get());
    for (const PageSource& p : pack.page_sources) used.insert(p.source.get());
    std::deque<std::shared_ptr<Source>> kept;
    for (std::shared_ptr<Source>& s : pack.sources) {
        if (used.count(s.get())) {
            kept.push_back(std::move(s));
            continue;
        }
        if (finalize_source(pack, *s, false)) {
            pack.source_bytes -= s->pixels.size() * 2;
        } else {
            if (pack.dump_error.empty()) pack.dump_error = "texture dump could not be finalized";
            kept.push_back(std::move(s));
        }
    }
    pack.sources = std::move(kept);
}

uint64_t snapshot_hash(const Source& source, Rect rect) {
    return hash_rows(&source.pixels[size_t{rect.y} * source.rect.w + rect.x], source.rect.w, rect.w, rect.h);
}

}  // namespace duck_pack
