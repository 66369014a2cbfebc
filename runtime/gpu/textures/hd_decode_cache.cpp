// The native pack's decode cache: one background worker per pack decodes
// requested images in arrival order within a byte budget; preload decodes in
// parallel and pins what fits under the caller's cap.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>

#include "platform/regular_file.h"
#include "platform/thread_traits.h"
#include "runtime/gpu/textures/hd_pack_native_internal.h"
#include "runtime/gpu/textures/hdpack_image.h"

namespace hdpack {
namespace {

// The whole file, 1 byte to 64 MiB; empty when it cannot be had. The open
// never blocks, so a pipe put in an image's place cannot stall the worker.
std::vector<uint8_t> read_image_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!Tamarind::platform::read_regular_file(path, bytes, nullptr, kMaxImageFileBytes)) bytes.clear();
    return bytes;
}

void evict(DecodeCache& c, uint64_t extra) {
    while (c.budget < c.used + extra) {
        auto victim = c.items.end();
        for (auto it = c.items.begin(); it != c.items.end(); ++it) {
            if (it->second.state != kReady || it->second.pinned) continue;
            if (victim == c.items.end() || it->second.stamp < victim->second.stamp) victim = it;
        }
        if (victim == c.items.end()) return;
        c.used -= victim->second.bytes;
        c.items.erase(victim);
    }
}


void decode_worker(HdTexturePack* pack) {
    Tamarind::platform::lower_this_thread(5);
    DecodeCache& c = pack->cache;
    for (;;) {
        uint64_t key = 0;
        std::string path;
        uint64_t budget = 0;
        {
            std::unique_lock<std::mutex> g(c.lock);
            c.wake.wait(g, [&] { return c.stop || !c.queue.empty(); });
            if (c.stop) return;
            key = c.queue.front();
            c.queue.pop_front();
            auto it = c.items.find(key);
            if (it == c.items.end()) continue;
            it->second.state = kDecoding;
            path = it->second.path;
            budget = c.budget;
        }
        std::shared_ptr<DecodedImage> img;
        try {
            img = decode_rgba(read_image_file(path), std::min(budget, kMaxImageFileBytes));
        } catch (const std::bad_alloc&) {
            img = nullptr;
        }
        std::lock_guard<std::mutex> g(c.lock);
        auto it = c.items.find(key);
        if (it == c.items.end()) continue;
        const uint64_t bytes = img ? img->rgba.size() : 0;
        if (img && c.budget >= bytes) {
            evict(c, bytes);
            if (c.used + bytes <= c.budget) {
                it->second.state = kReady;
                it->second.image = std::move(img);
                it->second.bytes = bytes;
                it->second.stamp = ++c.clock;
                c.used += bytes;
                continue;
            }
        }
        it->second.state = kFailed;
        it->second.image.reset();
    }
}

}  // namespace

// The shared image decoder refuses chunks that overrun the file; this
// format also refuses an empty first image-data chunk, which the decoder
// would copy from before it has made its buffer.
static bool first_image_data_filled(const std::vector<uint8_t>& bytes) {
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
                                static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) return length != 0;
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) return true;
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

// The header of a PNG image (the only kind this format holds) within the
// decoded-byte limit; false for anything else.
static bool probe_png(const std::vector<uint8_t>& bytes, uint64_t max_bytes, TextureImageProbe& probe) {
    std::string error;
    return texture_image_probe(bytes.data(), bytes.size(), static_cast<size_t>(std::min<uint64_t>(max_bytes, SIZE_MAX)),
                               probe, error) &&
           probe.format == 0;
}

