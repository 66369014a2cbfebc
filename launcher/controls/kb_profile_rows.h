// The keyboard-profile row under the Controller view's keyboard table: put
// a named profile on the player, save the player's keys as one, rename or
// delete one, load keys from any profile file, and the short notes each
// operation leaves. Players are 0-based here. UI thread.
#pragma once

#include "launcher/ui/theme.h"

#include <cstdint>

struct LauncherModel;

inline constexpr int kKbRowNames = 64;

struct KbProfileRow {
    int cached_player = -1;
    uint32_t keys_stamp = 0;
    bool stale = true;
    char names[kKbRowNames][33] = {};
    int count = 0;
    char selected[33] = {};
    char in_use[33] = {};
    char edit_name[33] = {};
    bool save_requested = false, rename_requested = false, delete_requested = false;
    char note[200] = {};
    bool note_is_error = false;
    double note_until = 0.0;
};
extern KbProfileRow g_kb_profiles;

// What the name box answers for a typed name.
struct KbNameVerdict {
    bool usable;
    bool warn;         // the note shows in warn, else text_muted
    const char* note;  // " " when there is nothing to say
    bool exists;       // the trimmed name matches a listed one (ignoring case)
    char trimmed[33];
};
// renaming: the name being renamed (it does not count as existing), or null
// in the save dialog, where an existing name may be replaced.
KbNameVerdict kb_profile_name_verdict(const char* typed, const KbProfileRow& row, const char* renaming);

void kb_profile_read(LauncherModel* model, int player);
// Sets the note of an operation's result (shown for three seconds).
void kb_profile_note(int result, const char* verb, const char* name);
void draw_kb_profile_row(LauncherModel* model, const LauncherTheme& theme, int player);
void draw_kb_load_file_button(LauncherModel* model, int player);
void draw_kb_profile_notes(const LauncherTheme& theme);
