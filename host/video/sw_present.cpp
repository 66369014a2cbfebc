// Software presentation and screenshots.
#include "host/video/sw_present.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/atomic_file.h"
#include "debug/host_frame_diag.h"
#include "host/frame/present_cadence.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "host/video/image_files.h"
#include "host/video/sdl_shim.h"
#include "host/video/sw_bands.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/present/png_writer.h"
#include "state/host_frame_state.h"

SDL_Renderer* sdl_renderer = nullptr;
SDL_Texture* sdl_texture = nullptr;
int sdl_texture_width = 0;
int sdl_texture_height = 0;
uint64_t sdl_texture_generation = 0;
uint64_t sdl_window_repaints = 0;
uint64_t sdl_presents = 0;
uint32_t* sdl_pixel_buf = nullptr;
size_t sdl_pixel_buf_capacity = 0;
int g_logical_w = 640;
int s_netplay_sw_gpu_locked = 0;
int s_netplay_gl_present = 0;
int s_netplay_sim_native_scale = 0;
int g_video_depth24_trailing_margin = 0;
int s_d24_cutover_blank = 0;

namespace {

constexpr size_t kBasePixels = 640 * 576;

std::mutex s_present_shot_mtx;
char s_present_shot_path[512];
uint8_t s_present_shot_pending = 0;
std::atomic<int> s_present_shot_ok{0};
std::atomic<unsigned> s_present_shot_seq{0};
std::filesystem::path s_shot_folder = "screenshots";

bool netplay_scale_locked() { return s_netplay_sw_gpu_locked || s_netplay_gl_present || s_netplay_sim_native_scale; }

bool allocate_pixels(size_t n) {
    void* p = std::realloc(sdl_pixel_buf, n * sizeof(uint32_t));
    if (!p) {
        std::fprintf(stderr, "tamarind: failed to allocate %zu present pixels\n", n);
        std::fflush(stderr);
        return false;
    }
    sdl_pixel_buf = static_cast<uint32_t*>(p);
    sdl_pixel_buf_capacity = n;
    return true;
}

int filed_request(const char* name) {
    if (!name || !*name || g_headless || g_vk_active) return 0;
    char cut[512];
    std::snprintf(cut, sizeof cut, "%s", name);
    if (present_shot_name_error(cut)) return 0;
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    std::memcpy(s_present_shot_path, cut, sizeof cut);
    s_present_shot_pending = 1;
    return 1;
}

}  // namespace

int ensure_sdl_present_texture(int w, int h) {
    if (sdl_texture && sdl_texture_width >= w && sdl_texture_height >= h) return 0;
    const int nw = std::max(w, sdl_texture_width);
    const int nh = std::max(h, sdl_texture_height);
    // Bytes R, G, B, A: the order OpenGL drivers keep an RGBA8 texture in, so
    // that the frame's upload is a copy, not a reordering of every pixel.
    SDL_Texture* t = SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, nw, nh);
    if (!t) {
        std::fprintf(stderr, "tamarind: SDL_CreateTexture %dx%d failed: %s\n", nw, nh, SDL_GetError());
        std::fflush(stderr);
        return -1;
    }
    Tamarind::sdl3::SetTextureScaleMode(t, g_video_aa ? Tamarind::sdl3::SCALEMODE_LINEAR : Tamarind::sdl3::SCALEMODE_NEAREST);
    if (sdl_texture) SDL_DestroyTexture(sdl_texture);
    sdl_texture = t;
    ++sdl_texture_generation;
    sdl_texture_width = nw;
    sdl_texture_height = nh;
    return 0;
}

void sw_present_to_texture_order(uint32_t* pixels, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i rb_mask = _mm_set1_epi32(0x00FF00FF);
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i rb = _mm_and_si128(p, rb_mask);
        const __m128i swapped = _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_or_si128(_mm_andnot_si128(rb_mask, p), swapped));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

