#include "host/startup/host_start.h"

#include "config/runtime_settings.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/input/controller_map.h"
#include "host/input/input_players.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/startup/teardown.h"
#include "host/video/image_files.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "host/video/window.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/spu/audio_trace.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultDeadzone = 3277;

void dead_zones(const StartState& st) {
    const int global = host_start_deadzone(st.deadzone, kDefaultDeadzone);
    for (int i = 0; i < kInputPlayers; ++i) g_players[i].deadzone = host_start_deadzone(st.pad_deadzone[i], global);
    controller_deadzone = g_players[0].deadzone;
}

// The sound processor's pump and output gate, with or without a device.
void host_audio(const StartState& st, bool open_device) {
    audio_trace_init();
    if (psx_capture_requested()) {
        PsxHostAudioHooks hooks;
        hooks.capture_audio = [](const int16_t* frames, uint32_t count) { psx_capture_audio(frames, count); };
        psx_host_audio_set_hooks(&hooks);
    }
    // The target the activated mods' audio synchronisation asks for, the
    // player's buffer length without one.
    host_session().audio_device = psx_host_audio_start(!open_device, st.audio_sync_target);
    sdl_audio_pump(0);
}

int video_refusal(const std::string& message) {
    return refuse_start("video_init", "Game window could not be opened", message.c_str(), s_player_message_seq);
}

// The in-game menus once the window (if any) and host input exist.
void menus(const StartState& st, const char* argv0) {
    ingame_menus_startup(argv0, st.disc.string().c_str(), st.game.lock_device);
}

// A capture run without a state to load begins at once, one with a state
// after that state is loaded; a capture that cannot begin ends the process
// with status 2.
int begin_capture() {
    if (!psx_capture_requested()) return -1;
    if (psx_capture_load_state_path()) {
        host_frame_capture_after_load();
        return -1;
    }
    psx_capture_begin();
    return psx_capture_failed() ? 2 : -1;
}

// The bezel a mod chose, drawn around the picture by the OpenGL presenter.
void bezel_artwork(const char* argv0) {
    if (!g_gl_active || g_bezel_path.empty()) return;
    const std::filesystem::path path = anchor_on_exe_dir(argv0, std::filesystem::path(g_bezel_path));
    const std::string shown = path.string();
    std::string bytes;
    const bool read = host_start_read_bezel(path, bytes);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (read && !bytes.empty() &&
        image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h) &&
        gl_renderer_set_bezel(rgba.data(), w, h)) {
        std::printf("tamarind: bezel artwork %dx%d from %s\n", w, h, shown.c_str());
    } else {
        std::printf("tamarind: bezel artwork not loaded: %s\n", shown.c_str());
    }
    std::fflush(stdout);
}

// Why no display was found: the display named that could not be opened,
// or that none is named.
std::string no_display_reason() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x = x && *x, has_wayland = wayland && *wayland;
    if (has_x && has_wayland) {
        return std::string("the displays DISPLAY=") + x + " and WAYLAND_DISPLAY=" + wayland + " could not be opened";
    }
    if (has_x) return std::string("the display DISPLAY=") + x + " could not be opened";
    if (has_wayland) return std::string("the display WAYLAND_DISPLAY=") + wayland + " could not be opened";
    return "DISPLAY and WAYLAND_DISPLAY are not set";
}

}  // namespace

bool host_start_wayland_reachable() {
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (socket && *socket) || (display && display[0] == '/') || (runtime && runtime[0] == '/');
}

bool host_start_display_named() {
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
#endif
}

