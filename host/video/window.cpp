// Window and fullscreen services of the game window.
#include "host/video/window.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "host/startup/runtime_paths.h"
#include "host/video/image_files.h"
#include "host/video/sdl_shim.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl/render_thread.h"
#include "platform/regular_file.h"

SDL_Window* sdl_window = nullptr;
int g_fullscreen = 0;

namespace fs = std::filesystem;

namespace {

constexpr PsxWindowFullscreen kWindowedStart = {0, 0, 0, 0, 0, 0, 1, 1, 1};
PsxWindowFullscreen s_window_fullscreen = kWindowedStart;

bool s_icon_searched = false;
std::string s_icon_path;


// Leaves every fullscreen state; false when SDL refuses.
bool leave_fullscreen(SDL_Window* window, const SDL_DisplayMode* mode) {
    return Tamarind::sdl3::SetWindowFullscreen(window, false) && Tamarind::sdl3::SetWindowFullscreenMode(window, mode);
}

// Whether a window manager framed the window when it left windowed mode:
// only then is there a frame to wait for when it comes back.
bool s_framed = false;

bool has_frame(SDL_Window* window) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return false;
    return top > 0 || left > 0 || bottom > 0 || right > 0;
}

// A window manager carries out a change of frame, place or size in its own
// time, and SDL places the window by the frame it knows: a move asked for
// before the frame changed lands off by the frame. So a placement stays
// pending and is looked at again on every frame, never waited for: it is
// asked for once the frame is as the mode wants it (or after a few frames
// without that change, for a manager that keeps the frame), and asked for
// again whenever the manager answered with somewhere else.
struct Observed {
    int x = 0, y = 0, w = 0, h = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const Observed&) const = default;
};

Observed observe(SDL_Window* window) {
    Observed o;
    SDL_GetWindowPosition(window, &o.x, &o.y);
    SDL_GetWindowSize(window, &o.w, &o.h);
    if (SDL_GetWindowBordersSize(window, &o.top, &o.left, &o.bottom, &o.right) != 0) {
        o.top = o.left = o.bottom = o.right = 0;
    }
    return o;
}

struct Placement {
    bool active = false;
    int x = 0, y = 0, w = 0, h = 0;  // w <= 0 keeps the size
    int frame = 0;                   // 1: wait for a frame, -1: for none, 0: neither
    int frames_waited = 0;
    int asks = 0;
    Observed asked_at;  // the window as it stood at the last ask
};
Placement s_placement;

// Frames a placement waits for the frame to change before it is asked for
// anyway, and answers elsewhere after which the manager's choice stands.
constexpr int kFrameWaitFrames = 30;
constexpr int kMaxAsks = 8;

void step_placement(SDL_Window* window) {
    Placement& p = s_placement;
    if (!p.active) return;
    SDL_PumpEvents();
    const Observed now = observe(window);
    const bool framed = now.top > 0 || now.left > 0 || now.bottom > 0 || now.right > 0;
    const bool frame_ok = p.frame == 0 || (p.frame > 0) == framed;
    const bool there = now.x == p.x && now.y == p.y && (p.w <= 0 || (now.w == p.w && now.h == p.h));
    if (there && frame_ok) {
        p.active = false;
        return;
    }
    if (p.asks == 0) {
        if (!frame_ok && p.frames_waited++ < kFrameWaitFrames) return;
    } else if (now == p.asked_at) {
        return;  // no answer yet
    }
    if (p.asks >= kMaxAsks) {
        p.active = false;
        return;
    }
    ++p.asks;
    if (p.w > 0 && p.h > 0) SDL_SetWindowSize(window, p.w, p.h);
    SDL_SetWindowPosition(window, p.x, p.y);
    p.asked_at = observe(window);
}

// Moves and sizes the window (w <= 0 keeps the size) once it has (frame 1)
// or lacks (frame -1) a frame; asked at once where it may be.
void place(SDL_Window* window, int x, int y, int w, int h, int frame) {
    s_placement = Placement{
        .active = true, .x = x, .y = y, .w = w, .h = h, .frame = frame, .frames_waited = 0, .asks = 0, .asked_at = {}};
    step_placement(window);
}

