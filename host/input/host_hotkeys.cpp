#include "host/input/host_hotkeys.h"

#include "config/runtime_settings.h"
#include "debug/crash_trace.h"
#include "debug/host_frame_diag.h"
#include "debug/video_telemetry.h"
#include "host/audio/host_volume.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/netplay_admit.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_keymap.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "host/media/disc_tray.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_steps.h"
#include "host/startup/teardown.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/netplay_services.h"
#include "state/state_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int savestate_menu_open = 0;
int savestate_menu_open_key = 0;
int savestate_menu_ignore_toggle_release = 0;
int savestate_menu_key_direction = 0;
int savestate_menu_slot = 0;
int g_manual_turbo_latched = 0;
int s_fps_telemetry_enabled = -1;
uint64_t g_valve_echo_last_held_ms = 0;

namespace {

int runtime_menu_chord_was = 0;
bool s_rewind_was_down = false;
bool s_ff_primary_was_down = false;
bool s_ff_toggle_was_down = false;
bool s_savestate_shortcut_was_down = false;
std::string s_fps_base_title;
uint64_t s_fps_last_time = 0;  // counter at the last readout, 0 before the first frame
uint64_t s_fps_last_frame = 0;

constexpr int kBack = 4;
constexpr int kModCtrl = 0x00C0;

bool held(int button) { return p1_host_button_down(button) != 0; }

bool has_p1_pad() {
    if (g_players[0].gamepad) return true;
    if (!g_headless) return false;
    uint16_t b;
    uint8_t s[4], lt, rt;
    return debug_server_get_host_pad(&b, s, &lt, &rt) != 0;
}

// The keyboard state the host hotkeys see: keys still suppressed for the
// keyboard pad are left out.
bool turbo_key_held() {
    if (!psx_host_window_focused() || steam_desktop_echo_guard()) return false;
    uint8_t keys[SDL_NUM_SCANCODES];
    psx_keybinds_host_keys(psx_host_key_state(), keys);
    return host_keymap_down(kHkTurbo, keys, SDL_GetModState()) != 0;
}

// Long enough to be read: the picture itself shows little of a speed.
constexpr int kTurboNoticeMs = 2000;

void show_turbo_latch() {
    if (!g_manual_turbo_latched) {
        host_osd_push("Fast forward: off", kTurboNoticeMs);
        return;
    }
    const double m = manual_fast_forward_multiplier();
    char text[48];
    if (m < 0) std::snprintf(text, sizeof text, "Fast forward: max (locked)");
    else std::snprintf(text, sizeof text, "Fast forward: %.1fx (locked)", m);
    host_osd_push(text, kTurboNoticeMs);
}

void flip_turbo_latch() {
    g_manual_turbo_latched = !g_manual_turbo_latched;
    show_turbo_latch();
}

void toggle_fps_readout() {
    if (s_fps_telemetry_enabled < 0) {
        const char* v = psx_switch(PSX_SW_FPS_TELEMETRY);
        s_fps_telemetry_enabled = (v && v[0] && v[0] != '0') ? 1 : 0;
    }
    s_fps_telemetry_enabled = !s_fps_telemetry_enabled;
    if (s_fps_telemetry_enabled) {
        // A new measure: the time the readout was off is not part of it.
        fps_telemetry_restart();
        s_fps_base_title.clear();
        host_osd_push("FPS readout on", 1500);
        return;
    }
    if (!s_fps_base_title.empty() && sdl_window) SDL_SetWindowTitle(sdl_window, s_fps_base_title.c_str());
    host_osd_set_status(nullptr);
    s_fps_base_title.clear();
    host_osd_push("FPS readout off", 1500);
}

}  // namespace

