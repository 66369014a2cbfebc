// The texture-replacement session: which texture pack the renderer draws
// replacements from, the switches the user controls, the VRAM hooks that keep
// both pack formats informed, residency beside savestates, and diagnostics.
// The session has no lock: its hooks run on whichever thread executes the
// renderer's commands, and changes from elsewhere park the render thread.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/textures/hd_session_internal.h"

namespace fs = std::filesystem;

namespace hdsession {

std::unique_ptr<Session> g_session;
uint16_t* g_native_vram = nullptr;
int g_block_copies_left_for_test = -1;
bool g_dumps_suppressed = false;
uint64_t g_generation = 1;
uint64_t g_composition_serial = 0;

namespace {

const HdSecondFormat* g_second_format = &kDuckSecondFormat;

const HdTextureRendererHooks kDefaultRenderer = {
    gl_renderer_clear_hd_texture_cache,
    gl_renderer_hd_texture_cached,
    gl_renderer_set_hd_texture_mode,
    gl_renderer_render_thread_sync,
};
HdTextureRendererHooks g_renderer = kDefaultRenderer;

constexpr uint64_t kPreloadBudget = 512ull * 1024 * 1024;
constexpr int kPreloadWorkers = 4;
constexpr size_t kMaxRemembered = 256;
constexpr uint64_t kMaxRememberedTexels = 0x80000;

void write_message(char* buf, size_t size, const std::string& text) {
    if (!buf || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

std::string text_of(const char* buf) { return buf ? std::string(buf) : std::string(); }

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool shows_native_signs(const fs::path& root) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(root / "Hashes.ini", ec))) return true;
    if (fs::exists(fs::symlink_status(root.parent_path() / "Hashes.ini", ec))) return true;
    const std::string last = root.filename().string();
    return last.size() >= 21 && ends_with(last, "-texture-replacements");
}

void log_preload(const TexturePreloadStats& a, int sa, const TexturePreloadStats& b, int sb, int64_t ns) {
    if (a.considered + b.considered <= 0 && sa >= 0 && sb >= 0) return;
    const char* suffix = (sa < 0 || sb < 0) ? " (preload error)" : (sa == 1 && sb == 1) ? " (complete)" : " (partial)";
    std::printf(
        "tamarind: texture pack: preloaded %d/%d images (%.1f MiB) in %lld ms%s; %d over the %u MiB preload cap, "
        "%d failed (%d worker errors); the rest decode on demand\n",
        a.loaded + b.loaded, a.considered + b.considered,
        static_cast<double>(a.loaded_bytes + b.loaded_bytes) / 1048576.0, static_cast<long long>(ns / 1000000),
        suffix, a.over_budget + b.over_budget, 512u, a.failed + b.failed, a.worker_errors + b.worker_errors);
    std::fflush(stdout);
}

void remember_upload(Session& s, Remembered r) {
    for (const Remembered& e : s.remembered)
        if (e.x == r.x && e.y == r.y && e.w == r.w && e.h == r.h) return;
    s.remembered.push_back(r);
    auto texels = [&] {
        uint64_t sum = 0;
        for (const Remembered& e : s.remembered) sum += static_cast<uint64_t>(e.w) * e.h;
        return sum;
    };
    while (s.remembered.size() > 1 && (s.remembered.size() > kMaxRemembered || texels() > kMaxRememberedTexels))
        s.remembered.erase(s.remembered.begin());
}

// Copies a w x h block out of VRAM, wrapping at its edges; null when the
// buffer cannot be had.
std::unique_ptr<uint16_t[]> copy_block(const uint16_t* vram, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    if (g_block_copies_left_for_test == 0) return nullptr;
    if (g_block_copies_left_for_test > 0) --g_block_copies_left_for_test;
    std::unique_ptr<uint16_t[]> buf(new (std::nothrow) uint16_t[static_cast<size_t>(w) * h]);
    if (!buf) return buf;
    for (uint32_t i = 0; i < h; ++i)
        for (uint32_t j = 0; j < w; ++j)
            buf[static_cast<size_t>(i) * w + j] = vram[((y + i) & 511) * 1024 + ((x + j) & 1023)];
    return buf;
}

// Any hook that finds the texel state inconsistent starts again from nothing.
void invalidate_rect(Session& s, int x, int y, int w, int h) {
    if (w < 1 || h < 1) return;
    if (w > 1024 || h > 512) {
        reset_all_tracking(s);
        return;
    }
    const uint32_t ux = static_cast<uint32_t>(x) & 1023, uy = static_cast<uint32_t>(y) & 511;
    hd_texture_pack_invalidate(s.native, ux, uy, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    if (s.second) s.ops->invalidate(s.second, ux, uy, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

}  // namespace

Session::~Session() {
    hd_texture_pack_destroy(native);
    if (second && ops) ops->destroy(second);
}

void renderer_clear_cache() {
    if (g_renderer.clear_cache) g_renderer.clear_cache();
}
int renderer_cached(uint64_t key, uint64_t generation, uint32_t* width, uint32_t* height) {
    return g_renderer.cached ? g_renderer.cached(key, generation, width, height) : 0;
}
void renderer_set_mode(int on) {
    if (g_renderer.set_mode) g_renderer.set_mode(on);
}
void renderer_halt(const char* label) {
    if (g_renderer.halt) g_renderer.halt(label);
}

void reset_all_tracking(Session& s) {
    renderer_clear_cache();
    s.compositions.clear();
    s.composition_bytes = 0;
    s.copy_tracked = false;
    hd_texture_pack_reset_tracking(s.native);
    if (s.second) s.ops->reset_tracking(s.second);
}

bool build_query(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4],
                 uint32_t texture_window, HdTextureDrawQuery* query) {
    const uint32_t mode = (texture_page >> 7) & 3;
    if (!g_native_vram || !bounds || mode == 3) return false;
    const int umin = bounds[0], vmin = bounds[1], umax = bounds[2], vmax = bounds[3];
    if (umin < 0 || vmin < 0 || umax > 255 || vmax > 255 || umin > umax || vmin > vmax) return false;
    const uint32_t mx = texture_window & 31, my = (texture_window >> 5) & 31;
    const uint32_t ox = (texture_window >> 10) & 31, oy = (texture_window >> 15) & 31;
    auto windowed = [](int lo, int hi, uint32_t mask, uint32_t offset, uint8_t* out_lo, uint8_t* out_hi) {
        uint32_t a = 255, b = 0;
        for (int t = lo; t <= hi; ++t) {
            const uint32_t m = (static_cast<uint32_t>(t) & ~(mask * 8)) | ((offset & mask) * 8);
            a = std::min(a, m & 255);
            b = std::max(b, m & 255);
        }
        *out_lo = static_cast<uint8_t>(a);
        *out_hi = static_cast<uint8_t>(b);
    };
    HdTextureDrawQuery q{};
    q.page_x = static_cast<uint16_t>((texture_page & 15) * 64);
    q.page_y = static_cast<uint16_t>(((texture_page >> 4) & 1) * 256);
    q.colour_mode = static_cast<uint8_t>(mode);
    windowed(umin, umax, mx, ox, &q.u_min, &q.u_max);
    windowed(vmin, vmax, my, oy, &q.v_min, &q.v_max);
    q.clut_x = clut_x;
    q.clut_y = clut_y;
    q.vram = g_native_vram;
    q.vram_words = HD_TEXTURE_VRAM_WORDS;
    *query = q;
    return true;
}

void dump_path(Session& s, const HdTextureDrawQuery& query, int semi_transparency) {
    if (!s.dump || s.dump_failed || g_dumps_suppressed || !s.second) return;
    char message[256] = {0};
    if (s.ops->dump_draw(s.second, &query, semi_transparency, message, sizeof message) < 0) {
        s.dump_failed = true;
        s.message = message;
    }
}

}  // namespace hdsession

using namespace hdsession;

namespace {

int configure(const std::string& folder, bool replacements, bool dump, char* message, size_t message_size) {
    if (message && message_size) message[0] = '\0';
    if (folder.empty()) {
        if (replacements || dump) {
            write_message(message, message_size, "Select an external texture-pack directory.");
            return 0;
        }
        gpu_hd_textures_shutdown();
        return 1;
    }
    try {
        auto fresh = std::make_unique<Session>();
        fresh->folder = folder;
        fresh->replacements = replacements;
        fresh->dump = dump;
        fresh->ops = g_second_format;

        const fs::path root(folder);
        if (shows_native_signs(root)) {
            if (!hd_texture_pack_create(folder.c_str(), &fresh->native, message, message_size)) return 0;
        } else {
            char quiet[256];
            hd_texture_pack_create(folder.c_str(), &fresh->native, quiet, sizeof quiet);
        }
        if (!fresh->native) {
            if (!fresh->ops) {
                write_message(message, message_size,
                              "Only native texture packs (hash-named PNG files) can be opened in this build.");
                return 0;
            }
            const fs::path pack_root = root.filename() == "replacements" ? root.parent_path() : root;
            fs::create_directories(pack_root / "replacements");
            fs::create_directories(pack_root / "dumps");
        }
        if (fresh->ops && !fresh->ops->create(folder.c_str(), &fresh->second, message, message_size)) return 0;

        if (fresh->replacements) {
            const auto start = std::chrono::steady_clock::now();
            TexturePreloadStats a{}, b{};
            int sa = 1, sb = 1;
            if (fresh->second) sa = fresh->ops->preload(fresh->second, kPreloadBudget, kPreloadWorkers, &a);
            if (fresh->native) {
                const uint64_t rest = a.loaded_bytes >= kPreloadBudget ? 0 : kPreloadBudget - a.loaded_bytes;
                sb = hd_texture_pack_preload(fresh->native, rest, kPreloadWorkers, &b);
            }
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            log_preload(a, sa, b, sb, ns);
        }

        if (Session* old = g_session.get()) {
            renderer_clear_cache();
            if (old->second) {
                char flush[256] = {0};
                if (old->ops->flush_dumps(old->second, flush, sizeof flush) < 0) {
                    old->message = flush;
                    write_message(message, message_size, flush);
                    return 0;
                }
            }
            if ((old->replacements || old->dump) && old->folder == fresh->folder) {
                if (old->second && fresh->second && !fresh->ops->copy_tracking(fresh->second, old->second)) {
                    write_message(message, message_size, "Could not preserve texture-upload tracking during reload.");
                    return 0;
                }
                if (old->native && fresh->native) {
                    void* blob = nullptr;
                    size_t size = 0;
                    if (!hd_texture_pack_tracking_state_save(old->native, &blob, &size)) {
                        write_message(message, message_size,
                                      "Could not save native texture-upload tracking during reload.");
                        return 0;
                    }
                    const int loaded = hd_texture_pack_tracking_state_load(fresh->native, blob, size);
                    std::free(blob);
                    if (!loaded) {
                        write_message(message, message_size,
                                      "Could not restore native texture-upload tracking during reload.");
                        return 0;
                    }
                    fresh->remembered = old->remembered;
                }
            }
        }

        renderer_set_mode(fresh->replacements ? 1 : (fresh->dump ? 1 : 0));
        renderer_clear_cache();
        g_session = std::move(fresh);
        ++g_generation;

        Session& s = *g_session;
        HdSecondFormatInfo second{};
        if (s.second) s.ops->get_info(s.second, &second);
        size_t count = 0, ambiguous = 0;
        if (s.native) {
            HdTexturePackInfo info{};
            hd_texture_pack_get_info(s.native, &info);
            count = info.usable_keys;
            ambiguous = info.ambiguous_keys;
        } else {
            count = second.replacement_count;
            ambiguous = second.ambiguous_names;
        }
        std::printf("tamarind: texture pack '%s': %zu replacements, %zu ambiguous, %zu ignored\n", s.folder.c_str(),
                    count, ambiguous, static_cast<size_t>(second.ignored_files));
        std::fflush(stdout);
        if (second.diagnostic && *second.diagnostic) {
            // The notes quote the pack's config.yaml: its control bytes are
            // shown as '?' so a pack cannot drive the player's terminal.
            std::string text = second.diagnostic;
            for (char& ch : text) {
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
            }
            std::fprintf(stderr, "tamarind: texture pack: %s\n", text.c_str());
        }
        return 1;
    } catch (const std::exception& e) {
        write_message(message, message_size, e.what());
        return 0;
    }
}

}  // namespace

extern "C" {

int gpu_hd_textures_configure(const char* folder, int replacements, int dump, char* message, size_t message_size) {
    return configure(text_of(folder), replacements != 0, dump != 0, message, message_size);
}

int gpu_hd_textures_reload(char* message, size_t message_size) {
    if (message && message_size) message[0] = '\0';
    if (!g_session) {
        write_message(message, message_size, "No texture-pack session is active.");
        return 0;
    }
    const std::string folder = g_session->folder;
    return configure(folder, g_session->replacements, g_session->dump, message, message_size);
}

void gpu_hd_textures_shutdown(void) {
    renderer_set_mode(0);
    renderer_clear_cache();
    g_session.reset();
    ++g_generation;
}

uint64_t gpu_hd_textures_generation(void) { return g_generation; }

void gpu_hd_textures_set_dump_enabled(int enabled) {
    Session* s = g_session.get();
    const bool on = enabled != 0;
    if (!s || s->dump == on) return;
    renderer_halt("hd_set_dump");
    if (on) {
        if (!s->replacements) reset_all_tracking(*s);
        renderer_set_mode(1);
    } else {
        if (s->second) {
            char flush[256] = {0};
            if (s->ops->flush_dumps(s->second, flush, sizeof flush) < 0) {
                s->message = flush;
                s->dump_failed = true;
                return;
            }
        }
        renderer_set_mode(s->replacements ? 1 : 0);
    }
    s->dump = on;
    s->dump_failed = false;
}

int gpu_hd_textures_active(void) { return g_session && (g_session->replacements || g_session->dump) ? 1 : 0; }
int gpu_hd_textures_dump_enabled(void) { return g_session && g_session->dump ? 1 : 0; }
int gpu_hd_textures_replacements_enabled(void) { return g_session && g_session->replacements ? 1 : 0; }

void gpu_hd_textures_set_second_format(const HdSecondFormat* format) { g_second_format = format; }
const HdSecondFormat* gpu_hd_textures_second_format(void) { return g_second_format; }

void gpu_hd_textures_set_renderer_hooks(const HdTextureRendererHooks* hooks) {
    g_renderer = hooks ? *hooks : kDefaultRenderer;
}

/* VRAM hooks. */

void gpu_hd_textures_bind_vram(uint16_t* vram) { g_native_vram = vram; }

void gpu_hd_textures_set_vram(uint16_t* vram) {
    g_native_vram = vram;
    if (g_session) reset_all_tracking(*g_session);
}

void gpu_hd_textures_reset_tracking(void) {
    if (g_session) reset_all_tracking(*g_session);
}

void gpu_hd_textures_invalidate(int x, int y, int w, int h) {
    if (g_session) invalidate_rect(*g_session, x, y, w, h);
}

void gpu_hd_textures_begin_upload(int x, int y, int w, int h) {
    if (g_session) invalidate_rect(*g_session, x, y, w, h);
}

// The uploaded words are read back out of VRAM, so the renderer's recorded
// notes (which carry no pixels) and direct calls behave alike.
void gpu_hd_textures_track_upload(int x, int y, int w, int h, const uint16_t*) {
    Session* s = g_session.get();
    if (!s || !g_native_vram || w < 1 || w > 1024 || h < 1 || h > 512) return;
    if (w == 1024 && h == 512) {
        reset_all_tracking(*s);
        return;
    }
    const uint32_t ux = static_cast<uint32_t>(x) & 1023, uy = static_cast<uint32_t>(y) & 511;
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    std::unique_ptr<uint16_t[]> block = copy_block(g_native_vram, ux, uy, uw, uh);
    if (!block) {
        reset_all_tracking(*s);
        return;
    }
    uint32_t hash = 0;
    hd_texture_pack_track_upload(s->native, ux, uy, uw, uh, block.get(), static_cast<size_t>(uw) * uh, &hash);
    if (s->second) s->ops->track_upload(s->second, ux, uy, uw, uh, g_native_vram, HD_TEXTURE_VRAM_WORDS);
    if (s->native && hd_texture_pack_has_texture(s->native, hash))
        remember_upload(*s, Remembered{static_cast<uint16_t>(ux), static_cast<uint16_t>(uy), static_cast<uint16_t>(uw),
                                       static_cast<uint16_t>(uh)});
}

void gpu_hd_textures_begin_copy(int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
    Session* s = g_session.get();
    if (!s || !g_native_vram) return;
    s->copy_tracked = false;
    if (w < 1 || w > 1024 || h < 1 || h > 512) {
        reset_all_tracking(*s);
        return;
    }
    const uint32_t sx = static_cast<uint32_t>(src_x) & 1023, sy = static_cast<uint32_t>(src_y) & 511;
    const uint32_t dx = static_cast<uint32_t>(dst_x) & 1023, dy = static_cast<uint32_t>(dst_y) & 511;
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    hd_texture_pack_invalidate(s->native, dx, dy, uw, uh);
    if (!s->second) return;
    if (s->ops->begin_copy(s->second, sx, sy, dx, dy, uw, uh, g_native_vram, HD_TEXTURE_VRAM_WORDS) > 0)
        s->copy_tracked = true;
    else
        s->ops->invalidate(s->second, dx, dy, uw, uh);
}

void gpu_hd_textures_end_copy(void) {
    Session* s = g_session.get();
    if (!s || !s->copy_tracked) return;
    s->copy_tracked = false;
    if (s->second && s->ops->end_copy(s->second, g_native_vram, HD_TEXTURE_VRAM_WORDS) < 0) reset_all_tracking(*s);
}

void gpu_hd_textures_restage(void) {
    Session* s = g_session.get();
    if (!s) return;
    reset_all_tracking(*s);
    if (!s->native || !g_native_vram) return;
    for (const Remembered& r : s->remembered) {
        std::unique_ptr<uint16_t[]> block = copy_block(g_native_vram, r.x, r.y, r.w, r.h);
        if (!block) {
            // As an upload that cannot be copied: nothing tracked is trusted.
            reset_all_tracking(*s);
            return;
        }
        const size_t count = static_cast<size_t>(r.w) * r.h;
        if (hd_texture_pack_has_texture(s->native, hd_texture_crc32_words_le(block.get(), count)))
            hd_texture_pack_track_upload(s->native, r.x, r.y, r.w, r.h, block.get(), count, nullptr);
    }
}

void gpu_hd_textures_observe_draw(uint16_t texpage, uint16_t clut_x, uint16_t clut_y, const int32_t box[4],
                                  uint32_t texture_window_word, int semi_enabled) {
    Session* s = g_session.get();
    if (!s || !s->dump || s->dump_failed) return;
    HdTextureDrawQuery q;
    if (!build_query(texpage, clut_x, clut_y, box, texture_window_word, &q)) return;
    ++s->counters.draw_queries;
    dump_path(*s, q, semi_enabled);
}

/* Residency. */

int gpu_hd_textures_residency_save(void** out_blob, size_t* out_size) {
    if (out_blob) *out_blob = nullptr;
    if (out_size) *out_size = 0;
    if (!out_blob || !out_size) return 0;
    Session* s = g_session.get();
    if (!s || !s->native || !g_native_vram) return 0;
    void* state = nullptr;
    size_t state_size = 0;
    if (!hd_texture_pack_tracking_state_save(s->native, &state, &state_size)) return 0;
    auto* blob = static_cast<uint8_t*>(std::malloc(16 + state_size));
    if (!blob) {
        std::free(state);
        return 0;
    }
    const uint32_t header[4] = {0, 2, hd_texture_crc32_words_le(g_native_vram, HD_TEXTURE_VRAM_WORDS),
                                hd_texture_pack_identity(s->native)};
    std::memcpy(blob, "PHDR", 4);
    for (int i = 1; i < 4; ++i)
        for (int b = 0; b < 4; ++b) blob[4 * i + b] = static_cast<uint8_t>(header[i] >> (8 * b));
    std::memcpy(blob + 16, state, state_size);
    std::free(state);
    *out_blob = blob;
    *out_size = 16 + state_size;
    return 1;
}

int gpu_hd_textures_residency_load(const void* blob, size_t size) {
    if (!blob || size < 16) return 0;
    Session* s = g_session.get();
    if (!s || !s->native || !g_native_vram) return 0;
    // A rolled-back rewind load hands the record back while the render thread
    // may still be replaying the restored VRAM into the copy the digest reads
    // and the tracking this replaces.
    renderer_halt("hd_residency");
    const auto* p = static_cast<const uint8_t*>(blob);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
               static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
    };
    if (std::memcmp(p, "PHDR", 4) != 0 || u32(4) != 2) return 0;
    if (u32(12) != hd_texture_pack_identity(s->native)) return 0;
    if (u32(8) != hd_texture_crc32_words_le(g_native_vram, HD_TEXTURE_VRAM_WORDS)) return 0;
    if (!hd_texture_pack_tracking_state_check(p + 16, size - 16)) return 0;
    return hd_texture_pack_tracking_state_load(s->native, p + 16, size - 16);
}

void gpu_hd_textures_suppress_dumps(int flag) { g_dumps_suppressed = flag != 0; }

/* Diagnostics. */

void gpu_hd_textures_get_diag(GpuHdTextureDiag* out) {
    if (!out) return;
    *out = GpuHdTextureDiag{};
    static const char kEmpty[] = "";
    Session* s = g_session.get();
    if (!s) {
        out->root = kEmpty;
        out->diagnostic = kEmpty;
        return;
    }
    renderer_halt("hd_diag");
    *out = s->counters;
    out->root = s->folder.c_str();
    out->active = (s->replacements || s->dump) ? 1 : 0;
    out->replacements = s->replacements ? 1 : 0;
    out->dump = (s->dump && !s->dump_failed) ? 1 : 0;
    out->format = s->native ? 1 : 2;
    HdSecondFormatInfo second{};
    if (s->second) s->ops->get_info(s->second, &second);
    out->dumped_textures = second.dumped_textures;
    out->pending_dump_sources = second.pending_dump_sources;
    out->decoded_images = second.decoded_images;
    out->decode_evictions = second.decode_evictions;
    out->decoded_bytes = second.decoded_bytes;
    if (s->native) {
        HdTexturePackInfo info{};
        hd_texture_pack_get_info(s->native, &info);
        out->replacement_count = info.usable_keys;
    } else {
        out->replacement_count = second.replacement_count;
    }
    std::string text = second.diagnostic ? second.diagnostic : "";
    if (!s->message.empty()) {
        if (!text.empty()) text += "; ";
        text += s->message;
    }
    if (s->diag_texts.empty() || s->diag_texts.back() != text) s->diag_texts.push_back(std::move(text));
    out->diagnostic = s->diag_texts.back().c_str();
}

uint32_t gpu_hd_textures_debug_uploads_at(int x, int y, char* text, size_t text_size) {
    if (text && text_size) text[0] = '\0';
    Session* s = g_session.get();
    if (!s || !s->native) return 0;
    // The debug server asks from the emulation thread while the render thread
    // may be replaying upload notes into the same tracking state.
    renderer_halt("hd_uploads");
    return static_cast<uint32_t>(hd_texture_pack_debug_uploads_at(s->native, static_cast<uint32_t>(x),
                                                                  static_cast<uint32_t>(y), text, text_size));
}

}  // extern "C"
