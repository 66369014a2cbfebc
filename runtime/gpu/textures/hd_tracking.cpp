// The native pack's upload tracking: which CPU-to-VRAM uploads still lie
// intact in VRAM, found through a grid of 32 x 32-word cells.
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "runtime/gpu/textures/hd_pack_native_internal.h"

namespace hdpack {

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void fold_bounds(Rect& acc, const Rect& r) {
    if (acc.w == 0 || acc.h == 0) {
        acc = r;
        return;
    }
    const uint32_t x = std::min(acc.x, r.x), y = std::min(acc.y, r.y);
    const uint32_t right = std::max(acc.x + acc.w, r.x + r.w), bottom = std::max(acc.y + acc.h, r.y + r.h);
    acc = Rect{x, y, right - x, bottom - y};
}

std::vector<Fragment> wrap_split(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    std::vector<Fragment> out;
    if (w < 1 || w > 1024 || h < 1 || h > 512) return out;
    const uint32_t x0 = x % 1024, y0 = y % 512;
    const uint32_t w1 = std::min(w, 1024 - x0), h1 = std::min(h, 512 - y0);
    out.push_back(Fragment{x0, y0, w1, h1, 0, 0});
    if (w > w1) out.push_back(Fragment{0, y0, w - w1, h1, w1, 0});
    if (h > h1) out.push_back(Fragment{x0, 0, w1, h - h1, 0, h1});
    if (w > w1 && h > h1) out.push_back(Fragment{0, 0, w - w1, h - h1, w1, h1});
    return out;
}

static Rect rect_of(const Fragment& f) { return Rect{f.x, f.y, f.w, f.h}; }

std::vector<Rect> physical_rects(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    std::vector<Rect> out;
    for (const Fragment& f : wrap_split(x, y, w, h)) out.push_back(rect_of(f));
    return out;
}

void subtract_fragment(const Fragment& f, const Rect& r, std::vector<Fragment>& out) {
    if (!overlaps(rect_of(f), r)) {
        out.push_back(f);
        return;
    }
    const uint32_t top = std::max(f.y, r.y), bottom = std::min(f.y + f.h, r.y + r.h);
    const uint32_t left = std::max(f.x, r.x), right = std::min(f.x + f.w, r.x + r.w);
    if (f.y < top) out.push_back(Fragment{f.x, f.y, f.w, top - f.y, f.src_x, f.src_y});
    if (bottom < f.y + f.h)
        out.push_back(Fragment{f.x, bottom, f.w, f.y + f.h - bottom, f.src_x, f.src_y + bottom - f.y});
    if (f.x < left) out.push_back(Fragment{f.x, top, left - f.x, bottom - top, f.src_x, f.src_y + top - f.y});
    if (right < f.x + f.w)
        out.push_back(Fragment{right, top, f.x + f.w - right, bottom - top, f.src_x + right - f.x,
                               f.src_y + top - f.y});
}

namespace {

Rect fragment_bounds(const std::vector<Fragment>& frags) {
    Rect b;
    for (const Fragment& f : frags) fold_bounds(b, rect_of(f));
    return b;
}

template <typename Visit>
void for_cells(const Rect& r, Visit visit) {
    if (r.w == 0 || r.h == 0) return;
    const uint32_t cx0 = r.x / 32, cx1 = std::min((r.x + r.w - 1) / 32, 31u);
    const uint32_t cy0 = r.y / 32, cy1 = std::min((r.y + r.h - 1) / 32, 15u);
    for (uint32_t cy = cy0; cy <= cy1; ++cy)
        for (uint32_t cx = cx0; cx <= cx1; ++cx) visit(upload_index_cell(cx, cy));
}

void upload_index_add(HdTexturePack& pack, size_t index) {
    Upload& u = pack.uploads[index];
    if (u.fragments.empty() || u.bounds.w == 0 || u.bounds.h == 0) return;
    pack.by_serial[u.serial] = index;
    for_cells(u.bounds, [&](uint16_t cell) {
        pack.cells[cell].push_back(u.serial);
        u.cells.push_back(cell);
    });
}

void upload_index_remove(HdTexturePack& pack, Upload& u) {
    for (uint16_t cell : u.cells) {
        auto& list = pack.cells[cell];
        list.erase(std::remove(list.begin(), list.end(), u.serial), list.end());
    }
    u.cells.clear();
    pack.by_serial.erase(u.serial);
}

bool rect_ok16(uint32_t w, uint32_t h) {
    const uint16_t w16 = static_cast<uint16_t>(w), h16 = static_cast<uint16_t>(h);
    return w16 >= 1 && w16 <= 1024 && h16 >= 1 && h16 <= 512;
}

}  // namespace
}  // namespace hdpack

using namespace hdpack;

HdTexturePack::~HdTexturePack() {
    {
        std::lock_guard<std::mutex> g(cache.lock);
        cache.stop = true;
    }
    cache.wake.notify_all();
    if (cache.worker.joinable()) cache.worker.join();
}

void HdTexturePack::upload_index_clear() {
    for (auto& cell : cells) cell.clear();
    by_serial.clear();
    for (Upload& u : uploads) u.cells.clear();
}

void HdTexturePack::upload_index_rebuild() {
    upload_index_clear();
    union_bounds = Rect{};
    for (size_t i = 0; i < uploads.size(); ++i) {
        upload_index_add(*this, i);
        fold_bounds(union_bounds, uploads[i].bounds);
    }
}