void fps_telemetry_tick() {
    if (s_fps_telemetry_enabled < 0) {
        const char* v = psx_switch(PSX_SW_FPS_TELEMETRY);
        s_fps_telemetry_enabled = (v && v[0] && v[0] != '0') ? 1 : 0;
    }
    if (!s_fps_telemetry_enabled || psx_netplay_in_load_barrier()) return;
    if (sdl_window && s_fps_base_title.empty()) {
        const char* title = SDL_GetWindowTitle(sdl_window);
        s_fps_base_title = title ? title : "";
    }
    const uint64_t now = psx_host_counter();
    const double frequency = static_cast<double>(psx_host_counter_frequency());
    if (s_fps_last_time == 0) {
        s_fps_last_time = now;
        s_fps_last_frame = s_frame_count;
        return;
    }
    const double seconds = static_cast<double>(now - s_fps_last_time) / frequency;
    if (seconds < 1.0) return;
    const double game = static_cast<double>(s_frame_count - s_fps_last_frame) / seconds;
    const double speed = game / (psx_video_timing_is_pal() ? 50.0 : 59.94);
    // Frame interpolation is retired here, so the display rate is never shown.
    if (!g_headless) {
        if (sdl_window) {
            // What reached the window over the last second, beside what the
            // game ran: a steady game rate can still present unevenly.
            PsxVideoCadence cadence{};
            psx_video_telemetry_cadence(1000, 0, &cadence);
            char title[256];
            std::snprintf(title, sizeof title, "%s  [Game %.0f fps %.2fx] [Present %.1f fps, %u hitch, max %u ms]",
                          s_fps_base_title.c_str(), game, speed, cadence.fps, cadence.hitches, cadence.max / 1000u);
            SDL_SetWindowTitle(sdl_window, title);
        }
        char status[96];
        std::snprintf(status, sizeof status, "Game %.0f FPS  %.2fx", game, speed);
        host_osd_set_status(status);
    }
    // A timed netplay session adds where its frames went.
    NetplayTiming timing;
    const std::string netplay =
        netplay_timing_take(&timing)
            ? netplay_timing_text(timing, psx_netplay_rb_take_replay_ticks(), psx_host_counter_frequency())
            : std::string();
    std::fprintf(stderr, "[FPS] game: %.1f fps (%.2fx) | frames: %llu%s\n", game, speed,
                 static_cast<unsigned long long>(s_frame_count), netplay.c_str());
    std::fflush(stderr);
    s_fps_last_time = now;
    s_fps_last_frame = s_frame_count;
}

void fps_telemetry_restart() {
    s_fps_last_time = 0;
    s_fps_last_frame = 0;
}

