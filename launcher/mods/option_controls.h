// The controls of mod options that the mods pages do not draw themselves:
// integers (input box or slider), key and mouse bindings, and text (with a
// file browser when the host registered one for the option), plus the
// label-and-width layout every option row shares and the panel lookup the
// dashboard composes its pages with. Each control edits the option's value
// text in a caller buffer of 128 bytes and answers true when the caller
// should store the new value through the mod provider. UI thread only.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/ui/panels.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

union SDL_Event;
struct LauncherModel;

// The launcher's file picker: the callback gets the chosen UTF-8 path, or
// null when the player cancelled; it may run later on the UI thread.
using ModFilePicker = std::function<void(const char* title, const std::vector<std::string>& patterns,
                                         const char* description, std::function<void(const char* path)> done)>;
// Run after every store of a browsed path: the error note on failure, the
// BIOS re-check on success.
using ModAfterStore = std::function<void(bool stored)>;

// What the page that draws the controls lends them. Everything may be left
// empty: the rows then use the wide layout, the audio buffer is a plain
// slider, keyboard focus is asked of SDL and browsing opens no picker.
struct ModOptionHost {
    bool (*compact)() = nullptr;                              // the compact settings layout is in force
    float (*fit_width)(const char* label) = nullptr;           // compact: the control's width
    void (*label_right)(const char* label, float width) = nullptr;  // compact: the label, cursor at the control
    bool (*audio_buffer_slider)(const char* id, int* ms) = nullptr;
    bool (*keyboard_focus)() = nullptr;                       // a launcher window has keyboard focus
    std::function<ModFilePicker(LauncherModel*)> picker;
    std::function<ModAfterStore(LauncherModel*)> after_store;
};
void mod_option_controls_set_host(const ModOptionHost& host);

// The binding capture, shared with the launcher's event loop: the capturing
// control's ImGui id (0: none), the slot 0..2, the frame the control was last
// drawn, whether the wheel counts, and the token once an input arrived.
struct ModBindingCapture {
    uint32_t id = 0;
    int slot = 0;
    int frame = 0;
    bool allow_wheel = false;
    std::string token;
};
extern ModBindingCapture s_mod_binding_capture;
// The event loop hands every event over while a capture runs: a key press
// gives "key:<scancode>" (Escape cancels), a mouse button "mouse:<n>", the
// wheel "wheel:up"/"wheel:down" when allowed. True when the event was taken.
bool mod_binding_capture_event(const SDL_Event& event);

void mod_option_control(const char* label);
bool draw_mod_integer_option(const RecompLauncherCModOption& option, char* value, size_t cap, bool audio_buffer);
bool draw_mod_binding_option(const RecompLauncherCModOption& option, char* value, size_t cap);
// The feature id is null for package options.
bool draw_mod_text_option(LauncherModel* model, const char* package_id, const char* feature_id,
                          const RecompLauncherCModOption& option, char* value, size_t cap);
// Opens the picker for a text option with a registered descriptor; a typed
// but unstored value (pending, may be null) is stored first.
void rui_mod_text_browse(const RecompLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, const char* title, const ModFilePicker& picker,
                         const ModAfterStore& after, const char* pending_value);

// The panel of that name when the null-terminated list names it and it is
// available for the model; else null.
const LauncherPanel* find_composed(const char* const* names, const char* name, LauncherModel* model);

// ---- The rules the controls follow, on their own ----
// A value text as the integer control shows it: base 10, else min; clamped.
int64_t mod_integer_shown_value(const char* text, int64_t min, int64_t max);
// Clamped to min..max and snapped down onto the step grid from min.
int64_t mod_integer_commit_value(int64_t value, int64_t min, int64_t max, int64_t step);
// Decimals a slider shows for a divisor of 2 or more: 1 for 2..19, 2 for
// 20..199, and one more for each further factor of ten.
int mod_slider_decimals(int64_t divisor);
// The button text of a binding token ("Add..." for none).
std::string mod_binding_token_text(const std::string& token);
// The value text of three slots: trailing "none" slots dropped.
std::string mod_binding_join(const std::string& a, const std::string& b, const std::string& c);
