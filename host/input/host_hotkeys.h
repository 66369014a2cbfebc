// Host events and hotkeys, once per host frame while the guest waits in its
// vertical blank: the SDL event queue is emptied, keyboard hotkeys act, the
// controller shortcuts that stand in for hotkeys on a gamepad are polled,
// and the save-state menu, rewind strip and runtime menu are opened.
// Emulation thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

// Save-state menu state shared with the save-state menu itself.
extern int savestate_menu_open;
extern int savestate_menu_open_key;
extern int savestate_menu_ignore_toggle_release;
extern int savestate_menu_key_direction;
extern int savestate_menu_slot;

extern int g_manual_turbo_latched;
extern int s_fps_telemetry_enabled;  // -1 not decided yet, 0 off, 1 on
extern uint64_t g_valve_echo_last_held_ms;

// The FPS readout (PSX_FPS_TELEMETRY or its hotkey), once per host frame:
// every second the game's frame rate and speed go into the window title, the
// on-screen status line and a "[FPS]" line on standard error.
void fps_telemetry_tick();
// A new session: the next readout measures from its first frame.
void fps_telemetry_restart();

// Empties the event queue: 1 when done, 0 when a netplay soft exit began
// (the rest of the frame's input work is skipped). A window close outside
// netplay shuts the runtime down and ends the process.
int drain_host_events();
// One event as the drain handles it (after the echo guard): 0 when a netplay
// soft exit began.
int handle_host_event(const SDL_Event& e);
// True while keyboard and mouse-button events must be dropped because
// player 1's Valve controller is echoing them.
bool steam_desktop_echo_guard();
// Tests: the guard's millisecond clock (null puts SDL's back).
void steam_echo_guard_set_ticks_for_test(uint64_t (*source)());
// Whether the controller shortcut code of shortcut slot (0 rewind, 1
// save-state menu, 2 fast forward, 3 fast-forward toggle) is held.
bool hotkey_shortcut_down(int slot, int code);
void rewind_poll_toggle_buttons();
void fast_forward_toggle_poll_buttons();
bool runtime_menu_chord_down();
// The runtime-menu chord and the save-state menu shortcut of this frame.
void runtime_menu_chord_poll();
// Takes the chord's current state as its last one, so a chord still held
// when a menu closes does not open the runtime menu again.
void runtime_menu_chord_settle();
void savestate_menu_shortcut_poll();
// Publishes the save-state menu's availability and state to its overlay.
void savestate_menu_sync_overlay();
// Whether fast forward is active this frame (latched, or the Turbo key or
// shortcut held outside toggle mode).
bool fast_forward_held();
// Where the Steam echo guard stands in an event drain: not consulted (the
// save-state, rewind and runtime menu loops, which skip the host input sink
// too), before the local mouse policy (the frame's drain) or after it (the
// pause loop, whose policy sees every event).
enum class EchoGuard { off, before_policy, after_policy };
// The frame and every nested loop drain events this way: every event is
// noted and offered to the local mouse policy; keyboard and mouse presses
// are dropped while the echo guard holds; the host input sink may consume
// the event. Returns true when the event is still to be handled.
bool host_event_prefilter(const SDL_Event& e, EchoGuard guard);
// A window close: records the exit origin, shuts the runtime down and ends
// the process with status 0.
[[noreturn]] void host_exit_on_window_close();
// What every nested loop (pause, menus, rewind) does with an event of the
// window or the devices: a window close ends the process, a gamepad that
// comes or goes is re-assigned. True when the event was one of those.
bool nested_loop_common_event(const SDL_Event& e);

extern "C" {
int psx_mod_allow_direct_shortcut(unsigned slot);
int psx_debug_toggle_key(void* ctx, char* buf, int size);
}

// Hotkey and shortcut state back to program start (tests).
void host_hotkeys_reset();