namespace {

void toggle_fullscreen() {
    const int target = psx_window_fullscreen_mode() != 0 ? 0 : (g_fullscreen != 0 ? g_fullscreen : 1);
    if (psx_window_fullscreen_set(sdl_window, target) != 0) {
        host_osd_push("Fullscreen change failed", 1500);
        return;
    }
    apply_present_cadence();
    log_present_cadence();
    if (g_standalone) {
        g_fullscreen = target;  // windowed too: the next start opens it
        standalone_persist_display();
    }
    host_osd_push(target != 0 ? "Fullscreen" : "Windowed", 1500);
}

void disc_reinsert() {
    host_osd_push(psx_disc_tray_cycle(0, 2) == 0 ? "CD reinsert" : "Disc changes are unavailable in this game mode.",
                  1500);
}

void toggle_savestate_menu(int key) {
    psx_local_mouse_reset();
    if (savestate_menu_open) {
        savestate_menu_open = 0;
        savestate_menu_key_direction = 0;
        host_osd_push("Save states closed", 800);
    } else {
        savestate_menu_open = 1;
        savestate_menu_ignore_toggle_release = 1;
        savestate_menu_open_key = key;
    }
    savestate_menu_sync_overlay();
}

bool match(int action, const SDL_Keysym& k) {
    return host_keymap_match_event(action, k.sym, k.scancode, k.mod) != 0;
}

// Rows 14 to 16 of the hotkey table: volume (repeats too) and fullscreen.
bool volume_and_fullscreen(const SDL_Keysym& k, bool repeat) {
    if (match(kHkVolumeUp, k) || match(kHkVolumeDown, k)) {
        // The bar alone is a thin strip at the picture's edge; the level is
        // said in words too, as the other hotkeys say what they did.
        const int level = host_volume_adjust(match(kHkVolumeUp, k) ? 5 : -5);
        char text[24];
        std::snprintf(text, sizeof text, "Volume: %d%%", level);
        host_osd_push(text, 1500);
        standalone_persist_display();
        return true;
    }
    if (!repeat && match(kHkFullscreen, k)) {
        toggle_fullscreen();
        return true;
    }
    return false;
}

bool is_ctrl_c(const SDL_Keysym& k) { return k.sym == SDLK_c && (k.mod & kModCtrl); }

// Rows 1 to 13; false when none matched. *soft_exit set when netplay ends.
bool hotkey_rows(const SDL_Keysym& k, bool* soft_exit) {
    if (match(kHkAnalogMode, k) && psx_host_window_focused()) {
        toggle_live_pad_mode(0);
        return true;
    }
    if (match(kHkOpenLauncher, k) && !savestate_menu_open && !psx_rewind_is_open()) {
        psx_runtime_menu_open();
        if (psx_runtime_menu_is_open()) return true;
    }
    if (match(kHkMouseCapture, k) && any_player_uses(kDeviceMouse) && !psx_netplay_active()) {
        g_runtime_settings.mouse_capture_wanted = !g_runtime_settings.mouse_capture_wanted;
        mouse_set_relative(mouse_capture_requested());
        char label[64], text[128];
        host_keymap_label(kHkMouseCapture, label, sizeof label);
        std::snprintf(
            text, sizeof text,
            g_runtime_settings.mouse_capture_wanted ? "Mouse captured (%s releases)" : "Mouse released (%s captures)",
            label);
        host_osd_push(text, 1500);
        return true;
    }
    if (k.sym == SDLK_ESCAPE && psx_netplay_active()) {
        netplay_soft_exit("netplay_escape");
        *soft_exit = true;
        return true;
    }
    if (match(kHkRewind, k)) {
        psx_local_mouse_reset();
        psx_rewind_toggle();
        return true;
    }
    if (match(kHkSaveStateMenu, k) && !psx_rewind_is_open()) {
        toggle_savestate_menu(k.sym);
        return true;
    }
    if (match(kHkSwapControllerPorts, k)) {
        controller_port_swap_toggle();
        return true;
    }
    if (is_ctrl_c(k) && !g_standalone) {
        disc_reinsert();
        return true;
    }
    const bool save = match(kHkQuickSave, k), load = match(kHkQuickLoad, k);
    if (save || load) {
        if (save && load) host_osd_push("Quick save/load bindings conflict", 2000);
        else savestate_submit_slot(12, save ? 1 : 0);
        return true;
    }
    if (match(kHkTurboToggle, k)) {
        flip_turbo_latch();
        return true;
    }
    if (match(kHkCaptureMark, k)) {
        host_osd_push("Capture mark needs a debug-tools build", 2000);
        return true;
    }
    if (match(kHkDisplayPerf, k)) {
        toggle_fps_readout();
        return true;
    }
    if (match(kHkScanlines, k)) {
        // The software renderer draws none: say so rather than claim them.
        if (!g_gl_active && !g_headless) {
            host_osd_push("No scanlines: the OpenGL renderer draws them", 2000);
            return true;
        }
        psx_video_set_scanlines(!g_video_scanlines, g_video_scanline_strength);
        host_osd_push(g_video_scanlines ? "Scanlines on" : "Scanlines off", 1200);
        return true;
    }
    return false;
}

int key_down(const SDL_KeyboardEvent& key) {
    const SDL_Keysym& k = key.keysym;
    if (key.repeat) {
        if (k.sym == SDLK_ESCAPE && psx_netplay_active()) {
            netplay_soft_exit("netplay_escape");
            return 0;
        }
        if (is_ctrl_c(k) && !g_standalone) disc_reinsert();
        volume_and_fullscreen(k, true);
        return 1;
    }
    bool soft_exit = false;
    if (hotkey_rows(k, &soft_exit)) return soft_exit ? 0 : 1;
    volume_and_fullscreen(k, false);
    return 1;
}

void mouse_down(const SDL_MouseButtonEvent& b) {
    if (b.button != SDL_BUTTON_LEFT && b.button != SDL_BUTTON_RIGHT) return;
    if (!g_mouse_captured || !sdl_window || b.windowID != SDL_GetWindowID(sdl_window)) return;
    if (Tamarind::sdl3::MouseIdIsTouchOrPen(b.which) || !mouse_capture_requested() || savestate_input_guard_active())
        return;
    for (int i = 0; i < kInputPlayers; ++i) {
        if (g_players[i].device == kDeviceMouse) {
            sio_mouse_latch_press(i, b.button == SDL_BUTTON_LEFT, b.button == SDL_BUTTON_RIGHT);
        }
    }
}

}  // namespace

