// Texture dump policy: draws leave usage records on sources; finalizing a
// source turns its records into named RGBA images queued for the worker,
// under a bounded queue and a history of names already dumped.
#include <algorithm>
#include <cstring>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_pack.h"

namespace duck_pack {

namespace {

constexpr size_t kQueueLimit = 8;
constexpr uint64_t kQueueBytes = 32u << 20;
constexpr size_t kHistoryLimit = 8192;

uint8_t expand5(uint32_t c) { return static_cast<uint8_t>((c * 255 + 15) / 31); }

// The key and name of one record, or false when it is not dumped.
bool dump_key(const DuckTexturePack& pack, const Source& s, const Usage& u, Rect& area, DuckTextureKey& key) {
    const DuckTexturePackConfig& c = pack.config;
    const unsigned d = texels_per_word(u.mode);
    area = u.rect;
    if (s.kind == 1 && c.dump_full_texture_pages) area = {0, 0, s.rect.w, s.rect.h};
    if (u.mode == 2 && !c.dump_c16_textures) return false;
    if (area.w * d < c.dump_texture_width_threshold || area.h < c.dump_texture_height_threshold) return false;
    key = DuckTextureKey{};
    key.texture_hash = s.kind == 1 ? snapshot_hash(s, area) : s.hash;
    key.palette_hash = u.palette_hash;
    key.source_width = static_cast<uint16_t>(s.rect.w);
    key.source_height = static_cast<uint16_t>(s.rect.h);
    key.offset_x = static_cast<uint16_t>(area.x * d);
    key.offset_y = static_cast<uint16_t>(area.y);
    key.width = static_cast<uint16_t>(area.w * d);
    key.height = static_cast<uint16_t>(area.h);
    key.kind = s.kind;
    key.format = u.mode;
    key.semi_transparent = c.dump_texture_force_alpha_channel ? 0 : u.semi_transparent;
    key.palette_max = u.mode == 0 ? 15 : u.mode == 1 ? 255 : 0;
    if (c.reduce_palette_range && u.mode < 2 && u.palette_count > 0) {
        unsigned lo = 255, hi = 0;
        const unsigned bits = u.mode == 0 ? 4 : 8, per = 16 / bits, mask = (1u << bits) - 1;
        for (uint32_t r = 0; r < area.h; ++r) {
            const uint16_t* row = &s.pixels[size_t{area.y + r} * s.rect.w + area.x];
            for (uint32_t x = 0; x < area.w; ++x)
                for (unsigned k = 0; k < per; ++k) {
                    const unsigned idx = (row[x] >> (bits * k)) & mask;
                    lo = std::min(lo, idx);
                    hi = std::max(hi, idx);
                }
        }
        const unsigned top = u.palette_count - 1u;
        key.palette_min = static_cast<uint8_t>(std::min(lo, top));
        key.palette_max = static_cast<uint8_t>(std::min(hi, top));
        key.palette_hash = duck_texture_hash_words_le(u.palette, size_t{key.palette_max} - key.palette_min + 1);
    }
    return true;
}

std::shared_ptr<Image> dump_image(const DuckTexturePack& pack, const Source& s, const Usage& u, const Rect& a) {
    const unsigned d = texels_per_word(u.mode);
    auto im = std::make_shared<Image>();
    im->width = a.w * d;
    im->height = a.h;
    im->pixels.resize(size_t{im->width} * im->height * 4);
    const bool force = pack.config.dump_texture_force_alpha_channel;
    uint8_t* out = im->pixels.data();
    for (uint32_t r = 0; r < a.h; ++r) {
        for (uint32_t c = 0; c < im->width; ++c) {
            const uint16_t w = s.pixels[size_t{a.y + r} * s.rect.w + a.x + c / d];
            uint16_t colour = w;
            if (u.mode == 0) colour = u.palette[(w >> (4 * (c % 4))) & 15];
            else if (u.mode == 1) colour = u.palette[(w >> (8 * (c % 2))) & 255];
            *out++ = expand5(colour & 31);
            *out++ = expand5((colour >> 5) & 31);
            *out++ = expand5((colour >> 10) & 31);
            *out++ = force ? 255 : colour == 0 ? 0 : (u.semi_transparent && (colour & 0x8000)) ? 143 : 255;
        }
    }
    return im;
}

void remember(DumpHistory& h, const std::string& name) {
    if (h.order.size() > kHistoryLimit - 1) {
        h.names.erase(h.order.front());
        h.order.pop_front();
    }
    h.names.insert(name);
    h.order.push_back(name);
}

}  // namespace

bool finalize_source(DuckTexturePack& pack, Source& s, bool keep) {
    if (s.owner != &pack) return true;
    bool failed = false;
    for (const Usage& u : s.usages) {
        Rect area;
        DuckTextureKey key;
        if (!dump_key(pack, s, u, area, key)) continue;
        char name[192];
        if (!duck_texture_format_name(&key, name, sizeof name) || !*name) continue;
        if (pack.dump_history->names.count(name)) continue;
        std::shared_ptr<Image> im = dump_image(pack, s, u, area);
        const uint64_t bytes = im->pixels.size();
        std::unique_lock<std::mutex> lock(pack.worker.mutex);
        start_worker(pack);
        for (;;) {
            if (!pack.worker.worker_error.empty()) {
                pack.dump_error = pack.worker.worker_error;
                failed = true;
                break;
            }
            if (pack.worker.dump_queue.size() <= kQueueLimit - 1 && pack.worker.queued_dump_bytes + bytes <= kQueueBytes) {
                remember(*pack.dump_history, name);
                pack.worker.queued_dump_bytes += bytes;
                pack.worker.dump_queue.push_back(Dump{pack.dumps_dir / (std::string(name) + ".png"), std::move(im)});
                ++pack.dumped_count;
                pack.worker.wake.notify_one();
                break;
            }
            pack.worker.wake.wait(lock);
        }
    }
    if (failed) return false;
    s.dirty = 0;
    if (!keep) {
        pack.usage_count -= std::min<uint64_t>(pack.usage_count, s.usages.size());
        s.usages.clear();
    }
    return true;
}

}  // namespace duck_pack

