// The pack's worker thread: writes queued dumps first, then decodes
// requested images into a byte-bounded, least-recently-used cache.
#include "platform/regular_file.h"
#include "platform/thread_traits.h"

#include "runtime/gpu/textures/hdpack_image.h"
#include "runtime/gpu/textures/hdpack_pack.h"
#include "platform/utf8_text.h"

namespace duck_pack {

namespace {

constexpr size_t kQueuedDecodes = 32;
constexpr size_t kUnpinnedRecords = 512;
constexpr uint64_t kFileLimit = 64u << 20;

uint64_t bytes_of(const Decode& d) { return d.image ? d.image->pixels.size() : 0; }

// Evicts the least recently used ready, unpinned record; false when none.
bool evict_one(Worker& w) {
    auto victim = w.decodes.end();
    for (auto it = w.decodes.begin(); it != w.decodes.end(); ++it) {
        const Decode& d = *it->second;
        if (d.state != 2 || d.preloaded) continue;
        if (victim == w.decodes.end() || d.last_use < victim->second->last_use) victim = it;
    }
    if (victim == w.decodes.end()) return false;
    w.decoded_bytes -= bytes_of(*victim->second);
    ++w.decode_evictions;
    w.decodes.erase(victim);
    return true;
}

void worker_main(Worker* w) {
    // Below normal: decoding must never compete with emulation.
    Tamarind::platform::lower_this_thread(10);
    std::unique_lock<std::mutex> lock(w->mutex);
    for (;;) {
        if (!w->dump_queue.empty()) {
            Dump job = std::move(w->dump_queue.front());
            w->dump_queue.pop_front();
            w->dump_busy = true;
            w->wake.notify_all();
            lock.unlock();
            std::string error = write_dump(job);
            lock.lock();
            if (!error.empty()) w->worker_error = error;
            w->dump_busy = false;
            w->queued_dump_bytes -= job.image ? std::min<uint64_t>(w->queued_dump_bytes, job.image->pixels.size()) : 0;
            lock.unlock();
            w->wake.notify_all();
            job = Dump{};
            lock.lock();
            continue;
        }
        if (w->stop) return;
        if (w->decode_queue.empty() || w->hold_decodes) {
            w->wake.wait(lock);
            continue;
        }
        const uint64_t handle = w->decode_queue.front();
        w->decode_queue.pop_front();
        auto found = w->decodes.find(handle);
        if (found == w->decodes.end()) continue;
        found->second->state = 1;
        const std::string file = found->second->file;
        const uint64_t limit = w->decode_budget;
        lock.unlock();
        std::shared_ptr<Image> image;
        try {
            std::vector<uint8_t> bytes;
            DecodedTextureImage decoded;
            std::string error;
            if (read_image_file(file, bytes) &&
                texture_image_decode(bytes.data(), bytes.size(), static_cast<size_t>(limit), decoded, error)) {
                image = std::make_shared<Image>();
                image->width = decoded.width;
                image->height = decoded.height;
                image->pixels = std::move(decoded.pixels);
            }
        } catch (...) {
            image.reset();
        }
        lock.lock();
        found = w->decodes.find(handle);
        if (found == w->decodes.end()) continue;
        Decode& d = *found->second;
        if (!image) {
            d.state = 3;
            continue;
        }
        const uint64_t need = image->pixels.size();
        while (w->decoded_bytes + need > w->decode_budget && evict_one(*w)) {
        }
        // The eviction may have taken nothing of ours: look the record up again.
        found = w->decodes.find(handle);
        if (found == w->decodes.end()) continue;
        if (w->decoded_bytes + need > w->decode_budget) {
            found->second->state = 3;
            continue;
        }
        w->decoded_bytes += need;
        found->second->image = std::move(image);
        found->second->state = 2;
        ++w->decoded_images;
        found->second->last_use = ++w->use_clock;
    }
}

}  // namespace

void start_worker(DuckTexturePack& pack) {
    if (!pack.worker.thread.joinable()) pack.worker.thread = std::thread(worker_main, &pack.worker);
}

// The open never blocks and takes regular files only: a pipe put in an
// image's place cannot stall the worker (or the pack's destruction, which
// waits for it).
bool read_image_file(const std::string& utf8_path, std::vector<uint8_t>& out) {
    const std::filesystem::path path = Tamarind::platform::utf8_path(utf8_path);
    return Tamarind::platform::read_regular_file(path, out, nullptr, kFileLimit) && !out.empty();
}

}  // namespace duck_pack

using namespace duck_pack;

extern "C" int duck_texture_pack_request_decode(DuckTexturePack* pack, uint64_t handle) {
    if (!pack || handle == 0 || handle > pack->entries.size() || pack->entries[handle - 1].ambiguous) return -1;
    try {
        Worker& w = pack->worker;
        std::lock_guard<std::mutex> lock(w.mutex);
        const auto found = w.decodes.find(handle);
        if (found != w.decodes.end()) {
            found->second->last_use = ++w.use_clock;
            const int32_t state = found->second->state;
            return state == 2 ? 1 : state == 3 ? -1 : 0;
        }
        if (w.decode_budget == 0) return -1;
        if (w.decode_queue.size() >= kQueuedDecodes) return 0;
        if (w.decodes.size() - std::min<uint64_t>(w.decodes.size(), w.preloaded_count) > kUnpinnedRecords - 1) {
            auto victim = w.decodes.end();
            for (auto it = w.decodes.begin(); it != w.decodes.end(); ++it) {
                const Decode& d = *it->second;
                if ((d.state != 2 && d.state != 3) || d.preloaded) continue;
                if (victim == w.decodes.end() || d.last_use < victim->second->last_use) victim = it;
            }
            if (victim == w.decodes.end()) return 0;
            if (victim->second->state == 2) w.decoded_bytes -= bytes_of(*victim->second);
            w.decodes.erase(victim);
        }
        start_worker(*pack);
        auto d = std::make_shared<Decode>();
        d->file = pack->entries[handle - 1].file;
        w.decodes.emplace(handle, std::move(d));
        w.decode_queue.push_back(handle);
        w.wake.notify_one();
        return 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int duck_texture_pack_acquire_decoded(DuckTexturePack* pack, uint64_t handle, DuckTexturePixels* out) {
    if (!out) return -1;
    *out = DuckTexturePixels{};
    if (!pack) return -1;
    try {
        Worker& w = pack->worker;
        std::lock_guard<std::mutex> lock(w.mutex);
        const auto found = w.decodes.find(handle);
        if (found == w.decodes.end()) return 0;
        Decode& d = *found->second;
        if (d.state == 3) return -1;
        if (d.state != 2) return 0;
        auto* holder = new std::shared_ptr<const Image>(d.image);
        d.last_use = ++w.use_clock;
        *out = DuckTexturePixels{d.image->pixels.data(), d.image->width, d.image->height, d.image->width * 4, holder};
        return 1;
    } catch (...) {
        return -1;
    }
}

extern "C" void duck_texture_pixels_release(DuckTexturePixels* px) {
    if (!px) return;
    delete static_cast<std::shared_ptr<const Image>*>(px->holder);
    *px = DuckTexturePixels{};
}

extern "C" void duck_texture_pack_set_decode_budget(DuckTexturePack* pack, uint64_t bytes) {
    if (!pack) return;
    std::lock_guard<std::mutex> lock(pack->worker.mutex);
    pack->worker.decode_budget = bytes;
    while (pack->worker.decoded_bytes > pack->worker.decode_budget && evict_one(pack->worker)) {
    }
}