bool host_event_prefilter(const SDL_Event& e, EchoGuard guard) {
    const bool press = e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN;
    if (guard == EchoGuard::before_policy && press && steam_desktop_echo_guard()) return false;
    bool kept = false;
    if (guard == EchoGuard::after_policy) {
        kept = psx_local_mouse_event(e);
        if (press && steam_desktop_echo_guard()) return false;
    }
    psx_host_input_note_event(e);
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
         e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESTORED)) {
        ++sdl_window_repaints;
    }
    if (guard != EchoGuard::after_policy) kept = psx_local_mouse_event(e);
    if (kept) return false;
    if (guard != EchoGuard::off && host_input_sink_offer(e)) return false;
    return true;
}

void host_exit_on_window_close() {
    psx_crash_trace_set_exit_origin("sdl_window_close");
    shutdown_runtime();
    std::exit(0);
}

bool nested_loop_common_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: host_exit_on_window_close();
    case SDL_CONTROLLERDEVICEREMOVED:
        close_all_players();
        refresh_player_devices();
        return true;
    case SDL_CONTROLLERDEVICEADDED: refresh_player_devices(); return true;
    default: return false;
    }
}

int handle_host_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (psx_netplay_active()) {
            netplay_soft_exit("sdl_window_close");
            return 0;
        }
        host_exit_on_window_close();
    case SDL_KEYDOWN: return key_down(e.key);
    case SDL_MOUSEBUTTONDOWN: mouse_down(e.button); return 1;
    case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_MISC1 && !g_standalone && psx_host_window_focused()) {
            for (int i = 0; i < kInputPlayers; ++i) {
                const PlayerInput& p = g_players[i];
                if (p.device == kDeviceGamepad && p.gamepad && p.instance == static_cast<uint32_t>(e.cbutton.which)) {
                    toggle_live_pad_mode(i);
                }
            }
        }
        return 1;
    case SDL_CONTROLLERDEVICEREMOVED:
        for (const PlayerInput& p : g_players) {
            if (p.gamepad && p.instance == static_cast<uint32_t>(e.cdevice.which)) {
                close_all_players();
                refresh_player_devices();
                break;
            }
        }
        return 1;
    case SDL_CONTROLLERDEVICEADDED: refresh_player_devices(); return 1;
    default: return 1;
    }
}

int drain_host_events() {
    psx_window_placement_step();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!host_event_prefilter(e, EchoGuard::before_policy)) continue;
        if (!handle_host_event(e)) return 0;
    }
    return 1;
}

namespace {
uint64_t (*s_echo_ticks)() = nullptr;
}  // namespace

void steam_echo_guard_set_ticks_for_test(uint64_t (*source)()) { s_echo_ticks = source; }

bool steam_desktop_echo_guard() {
    const PlayerInput& p = g_players[0];
    if (p.device != kDeviceGamepad || !p.gamepad) return false;
    if (Tamarind::sdl3::GamepadVendor(p.gamepad) != 0x28DE || Tamarind::sdl3::GamepadProduct(p.gamepad) == 0x11FF)
        return false;
    bool active = false;
    for (int b = 0; b < 26 && !active; ++b) active = Tamarind::sdl3::GetGamepadButton(p.gamepad, b);
    const int dz = player_threshold(p);
    for (int a = 0; a < 4 && !active; ++a) {
        const int v = Tamarind::sdl3::GetGamepadAxis(p.gamepad, a);
        active = v > dz || v < -dz;
    }
    for (int a = 4; a < 6 && !active; ++a) active = Tamarind::sdl3::GetGamepadAxis(p.gamepad, a) > 4096;
    const uint64_t now = s_echo_ticks ? s_echo_ticks() : SDL_GetTicks64();
    if (active) {
        g_valve_echo_last_held_ms = now ? now : 1;
        return true;
    }
    return g_valve_echo_last_held_ms != 0 && g_valve_echo_last_held_ms <= now && now - g_valve_echo_last_held_ms <= 150;
}

bool hotkey_shortcut_down(int slot, int code) {
    if (g_standalone || code == 0 || !has_p1_pad()) return false;
    bool direct = slot >= 0 && slot < 32 && ((g_direct_shortcut_allowed >> slot) & 1);
    if (slot == 0) direct = direct && g_rewind_enabled && !psx_rewind_title_blocked();
    if (code < 0 || code == 1000) return false;
    if (code <= 999) {
        if (!held(kBack)) return false;
        if (code <= 99) return held(code - 1);
        const int axis = (code - 100) / 2;
        const int v = p1_host_axis_value(axis);
        return (code & 1) ? v > 16000 : v < -16000;
    }
    const uint32_t mask = static_cast<uint32_t>(code - 1000);
    if (mask == 0) return false;
    const bool single = (mask & (mask - 1)) == 0;
    if (single && !direct && !held(kBack)) return false;
    for (int b = 0; b < 32; ++b) {
        if (!((mask >> b) & 1)) continue;
        if (b > 25 || !held(b)) return false;
    }
    return true;
}