// Where a window of `width` at num:den goes on its display: fitted, frame and
// all, to the usable area, about the old centre and kept on that area.
struct Fitted {
    int x, y, w, h;
};
Fitted fitted_on_display(SDL_Window* window, int width, int num, int den) {
    if (num < 1) num = 1;
    if (den < 1) den = 1;
    int w = width, h = width * den / num;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    SDL_Rect area{};
    const int display = Tamarind::sdl3::GetDisplayForWindow(window);
    const bool known = display >= 0 && Tamarind::sdl3::GetDisplayUsableBounds(display, &area) && area.w > 0 &&
                       area.h > 0;
    if (known) {
        const int room_w = std::max(area.w - left - right, 1), room_h = std::max(area.h - top - bottom, 1);
        if (w > room_w) {
            w = room_w;
            h = w * den / num;
        }
        if (h > room_h) {
            h = room_h;
            w = h * num / den;
        }
    }
    int x = 0, y = 0, old_w = 0, old_h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &old_w, &old_h);
    // About the old centre, then back onto the display where that leaves it.
    x += (old_w - w) / 2;
    y += (old_h - h) / 2;
    if (known) {
        x = std::clamp(x, area.x + left, std::max(area.x + left, area.x + area.w - right - w));
        y = std::clamp(y, area.y + top, std::max(area.y + top, area.y + area.h - bottom - h));
    }
    return {x, y, w, h};
}

// The first window is fitted, frame and all, to the usable area of its
// display once the window manager has framed it (or after a few frames
// without a frame): a size stored for the screen's whole height leaves
// no room for the title bar.
struct FirstFit {
    bool active = false;
    int frames_waited = 0;
};
FirstFit s_first_fit;

bool fits_usable_area(SDL_Window* window) {
    const Observed o = observe(window);
    SDL_Rect area{};
    const int display = Tamarind::sdl3::GetDisplayForWindow(window);
    if (display < 0 || !Tamarind::sdl3::GetDisplayUsableBounds(display, &area) || area.w <= 0 || area.h <= 0)
        return true;  // nothing known to fit into
    return o.x - o.left >= area.x && o.y - o.top >= area.y && o.x + o.w + o.right <= area.x + area.w &&
           o.y + o.h + o.bottom <= area.y + area.h;
}

void step_first_fit(SDL_Window* window) {
    FirstFit& f = s_first_fit;
    if (!f.active) return;
    if (s_window_fullscreen.mode != 0 ||
        (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN))) {
        f.active = false;
        return;
    }
    SDL_PumpEvents();
    if (!has_frame(window) && f.frames_waited++ < kFrameWaitFrames) return;
    f.active = false;
    if (fits_usable_area(window)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    // Asked again where the manager puts it elsewhere (its own placement of
    // a new window among them).
    const Fitted to = fitted_on_display(window, w, w, h);
    place(window, to.x, to.y, to.w, to.h, 0);
}

void restore_and_sync(SDL_Window* window) {
    SDL_RestoreWindow(window);
    Tamarind::sdl3::SyncWindow(window);
}

void put_back_placement(SDL_Window* window, const PsxWindowFullscreen& s) {
    Tamarind::sdl3::SetWindowBordered(window, s.was_bordered != 0);
    Tamarind::sdl3::SetWindowResizable(window, s.was_resizable != 0);
    place(window, s.saved_x, s.saved_y, s.saved_w, s.saved_h, s.was_bordered && s_framed ? 1 : 0);
}

void remember_windowed_state(SDL_Window* window, PsxWindowFullscreen& s) {
    const Uint32 flags = SDL_GetWindowFlags(window);
    s.was_maximized = (flags & SDL_WINDOW_MAXIMIZED) ? 1 : 0;
    s.was_bordered = (flags & SDL_WINDOW_BORDERLESS) ? 0 : 1;
    s.was_resizable = (flags & SDL_WINDOW_RESIZABLE) ? 1 : 0;
    if (s.was_maximized) restore_and_sync(window);
    SDL_GetWindowPosition(window, &s.saved_x, &s.saved_y);
    SDL_GetWindowSize(window, &s.saved_w, &s.saved_h);
    s_framed = has_frame(window);
    s.cursor_was_visible = Tamarind::sdl3::CursorVisible() ? 1 : 0;
}

int enter_borderless(SDL_Window* window, int display) {
    SDL_Rect bounds{};
    if (!Tamarind::sdl3::GetDisplayBounds(display, &bounds)) return -1;
    if (!leave_fullscreen(window, nullptr)) return -1;
    restore_and_sync(window);
    Tamarind::sdl3::SetWindowBordered(window, false);
    Tamarind::sdl3::SetWindowResizable(window, false);
    // One line taller than the display, so no compositor treats the window
    // as an exclusive fullscreen one.
    place(window, bounds.x, bounds.y, bounds.w, bounds.h + 1, s_framed ? -1 : 0);
    return 0;
}