using namespace duck_pack;

extern "C" int duck_texture_pack_dump_draw(DuckTexturePack* pack, const DuckTextureDrawQuery* query,
                                           int semi_transparent, char* message, size_t message_size) {
    if (!pack || !query) return -1;
    try {
        Rect r;
        if (!query_rect(query, r)) return 0;
        {
            std::lock_guard<std::mutex> lock(pack->worker.mutex);
            if (!pack->worker.worker_error.empty()) {
                error_text(message, message_size, pack->worker.worker_error);
                return -1;
            }
        }
        for (const Upload& u : pack->uploads)
            if (overlaps(u.rect, r)) u.source->drawn = 1;
        if (query->mode == 2 && !pack->config.dump_c16_textures) return 0;
        int result = 0;
        const bool st = semi_transparent != 0;
        if (!pack->config.dump_texture_pages) {
            const std::vector<Upload> hit = [&] {
                std::vector<Upload> v;
                for (const Upload& u : pack->uploads)
                    if (overlaps(u.rect, r)) v.push_back(u);
                return v;
            }();
            for (const Upload& u : hit)
                if (record_usage(*pack, *u.source, intersection(u.rect, r), *query, st)) result = 1;
        } else {
            const Rect g{query->page_x, query->page_y, query->mode == 0 ? 64u : query->mode == 1 ? 128u : 256u, 256u};
            std::shared_ptr<Source> page;
            for (const PageSource& p : pack->page_sources)
                if (p.mode == query->mode && p.source->rect.x == g.x && p.source->rect.y == g.y &&
                    (query->mode == 2 || (p.clut_x == query->clut_x && p.clut_y == query->clut_y)))
                    page = p.source;
            if (!page) {
                page = capture_source(*pack, g, query->vram, 1);
                if (page) pack->page_sources.push_back(PageSource{page, query->mode, query->clut_x, query->clut_y});
            }
            if (page) result = record_usage(*pack, *page, r, *query, st) ? 1 : 0;
        }
        if (!pack->dump_error.empty()) {
            error_text(message, message_size, pack->dump_error);
            return -1;
        }
        ++pack->dump_calls;
        if (pack->dump_calls & 0xFF) return result;
        const auto now = std::chrono::steady_clock::now();
        if (now >= pack->next_checkpoint) {
            if (duck_texture_pack_checkpoint_dumps(pack, message, message_size) < 0) return -1;
            pack->next_checkpoint = now + std::chrono::seconds(1);
        }
        return result;
    } catch (const std::exception& e) {
        error_text(message, message_size, e.what());
        return -1;
    } catch (...) {
        error_text(message, message_size, "texture dump allocation failed");
        return -1;
    }
}

extern "C" int duck_texture_pack_checkpoint_dumps(DuckTexturePack* pack, char* message, size_t message_size) {
    if (!pack) return -1;
    try {
        bool ok = true;
        const std::vector<std::shared_ptr<Source>> order(pack->sources.begin(), pack->sources.end());
        for (const std::shared_ptr<Source>& s : order)
            if (s->dirty && !finalize_source(*pack, *s, true)) ok = false;
        if (ok) return 1;
        error_text(message, message_size, pack->dump_error);
        return -1;
    } catch (const std::exception& e) {
        error_text(message, message_size, e.what());
        return -1;
    } catch (...) {
        error_text(message, message_size, "texture dump checkpoint allocation failed");
        return -1;
    }
}

extern "C" int duck_texture_pack_flush_dumps(DuckTexturePack* pack, char* message, size_t message_size) {
    if (!pack) return -1;
    try {
        bool ok = true;
        const std::vector<std::shared_ptr<Source>> order(pack->sources.begin(), pack->sources.end());
        for (const std::shared_ptr<Source>& s : order)
            if (!finalize_source(*pack, *s, false)) ok = false;
        std::unique_lock<std::mutex> lock(pack->worker.mutex);
        pack->worker.wake.wait(lock, [&] { return pack->worker.dump_queue.empty() && !pack->worker.dump_busy; });
        if (!pack->worker.worker_error.empty()) {
            error_text(message, message_size, pack->worker.worker_error);
            return -1;
        }
        if (ok) return 1;
        error_text(message, message_size, pack->dump_error);
        return -1;
    } catch (const std::exception& e) {
        error_text(message, message_size, e.what());
        return -1;
    } catch (...) {
        error_text(message, message_size, "texture dump finalization allocation failed");
        return -1;
    }
}

extern "C" void duck_texture_pack_reset_dump(DuckTexturePack* pack) {
    if (!pack) return;
    duck_texture_pack_flush_dumps(pack, nullptr, 0);
    pack->dump_history = std::make_shared<DumpHistory>();
    pack->dump_error.clear();
    std::lock_guard<std::mutex> lock(pack->worker.mutex);
    pack->worker.worker_error.clear();
}