// Decodes to RGBA when the header promises at most max_bytes of pixels, so a
// small file can never make the decoder allocate more than the cache allows.
std::shared_ptr<DecodedImage> decode_rgba(const std::vector<uint8_t>& bytes, uint64_t max_bytes) {
    TextureImageProbe probe{};
    if (!first_image_data_filled(bytes) || !probe_png(bytes, max_bytes, probe)) return nullptr;
    DecodedTextureImage decoded;
    std::string error;
    if (!texture_image_decode(bytes.data(), bytes.size(), static_cast<size_t>(std::min<uint64_t>(max_bytes, SIZE_MAX)),
                              decoded, error))
        return nullptr;
    auto img = std::make_shared<DecodedImage>();
    img->width = decoded.width;
    img->height = decoded.height;
    img->rgba = std::move(decoded.pixels);
    return img;
}

}  // namespace hdpack

using namespace hdpack;

namespace psx_texpreload {

uint64_t run(uint64_t count, uint32_t workers, const std::function<void(uint64_t)>& job) {
    const unsigned hw = std::thread::hardware_concurrency();
    const uint64_t threads = hw == 0 ? 1 : std::min<uint64_t>(hw, std::max<uint32_t>(workers, 1));
    std::atomic<uint64_t> next{0}, errors{0};
    auto work = [&] {
        for (;;) {
            const uint64_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                job(i);
            } catch (...) {
                errors.fetch_add(1);
            }
        }
    };
    std::vector<std::thread> pool;
    for (uint64_t t = 1; t < threads && t < count; ++t) {
        try {
            pool.emplace_back(work);
        } catch (...) {
            break;
        }
    }
    work();
    for (std::thread& t : pool) t.join();
    return errors.load();
}

}  // namespace psx_texpreload

