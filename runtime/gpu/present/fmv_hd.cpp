// High-definition replacement frames for full-motion video (see the header).
//
// Folder: PSX_FMV_HD_DIR, or "fmv_hd" in the program folder. "liste.txt"
// names up to 16 movie sub-folders; each holds "index.bin" (signatures, crop
// geometry, optional CD sector table) and "frames/%06d.jpg" or ".png".
//
// Lookups run on the presenting thread; the cache ring, its byte budget,
// the use clock and the stop flag are shared with the six decode workers
// under one mutex, which the workers hold only to claim, reserve and publish.
#include "runtime/gpu/present/fmv_hd.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "platform/regular_file.h"
#include "runtime/core/switches.h"

#include "runtime/gpu/textures/hdpack_image.h"

namespace {

using ull = unsigned long long;

constexpr int kMaxMovies = 16;
constexpr int kCacheEntries = 32;
constexpr int kWorkers = 6;
constexpr int kPrefetch = 28;
constexpr uint64_t kMaxFileBytes = 64ull << 20;
constexpr uint64_t kMaxIndexData = 64ull << 20;
constexpr uint64_t kDecodeBudget = 256ull << 20;
constexpr size_t kMaxPath = 1023;
constexpr double kGuestHz = 33868800.0;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t le32s(const uint8_t* p) { return static_cast<int32_t>(le32(p)); }

struct Movie {
    std::string folder;
    FmvHdIndex index{};
    std::vector<uint8_t> signatures;
    std::vector<uint32_t> sectors;
    bool has_sectors = false;
    int dy = 0;  // vertical offset (reference units) that last matched
};

enum EntryState { kFree = 0, kRequested = 1, kReady = 2, kFailed = 3, kLoading = 4 };

struct CacheEntry {
    int movie = -1;
    int frame = -1;
    int state = kFree;
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    uint64_t stamp = 0;
    uint64_t bytes = 0;
};

struct Shown {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    uint64_t serial = 0;
};

struct Module {
    bool initialised = false;
    bool enabled = false;
    std::vector<Movie> movies;
    // Shared with the workers.
    std::mutex mutex;
    std::condition_variable wake;
    CacheEntry cache[kCacheEntries];
    uint64_t budget_used = 0;
    uint64_t clock = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
    // Presenting thread only.
    int cur_movie = -1, cur_src = -1;
    uint64_t start_cycle = 0;
    int shown_movie = -1, shown_frame = -1;
    Shown shown;
    FmvTimeline last{};
    bool have_timeline = false;
    uint64_t queries = 0, replaced = 0, misses = 0;
    int last_src_w = 0, last_src_h = 0;
    int last_best_dist = -1, last_best_frame = -1;
};

Module* s_module = nullptr;

Module& mod() {
    if (!s_module) s_module = new Module;
    return *s_module;
}

bool read_file(const std::string& path, std::string& out) {
    std::string why;
    return Tamarind::platform::read_regular_file(path, out, &why, kMaxFileBytes) && !out.empty();
}

// Frames are PNG or JPEG files, read through the texture packs' decoder, which
// refuses what the image codec would mishandle (overlong Huffman tables,
// chunks past the data) before decoding.
bool image_info(const uint8_t* data, size_t size, int* w, int* h) {
    if (!data || size == 0 || size > kMaxFileBytes) return false;
    TextureImageProbe probe{};
    std::string error;
    if (!texture_image_probe(data, size, SIZE_MAX, probe, error) || probe.format > 1) return false;
    *w = probe.width;
    *h = probe.height;
    return true;
}

uint8_t* image_decode(const uint8_t* data, size_t size, int want_w, int want_h) {
    DecodedTextureImage image;
    std::string error;
    if (!texture_image_decode(data, size, SIZE_MAX, image, error)) return nullptr;
    if (image.width != static_cast<uint32_t>(want_w) || image.height != static_cast<uint32_t>(want_h)) return nullptr;
    // Handed out as malloc memory, which the cache frees.
    uint8_t* px = static_cast<uint8_t*>(std::malloc(image.pixels.size()));
    if (px) std::memcpy(px, image.pixels.data(), image.pixels.size());
    return px;
}

// --- folder ----------------------------------------------------------------

std::string resolve_folder() {
    if (const char* v = psx_switch(PSX_SW_FMV_HD_DIR); v && *v) {
        if (std::strcmp(v, "0") == 0) return "";
        return v;
    }
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    return base + "fmv_hd";
}

bool load_movie(Module& m, const std::string& root, const char* name, uint64_t& total) {
    const std::string folder = root + "/" + name;
    if (folder.size() > kMaxPath) return false;
    std::string data;
    if (!read_file(folder + "/index.bin", data)) return false;
    const char* legacy = psx_switch(PSX_SW_FMV_HD_LEGACY);
    FmvHdIndex idx{};
    if (!gpu_fmv_hd_parse_index(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                legacy && std::strcmp(legacy, "1") == 0, &idx)) {
        return false;
    }
    if (total + idx.data_bytes > kMaxIndexData) return false;
    Movie mv;
    mv.folder = folder;
    mv.index = idx;
    const size_t sig_bytes = static_cast<size_t>(idx.frame_count) * idx.sig_w * idx.sig_h;
    mv.signatures.assign(idx.signatures, idx.signatures + sig_bytes);
    if (idx.sectors) {
        mv.has_sectors = true;
        mv.sectors.resize(idx.frame_count);
        for (uint32_t f = 0; f < idx.frame_count; ++f) mv.sectors[f] = le32(idx.sectors + 4ull * f);
    }
    mv.index.signatures = nullptr;
    mv.index.sectors = nullptr;
    total += idx.data_bytes;
    m.movies.push_back(std::move(mv));
    return true;
}

struct ListLoad {
    Module* m;
    const std::string* root;
    uint64_t total;
};

int take_list_name(void* user, const char* name) {
    auto* l = static_cast<ListLoad*>(user);
    load_movie(*l->m, *l->root, name, l->total);
    return static_cast<int>(l->m->movies.size()) < kMaxMovies;
}

void worker_main(Module* m);

void stop_workers(Module& m) {
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.stopping = true;
    }
    m.wake.notify_all();
    for (std::thread& t : m.workers) {
        if (t.joinable()) t.join();
    }
    m.workers.clear();
}