int enter_exclusive(SDL_Window* window, int display, const PsxWindowFullscreen& s) {
    SDL_DisplayMode desktop{};
    if (!Tamarind::sdl3::GetDesktopDisplayMode(display, &desktop)) return -1;
    SDL_DisplayMode chosen{};
    if (!Tamarind::sdl3::GetClosestFullscreenDisplayMode(display, desktop.w, desktop.h, static_cast<float>(desktop.refresh_rate),
                                               &chosen)) {
        return -1;
    }
    if (const double hz = psx_window_exclusive_refresh_request(); hz > 0) {
        SDL_DisplayMode at_rate{};
        if (Tamarind::sdl3::GetClosestFullscreenDisplayMode(display, desktop.w, desktop.h, static_cast<float>(hz), &at_rate) &&
            at_rate.w == desktop.w && at_rate.h == desktop.h &&
            std::fabs(at_rate.refresh_rate - hz) <= 0.002 * hz) {
            chosen = at_rate;
        }
    }
    if (!leave_fullscreen(window, &chosen)) return -1;
    restore_and_sync(window);
    put_back_placement(window, s);
    // A fullscreen window is not moved on later frames; the way back to the
    // window places it again.
    s_placement.active = false;
    if (!Tamarind::sdl3::SetWindowFullscreen(window, true)) return -1;
    return 0;
}

int enter_windowed(SDL_Window* window, const PsxWindowFullscreen& s) {
    if (!leave_fullscreen(window, nullptr)) return -1;
    restore_and_sync(window);
    put_back_placement(window, s);
    if (s.was_maximized) {
        // Maximized, the manager decides the placement.
        s_placement.active = false;
        SDL_MaximizeWindow(window);
    }
    return 0;
}

std::string folder_of_absolute(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    const fs::path abs = TamarindV4::host_absolute(fs::path(path), ec);
    if (ec) return {};
    return abs.parent_path().string();
}

std::string icon_base_folder(const char* argv0) {
    const std::string exe = running_executable_path();
    if (!exe.empty() && exe.size() <= 259) {
        const std::string folder = fs::path(exe).parent_path().string();
        if (!folder.empty()) return folder;
    }
    if (const char* appimage = std::getenv("APPIMAGE"); appimage && *appimage) {
        if (std::string folder = folder_of_absolute(appimage); !folder.empty()) return folder;
    }
    if (argv0 && *argv0) {
        if (std::string folder = folder_of_absolute(argv0); !folder.empty()) return folder;
    }
    if (std::string base = Tamarind::sdl3::GetBasePath(); !base.empty()) return base;
    return ".";
}

bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

double psx_window_exclusive_refresh_request() {
    const char* v = psx_switch(PSX_SW_EXCLUSIVE_REFRESH_HZ);
    if (!v || !*v) return 0;
    // The whole value must be a plain decimal number: strtod alone would
    // also take hexadecimal, blanks and a number followed by other text.
    if (std::strspn(v, "0123456789.+-eE") != std::strlen(v)) return 0;
    char* end = nullptr;
    errno = 0;
    const double hz = std::strtod(v, &end);
    if (end == v || *end != '\0' || errno != 0 || !std::isfinite(hz) || hz < 30 || hz > 1000) return 0;
    return hz;
}

void psx_window_fullscreen_reset() {
    s_window_fullscreen = kWindowedStart;
    s_placement = Placement{};
    s_first_fit = FirstFit{};
}

void psx_window_placement_step() {
    if (!sdl_window) return;
    step_placement(sdl_window);
    step_first_fit(sdl_window);
}

void psx_window_fit_first(SDL_Window* window) {
    if (!window) return;
    s_first_fit = FirstFit{.active = true, .frames_waited = 0};
    step_first_fit(window);
}
int psx_window_fullscreen_mode() { return s_window_fullscreen.mode; }
const PsxWindowFullscreen& psx_window_fullscreen_state() { return s_window_fullscreen; }

int psx_window_resize_on_display(SDL_Window* window, int width, int num, int den) {
    if (!window || width <= 0) return 0;
    const Fitted f = fitted_on_display(window, width, num, den);
    SDL_SetWindowSize(window, f.w, f.h);
    SDL_SetWindowPosition(window, f.x, f.y);
    return f.w;
}

int psx_debug_window_size(int w, int h) {
    if (!sdl_window || w < 64 || w > 16384 || h < 64 || h > 16384) return 0;
    // The render thread owns the OpenGL context; a resize under it would
    // race its drawing into the old surface.
    const bool take = !rt_held();
    if (take) rt_acquire("window_size");
    SDL_SetWindowSize(sdl_window, w, h);
    if (take) rt_release();
    return 1;
}

