// The host side of savestates and rewind: submitting a slot with its rules
// and messages, the save-state menu's nested loop, the rewind strip's nested
// loop with its navigation input, and the callbacks through which the
// savestate layer reports back to the player. The slot files, the snapshot
// ring and the overlay images belong to the savestate layer.
#include "host/menus/savestate_menu.h"


#include "debug/debug_server.h"
#include "debug/host_frame_diag.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/post_load_probe.h"
#include "host/input/controller_map.h"
#include "host/input/host_hotkeys.h"
#include "host/input/host_keymap.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/pause_stack.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/window.h"
#include "mods/mod_runtime.h"
#include "psx_cycles.h"
#include "runtime/bios/boot_state.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/mdec/mdec.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <SDL.h>

#include <cstdio>

namespace {

constexpr uint16_t kPadUp = 0x0010, kPadRight = 0x0020, kPadDown = 0x0040, kPadLeft = 0x0080;
constexpr uint16_t kPadSelect = 0x0001, kPadR3 = 0x0004;
constexpr uint16_t kPadCircle = 0x2000, kPadCross = 0x4000, kPadSquare = 0x8000;
constexpr int kStickThreshold = 16000;
constexpr uint32_t kSlotRepeatMs = 160;

// Edge memory of the save-state loop, kept between loops.
struct MenuEdges {
    bool cross = false, square = false, circle = false, shortcut = false;
    int direction = 0;
    uint32_t direction_ms = 0;
};
MenuEdges s_edges;
uint32_t s_movie_epoch = 0;
PsxPostLoadProbe s_probe{};
void (*s_pass_observer)(int) = nullptr;

bool held(uint16_t word, uint16_t bit) { return (word & bit) == 0; }

bool host_pad(uint16_t* buttons, uint8_t sticks[4]) {
    if (!g_headless) return false;
    uint8_t lt = 0, rt = 0;
    return debug_server_get_host_pad(buttons, sticks, &lt, &rt) != 0;
}

// Player 1's buttons as the console's pad word (active low).
uint16_t p1_pad_word() {
    uint16_t word = 0xFFFF;
    const PlayerInput& p = g_players[0];
    if (p.device == kDeviceKeyboard && psx_host_window_focused()) {
        word = static_cast<uint16_t>(psx_keybinds_pad_word(psx_host_key_state(), 1) & 0xFFFF);
    } else if (p.device == kDeviceGamepad && p.gamepad) {
        word = pad_buttons_for(p, 1, false);
    }
    uint16_t b = 0;
    uint8_t sticks[4] = {128, 128, 128, 128};
    if (host_pad(&b, sticks)) word = b;
    return word;
}

// Player 1's left stick across, -32768..32767.
int p1_stick_x() {
    uint16_t b = 0;
    uint8_t sticks[4] = {128, 128, 128, 128};
    if (host_pad(&b, sticks)) return (sticks[0] - 128) * 256;
    return p1_host_axis_value(0);
}

bool key_down(SDL_Scancode sc) {
    if (sdl_window && !psx_host_window_focused()) return false;
    const uint8_t* keys = SDL_GetKeyboardState(nullptr);
    return keys && keys[sc];
}

void close_menu() {
    savestate_menu_open = 0;
    savestate_menu_key_direction = 0;
    savestate_menu_sync_overlay();
    host_osd_push("Save states closed", 800);
}

void select_slot(int slot) {
    savestate_menu_slot = slot;
    savestate_menu_sync_overlay();
}

void step_slot(int direction) { select_slot(((savestate_menu_slot + direction) % 12 + 12) % 12); }

// A digit, minus or equals key: its slot, or -1.
int slot_for_key(SDL_Keycode sym) {
    if (sym >= SDLK_1 && sym <= SDLK_9) return static_cast<int>(sym - SDLK_1);
    if (sym == SDLK_0) return 9;
    if (sym == SDLK_MINUS) return 10;
    if (sym == SDLK_EQUALS) return 11;
    return -1;
}

void menu_key_down(const SDL_KeyboardEvent& key) {
    if (key.repeat) return;
    const SDL_Keysym& k = key.keysym;
    if (savestate_menu_open_key != 0 && k.sym == savestate_menu_open_key) return;
    const int slot = slot_for_key(k.sym);
    if (slot >= 0) {
        select_slot(slot);
        return;
    }
    if (host_keymap_match_event(kHkSaveStateMenu, k.sym, k.scancode, k.mod) || k.sym == SDLK_ESCAPE ||
        k.sym == SDLK_BACKSPACE) {
        close_menu();
        return;
    }
    switch (k.sym) {
    case SDLK_LEFT:
    case SDLK_UP: savestate_menu_key_direction = -1; break;
    case SDLK_RIGHT:
    case SDLK_DOWN: savestate_menu_key_direction = 1; break;
    case SDLK_RETURN:
    case SDLK_SPACE: savestate_menu_submit((k.mod & KMOD_SHIFT) ? 1 : 0); break;
    case SDLK_l: savestate_menu_submit(0); break;
    case SDLK_s: savestate_menu_submit(1); break;
    default: break;
    }
}

void drain_menu_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!host_event_prefilter(e, EchoGuard::off) || nested_loop_common_event(e)) continue;
        if (e.type == SDL_KEYDOWN) menu_key_down(e.key);
        if (e.type == SDL_KEYUP && savestate_menu_open_key != 0 && e.key.keysym.sym == savestate_menu_open_key) {
            savestate_menu_open_key = 0;
        }
    }
}