void initialise(Module& m) {
    m.initialised = true;
    const std::string root = resolve_folder();
    if (root.empty() || root.size() >= 1024) return;
    std::string list;
    if (!read_file(root + "/liste.txt", list)) return;
    ListLoad load{&m, &root, 0};
    gpu_fmv_hd_parse_list(list.data(), list.size(), take_list_name, &load);
    if (m.movies.empty()) return;
    for (CacheEntry& e : m.cache) e = CacheEntry{};
    m.stopping = false;
    try {
        for (int i = 0; i < kWorkers; ++i) m.workers.emplace_back(worker_main, &m);
    } catch (...) {
        // Off for this initialisation: the workers that started stop again.
        stop_workers(m);
        m.movies.clear();
        return;
    }
    m.enabled = true;
}

// --- identification ---------------------------------------------------------

void forget_tracking(Module& m) {
    m.cur_movie = m.cur_src = -1;
    m.shown_movie = m.shown_frame = -1;
    m.start_cycle = 0;
}

struct Geometry {
    int64_t x0, cw, ch, ref_y, rh;
};

Geometry crop_geometry(const FmvHdIndex& ix, int64_t W, int64_t H) {
    Geometry g{};
    const int64_t rw = ix.ref_w ? ix.ref_w : W;
    g.rh = ix.ref_h ? ix.ref_h : H;
    g.cw = W * ix.crop_w / rw;
    if (g.cw > W || g.cw < 1) g.cw = W;
    g.ch = H * ix.crop_h / g.rh;
    if (g.ch > H || g.ch < 1) g.ch = H;
    g.x0 = ix.crop_x >= 0 ? W * ix.crop_x / rw : (W - g.cw) / 2;
    if (g.x0 + g.cw > W) g.x0 = W - g.cw;
    // A crop height of 0 is the whole height: centred, that starts at 0.
    const int64_t crop_h_ref = ix.crop_h ? ix.crop_h : g.rh;
    g.ref_y = ix.crop_y >= 0 ? ix.crop_y : (g.rh - crop_h_ref) / 2;
    return g;
}

