// The launcher window, its GL context and metrics, image textures and the
// gamepad slots, over SDL 2 through the SDL 3 names of the host's shim.
#include "launcher/ui/platform.h"

#include "host/video/sdl_shim.h"
#include "launcher/ui/services.h"
#include "launcher/model/setup_files.h"
#include "platform/display_scale.h"
#include "runtime/disc/scan_line.h"
#include "runtime/gpu/textures/hdpack_image.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// The launcher's art: PNG and TGA files, JPEG covers, BMP icons.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace sdl3 = Tamarind::sdl3;

namespace {

constexpr long kMaxImagePixels = 16777216;
// No picture the launcher shows is larger; a bigger file is refused unread.
constexpr long kMaxImageFileBytes = 64L << 20;

bool read_image_file(const char* path, std::vector<uint8_t>& out) {
    FILE* f = lm_open_for_reading(path);
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && size <= kMaxImageFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR;

bool s_hidden_window = false;
bool s_quit_sdl = true;

struct PadSlot {
    SDL_JoystickID id = -1;
    sdl3::Gamepad* pad = nullptr;
    bool gyro_on = false;
};
PadSlot s_pads[LAUNCHER_MAX_PADS];

void quit_sdl() {
    if (s_quit_sdl) SDL_Quit();
    else SDL_QuitSubSystem(kSubsystems);
}

// Set at all, an empty value included.
bool env_set(const char* name) { return std::getenv(name) != nullptr; }

// "WxH" with both above 0; a number past an int's range stands at its end
// rather than at its low bits.
bool forced_usable_bounds(int* w, int* h) {
    const char* v = std::getenv("DUD_FORCE_USABLE_BOUNDS");
    int fw = 0, fh = 0;
    if (!v || TamarindV4::scan_line(v, "%dx%d", &fw, &fh) != 2 || fw <= 0 || fh <= 0) return false;
    *w = fw;
    *h = fh;
    return true;
}

// The largest display scale the launcher takes, forced or the desktop's.
constexpr double kMostScale = 4.0;

// DUD_FORCE_SCALE as a C-locale decimal number; 0 when absent or unusable.
float forced_scale() {
    const char* v = std::getenv("DUD_FORCE_SCALE");
    if (!v || !v[0]) return 0.0f;
    double d = 0.0;
    const char* end = v + std::strlen(v);
    const auto read = std::from_chars(v, end, d);
    // "2,5" (a decimal comma) or "2x" is no number: read up to its stray
    // text it would pass as 2.
    if (read.ec != std::errc{} || read.ptr != end) return 0.0f;
    return d > 1.0 && d <= kMostScale ? static_cast<float>(d) : 0.0f;
}

PadSlot* slot_of(uint32_t id) {
    for (PadSlot& s : s_pads)
        if (s.pad && static_cast<uint32_t>(s.id) == id) return &s;
    return nullptr;
}

void close_slot(PadSlot& s) {
    if (s.gyro_on) SDL_GameControllerSetSensorEnabled(s.pad, SDL_SENSOR_GYRO, SDL_FALSE);
    sdl3::CloseGamepad(s.pad);
    s = PadSlot{};
}

void copy_text(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

}  // namespace

void launcher_platform_set_hidden_window(bool hidden) { s_hidden_window = hidden; }
bool launcher_platform_scale_forced(void) { return forced_scale() > 0.0f; }
void launcher_platform_set_quit_sdl(bool quit) { s_quit_sdl = quit; }

void launcher_platform_first_size(int rw, int rh, int usable_w, int usable_h, int* out_w, int* out_h) {
    int w = rw, h = rh;
    const int aw = usable_w - 64, ah = usable_h - 64;
    const bool known = usable_w > 0 && usable_h > 0;
    if (known && aw > 0 && ah > 0 && (rw > aw || rh > ah)) {
        const double s = std::min(static_cast<double>(aw) / rw, static_cast<double>(ah) / rh);
        if (s > 0.0 && s < 1.0) {
            const int sw = static_cast<int>(rw * s), sh = static_cast<int>(rh * s);
            if (sw <= 819 && aw > 819) w = 820;
            else w = sw > 0 ? std::min(sw, aw) : rw;
            if (sh <= 599 && ah > 599) h = 600;
            else h = sh > 0 ? std::min(sh, ah) : rh;
        }
    }
    *out_w = w;
    *out_h = h;
}

bool launcher_platform_open(LauncherPlatform* p, const char* title, int lw, int lh) {
    if (!p) return false;
    *p = LauncherPlatform{};
    launcher_boot_timing_mark("rui:platform_open:begin");
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5, "1");
    if (SDL_Init(kSubsystems) != 0) {
        std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
        return false;
    }
    SDL_version v{};
    SDL_GetVersion(&v);
    std::fprintf(stderr, "[launcher] SDL runtime %d.%d.%d (%s)\n", v.major, v.minor, v.patch, SDL_GetRevision());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    const bool hidden = s_hidden_window || (env_set("DUD_SCRIPT") && env_set("DUD_TEST_HIDDEN"));
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;

    int w = lw, h = lh;
    if (lw > 0 && lh > 0) {
        int uw = 0, uh = 0;
        SDL_Rect r{};
        if (!forced_usable_bounds(&uw, &uh) && sdl3::GetDisplayUsableBounds(sdl3::GetPrimaryDisplay(), &r)) {
            uw = r.w;
            uh = r.h;
        }
        launcher_platform_first_size(lw, lh, uw, uh, &w, &h);
    }
    p->window = SDL_CreateWindow(title ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 flags);
    if (!p->window) {
        std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
        quit_sdl();
        return false;
    }
    p->gl_context = SDL_GL_CreateContext(p->window);
    if (!p->gl_context) {
        std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
        SDL_DestroyWindow(p->window);
        p->window = nullptr;
        quit_sdl();
        return false;
    }
    SDL_GL_MakeCurrent(p->window, p->gl_context);
    SDL_GL_SetSwapInterval(1);
    launcher_platform_refresh_metrics(p);

    if (!hidden && lw > 0 && lh > 0) {
        const float scale = p->logical_to_window > 0.0f ? p->logical_to_window : 1.0f;
        const int tw = static_cast<int>(lw * scale), th = static_cast<int>(lh * scale);
        SDL_Rect b{};
        int fw = 0, fh = 0;
        bool have = forced_usable_bounds(&fw, &fh);
        if (have) b = {0, 0, fw, fh};
        else have = sdl3::GetDisplayUsableBounds(sdl3::GetDisplayForWindow(p->window), &b);
        if (!have) {
            if (scale != 1.0f) {
                SDL_SetWindowSize(p->window, tw, th);
                SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
                launcher_platform_refresh_metrics(p);
            }
        } else {
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowBordersSize(p->window, &top, &left, &bottom, &right);
            const int margin = 2 * static_cast<int>(16 * scale);
            const int aw = b.w - left - right - margin, ah = b.h - top - bottom - margin;
            int ww = tw, wh = th;
            if (aw > 0 && ah > 0 && (tw > aw || th > ah)) {
                ww = std::min(tw, aw);
                wh = std::min(th, ah);
            }
            SDL_SetWindowSize(p->window, ww, wh);
            const int x = std::max(b.x + left, b.x + left + (b.w - ww - left - right) / 2);
            const int y = std::max(b.y + top, b.y + top + (b.h - wh - top - bottom) / 2);
            SDL_SetWindowPosition(p->window, x, y);
            if (ww != tw || wh != th) SDL_MaximizeWindow(p->window);
            launcher_platform_refresh_metrics(p);
        }
    }
    launcher_boot_timing_mark("rui:platform_open:window+gl_ready");
    return true;
}

void launcher_platform_refresh_metrics(LauncherPlatform* p) {
    if (!p || !p->window) return;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(p->window, &ww, &wh);
    SDL_GL_GetDrawableSize(p->window, &pw, &ph);
    float scale = Tamarind::platform::window_content_scale(p->window);
    if (scale <= 0.0f) scale = 1.0f;
    // A mistyped "Xft.dpi" (9600) would lay the launcher out in a few logical
    // pixels and build its fonts thousands of pixels tall: the window stayed
    // black while the font atlas took gigabytes.
    if (scale > kMostScale) scale = static_cast<float>(kMostScale);
    if (const float forced = forced_scale(); forced > 0.0f) scale = forced;
    p->pixel_width = pw;
    p->pixel_height = ph;
    p->display_scale = scale;
    p->logical_width = ww;
    p->logical_height = wh;
    p->logical_to_window = 1.0f;
    if (scale > 1.0f && ww > 0 && ww == pw) {
        p->logical_width = static_cast<int32_t>(pw / scale);
        p->logical_height = static_cast<int32_t>(ph / scale);
        if (p->logical_width > 0) p->logical_to_window = static_cast<float>(ww) / p->logical_width;
    }
}

void launcher_platform_set_icon(LauncherPlatform* p, const char* path) {
    if (!p || !p->window || !path || !path[0]) return;
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(path, &w, &h);
    if (!rgba) return;
    if (SDL_Surface* s = sdl3::CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_ABGR8888, rgba, w * 4)) {
        SDL_SetWindowIcon(p->window, s);
        sdl3::DestroySurface(s);
    }
    launcher_image_free(rgba);
}

