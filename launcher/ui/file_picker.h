// Every path the launcher asks the player for goes through one request and
// one entry point: the desktop's dialog when there is one, else (or when the
// request asks for it) a browser drawn inside the launcher window that works
// with keyboard and gamepad alone. UI thread only.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

enum PickKind : int { kPickOpen = 0, kPickSave = 1, kPickFolder = 2 };

struct PickRequest {
    int kind = kPickOpen;
    std::string title;                  // empty: the kind's own title
    std::vector<std::string> patterns;  // "*.cue"; empty: every file
    std::string description;            // one line naming the patterns
    std::string initial_path;           // a file or folder to start in
    bool in_wizard = false;             // drawn inside the setup wizard
    bool builtin_only = false;          // never the desktop dialog; moves focus for pads
    std::function<void(const char*)> on_done;  // the path, or null on cancel

    PickRequest() = default;
    PickRequest(PickRequest&&) = default;
    PickRequest& operator=(PickRequest&&) = default;
    PickRequest(const PickRequest&) = delete;
    PickRequest& operator=(const PickRequest&) = delete;
};

struct BuiltinPicker {
    bool open = false;
    bool in_wizard = false;
    bool focus_name_field = false;
    int kind = kPickOpen;
    char title[96] = "Select file";
    // As long as any path the launcher keeps, so a file deep in folders is
    // shown and chosen whole.
    char folder[RECOMP_LAUNCHER_PATH_BYTES] = {};
    char selected[RECOMP_LAUNCHER_PATH_BYTES] = {};
    char message[256] = {};
    bool overwrite_armed = false;
    bool builtin_only = false;
    int entry_focus_countdown = 0;
    bool focus_confirm = false;
    std::vector<std::string> patterns;
    std::string description;
    std::function<void(const char*)> on_done;
};

struct PickerEntry {
    std::filesystem::path path;
    bool is_folder = false;
};

extern BuiltinPicker g_picker;
extern bool g_native_picker_failed;  // once any desktop dialog failed

void ui_pick(LauncherModel* model, PickRequest request);
void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                  const char* description, std::function<void(const char*)> on_done);
void ui_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> on_done);
void open_builtin_picker(LauncherModel* model, PickRequest&& request);
// Drawn every frame while g_picker.open; in_popup: close the host's popup on finishing.
void draw_builtin_rom_picker_contents(LauncherModel* model, const LauncherTheme& theme, bool in_popup);
bool builtin_picker_matches(const std::filesystem::path& file);
void builtin_picker_finish(const char* path);

// The browser's steps, as its controls perform them.
std::vector<PickerEntry> builtin_picker_list();  // the current folder, sorted, may set the message
void builtin_picker_check_folder();              // Enter in the folder field
void builtin_picker_up();
void builtin_picker_home();
void builtin_picker_click(const PickerEntry& entry);
void builtin_picker_edit_selected(const char* text);  // the file-name field changed
// The file-name field's text as a path: a relative name joined to the folder shown.
std::filesystem::path builtin_picker_typed_path();
const char* builtin_picker_confirm_label();
void builtin_picker_confirm();
// Asks about the existing file the name field holds, as the first press of
// Save does: the message, and the next press replaces it.
void builtin_picker_ask_overwrite();
