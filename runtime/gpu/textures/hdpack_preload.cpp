// Preload: decodes a pack's images up front on several threads within a
// byte cap; what it loads is pinned in the decoded-image cache.
#include <atomic>

#include "runtime/gpu/textures/hdpack_image.h"
#include "runtime/gpu/textures/hd_preload_run.h"
#include "runtime/gpu/textures/hdpack_pack.h"

namespace {

enum : uint8_t { kUntouched = 0, kDecoded = 1, kFailed = 2, kOverCap = 3 };

}  // namespace

using namespace duck_pack;

extern "C" int duck_texture_pack_preload(DuckTexturePack* pack, uint64_t cap, uint32_t workers,
                                         DuckTexturePreloadReport* report) {
    DuckTexturePreloadReport r{};
    if (report) *report = r;
    if (!pack) return -1;
    Worker& w = pack->worker;
    try {
        uint64_t budget;
        std::vector<uint64_t> work;
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            budget = w.decode_budget;
            for (const auto& [handle, d] : w.decodes)
                if (d->preloaded) r.loaded_bytes += d->image ? d->image->pixels.size() : 0;
            for (size_t i = 0; i < pack->entries.size(); ++i) {
                if (pack->entries[i].ambiguous) continue;
                ++r.candidates;
                const auto found = w.decodes.find(i + 1);
                if (found != w.decodes.end() && found->second->preloaded) ++r.loaded;
                else work.push_back(i + 1);
            }
            if (cap < r.loaded_bytes) {
                r.not_loaded = r.candidates - r.loaded;
                if (report) *report = r;
                return -1;
            }
        }
        const uint64_t room = cap - r.loaded_bytes;
        std::atomic<uint64_t> reserved{0};
        std::vector<uint8_t> status(work.size(), kUntouched);
        std::vector<std::shared_ptr<Image>> slots(work.size());
        r.worker_errors = static_cast<uint32_t>(psx_texpreload::run(work.size(), workers, [&](uint64_t i) {
            status[i] = kFailed;
            std::vector<uint8_t> bytes;
            if (!read_image_file(pack->entries[work[i] - 1].file, bytes)) return;
            TextureImageProbe probe{};
            std::string error;
            if (!texture_image_probe(bytes.data(), bytes.size(), static_cast<size_t>(budget), probe, error)) return;
            const uint64_t need = uint64_t(probe.width) * uint64_t(probe.height) * 4;
            uint64_t seen = reserved.load();
            do {
                if (seen + need > room) {
                    status[i] = kOverCap;
                    return;
                }
            } while (!reserved.compare_exchange_weak(seen, seen + need));
            DecodedTextureImage decoded;
            if (texture_image_decode(bytes.data(), bytes.size(), static_cast<size_t>(need), decoded, error) &&
                decoded.pixels.size() == need) {
                auto im = std::make_shared<Image>();
                im->width = decoded.width;
                im->height = decoded.height;
                im->pixels = std::move(decoded.pixels);
                slots[i] = std::move(im);
                status[i] = kDecoded;
            } else {
                reserved.fetch_sub(need);
            }
        }));
        std::lock_guard<std::mutex> lock(w.mutex);
        for (size_t i = 0; i < work.size(); ++i) {
            if (status[i] == kOverCap) ++r.over_cap;
            if (status[i] != kDecoded) continue;
            const uint64_t handle = work[i];
            auto found = w.decodes.find(handle);
            if (found != w.decodes.end()) {
                Decode& d = *found->second;
                if (d.preloaded || d.state == 0 || d.state == 1) continue;  // the worker has it in hand
                if (d.state == 2) w.decoded_bytes -= d.image ? d.image->pixels.size() : 0;
            } else {
                found = w.decodes.emplace(handle, std::make_shared<Decode>()).first;
            }
            Decode& d = *found->second;
            d.state = 2;
            d.file = pack->entries[handle - 1].file;
            d.image = std::move(slots[i]);
            d.last_use = ++w.use_clock;
            d.preloaded = true;
            ++r.loaded;
            r.loaded_bytes += d.image->pixels.size();
            ++w.preloaded_count;
            ++w.decoded_images;
        }
        r.not_loaded = r.candidates - r.loaded - r.over_cap;
        if (report) *report = r;
        return r.loaded == r.candidates ? 1 : 0;
    } catch (...) {
        r.over_cap = 0;
        r.not_loaded = r.candidates - r.loaded;
        if (report) *report = r;
        return -1;
    }
}