void launcher_platform_present(LauncherPlatform* p) {
    if (p && p->window) SDL_GL_SwapWindow(p->window);
}

void launcher_platform_close(LauncherPlatform* p) {
    if (!p) return;
    if (p->gl_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(p->gl_context));
    if (p->window) SDL_DestroyWindow(p->window);
    p->gl_context = nullptr;
    p->window = nullptr;
    quit_sdl();
}

uint8_t* launcher_image_load_rgba(const char* path, int* out_w, int* out_h) {
    if (out_w) *out_w = 0;
    if (out_h) *out_h = 0;
    if (!path || !path[0]) return nullptr;
    // The file is read once and checked before the codec sees it: its JPEG
    // reader writes past its tables for a damaged Huffman table, and its PNG
    // reader allocates what a chunk claims.
    std::vector<uint8_t> bytes;
    if (!read_image_file(path, bytes)) return nullptr;
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    if (!image_bytes_codec_safe(data, size)) return nullptr;
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = nullptr;
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &n) && w > 0 && h > 0 &&
        static_cast<long>(w) * h <= kMaxImagePixels)
        pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!pixels) return nullptr;
    if (w <= 0 || h <= 0 || static_cast<long>(w) * h > kMaxImagePixels) {
        stbi_image_free(pixels);
        return nullptr;
    }
    if (out_w) *out_w = w;
    if (out_h) *out_h = h;
    return pixels;
}