extern "C" {

int hd_texture_pack_request_decode(HdTexturePack* pack, uint32_t texture_hash, uint32_t clut_hash) {
    if (!pack) return -1;
    const uint64_t key = make_key(texture_hash, clut_hash);
    auto entry = pack->entries.find(key);
    if (entry == pack->entries.end() || entry->second.ambiguous) return -1;
    DecodeCache& c = pack->cache;
    try {
        std::lock_guard<std::mutex> g(c.lock);
        auto it = c.items.find(key);
        if (it != c.items.end()) {
            if (it->second.state == kFailed) return -1;
            if (it->second.state == kReady) {
                it->second.stamp = ++c.clock;
                return 1;
            }
            return 0;
        }
        if (c.budget == 0) return -1;
        if (c.queue.size() >= kDecodeQueueLimit) return 0;
        DecodeItem item;
        item.path = entry->second.path;
        c.items.emplace(key, std::move(item));
        c.queue.push_back(key);
        if (!c.worker_started) {
            c.worker = std::thread(decode_worker, pack);
            c.worker_started = true;
        }
    } catch (const std::exception&) {
        return -1;
    }
    c.wake.notify_one();
    return 0;
}

int hd_texture_pack_acquire_decoded(HdTexturePack* pack, uint32_t texture_hash, uint32_t clut_hash,
                                    HdTexturePixels* out) {
    if (!out) return -1;
    *out = HdTexturePixels{};
    if (!pack) return -1;
    DecodeCache& c = pack->cache;
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.items.find(make_key(texture_hash, clut_hash));
    if (it == c.items.end() || it->second.state == kFailed) return -1;
    if (it->second.state != kReady || !it->second.image) return 0;
    auto* holder = new (std::nothrow) std::shared_ptr<DecodedImage>(it->second.image);
    if (!holder) return -1;
    it->second.stamp = ++c.clock;
    const DecodedImage& img = **holder;
    out->pixels = img.rgba.data();
    out->width = img.width;
    out->height = img.height;
    out->stride = img.width * 4;
    out->holder = holder;
    return 1;
}

void hd_texture_pixels_release(HdTexturePixels* pixels) {
    if (!pixels) return;
    delete static_cast<std::shared_ptr<DecodedImage>*>(pixels->holder);
    *pixels = HdTexturePixels{};
}

void hd_texture_pack_set_decode_budget(HdTexturePack* pack, uint64_t bytes) {
    if (!pack) return;
    std::lock_guard<std::mutex> g(pack->cache.lock);
    pack->cache.budget = bytes;
    evict(pack->cache, 0);
}

int hd_texture_pack_preload(HdTexturePack* pack, uint64_t cap, uint32_t workers, TexturePreloadStats* stats) {
    if (stats) *stats = TexturePreloadStats{};
    if (!pack) return -1;
    DecodeCache& c = pack->cache;
    int32_t considered = 0, loaded = 0, over = 0;
    uint64_t errors = 0, pinned_bytes = 0;
    auto fill = [&] {
        if (!stats) return;
        stats->considered = considered;
        stats->loaded = loaded;
        stats->over_budget = over;
        stats->failed = considered - loaded - over;
        stats->worker_errors = static_cast<int32_t>(errors);
        stats->loaded_bytes = pinned_bytes;
    };
    try {
        struct Work {
            uint64_t key;
            std::string path;
        };
        std::vector<Work> work;
        uint64_t budget = 0;
        {
            std::lock_guard<std::mutex> g(c.lock);
            for (const auto& [key, item] : c.items)
                if (item.pinned) pinned_bytes += item.bytes;
            for (const auto& [key, entry] : pack->entries) {
                if (entry.ambiguous) continue;
                ++considered;
                auto it = c.items.find(key);
                if (it != c.items.end() && it->second.pinned) {
                    ++loaded;
                    continue;
                }
                work.push_back(Work{key, entry.path});
            }
            if (cap < pinned_bytes) {
                over = 0;
                if (stats) {
                    *stats = TexturePreloadStats{considered, loaded, 0, considered - loaded, 0, pinned_bytes};
                }
                return -1;
            }
            budget = c.budget;
        }
        const uint64_t remaining = cap - pinned_bytes;
        std::atomic<uint64_t> reserved{0};
        std::vector<int> status(work.size(), 0);
        std::vector<std::shared_ptr<DecodedImage>> images(work.size());
        errors = psx_texpreload::run(work.size(), workers, [&](uint64_t i) {
            status[i] = 2;
            const std::vector<uint8_t> bytes = read_image_file(work[i].path);
            if (bytes.empty()) return;
            TextureImageProbe probe{};
            if (!probe_png(bytes, budget, probe)) return;  // also when it would not fit the on-demand budget
            const uint32_t w = static_cast<uint32_t>(probe.width), h = static_cast<uint32_t>(probe.height);
            const uint64_t needed = static_cast<uint64_t>(w) * h * 4;
            uint64_t seen = reserved.load();
            for (;;) {
                if (remaining < needed || remaining - needed < seen) {
                    status[i] = 3;
                    return;
                }
                if (reserved.compare_exchange_weak(seen, seen + needed)) break;
            }
            std::shared_ptr<DecodedImage> img = decode_rgba(bytes, needed);
            if (img && img->width == w && img->height == h) {
                images[i] = std::move(img);
                status[i] = 1;
            } else {
                reserved.fetch_sub(needed);
            }
        });
        std::lock_guard<std::mutex> g(c.lock);
        for (size_t i = 0; i < work.size(); ++i) {
            if (status[i] == 3) ++over;
            if (status[i] != 1) continue;
            auto it = c.items.find(work[i].key);
            if (it != c.items.end() &&
                (it->second.pinned || it->second.state == kQueued || it->second.state == kDecoding))
                continue;
            if (it == c.items.end()) it = c.items.emplace(work[i].key, DecodeItem{}).first;
            DecodeItem& item = it->second;
            if (item.state == kReady) c.used -= item.bytes;
            item.state = kReady;
            item.path = work[i].path;
            item.image = std::move(images[i]);
            item.bytes = item.image->rgba.size();
            item.stamp = ++c.clock;
            item.pinned = true;
            ++loaded;
            pinned_bytes += item.bytes;
        }
    } catch (const std::exception&) {
        fill();
        return -1;
    }
    fill();
    return loaded == considered ? 1 : 0;
}

}  // extern "C"
