// The smaller binding pages: the settings view's hotkeys and input panels,
// the Assist Tools view with its shortcut editor, and the labels of pad
// inputs that the capture and the Controller view share. UI thread.
#pragma once

#include "launcher/ui/theme.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct LauncherModel;

// SDL's name of a gamepad button, with the PlayStation names for five of
// them ("select", "l3", "r3", "l1", "r1"); "button" when SDL has none.
const char* settings_pad_button_label(int sdl_button);
// The label of a pad input code (0 none, 1..99 button + 1, 100..999 axis,
// 1000 and more a chord mask), truncated to size.
void settings_pad_label(int code, char* out, size_t size);

// Whether the shortcut tables show a Controller column: always off the
// PlayStation; on it only while player 1's gamepad is connected.
bool assist_pad_column_available(const LauncherModel* model);
void draw_assist_pad_chord_hint(const LauncherModel* model, const LauncherTheme& theme);
void draw_assist_binding_editor(LauncherModel* model, const LauncherTheme& theme, const char* table_id);
void draw_assist_tools(LauncherModel* model, const LauncherTheme& theme);
void draw_input_controls(LauncherModel* model, const LauncherTheme& theme);

// The hotkeys the model's family and host offer, bit i for hotkey i.
uint32_t launcher_offered_hotkeys(const LauncherModel* model);
// Columns of the hotkeys panel for an available width: 1..3.
int hotkey_columns(float width);
// The first other offered hotkey whose label equals this one's; -1 none
// (an unbound label is never a duplicate).
int hotkey_duplicate_of(const LauncherModel* model, int index, uint32_t offered);
// The text an assist's controller cell shows: "select + " before a single
// button or axis on the PlayStation (its shortcuts fire with Select held).
void assist_pad_cell_text(const LauncherModel* model, int code, char* out, size_t size);
// A shortcut's key as its cell shows it: the key's name, or "(unbound)"
// for a code that names no key.
std::string assist_key_text(int32_t code);