int psx_window_fullscreen_set(SDL_Window* window, int mode) {
    if (!window || mode < 0 || mode > 2) return -1;
    if (mode == s_window_fullscreen.mode) return 0;
    PsxWindowFullscreen next = s_window_fullscreen;
    if (s_window_fullscreen.mode == 0) remember_windowed_state(window, next);
    const int display = Tamarind::sdl3::GetDisplayForWindow(window);
    int rc = -1;
    switch (mode) {
    case 1: rc = enter_borderless(window, display); break;
    case 2: rc = enter_exclusive(window, display, next); break;
    default: rc = enter_windowed(window, next); break;
    }
    if (rc != 0) {
        // The remembered placement stays with the mode it belongs to.
        if (s_window_fullscreen.mode == 0) s_window_fullscreen = next;
        return -1;
    }
    next.mode = mode;
    s_window_fullscreen = next;
    if (mode == 0) {
        if (next.cursor_was_visible) Tamarind::sdl3::ShowCursor();
        else Tamarind::sdl3::HideCursor();
    } else {
        Tamarind::sdl3::HideCursor();
    }
    return 0;
}

void clamp_window_aspect_within(int* width, int* height, int num, int den, const SDL_Rect* usable) {
    if (!width || !height || num <= 0 || den <= 0) return;
    const int wanted = *width;
    long long d = static_cast<long long>(num) * 480;
    long long w;
    if (usable && usable->w > 0 && usable->h > 0) {
        if (wanted <= 0) {
            if (usable->h >= 720) d = static_cast<long long>(num) * (usable->h / 360) * 240;
            w = std::max<long long>(d / den, 640);
        } else {
            w = std::max<long long>(wanted, 640);
        }
        w = std::min<long long>(w, usable->w);
        if (static_cast<long long>(den) * w / num > usable->h) w = static_cast<long long>(num) * usable->h / den;
    } else {
        w = wanted <= 0 ? std::max<long long>(d / den, 640) : std::max<long long>(wanted, 640);
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(static_cast<long long>(den) * w / num);
}

void clamp_window_aspect(int* width, int* height, int num, int den) {
    SDL_Rect usable{};
    const bool known = Tamarind::sdl3::GetDisplayUsableBounds(Tamarind::sdl3::GetPrimaryDisplay(), &usable);
    clamp_window_aspect_within(width, height, num, den, known ? &usable : nullptr);
}

int psx_sdl_display_pixel_height(SDL_Window* window) {
    int display = window ? Tamarind::sdl3::GetDisplayForWindow(window) : -1;
    if (display < 0) display = Tamarind::sdl3::GetPrimaryDisplay();
    SDL_DisplayMode mode{};
    if (!Tamarind::sdl3::GetCurrentDisplayMode(display, &mode)) return 0;
    float density = Tamarind::sdl3::DisplayModePixelDensity(mode);
    if (density <= 0) density = 1;
    return static_cast<int>(std::lround(static_cast<double>(mode.h) * density));
}

void configure_core_gl_context_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

SDL_Renderer* psx_sdl_create_renderer(SDL_Window* window, int flags) {
    SDL_Renderer* renderer = Tamarind::sdl3::CreateRenderer(window);
    if (renderer && (flags & 2)) Tamarind::sdl3::SetRenderVSync(renderer, 1);
    return renderer;
}

const char* psx_window_icon_path(const char* argv0) {
    if (!s_icon_searched) {
        s_icon_searched = true;
        const fs::path base = icon_base_folder(argv0);
        for (const fs::path& candidate : {base / "assets" / kWindowIconFile, base / kWindowIconFile,
                                          base / ".." / "assets" / kWindowIconFile}) {
            if (regular_file(candidate)) {
                s_icon_path = candidate.string();
                break;
            }
        }
    }
    return s_icon_path.c_str();
}

void psx_window_icon_forget() {
    s_icon_searched = false;
    s_icon_path.clear();
}

bool psx_window_icon_pixels(const char* path, std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!path || !*path) return false;
    std::vector<uint8_t> bytes;
    if (!Tamarind::platform::read_regular_file(path, bytes, nullptr, kWindowIconFileLimit) || bytes.empty()) return false;
    return image_decode_rgba(bytes.data(), bytes.size(), rgba, width, height);
}

void psx_apply_window_icon(SDL_Window* window, const char* argv0) {
    if (!window) return;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!psx_window_icon_pixels(psx_window_icon_path(argv0), rgba, w, h)) return;
    SDL_Surface* surface = Tamarind::sdl3::CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_ABGR8888, rgba.data(), w * 4);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    Tamarind::sdl3::DestroySurface(surface);
}
