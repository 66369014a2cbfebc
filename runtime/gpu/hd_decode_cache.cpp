// The native pack's decode cache: one background worker per pack decodes
// requested images in arrival order within a byte budget; preload decodes in
// parallel and pins what fits under the caller's cap.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// Replacement images of this format are PNG files only.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>

#include "platform/regular_file.h"
#include "runtime/gpu/hd_pack_native_internal.h"

namespace hdpack {
namespace {

// The whole file, 1 byte to 64 MiB; empty when it cannot be had. The open
// never blocks, so a pipe put in an image's place cannot stall the worker.
std::vector<uint8_t> read_image_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    const int fd = Tamarind::platform::open_regular_file(path, nullptr, nullptr, &size);
    if (fd < 0) return bytes;
    if (size > 0 && size <= kMaxImageFileBytes) {
        bytes.resize(static_cast<size_t>(size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != bytes.size()) bytes.clear();
    }
    ::close(fd);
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

void lower_own_priority() {
    // Below normal: a nice value applies to the calling thread alone on Linux.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
}

void decode_worker(HdTexturePack* pack) {
    lower_own_priority();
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

// Decodes to RGBA when the header promises at most max_bytes of pixels, so a
// small file can never make the decoder allocate more than the cache allows.
// Whether the file's chunks are sound enough to hand to the decoder: each
// chunk's length must fit inside the file (the decoder grows its image-data
// buffer to a declared length before it finds the bytes missing, so a few
// hundred bytes could ask for gigabytes), and the first image-data chunk
// must not be empty (the decoder would then copy into a buffer it has not
// made yet).
static bool png_chunks_sound(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
    bool seen_data = false;
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
                                static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12) return false;
        const uint8_t* type = &bytes[at + 4];
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!seen_data && length == 0) return false;
            seen_data = true;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        at += 12 + static_cast<size_t>(length);
    }
    return at == bytes.size();
}

std::shared_ptr<DecodedImage> decode_rgba(const std::vector<uint8_t>& bytes, uint64_t max_bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) || !png_chunks_sound(bytes)) return nullptr;
    int w = 0, h = 0, channels = 0;
    const int len = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels) || w < 1 || h < 1) return nullptr;
    const uint64_t need = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
    if (need > max_bytes) return nullptr;
    stbi_uc* px = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
    if (!px) return nullptr;
    std::shared_ptr<DecodedImage> img;
    if (w >= 1 && h >= 1 && static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 == need) {
        img = std::make_shared<DecodedImage>();
        img->width = static_cast<uint32_t>(w);
        img->height = static_cast<uint32_t>(h);
        img->rgba.assign(px, px + need);
    }
    stbi_image_free(px);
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
            if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return;
            int w = 0, h = 0, ch = 0;
            if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &ch) || w < 1 || h < 1)
                return;
            const uint64_t texels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
            if (texels > budget / 4) return;
            const uint64_t needed = texels * 4;
            uint64_t seen = reserved.load();
            for (;;) {
                if (remaining < needed || remaining - needed < seen) {
                    status[i] = 3;
                    return;
                }
                if (reserved.compare_exchange_weak(seen, seen + needed)) break;
            }
            std::shared_ptr<DecodedImage> img = decode_rgba(bytes, needed);
            if (img && img->width == static_cast<uint32_t>(w) && img->height == static_cast<uint32_t>(h)) {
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
