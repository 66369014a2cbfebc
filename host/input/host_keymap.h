// The host hotkeys: sixteen actions bound to keys with modifiers, read from
// the section "KeyMap" of config.ini, with built-in defaults for actions the
// file does not name, and narrowed for standalone (plain game) mode.
// Emulation thread only.
#pragma once

#include <cstdint>
#include <string>

enum HostKeyAction : int {
    kHkFullscreen = 0,
    kHkTurbo,
    kHkVolumeUp,
    kHkVolumeDown,
    kHkDisplayPerf,
    kHkRewind,
    kHkSaveStateMenu,
    kHkScanlines,
    kHkTurboToggle,
    kHkCaptureMark,
    kHkOpenLauncher,
    kHkQuickSave,
    kHkQuickLoad,
    kHkAnalogMode,
    kHkMouseCapture,
    kHkSwapControllerPorts,
    kHostKeyActionCount
};

// Clears the table, reads path (when non-empty and readable), fills the
// defaults of every action the file did not name, then narrows the table
// when plain-game mode is on.
void host_keymap_load(const char* path);
// The same from text (the reader of config.ini).
void host_keymap_load_text(const std::string& text);
// config.ini beside the program when that is a regular file, else in the
// working folder when one is there, else defaults only.
void load_host_keymap(const char* argv0);
void host_keymap_set_plain_game(int on);

// Whether a key event (keycode, scancode, modifier state) matches action.
int host_keymap_match_event(int action, int keycode, int scancode, int mods);
int host_keymap_match(int action, int keycode, int mods);
// Whether action is held in a 512-entry keyboard state under mods.
int host_keymap_down(int action, const uint8_t* key_state, int mods);
// The printable label of the action's first binding, written into buf.
const char* host_keymap_label(int action, char* buf, int size);
// The action's config key ("Fullscreen", ...), "" outside the table.
const char* host_keymap_action_name(int action);
int host_keymap_binding_count(int action);

// Back to program start (tests).
void host_keymap_reset();