void source_signature(const uint8_t* bgra, int width, const FmvHdIndex& ix, const Geometry& g, int64_t y0,
                      uint8_t* out) {
    const int64_t sw = ix.sig_w, sh = ix.sig_h;
    for (int64_t j = 0; j < sh; ++j) {
        const int64_t r0 = y0 + j * g.ch / sh, r1 = y0 + (j + 1) * g.ch / sh;
        for (int64_t i = 0; i < sw; ++i) {
            const int64_t c0 = g.x0 + i * g.cw / sw;
            int64_t c1 = g.x0 + (i + 1) * g.cw / sw;
            if (c1 <= c0) c1 = c0 + 1;
            uint64_t sum = 0, n = 0;
            for (int64_t y = r0; y < r1; ++y) {
                const uint8_t* row = bgra + (static_cast<size_t>(y) * width) * 4;
                for (int64_t x = c0; x < c1; ++x) {
                    const uint8_t* p = row + x * 4;
                    sum += (77u * p[2] + 150u * p[1] + 29u * p[0]) >> 8;
                    ++n;
                }
            }
            out[j * sw + i] = static_cast<uint8_t>(n ? sum / n : 0);
        }
    }
}

bool frame_in_sector_window(const Movie& mv, uint32_t f, int32_t delivered) {
    if (!mv.has_sectors) return true;
    if (static_cast<int64_t>(mv.sectors[f]) > delivered) return false;
    return f + 1 >= mv.index.frame_count || static_cast<int64_t>(mv.sectors[f + 1]) > delivered;
}

struct MovieBest {
    int dist = -1, frame = -1, dy = 0;
};

constexpr int kOffsets[7] = {0, -8, 8, -16, 16, -4, 4};

MovieBest match_movie(const Movie& mv, const uint8_t* bgra, int width, int height, int content_w, int first,
                      int last, int attempts, int32_t delivered) {
    MovieBest best;
    const FmvHdIndex& ix = mv.index;
    const Geometry g = crop_geometry(ix, content_w, height);
    const size_t cells = static_cast<size_t>(ix.sig_w) * ix.sig_h;
    std::vector<uint8_t> sig(cells);
    for (int n = 1; n <= attempts; ++n) {
        const int dy = mv.dy + kOffsets[n - 1];
        const int64_t y0 = static_cast<int64_t>(height) * (dy + g.ref_y) / g.rh;
        if (y0 >= 0 && y0 + g.ch <= height) {
            source_signature(bgra, width, ix, g, y0, sig.data());
            for (int f = first; f <= last; ++f) {
                if (!frame_in_sector_window(mv, static_cast<uint32_t>(f), delivered)) continue;
                const uint8_t* ref = mv.signatures.data() + static_cast<size_t>(f) * cells;
                uint64_t sad = 0;
                for (size_t k = 0; k < cells; ++k) sad += static_cast<uint64_t>(std::abs(sig[k] - ref[k]));
                const int dist = static_cast<int>(sad / cells);
                if (best.dist < 0 || dist < best.dist) best = MovieBest{dist, f, dy};
            }
        }
        if (n == attempts || (n == 1 && best.dist > 27) || (best.dist >= 0 && best.dist <= 4)) break;
    }
    return best;
}

// --- cache --------------------------------------------------------------------

void request_frame(Module& m, int movie, int frame) {
    CacheEntry* victim = nullptr;
    for (CacheEntry& e : m.cache) {
        if (e.movie == movie && e.frame == frame) {
            e.stamp = ++m.clock;
            return;
        }
        if (e.state == kRequested || e.state == kLoading) continue;
        if (!victim || e.stamp < victim->stamp) victim = &e;
    }
    if (!victim) return;  // every entry busy: dropped
    std::free(victim->pixels);
    m.budget_used -= victim->bytes;
    *victim = CacheEntry{};
    victim->movie = movie;
    victim->frame = frame;
    victim->state = kRequested;
    victim->stamp = ++m.clock;
    m.wake.notify_one();
}

CacheEntry* find_entry(Module& m, int movie, int frame) {
    for (CacheEntry& e : m.cache) {
        if (e.movie == movie && e.frame == frame) return &e;
    }
    return nullptr;
}

