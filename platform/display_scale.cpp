// The desktop's content scale. SDL 2 has no query for it (its DPI query gives
// the monitor's physical density, which is not what the desktop asks for), so
// under X11 it is read where desktops publish it: the "Xft.dpi" resource of
// the root window's resource database.
#include "platform/display_scale.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#if defined(TAMARIND_HAVE_X11)
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif
#if defined(TAMARIND_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define TAMARIND_X11_CONTENT_SCALE 1
#endif

namespace Tamarind::platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

float xft_dpi_scale(const char* value) {
    if (!value) return 1.0f;
    const char* begin = value;
    const char* end = value + std::strlen(value);
    while (begin < end && blank(*begin)) ++begin;
    while (end > begin && blank(end[-1])) --end;
    double dpi = 0.0;
    const auto [stop, ec] = std::from_chars(begin, end, dpi);
    if (begin == end || ec != std::errc{} || stop != end || !std::isfinite(dpi) || dpi <= 0.0) return 1.0f;
    const float scale = static_cast<float>(dpi / 96.0);
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

#if defined(TAMARIND_X11_CONTENT_SCALE)

namespace {

// Xlib reads the resource string once, when the connection opens; the
// database is parsed again only when that string differs from the last one.
float x11_resource_scale(Display* display) {
    static std::string last_resources;
    static float last_scale = 1.0f;
    static bool have_last = false;
    const char* resources = XResourceManagerString(display);
    if (!resources) return 1.0f;
    if (have_last && last_resources == resources) return last_scale;
    float scale = 1.0f;
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
        char* type = nullptr;
        XrmValue value{};
        if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
            const std::string text(value.addr, strnlen(value.addr, value.size));
            scale = xft_dpi_scale(text.c_str());
        }
        XrmDestroyDatabase(db);
    }
    last_resources = resources;
    last_scale = scale;
    have_last = true;
    return scale;
}

}  // namespace

float window_content_scale(SDL_Window* window) {
    if (!window) return 1.0f;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 1.0f;
    if (info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return 1.0f;
    return x11_resource_scale(info.info.x11.display);
}

#else

float window_content_scale(SDL_Window*) { return 1.0f; }

#endif

}  // namespace Tamarind::platform
