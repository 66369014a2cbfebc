// The host side of the runtime pause menu: the setting access it is given
// (fullscreen mode, window size, volume) and the nested loop that runs while
// it is open, with the game frozen inside its vertical blank.
#include "host/menus/psx_runtime_menu.h"

#include "debug/crash_trace.h"
#include "debug/debug_server.h"
#include "host/audio/host_volume.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/input/host_keymap.h"
#include "host/input/input_players.h"
#include "host/input/pad_input.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/pause_stack.h"
#include "host/startup/self_relaunch.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_steps.h"
#include "host/startup/teardown.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "state/host_frame_state.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern int g_main_argc;
extern char** g_main_argv;

int g_video_win_w = 0;

const PsxRuntimeMenuHost kRuntimeMenuHost = {nullptr, runtime_menu_setting_get, runtime_menu_setting_set,
                                             runtime_menu_setting_enabled};

namespace {

void (*s_pass_observer)(int) = nullptr;

// Player 1's gamepad buttons that navigate the menu, and their codes.
struct PadNav {
    int button;
    int code;
};
constexpr PadNav kPadNav[6] = {{1, RUI_INPUT_BACK},  {11, RUI_INPUT_UP},    {12, RUI_INPUT_DOWN},
                               {13, RUI_INPUT_LEFT}, {14, RUI_INPUT_RIGHT}, {0, RUI_INPUT_ACCEPT}};

bool windowed() { return psx_window_fullscreen_mode() == 0; }

int key_code(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_BACKSPACE:
    case SDLK_ESCAPE: return RUI_INPUT_BACK;
    case SDLK_RETURN:
    case SDLK_SPACE: return RUI_INPUT_ACCEPT;
    case SDLK_UP: return RUI_INPUT_UP;
    case SDLK_DOWN: return RUI_INPUT_DOWN;
    case SDLK_LEFT: return RUI_INPUT_LEFT;
    case SDLK_RIGHT: return RUI_INPUT_RIGHT;
    default: return -1;
    }
}

void drain_menu_events() {
    psx_window_placement_step();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!host_event_prefilter(e, EchoGuard::off)) continue;
        if (e.type == SDL_QUIT) psx_runtime_menu_close();
        if (nested_loop_common_event(e)) continue;
        switch (e.type) {
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = e.key.keysym;
            if (!e.key.repeat && host_keymap_match_event(kHkOpenLauncher, k.sym, k.scancode, k.mod)) {
                psx_runtime_menu_close();
                break;
            }
            const int code = key_code(k.sym);
            if (code >= 0) psx_runtime_menu_input(code, e.key.repeat ? 1 : 0);
            break;
        }
        default: break;
        }
    }
}

void leave_process(const char* what, const char* origin) {
    std::printf("tamarind: pause menu -> %s\n", what);
    std::fflush(stdout);
    psx_crash_trace_set_exit_origin(origin);
    shutdown_runtime();
}

}  // namespace

int runtime_menu_scale_for_width(int width) {
    if (width < 480) return 1;
    if (width >= 1120) return 4;
    return (width + 160) / 320;
}

bool runtime_menu_setting_enabled(void*, int id) {
    return id == kRuntimeSettingWindowScale ? windowed() : true;
}

bool runtime_menu_setting_get(void*, int id, int* out) {
    if (!out) return false;
    switch (id) {
    case kRuntimeSettingFullscreen: *out = psx_window_fullscreen_mode(); return true;
    case kRuntimeSettingWindowScale: {
        int w = g_video_win_w;
        if (w <= 0) {
            w = 1;
            if (sdl_window) SDL_GetWindowSize(sdl_window, &w, nullptr);
        }
        *out = runtime_menu_scale_for_width(w);
        return true;
    }
    case kRuntimeSettingVolume: *out = host_volume_get(); return true;
    default: return false;
    }
}

bool runtime_menu_setting_set(void*, int id, int value) {
    switch (id) {
    case kRuntimeSettingFullscreen:
        if (value < 0 || value > 2 || !sdl_window || psx_window_fullscreen_set(sdl_window, value) != 0) return false;
        // Windowed too: it is the mode the next start opens.
        g_fullscreen = value;
        apply_present_cadence();
        standalone_persist_display();
        return true;
    case kRuntimeSettingWindowScale: {
        if (value < 1 || value > 4 || !sdl_window || !windowed()) return false;
        g_video_win_w = psx_window_resize_on_display(sdl_window, value * 320, g_video_aspect_num, g_video_aspect_den);
        return true;
    }
    case kRuntimeSettingVolume:
        if (value < 0 || value > 100) return false;
        host_volume_set(value);
        standalone_persist_display();
        return true;
    default: return false;
    }
}

void runtime_menu_host_loop() {
    if (!psx_runtime_menu_is_open()) return;
    nested_loop_enter(true);
    bool was[6];
    for (int i = 0; i < 6; ++i) was[i] = p1_host_button_down(kPadNav[i].button) != 0;
    bool chord_was = runtime_menu_chord_down();
    for (int pass = 0; psx_runtime_menu_is_open(); ++pass) {
        nested_loop_pass();
        if (g_headless) debug_server_poll();
        else drain_menu_events();
        const bool chord = runtime_menu_chord_down();
        if (chord && !chord_was) psx_runtime_menu_close();
        chord_was = chord;
        for (int i = 0; i < 6 && psx_runtime_menu_is_open(); ++i) {
            const bool down = p1_host_button_down(kPadNav[i].button) != 0;
            if (down && !was[i]) psx_runtime_menu_input(kPadNav[i].code, 0);
            was[i] = down;
        }
        if (!g_headless || g_headless_opengl) rewind_pause_present();
        if (s_pass_observer) s_pass_observer(pass);
        if (psx_runtime_menu_is_open()) psx_host_sleep_ms(g_headless ? 1 : 8);
    }
    runtime_menu_chord_settle();
    switch (psx_runtime_menu_take_quit()) {
    case 2: {
        leave_process("start screen", "menu_to_launcher");
        if (!g_headless) {
            const char* extra[] = {"--launcher"};
            psx_relaunch_self_with(g_main_argc, g_main_argv, extra, 1);
            std::fprintf(stderr, "tamarind: relaunch failed (%s)\n", std::strerror(errno));
        }
        std::exit(0);
    }
    case 1:
        leave_process("quit", "menu_quit");
        std::exit(0);
    default: nested_loop_leave_with_pacing(); break;
    }
}

int psx_host_menu_overlay_image(const uint32_t** pixels, int* w, int* h) {
    if (psx_runtime_menu_overlay_image(pixels, w, h)) return 1;
    return psx_savestate_menu_overlay_image(pixels, w, h);
}

void runtime_menu_set_pass_observer(void (*observer)(int)) { s_pass_observer = observer; }