void worker_main(Module* m) {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "psx-fmv-hd");
#endif
    for (;;) {
        std::unique_lock<std::mutex> lock(m->mutex);
        CacheEntry* e = nullptr;
        m->wake.wait(lock, [&] {
            if (m->stopping) return true;
            for (CacheEntry& c : m->cache) {
                if (c.state == kRequested) {
                    e = &c;
                    return true;
                }
            }
            return false;
        });
        if (m->stopping) return;
        e->state = kLoading;
        const int movie = e->movie, frame = e->frame;
        const std::string folder = m->movies[static_cast<size_t>(movie)].folder;
        lock.unlock();

        char path[2048];
        std::snprintf(path, sizeof path, "%s/frames/%06d.jpg", folder.c_str(), frame);
        if (!Tamarind::platform::is_openable_regular_file(path)) {
            std::snprintf(path, sizeof path, "%s/frames/%06d.png", folder.c_str(), frame);
        }
        std::string data;
        int w = 0, h = 0;
        uint8_t* px = nullptr;
        uint64_t bytes = 0;
        bool ok = read_file(path, data) &&
                  image_info(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &w, &h);
        if (ok) {
            bytes = static_cast<uint64_t>(w) * h * 4;
            lock.lock();
            ok = m->budget_used + bytes <= kDecodeBudget;
            if (ok) m->budget_used += bytes;
            lock.unlock();
        }
        if (ok) {
            px = image_decode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), w, h);
            if (!px) {
                lock.lock();
                m->budget_used -= bytes;
                lock.unlock();
                ok = false;
            }
        }
        lock.lock();
        if (m->stopping || e->movie != movie || e->frame != frame || e->state != kLoading) {
            if (ok) m->budget_used -= bytes;
            std::free(px);
            if (m->stopping) return;
            continue;
        }
        if (ok) {
            e->state = kReady;
            e->pixels = px;
            e->width = w;
            e->height = h;
            e->bytes = bytes;
        } else {
            e->state = kFailed;
            e->pixels = nullptr;
            e->bytes = 0;
        }
    }
}

int sub_frame(const Module& m, const Movie& mv, uint64_t cycle) {
    const uint32_t n = mv.index.per_source;
    if (n <= 1 || mv.index.rate_num == 0) return 0;
    double t = static_cast<double>(cycle - m.start_cycle) / kGuestHz * mv.index.rate_num;
    if (mv.index.rate_den) t /= mv.index.rate_den;
    t *= n;
    if (t >= n) return static_cast<int>(n - 1);
    return t > 0 ? static_cast<int>(t) : 0;
}

int show_frame(Module& m, int movie, int src, uint64_t cycle, FmvHdFrame* out) {
    const Movie& mv = m.movies[static_cast<size_t>(movie)];
    const int64_t n = mv.index.per_source;
    const int64_t total = n * mv.index.frame_count;
    const int64_t k = src * n + sub_frame(m, mv, cycle);
    std::lock_guard<std::mutex> lock(m.mutex);
    for (int64_t f = k; f < k + kPrefetch && f < total; ++f) request_frame(m, movie, static_cast<int>(f));
    CacheEntry* chosen = nullptr;
    for (int64_t f = k; f >= 0 && f >= k - 2 * n; --f) {
        CacheEntry* e = find_entry(m, movie, static_cast<int>(f));
        if (!e) continue;
        e->stamp = ++m.clock;
        if (e->state == kReady) {
            chosen = e;
            break;
        }
    }
    if (!chosen) return 0;
    if (chosen->movie != m.shown_movie || chosen->frame != m.shown_frame || m.shown.pixels.empty()) {
        const size_t bytes = static_cast<size_t>(chosen->width) * chosen->height * 4;
        try {
            if (m.shown.pixels.size() < bytes) m.shown.pixels.resize(bytes);
        } catch (...) {
            return 0;
        }
        std::memcpy(m.shown.pixels.data(), chosen->pixels, bytes);
        m.shown.width = chosen->width;
        m.shown.height = chosen->height;
        m.shown_movie = chosen->movie;
        m.shown_frame = chosen->frame;
        m.shown.serial++;
    }
    out->pixels = m.shown.pixels.data();
    out->width = static_cast<uint32_t>(m.shown.width);
    out->height = static_cast<uint32_t>(m.shown.height);
    out->serial = m.shown.serial;
    m.replaced++;
    return 1;
}

}  // namespace