void navigate(uint16_t word, uint32_t now) {
    const int stick = p1_stick_x();
    const bool prev = savestate_menu_key_direction == -1 || key_down(SDL_SCANCODE_LEFT) || key_down(SDL_SCANCODE_UP) ||
                      held(word, kPadUp) || held(word, kPadLeft) || stick < -kStickThreshold;
    const bool next = savestate_menu_key_direction == 1 || key_down(SDL_SCANCODE_RIGHT) ||
                      key_down(SDL_SCANCODE_DOWN) || held(word, kPadDown) || held(word, kPadRight) ||
                      stick > kStickThreshold;
    savestate_menu_key_direction = 0;
    const int direction = next ? 1 : (prev ? -1 : 0);
    if (direction == 0) {
        s_edges.direction = 0;
        return;
    }
    if (direction != s_edges.direction || now - s_edges.direction_ms >= kSlotRepeatMs) {
        s_edges.direction = direction;
        s_edges.direction_ms = now;
        step_slot(direction);
    }
}

void pad_buttons(uint16_t word) {
    const bool cross = held(word, kPadCross), square = held(word, kPadSquare), circle = held(word, kPadCircle);
    const bool cross_new = cross && !s_edges.cross, square_new = square && !s_edges.square;
    const bool circle_new = circle && !s_edges.circle;
    s_edges.cross = cross;
    s_edges.square = square;
    s_edges.circle = circle;
    bool shortcut_new = false;
    if (!g_standalone) {
        const bool shortcut = hotkey_shortcut_down(1, g_hotkey_pad_save_state_menu);
        if (!shortcut) savestate_menu_ignore_toggle_release = 0;
        shortcut_new = shortcut && !s_edges.shortcut && !savestate_menu_ignore_toggle_release;
        s_edges.shortcut = shortcut;
    }
    if (cross_new) {
        savestate_menu_submit(0);
        return;
    }
    if (square_new) {
        savestate_menu_submit(1);
        return;
    }
    if (circle_new || shortcut_new) close_menu();
}

void seed_edges() {
    const uint16_t word = p1_pad_word();
    s_edges.cross = held(word, kPadCross);
    s_edges.square = held(word, kPadSquare);
    s_edges.circle = held(word, kPadCircle);
    s_edges.shortcut = !g_standalone && hotkey_shortcut_down(1, g_hotkey_pad_save_state_menu);
}

void drain_rewind_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!host_event_prefilter(e, EchoGuard::off) || nested_loop_common_event(e)) continue;
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            host_keymap_match_event(kHkRewind, e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod)) {
            psx_rewind_toggle();
        }
    }
}

void show_slot_message(const char* quick, const char* numbered, int slot, int ms) {
    char text[64];
    if (slot == 12) std::snprintf(text, sizeof text, "%s", quick);
    else std::snprintf(text, sizeof text, numbered, slot + 1);
    host_osd_push(text, ms);
}


}  // namespace

int savestate_submit_slot(int slot, int save) {
    if (slot < 0 || slot > 12) return 0;
    if (savestate_title_blocked() || !psx_mod_netplay_savestates_supported()) {
        host_osd_push("Save states are unavailable in this game mode", 1800);
        return 0;
    }
    const bool netplay = psx_netplay_active() != 0;
    if (slot == 12 && netplay) {
        host_osd_push("Use the Save states menu during netplay", 1800);
        return 0;
    }
    if (save) {
        if (!netplay) return savestate_request_save(slot);
        if (psx_netplay_is_host()) return psx_netplay_request_save();
        host_osd_push("Save states are host-only in netplay", 1500);
        return 0;
    }
    if (!savestate_slot_exists(slot)) {
        if (slot == 12) host_osd_push("No quick save exists", 1200);
        else show_slot_message("", "Slot %d is empty", slot, 1200);
        return 0;
    }
    psx_local_mouse_reset();
    arm_input_guard();
    if (!netplay) return savestate_request_load(slot);
    if (psx_netplay_is_host()) return psx_netplay_request_load();
    host_osd_push("Save states are host-only in netplay", 1500);
    return 0;
}

int savestate_menu_submit(int save) {
    const int queued = savestate_submit_slot(savestate_menu_slot, save);
    if (queued && savestate_menu_open) {
        savestate_menu_open = 0;
        savestate_menu_key_direction = 0;
        savestate_menu_sync_overlay();
    }
    return queued;
}