void rewind_poll_toggle_buttons() {
    if (g_standalone) return;
    const bool down = hotkey_shortcut_down(0, g_hotkey_pad_rewind);
    const bool rising = down && !s_rewind_was_down;
    s_rewind_was_down = down;
    if (!rising || psx_rewind_is_open()) return;
    psx_local_mouse_reset();
    psx_rewind_toggle();
}

void fast_forward_toggle_poll_buttons() {
    const bool primary = turbo_key_held() || hotkey_shortcut_down(2, g_hotkey_pad_fast_forward);
    const bool toggle = hotkey_shortcut_down(3, g_hotkey_pad_fast_forward_toggle);
    const bool primary_rising = primary && !s_ff_primary_was_down;
    const bool toggle_rising = toggle && !s_ff_toggle_was_down;
    s_ff_primary_was_down = primary;
    s_ff_toggle_was_down = toggle;
    if ((g_fast_forward_toggle_mode && primary_rising && !toggle) || toggle_rising) flip_turbo_latch();
}

bool fast_forward_held() {
    if (g_manual_turbo_latched) return true;
    if (g_fast_forward_toggle_mode) return false;
    return turbo_key_held() || hotkey_shortcut_down(2, g_hotkey_pad_fast_forward);
}

bool runtime_menu_chord_down() {
    if (g_standalone) return (held(7) && held(8)) || held(5);
    return held(kBack) && held(7);
}

void runtime_menu_chord_poll() {
    const bool down = runtime_menu_chord_down();
    if (down && !runtime_menu_chord_was && psx_host_window_focused()) {
        savestate_menu_open = 0;
        savestate_menu_sync_overlay();
        if (psx_rewind_is_open()) psx_rewind_toggle();
        psx_runtime_menu_open();
    }
    runtime_menu_chord_was = down;
}

void runtime_menu_chord_settle() { runtime_menu_chord_was = runtime_menu_chord_down(); }

void savestate_menu_shortcut_poll() {
    const bool down = hotkey_shortcut_down(1, g_hotkey_pad_save_state_menu);
    const bool rising = down && !s_savestate_shortcut_was_down;
    s_savestate_shortcut_was_down = down;
    if (!rising || psx_rewind_is_open()) return;
    toggle_savestate_menu(0);
}

void savestate_menu_sync_overlay() {
    if (savestate_title_blocked() || !psx_mod_netplay_savestates_supported()) {
        psx_savestate_menu_set_unavailable("SAVE STATES ARE UNAVAILABLE IN THIS GAME MODE");
    } else if (psx_netplay_active() && !psx_netplay_is_host()) {
        psx_savestate_menu_set_unavailable("ONLY THE NETPLAY HOST CAN SAVE OR LOAD");
    } else {
        psx_savestate_menu_set_unavailable(nullptr);
    }
    psx_savestate_menu_set_state(savestate_menu_open, savestate_menu_slot);
}

int psx_mod_allow_direct_shortcut(unsigned slot) {
    if (slot > 3) return 0;
    g_direct_shortcut_allowed |= 1 << slot;
    return 1;
}

int psx_debug_toggle_key(void*, char* buf, int size) {
    if (buf && size > 0) std::snprintf(buf, static_cast<size_t>(size), "%s", "unavailable (debug tools not built)");
    return 0;
}

void host_hotkeys_reset() {
    savestate_menu_open = savestate_menu_open_key = savestate_menu_ignore_toggle_release = 0;
    savestate_menu_key_direction = savestate_menu_slot = 0;
    g_manual_turbo_latched = 0;
    s_fps_telemetry_enabled = -1;
    g_valve_echo_last_held_ms = 0;
    runtime_menu_chord_was = 0;
    s_rewind_was_down = s_ff_primary_was_down = s_ff_toggle_was_down = s_savestate_shortcut_was_down = false;
    s_fps_base_title.clear();
    fps_telemetry_restart();
}