extern "C" {

int gpu_fmv_hd_parse_index(const uint8_t* d, size_t size, int legacy, FmvHdIndex* out) {
    if (!d || !out || size < 56) return 0;
    FmvHdIndex ix{};
    size_t header = 0;
    if (std::memcmp(d, "FMVHD003", 8) == 0) {
        if (size < 64) return 0;
        ix.version = 3;
        header = 64;
    } else if (legacy && std::memcmp(d, "FMVHD002", 8) == 0) {
        ix.version = 2;
        header = 56;
    } else {
        return 0;
    }
    ix.frame_count = le32(d + 8);
    ix.sig_w = le32(d + 12);
    ix.sig_h = le32(d + 16);
    ix.per_source = le32(d + 20);
    ix.rate_num = le32(d + 24);
    ix.rate_den = le32(d + 28);
    ix.crop_w = le32(d + 32);
    ix.crop_h = le32(d + 36);
    ix.ref_w = le32(d + 40);
    ix.ref_h = le32(d + 44);
    ix.crop_x = le32s(d + 48);
    ix.crop_y = le32s(d + 52);
    if (ix.version == 3) {
        ix.first_lba = le32s(d + 56);
        ix.last_lba = le32s(d + 60);
    }
    if (ix.frame_count < 1 || ix.sig_w < 1 || ix.sig_w > 64 || ix.sig_h < 1 || ix.sig_h > 64) return 0;
    if (ix.per_source < 1 || ix.per_source > 0x3FFFFFFF) return 0;
    if (static_cast<uint64_t>(ix.per_source) * ix.frame_count >= 0x7FFFFFE0ull) return 0;
    for (uint32_t v : {ix.crop_w, ix.crop_h, ix.ref_w, ix.ref_h}) {
        if (v > 8192) return 0;
    }
    if (ix.crop_x < -1 || ix.crop_x > 8192 || ix.crop_y < -1 || ix.crop_y > 8192) return 0;
    if (ix.version == 3 && (ix.first_lba < 0 || ix.last_lba < ix.first_lba)) return 0;
    if (ix.rate_den == 0) ix.rate_den = 1;
    const uint64_t sig_bytes = static_cast<uint64_t>(ix.frame_count) * ix.sig_w * ix.sig_h;
    const uint64_t table_bytes = ix.version == 3 ? 4ull * ix.frame_count : 0;
    if (header + sig_bytes + table_bytes > size) return 0;
    ix.signatures = d + header;
    ix.data_bytes = sig_bytes + table_bytes;
    if (ix.version == 3) {
        ix.sectors = d + header + sig_bytes;
        for (uint32_t f = 0; f < ix.frame_count; ++f) {
            const uint32_t s = le32(ix.sectors + 4ull * f);
            if (s > 0x40000000u) return 0;
            if (f > 0 && s <= le32(ix.sectors + 4ull * (f - 1))) return 0;
        }
    }
    *out = ix;
    return 1;
}

int gpu_fmv_hd_parse_list(const char* text, size_t size, FmvHdNameFn fn, void* user) {
    if (!text || !fn) return 0;
    int passed = 0;
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string name(text + at, end - at);
        at = end + 1;
        if (name.empty() || name[0] == '#' || name == "." || name == "..") continue;
        if (name.find_first_of("/\\:") != std::string::npos || name.find('\0') != std::string::npos) continue;
        ++passed;
        if (!fn(user, name.c_str())) break;
    }
    return passed;
}

uint8_t* gpu_fmv_hd_decode_image(const uint8_t* data, size_t size, int* width, int* height) {
    int w = 0, h = 0;
    if (!image_info(data, size, &w, &h)) return nullptr;
    uint8_t* px = image_decode(data, size, w, h);
    if (px) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return px;
}