void savestate_menu_host_pause_loop() {
    if (!savestate_menu_open) return;
    nested_loop_enter(false);
    seed_edges();
    for (int pass = 0; savestate_menu_open; ++pass) {
        nested_loop_pass();
        drain_menu_events();
        if (savestate_menu_open) {
            const uint16_t word = p1_pad_word();
            navigate(word, SDL_GetTicks());
            pad_buttons(word);
            rewind_pause_present();
        }
        if (s_pass_observer) s_pass_observer(pass);
        if (savestate_menu_open) psx_host_sleep_ms(8);
    }
    nested_loop_leave();
}

int rewind_stick_from_host_byte(uint8_t value) {
    if (value <= 65) return -1;
    if (value >= 191) return 1;
    return 0;
}

void rewind_poll_nav(uint32_t now_ms) {
    const uint16_t word = p1_pad_word();
    int stick = 0;
    uint16_t b = 0;
    uint8_t sticks[4] = {128, 128, 128, 128};
    if (host_pad(&b, sticks)) {
        stick = rewind_stick_from_host_byte(sticks[0]);
    } else {
        const int x = p1_host_axis_value(0);
        stick = x < -kStickThreshold ? -1 : (x > kStickThreshold ? 1 : 0);
    }
    const bool focused = psx_host_window_focused();
    const uint8_t* keys = SDL_GetKeyboardState(nullptr);
    auto key = [&](int sc) { return focused && keys && keys[sc]; };
    const int back = key(80) || held(word, kPadLeft) || stick < 0;
    const int forward = key(79) || held(word, kPadRight) || stick > 0;
    const int confirm = key(40) || key(44) || held(word, kPadCross);
    const int cancel = key(41) || key(42) || held(word, kPadCircle) || held(word, kPadSelect) || held(word, kPadR3);
    psx_rewind_nav_held(back, forward, confirm, cancel, now_ms);
}

void rewind_host_pause_loop() {
    if (!psx_rewind_is_open()) return;
    nested_loop_enter(false);
    while (psx_rewind_is_open()) {
        nested_loop_pass();
        if (g_headless) {
            debug_server_poll();
            rewind_poll_nav(SDL_GetTicks());
            psx_host_sleep_ms(1);
            continue;
        }
        drain_rewind_events();
        rewind_poll_nav(SDL_GetTicks());
        rewind_pause_present();
        if (psx_rewind_is_open()) psx_host_sleep_ms(8);
    }
    nested_loop_leave();
}

extern "C" {

void psx_frontend_on_savestate_notify(int is_load, int slot, int ok) {
    if (!ok) {
        if (is_load) show_slot_message("Quick load failed", "Load failed slot %d", slot, 2000);
        else show_slot_message("Quick save failed", "Save failed slot %d", slot, 2000);
        return;
    }
    if (!is_load) {
        psx_savestate_menu_note_slots_changed();
        show_slot_message("Quick saved", "Saved slot %d", slot, 2000);
        return;
    }
    psx_local_mouse_reset();
    arm_input_guard();
    show_slot_message("Quick loaded", "Loaded slot %d", slot, 2000);
}

void psx_frontend_on_savestate_refused(int, int, const char* message) { host_osd_push(message, 3000); }

void psx_frontend_on_savestate_loaded(void) {
    replay_session_on_state_restore();
    host_frame_clear_replay_boundary();
    ++s_movie_epoch;
    psx_local_mouse_reset();
    mod_runtime_on_savestate_loaded();
    host_frame_restart_pacing();
    host_frame_force_present_after_load();
    gpu_depth24_on_savestate_loaded();
    int changed[4];
    const int change = boot_state_last_vram_change(changed);
    gl_renderer_restage_vram_after_load(change, changed);
    vk_renderer_restage_vram_after_savestate();
    gl_renderer_invalidate_present();
    post_load_probe_arm();
    if (post_load_probe_left() > 0) {
        s_probe = PsxPostLoadProbe{};
        s_probe.armed_vblanks = post_load_probe_left();
        s_probe.guest_cycles = psx_cycle_count;
        s_probe.host_counter = psx_host_counter();
    }
}

void psx_frontend_on_rb_snap_loaded(void) {
    ++s_movie_epoch;
    g_audio_cycle_resync = 1;
    s_d24_cutover_blank = 0;
    // A restore inside a movie must show its picture at once, even while
    // the stream that feeds it has not decoded a new frame yet.
    if (gpu_display_is_depth24() || mdec_recently_active(8) || cdrom_fmv_stream_pending()) {
        host_frame_force_present_after_load();
    }
    gl_renderer_restage_vram_after_savestate();
    vk_renderer_restage_vram_after_savestate();
    gl_renderer_invalidate_present();
    psx_netplay_on_rb_snap_loaded();
}

}  // extern "C"

uint32_t psx_movie_timeline_epoch() { return s_movie_epoch; }

const PsxPostLoadProbe& psx_post_load_probe() { return s_probe; }

void savestate_menu_set_pass_observer(void (*observer)(int)) { s_pass_observer = observer; }

uint32_t savestate_menu_last_step_ms() { return s_edges.direction_ms; }

void savestate_menu_reset() {
    s_pass_observer = nullptr;
    s_edges = MenuEdges{};
    post_load_probe_reset();
    s_movie_epoch = 0;
    s_probe = PsxPostLoadProbe{};
}
