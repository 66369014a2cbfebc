// What differs between the console families the launcher serves: one
// constant record per family. The model points at one of them; every
// operation that differs by family reads the record instead of testing the
// family. A null profile (a model never initialised) reads as the defaults
// each reader names.
#pragma once

#include <cstdint>

struct LauncherModel;

struct LauncherProfileButton {
    const char* label;
    int32_t id;
};

struct LauncherControllerTypeRow {
    int32_t id;
    const char* label;
    int32_t button_count;
};

struct LauncherSystemProfile {
    const char* key;            // also the theme key
    const char* platform_name;  // the name that selects this profile
    const char* media_noun;
    const LauncherProfileButton* buttons;  // in binding order
    int32_t button_count;
    const char* pad_picture;
    const char* analog_pad_picture;   // null: none
    const char* digital_pad_picture;  // null: none
    int32_t player_limit;
    const LauncherControllerTypeRow* controller_types;  // null: none
    int32_t controller_type_count;
    int32_t pak_ports_unlimited;
    int32_t tabbed_dashboard;
    int32_t card_kinds;
    int32_t card_tab_count;
    bool (*card_inspect)(LauncherModel* model, int slot);  // null: none
    int32_t widescreen_cells;
    int32_t disc_platform;
    bool (*verify)(LauncherModel* model, const char* path);  // null: none
    int32_t region_row;
    uint32_t hotkey_mask;
    const char* const* dashboard_panels;   // null-terminated
    const char* const* settings_panels;    // null-terminated
    const char* const* controller_panels;  // null-terminated
    const char* const* screen_kinds;       // null: the four default kinds
    int32_t screen_kind_count;
    const char* const* content_patterns;
    int32_t content_pattern_count;
    const char* content_description;
    const char* const* renderer_labels;  // two labels; null: none
    int32_t no_audio_rate_row;
    const char* brand_image;  // null: none
    int32_t binding_slots;  // keys per button: 1, or 2 with an alternate
    bool pad_bindings;      // the family binds gamepad inputs as well as keys
    // Optional binding grid: button indices column by column; null: the
    // buttons in index order.
    const int32_t* button_grid;
    int32_t grid_columns;
    int32_t grid_rows;
    const char* wordmark_image;  // beside the header's brand mark, under assets/img/; null: none
};

// The hotkey mask without a profile.
inline constexpr uint32_t kLauncherDefaultHotkeyMask = 0x7FF;

extern const LauncherSystemProfile kSystemProfilePsx;
extern const LauncherSystemProfile kSystemProfilePs2;
extern const LauncherSystemProfile kSystemProfileSnes;
extern const LauncherSystemProfile kSystemProfileN64;
extern const LauncherSystemProfile kSystemProfileGenesis;
extern const LauncherSystemProfile kSystemProfileGba;
extern const LauncherSystemProfile kSystemProfileNes;
extern const LauncherSystemProfile kSystemProfileGbc;
extern const LauncherSystemProfile kSystemProfileGb;
extern const LauncherSystemProfile kSystemProfileNds;
extern const LauncherSystemProfile kSystemProfile3do;
extern const LauncherSystemProfile kSystemProfile_smsgg;
extern const LauncherSystemProfile kSystemProfile_vb;
extern const LauncherSystemProfile kSystemProfileCdi;

// The profile for a host's platform name, compared without regard to case.
// A null name takes the PlayStation's profile when the host offers what only
// a PlayStation host offers (psx_hints), else SUPER NINTENDO's; an unknown
// name takes SUPER NINTENDO's. Never null.
const LauncherSystemProfile* launcher_system_profile_for(const char* platform_name, bool psx_hints);