int host_start_video_init(unsigned subsystems) {
    // Without a folder to find the compositor in, the Wayland client library
    // fails with an error line of its own, printed before this program can
    // say why no window opens: then the window library tries its other
    // drivers only, in its own order. A driver the player names is kept.
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool skip_wayland = (subsystems & SDL_INIT_VIDEO) && !SDL_WasInit(SDL_INIT_VIDEO) &&
                              !(named && *named) && !host_start_wayland_reachable();
    if (skip_wayland) {
        std::string others;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const char* driver = SDL_GetVideoDriver(i);
            if (!driver || SDL_strcasecmp(driver, "wayland") == 0) continue;
            if (!others.empty()) others += ',';
            others += driver;
        }
        // Above an empty SDL_VIDEODRIVER in the environment too, which names
        // nothing.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
    }
    const int rc = SDL_InitSubSystem(subsystems);
    // The list is no driver the player named: the display check reads the
    // hint as that.
    if (skip_wayland) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return rc;
}

int host_start_display_check() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && host_start_video_init(SDL_INIT_VIDEO) != 0) return -1;
    if (host_video_shows_windows()) return -1;
    const std::string why = no_display_reason();
    std::fprintf(stderr, "SDL_Init failed: no display found (%s)\n", why.c_str());
    return video_refusal("The video system could not be started, so the game cannot start.\n\nSDL_Init: no display "
                         "was found to show the window on (" + why + ").");
}

bool host_start_read_bezel(const std::filesystem::path& path, std::string& bytes) {
    return Tamarind::platform::read_regular_file(path, bytes, nullptr, kBezelFileLimit);
}

int host_start_deadzone(int configured, int fallback) { return configured < 0 ? fallback : std::min(configured, 32767); }

int host_start(StartState& st, const char* argv0) {
    const bool capture = psx_capture_requested() != 0;
    // The presentation side of the session: its pacing switches, where
    // screenshots go, and a fresh present state.
    host_video_read_env();
    present_shot_set_folder(st.memcard_dir / "screenshots");
    // The temporaries of screenshots a killed run was writing.
    if (const size_t n = Tamarind::platform::atomic_file_clear_stale_in(st.memcard_dir / "screenshots", ".png")) {
        std::fprintf(stderr, "tamarind: removed %zu temporary file(s) interrupted screenshots left\n", n);
    }
    present_session_reset();
    if (g_headless) {
        host_audio(st, false);
        if (g_headless_opengl) {
            if (int rc = host_video_open_hidden_gl(&host_session().hidden_window); rc >= 0) return rc;
        } else {
            std::printf("tamarind: headless frontend enabled\n");
            std::fflush(stdout);
        }
        menus(st, argv0);
        return begin_capture();
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, g_video_aa ? "1" : "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_RAWINPUT, "0");
    SDL_SetHintWithPriority("SDL_JOYSTICK_ENHANCED_REPORTS", "1", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_XBOX, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_STEAM, "1");
    const Uint32 wanted = capture ? SDL_INIT_VIDEO : (SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    if (SDL_WasInit(wanted) != wanted && host_start_video_init(wanted) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return video_refusal(std::string("The video system could not be started, so the game cannot start.\n\n"
                                         "SDL_Init: ") +
                             SDL_GetError());
    }
    if (!g_hidden_window) {
        if (int rc = host_start_display_check(); rc >= 0) return rc;
    }
    load_input_config(argv0);
    dead_zones(st);
    if (!capture) refresh_player_devices();
    host_audio(st, !capture);
    HostVideoOptions video;
    video.title = st.window_title;
    video.hidden = g_hidden_window != 0;
    video.fullscreen = g_fullscreen;
    video.window_width = g_video_win_w;
    video.argv0 = argv0;
    video.opengl = g_video_renderer == 1;
    video.capture = capture;
    if (capture) {
        int w = 0, h = 0;
        psx_capture_size(&w, &h);
        if (w > 0 && h > 0) {
            video.window_width = w;
            video.window_height = h;
        }
    }
    std::string error;
    if (host_video_open(video, &error) != 0) return video_refusal(error);
    // The settings the session starts with, once the renderer's context
    // exists, are what a later menu change is measured against.
    PsxHostVideoSettings boot{};
    psx_video_current(&boot);
    bezel_artwork(argv0);
    menus(st, argv0);
    return begin_capture();
}