int gpu_fmv_hd_lookup(const uint8_t* bgra, int width, int height, int content_width, const FmvTimeline* tl,
                      FmvHdFrame* out) {
    Module& m = mod();
    if (!m.initialised) initialise(m);
    if (!m.enabled) return 0;
    if (!bgra || !out || !tl || width < 1 || width > 16384 || height < 1 || height > 16384) return 0;
    if (content_width < 1 || content_width >= width) content_width = width;

    const bool mdec_changed = !m.have_timeline || tl->decode_count != m.last.decode_count;
    const bool continues = m.have_timeline && tl->epoch == m.last.epoch &&
                           tl->stream_generation == m.last.stream_generation && tl->cycle >= m.last.cycle &&
                           tl->frame >= m.last.frame;
    if (!continues) forget_tracking(m);
    m.last = *tl;
    m.have_timeline = true;
    m.queries++;
    m.last_src_w = width;
    m.last_src_h = height;
    m.last_best_dist = -1;

    int accepted = -1, accepted_frame = -1, accepted_dist = -1;
    for (int pass = 0; pass < 2 && accepted < 0; ++pass) {
        if (pass == 0 && (m.cur_movie < 0 || m.cur_src < 0)) continue;
        const int threshold = pass == 0 ? 14 : 9;
        for (size_t i = 0; i < m.movies.size(); ++i) {
            const int movie = static_cast<int>(i);
            if (pass == 0 && movie != m.cur_movie) continue;
            const Movie& mv = m.movies[i];
            if (mv.has_sectors &&
                (tl->stream_start_lba < mv.index.first_lba || tl->stream_start_lba > mv.index.last_lba)) {
                continue;
            }
            const int count = static_cast<int>(mv.index.frame_count);
            const int first = pass == 0 ? std::max(0, m.cur_src - 3) : 0;
            const int last = pass == 0 ? std::min(m.cur_src + 16, count - 1) : count - 1;
            const MovieBest b =
                match_movie(mv, bgra, width, height, content_width, first, last, pass == 0 ? 1 : 7, tl->delivered_lba);
            if (b.dist < 0) continue;
            if (m.last_best_dist < 0 || b.dist < m.last_best_dist) {
                m.last_best_dist = b.dist;
                m.last_best_frame = b.frame;
            }
            if (b.dist <= threshold && (accepted_dist < 0 || b.dist < accepted_dist)) {
                m.movies[i].dy = b.dy;
                accepted = movie;
                accepted_frame = b.frame;
                accepted_dist = b.dist;
            }
        }
    }
    if (accepted < 0) {
        m.misses++;
        forget_tracking(m);
        return 0;
    }
    if (accepted != m.cur_movie || accepted_frame != m.cur_src || mdec_changed) {
        m.cur_movie = accepted;
        m.cur_src = accepted_frame;
        m.start_cycle = tl->cycle;
        m.shown_movie = m.shown_frame = -1;
    }
    return show_frame(m, accepted, accepted_frame, tl->cycle, out);
}

void gpu_fmv_hd_reset_tracking(void) {
    if (s_module) forget_tracking(*s_module);
}

void gpu_fmv_hd_shutdown(void) {
    Module* m = s_module;
    if (!m) return;
    stop_workers(*m);
    for (CacheEntry& e : m->cache) std::free(e.pixels);
    delete m;
    s_module = nullptr;
}

void gpu_fmv_hd_stats(uint64_t* replaced, uint64_t* queries, uint64_t* misses) {
    const Module* m = s_module;
    if (replaced) *replaced = m ? m->replaced : 0;
    if (queries) *queries = m ? m->queries : 0;
    if (misses) *misses = m ? m->misses : 0;
}

int gpu_fmv_hd_debug_json(char* buf, size_t size) {
    static const Module kNone;
    const Module& m = s_module ? *s_module : kNone;
    const int dy = m.cur_movie >= 0 ? m.movies[static_cast<size_t>(m.cur_movie)].dy : 0;
    // Frames asked for that no worker has finished (loaded or failed).
    int decoding = 0;
    if (s_module) {
        std::lock_guard<std::mutex> lock(s_module->mutex);
        for (const CacheEntry& e : s_module->cache) decoding += e.state == kRequested || e.state == kLoading;
    }
    const int n = std::snprintf(
        buf, size,
        "\"init\":%d,\"enabled\":%d,\"movies\":%d,\"queries\":%llu,\"hd_frames\":%llu,\"misses\":%llu,"
        "\"last_src\":[%d,%d],\"last_best_dist\":%u,\"last_best_frame\":%d,\"cur_src\":%d,\"dy\":%d,"
        "\"guest_cycle\":%llu,\"epoch\":%llu,\"stream_generation\":%llu,\"stream_lba\":%d,\"delivered_lba\":%d,"
        "\"decode_serial\":%u,\"decoding\":%d",
        m.initialised ? 1 : 0, m.enabled ? 1 : 0, static_cast<int>(m.movies.size()), ull(m.queries),
        ull(m.replaced), ull(m.misses), m.last_src_w, m.last_src_h, static_cast<unsigned>(m.last_best_dist),
        m.last_best_frame, m.cur_src, dy, ull(m.last.cycle), ull(m.last.epoch), ull(m.last.stream_generation),
        m.last.stream_start_lba, m.last.delivered_lba, static_cast<unsigned>(m.last.decode_count), decoding);
    return n < 0 ? 0 : n;
}

}  // extern "C"