bool ensure_sdl_pixel_buf_capacity(size_t pixels) {
    if (sdl_pixel_buf_capacity >= pixels) return true;
    return allocate_pixels(pixels);
}

int ensure_sw_sdl_present() {
    if (!sdl_window) return -1;
    const bool locked = netplay_scale_locked();
    const int k = locked ? 1 : std::max(g_video_scale, 1);
    if (!sdl_renderer) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        sdl_renderer = Tamarind::sdl3::CreateRenderer(sdl_window);
        if (!sdl_renderer) {
            // Once more, and without vsync.
            sdl_renderer = Tamarind::sdl3::CreateRenderer(sdl_window);
        } else if (present_effective_swap_interval() != 0 && !Tamarind::sdl3::SetRenderVSync(sdl_renderer, 1)) {
            SDL_DestroyRenderer(sdl_renderer);
            sdl_renderer = Tamarind::sdl3::CreateRenderer(sdl_window);
        }
        if (!sdl_renderer) {
            std::fprintf(stderr, "tamarind: netplay SW present: SDL_CreateRenderer failed: %s\n", SDL_GetError());
            std::fflush(stderr);
            return -1;
        }
        const int height = 480 * k;
        int width = g_video_aspect_den > 0 ? k * g_video_aspect_num * 480 / g_video_aspect_den : 0;
        if (width <= 0) width = 640;
        g_logical_w = width;
        Tamarind::sdl3::SetRenderLogicalPresentationLetterbox(sdl_renderer, width, height);
    }
    if (!sdl_texture) {
        const int rc = locked ? ensure_sdl_present_texture(640, 576) : ensure_sdl_present_texture(640 * k, 576 * k);
        if (rc != 0) {
            std::fprintf(stderr, "tamarind: netplay SW present: SDL_CreateTexture failed: %s\n", SDL_GetError());
            std::fflush(stderr);
            return -1;
        }
    }
    if (!sdl_pixel_buf) {
        const size_t s = locked ? 1 : static_cast<size_t>(std::min(std::max(g_video_scale, 1), 4));
        const size_t needed = s * s * kBasePixels;
        if (sdl_pixel_buf_capacity < needed && !allocate_pixels(needed)) {
            std::fprintf(stderr, "tamarind: netplay SW present: staging alloc failed\n");
            std::fflush(stderr);
            return -1;
        }
    }
    return 0;
}

namespace {

// The renderer's output as packed RGB rows, top first.
bool read_back_rgb(SDL_Renderer* renderer, std::vector<uint8_t>& rgb, int& w, int& h) {
    SDL_Surface* s = renderer ? Tamarind::sdl3::RenderReadPixelsRGB24(renderer) : nullptr;
    if (!s) return false;
    w = s->w;
    h = s->h;
    rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
        std::memcpy(rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3,
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                    static_cast<size_t>(w) * 3);
    }
    Tamarind::sdl3::DestroySurface(s);
    return true;
}

}  // namespace

void software_present_with_telemetry(SDL_Renderer* renderer) {
    software_present_capture(renderer);
    if (psx_capture_wants_readback()) {
        std::vector<uint8_t> rgb;
        int cw = 0, ch = 0;
        if (read_back_rgb(renderer, rgb, cw, ch)) psx_capture_store_frame(rgb.data(), cw, ch);
    }
    int w = 0, h = 0;
    Tamarind::sdl3::GetRenderOutputSize(renderer, &w, &h);
    psx_video_telemetry_compose(1, gr_scale(), 0, 0, w, h, 0, 0);
    SDL_RenderPresent(renderer);
    ++sdl_presents;
    // SDL 2's present reports no failure.
    psx_video_telemetry_present(1);
}

int software_present_capture(SDL_Renderer* renderer) {
    char name[512];
    {
        std::lock_guard<std::mutex> lock(s_present_shot_mtx);
        if (!s_present_shot_pending) return 0;
        std::memcpy(name, s_present_shot_path, sizeof name);
        s_present_shot_pending = 0;
    }
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    const bool ok = read_back_rgb(renderer, rgb, w, h) && present_shot_write_png(name, rgb.data(), w, h);
    present_shot_done(ok ? 1 : 0);
    return ok ? 1 : 0;
}

void depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* out, unsigned width) {
    const uint32_t rows = gpu_depth24_stage_scanout(info, out, width, static_cast<uint32_t>(g_video_depth24_trailing_margin));
    if (rows > 0 && width > 7 && s_d24_cutover_blank > 0) {
        --s_d24_cutover_blank;
        std::fill(out, out + static_cast<size_t>(width) * info->frame_height, 0xFF000000u);
    }
}

void sw_present_release_texture() {
    ++sdl_texture_generation;
    if (sdl_texture) SDL_DestroyTexture(sdl_texture);
    sdl_texture = nullptr;
    sdl_texture_width = sdl_texture_height = 0;
}

void sw_present_release_renderer() {
    if (sdl_renderer) {
        host_osd_renderer_gone(sdl_renderer);
        SDL_DestroyRenderer(sdl_renderer);
    }
    sdl_renderer = nullptr;
}

void sw_present_release_pixels() {
    // The conversion thread writes into them only inside a present.
    sw_bands_stop();
    std::free(sdl_pixel_buf);
    sdl_pixel_buf = nullptr;
    sdl_pixel_buf_capacity = 0;
}

const char* present_shot_name_error(const char* name) {
    if (!name || !*name) return "empty file name";
    if (name[0] == '.') return "file name starts with '.'";
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return "file name may hold only letters, digits, '.', '_' and '-'";
    }
    return nullptr;
}

int present_shot_request(const char* name) { return filed_request(name); }

int psx_video_telemetry_capture(const char* name) {
    if (!name || std::strlen(name) >= 512) return 0;
    return filed_request(name);
}

int present_shot_pending() {
    std::lock_guard<std::mutex> hold(s_present_shot_mtx);
    return s_present_shot_pending ? 1 : 0;
}

int present_shot_take(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    if (!s_present_shot_pending) return 0;
    std::snprintf(buf, static_cast<size_t>(size), "%s", s_present_shot_path);
    s_present_shot_pending = 0;
    return 1;
}

void present_shot_done(int ok) {
    s_present_shot_ok.store(ok ? 1 : 0, std::memory_order_release);
    s_present_shot_seq.fetch_add(1, std::memory_order_acq_rel);
}

unsigned present_shot_seq() { return s_present_shot_seq.load(std::memory_order_acquire); }
int present_shot_ok() { return s_present_shot_ok.load(std::memory_order_acquire); }

void present_shot_set_folder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    s_shot_folder = folder;
}

std::filesystem::path present_shot_folder() {
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    return s_shot_folder;
}

bool present_shot_write_png(const char* name, const uint8_t* rgb, int width, int height) {
    if (present_shot_name_error(name) || !rgb || width <= 0 || height <= 0) return false;
    const std::filesystem::path folder = present_shot_folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The screenshot is written as it is encoded (stored blocks, no
    // compression: one pass, no wait on a compressor at the present).
    // A failure is the requester's to report: it reads the result flag.
    Tamarind::platform::AtomicFileWriter file;
    if (!file.open(folder / name, 0644)) return false;
    if (!png_write_channels(file.stream(), rgb, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
        file.abandon();
        return false;
    }
    return file.commit();
}

void sw_present_reset() {
    ++sdl_texture_generation;
    sdl_renderer = nullptr;
    sdl_texture = nullptr;
    sdl_texture_width = sdl_texture_height = 0;
    sw_present_release_pixels();
    g_logical_w = 640;
    s_netplay_sw_gpu_locked = s_netplay_gl_present = s_netplay_sim_native_scale = 0;
    s_d24_cutover_blank = 0;
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    s_present_shot_pending = 0;
    s_present_shot_path[0] = '\0';
    s_shot_folder = "screenshots";
}