void launcher_image_free(uint8_t* pixels) { stbi_image_free(pixels); }

void launcher_image_apply_colorkey(uint8_t* rgba, int width, int height, int tolerance) {
    if (!rgba || width <= 0 || height <= 0) return;
    const int t = std::max(tolerance, 0);
    const uint8_t kr = rgba[0], kg = rgba[1], kb = rgba[2];
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* px = rgba + i * 4;
        const int d = std::max({std::abs(px[0] - kr), std::abs(px[1] - kg), std::abs(px[2] - kb)});
        if (d <= t) px[3] = 0;
    }
}

namespace {

void load_texture(LauncherTexture* out, const char* path, bool keyed, int tolerance) {
    if (!out) return;
    *out = LauncherTexture{};
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(path, &w, &h);
    if (!rgba) return;
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    if (max_side > 0 && (w > max_side || h > max_side)) {
        launcher_image_free(rgba);
        return;
    }
    if (keyed) launcher_image_apply_colorkey(rgba, w, h, tolerance);
    launcher_texture_from_rgba(out, rgba, w, h);
    launcher_image_free(rgba);
}

}  // namespace

void launcher_texture_load(LauncherTexture* out, const char* path) { load_texture(out, path, false, 0); }

void launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int tolerance) {
    load_texture(out, path, true, tolerance);
}

void launcher_texture_from_rgba(LauncherTexture* out, const uint8_t* pixels, int width, int height) {
    if (!out) return;
    *out = LauncherTexture{};
    if (!pixels || width <= 0 || height <= 0) return;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id) return;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    *out = {id, width, height};
}

void launcher_texture_free(LauncherTexture* texture) {
    if (!texture) return;
    if (texture->id) {
        const GLuint id = texture->id;
        glDeleteTextures(1, &id);
    }
    texture->id = 0;
}