std::vector<uint64_t> HdTexturePack::upload_index_collect(const std::vector<Rect>& rects) const {
    std::vector<uint64_t> out;
    for (const Rect& r : rects)
        for_cells(r, [&](uint16_t cell) { out.insert(out.end(), cells[cell].begin(), cells[cell].end()); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

extern "C" {

uint32_t hd_texture_crc32_words_le(const uint16_t* words, size_t count) {
    if (!words || count == 0) return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    if constexpr (std::endian::native == std::endian::little) {
        const auto* bytes = reinterpret_cast<const Bytef*>(words);
        size_t left = count * 2;
        while (left) {
            const uInt chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
            crc = crc32(crc, bytes, chunk);
            bytes += chunk;
            left -= chunk;
        }
    } else {
        Bytef buf[512];
        size_t i = 0;
        while (i < count) {
            size_t n = 0;
            for (; n < sizeof buf / 2 && i < count; ++n, ++i) {
                buf[2 * n] = static_cast<Bytef>(words[i]);
                buf[2 * n + 1] = static_cast<Bytef>(words[i] >> 8);
            }
            crc = crc32(crc, buf, static_cast<uInt>(2 * n));
        }
    }
    return static_cast<uint32_t>(crc);
}

int hd_texture_pack_track_upload(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 const uint16_t* pixels, size_t count, uint32_t* out_hash) {
    if (out_hash) *out_hash = 0;
    if (!pack || !pixels || !rect_ok16(w, h)) return 0;
    w = static_cast<uint16_t>(w);
    h = static_cast<uint16_t>(h);
    if (count < static_cast<size_t>(w) * h) return 0;
    const uint32_t hash = hd_texture_crc32_words_le(pixels, static_cast<size_t>(w) * h);
    hd_texture_pack_invalidate(pack, x, y, w, h);
    Upload u;
    u.serial = pack->next_serial++;
    u.hash = hash;
    u.w = static_cast<uint16_t>(w);
    u.h = static_cast<uint16_t>(h);
    u.fragments = wrap_split(x, y, w, h);
    u.bounds = fragment_bounds(u.fragments);
    fold_bounds(pack->union_bounds, u.bounds);
    pack->uploads.push_back(std::move(u));
    pack->upload_index_rebuild();
    if (out_hash) *out_hash = hash;
    return 1;
}

void hd_texture_pack_invalidate(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    if (!pack || !rect_ok16(w, h)) return;
    if (pack->union_bounds.w == 0 || pack->union_bounds.h == 0) return;
    const uint16_t w16 = static_cast<uint16_t>(w), h16 = static_cast<uint16_t>(h);
    const uint16_t x16 = static_cast<uint16_t>(x), y16 = static_cast<uint16_t>(y);
    if (static_cast<uint32_t>(x16) + w16 <= 1024 && static_cast<uint32_t>(y16) + h16 <= 512 &&
        !overlaps(Rect{x16, y16, w16, h16}, pack->union_bounds))
        return;
    const std::vector<Rect> rects = physical_rects(x, y, w16, h16);
    const std::vector<uint64_t> candidates = pack->upload_index_collect(rects);
    bool emptied = false;
    std::vector<Fragment> next;
    for (uint64_t serial : candidates) {
        auto found = pack->by_serial.find(serial);
        if (found == pack->by_serial.end()) continue;
        Upload& u = pack->uploads[found->second];
        const size_t index = found->second;
        for (const Rect& r : rects) {
            if (!overlaps(r, u.bounds)) continue;
            next.clear();
            for (const Fragment& f : u.fragments) subtract_fragment(f, r, next);
            u.fragments.swap(next);
            u.bounds = fragment_bounds(u.fragments);
            upload_index_remove(*pack, u);
            if (!u.fragments.empty()) upload_index_add(*pack, index);
        }
        if (u.fragments.empty()) emptied = true;
    }
    if (emptied) {
        auto& list = pack->uploads;
        list.erase(std::remove_if(list.begin(), list.end(), [](const Upload& u) { return u.fragments.empty(); }),
                   list.end());
        pack->upload_index_rebuild();
    }
}

void hd_texture_pack_reset_tracking(HdTexturePack* pack) {
    if (!pack) return;
    pack->upload_index_clear();
    pack->uploads.clear();
    pack->union_bounds = Rect{};
}

size_t hd_texture_pack_tracking_upload_count(const HdTexturePack* pack) { return pack ? pack->uploads.size() : 0; }

int hd_texture_pack_debug_uploads_at(const HdTexturePack* pack, uint32_t x, uint32_t y, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!pack) return 0;
    size_t used = 0;
    int count = 0;
    for (auto it = pack->uploads.rbegin(); it != pack->uploads.rend(); ++it) {
        for (const Fragment& f : it->fragments) {
            if (!(f.x <= x && x < f.x + f.w && f.y <= y && y < f.y + f.h)) continue;
            char obj[256];
            const int n = std::snprintf(
                obj, sizeof obj,
                "%s{\"serial\":%llu,\"hash\":\"%08x\",\"w\":%u,\"h\":%u,\"rect\":[%u,%u,%u,%u],\"src\":[%u,%u],"
                "\"in_pack\":%d}",
                count ? "," : "", static_cast<unsigned long long>(it->serial), it->hash, it->w, it->h, f.x, f.y,
                f.w, f.h, f.src_x, f.src_y, hd_texture_pack_has_texture(pack, it->hash));
            if (n < 0 || used + static_cast<size_t>(n) + 1 > size) return count;
            std::memcpy(out + used, obj, static_cast<size_t>(n) + 1);
            used += static_cast<size_t>(n);
            ++count;
            break;
        }
    }
    return count;
}

}  // extern "C"