int launcher_input_poll(LauncherPad* pads, int capacity, bool want_gyro) {
    if (!pads || capacity < 1) return 0;
    const int cap = std::min(capacity, static_cast<int>(LAUNCHER_MAX_PADS));
    std::memset(pads, 0, sizeof(LauncherPad) * static_cast<size_t>(cap));
    sdl3::UpdateGamepads();
    int filled = 0;
    bool seen[LAUNCHER_MAX_PADS] = {};
    const int count = sdl3::GetJoystickCount();
    for (int i = 0; i < count && filled < cap; ++i) {
        const sdl3::JoystickEntry j = sdl3::GetJoystickEntry(i);
        if (!sdl3::IsGamepad(j)) continue;
        PadSlot* slot = slot_of(static_cast<uint32_t>(j.id));
        if (!slot) {
            for (PadSlot& s : s_pads) {
                if (s.pad) continue;
                s.pad = sdl3::OpenGamepad(j);
                if (!s.pad) break;
                s.id = j.id;
                slot = &s;
                const char* name = sdl3::GetGamepadName(s.pad);
                const std::string guid = sdl3::GamepadGUIDString(s.pad);
                char* mapping = SDL_GameControllerMapping(s.pad);
                std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n",
                             static_cast<unsigned>(j.id), name && name[0] ? name : "Gamepad",
                             guid.empty() ? "unknown" : guid.c_str(), mapping ? mapping : "");
                SDL_free(mapping);
                break;
            }
        }
        LauncherPad& out = pads[filled++];
        out.instance_id = static_cast<uint32_t>(j.id);
        const char* name = SDL_GameControllerNameForIndex(i);
        copy_text(out.name, sizeof out.name, name && name[0] ? name : "Gamepad");
        copy_text(out.guid, sizeof out.guid, sdl3::JoystickGUIDString(j).c_str());
        if (!slot) continue;
        seen[slot - s_pads] = true;
        if (want_gyro && SDL_GameControllerHasSensor(slot->pad, SDL_SENSOR_GYRO)) {
            if (!slot->gyro_on)
                slot->gyro_on = SDL_GameControllerSetSensorEnabled(slot->pad, SDL_SENSOR_GYRO, SDL_TRUE) == 0;
            float g[3] = {};
            if (slot->gyro_on && SDL_GameControllerGetSensorData(slot->pad, SDL_SENSOR_GYRO, g, 3) == 0) {
                out.gyro_valid = 1;
                out.gyro_rate = g[2];
            }
        } else if (!want_gyro && slot->gyro_on) {
            SDL_GameControllerSetSensorEnabled(slot->pad, SDL_SENSOR_GYRO, SDL_FALSE);
            slot->gyro_on = false;
        }
    }
    for (int s = 0; s < LAUNCHER_MAX_PADS; ++s)
        if (s_pads[s].pad && !seen[s]) close_slot(s_pads[s]);
    return filled;
}

bool launcher_input_gamepad_at_rest(uint32_t id) {
    const PadSlot* s = slot_of(id);
    if (!s) return true;
    for (int b = 0; b < LAUNCHER_PAD_BUTTONS; ++b)
        if (sdl3::GetGamepadButton(s->pad, b)) return false;
    for (int a = 0; a < LAUNCHER_PAD_AXES; ++a) {
        const int v = sdl3::GetGamepadAxis(s->pad, a);
        if (v < -7999 || v > 7999) return false;
    }
    return true;
}

uint32_t launcher_input_gamepad_button_mask(uint32_t id) {
    const PadSlot* s = slot_of(id);
    uint32_t mask = 0;
    if (!s) return 0;
    for (int b = 0; b < LAUNCHER_PAD_BUTTONS; ++b)
        if (sdl3::GetGamepadButton(s->pad, b)) mask |= 1u << b;
    return mask;
}

int16_t launcher_input_gamepad_axis(uint32_t id, int axis) {
    const PadSlot* s = slot_of(id);
    if (!s || axis < 0 || axis >= LAUNCHER_PAD_AXES) return 0;
    return sdl3::GetGamepadAxis(s->pad, axis);
}

int launcher_input_gamepad_label_style(uint32_t id) {
    const PadSlot* s = slot_of(id);
    if (!s) return 0;
    switch (SDL_GameControllerGetType(s->pad)) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
        return 1;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
        return 2;
    default:
        return 0;
    }
}

void launcher_input_shutdown(void) {
    for (PadSlot& s : s_pads)
        if (s.pad) close_slot(s);
}
