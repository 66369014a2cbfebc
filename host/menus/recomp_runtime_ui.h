/* The in-game menu model: a renderer-independent list of settings and
 * commands grouped into sections, pages and folders, driven by seven
 * navigation inputs. Front ends fill it with items and answer its callbacks
 * (every value is read and written through them); renderers draw its state.
 *
 * A procedural interface over a record the model allocates. Every function
 * accepts a null model and then does nothing (queries answer 0, null or an
 * empty text). The model has no lock: its owner serialises every call with
 * its drawing. */
#ifndef TAMARIND_HOST_RECOMP_RUNTIME_UI_H
#define TAMARIND_HOST_RECOMP_RUNTIME_UI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RUI_ITEM_TOGGLE = 0,
    RUI_ITEM_RANGE = 1,
    RUI_ITEM_CHOICE = 2,
    RUI_ITEM_ACTION = 3,
    RUI_ITEM_TEXT = 4,
};

/* Navigation inputs (the kind of recomp_runtime_ui_handle_input). */
enum {
    RUI_INPUT_MENU = 0,   /* open or close */
    RUI_INPUT_BACK = 1,   /* out one level; closes at the section list */
    RUI_INPUT_UP = 2,     /* previous row or section */
    RUI_INPUT_DOWN = 3,   /* next row or section */
    RUI_INPUT_LEFT = 4,   /* decrease, previous choice */
    RUI_INPUT_RIGHT = 5,  /* increase, next choice */
    RUI_INPUT_ACCEPT = 6, /* enter, toggle, run, edit */
};

enum { RUI_LAYOUT_TOUCH = 1u };
enum { RUI_NAV_SKIP_DISABLED = 1u };

/* Status times in frames of 1/60 s. */
enum { RUI_STATUS_MESSAGE_FRAMES = 180, RUI_STATUS_ACK_FRAMES = 90 };

enum {
    RUI_FOLDER_DEPTH_MAX = 8,
    RUI_FOLDER_PATH_BYTES = 192,
    RUI_STATUS_BYTES = 128,
    RUI_EDIT_BYTES = 128,
    RUI_TOAST_TITLE_BYTES = 96,
    RUI_TOAST_BODY_BYTES = 320,
    RUI_ROW_TEXT_BYTES = 96,
};

/* One menu entry. The caller's array must outlive the model, which never
 * copies or changes it. */
typedef struct RecompRuntimeUiItem {
    const char* id;      /* "display.fullscreen"; owners recognise items by it */
    const char* section; /* "Graphics" or "Graphics/Advanced"; null or empty: "Settings" */
    const char* label;
    const char* help;
    uint32_t kind; /* RUI_ITEM_* */
    int32_t min;
    int32_t max;
    int32_t step;                /* ranges; below 1 acts as 1 */
    const char* const* choices;  /* labels of a choice, or null */
    size_t choice_count;
    const int32_t* values; /* value of each label, or null: label i is min + i */
} RecompRuntimeUiItem;

typedef int (*RecompRuntimeUiGetValue)(void* user, const RecompRuntimeUiItem* item, int* out);
typedef int (*RecompRuntimeUiSetValue)(void* user, const RecompRuntimeUiItem* item, int value);
typedef int (*RecompRuntimeUiAction)(void* user, const RecompRuntimeUiItem* item);
typedef int (*RecompRuntimeUiEnabled)(void* user, const RecompRuntimeUiItem* item);
typedef void (*RecompRuntimeUiChanged)(void* user);
typedef void (*RecompRuntimeUiVisibility)(void* user, int open);
typedef int (*RecompRuntimeUiGetText)(void* user, const RecompRuntimeUiItem* item, char* buf, size_t size);
typedef int (*RecompRuntimeUiSetText)(void* user, const RecompRuntimeUiItem* item, const char* text);

typedef struct RecompRuntimeUiDesc {
    const char* title;    /* null shows "Settings" */
    const char* subtitle; /* may be null */
    const RecompRuntimeUiItem* items;
    size_t item_count;
    void* user;
    RecompRuntimeUiGetValue get_value;
    RecompRuntimeUiSetValue set_value;
    RecompRuntimeUiAction action;
    RecompRuntimeUiEnabled enabled; /* null: always enabled */
    RecompRuntimeUiChanged changed;
    RecompRuntimeUiVisibility visibility;
    RecompRuntimeUiGetText get_text;
    RecompRuntimeUiSetText set_text;
    const char* theme_key;   /* handed to launcher_theme_for_game */
    const char* accept_hint; /* null: "Select" */
    const char* back_hint;   /* null: "Back" */
    uint32_t layout_flags;   /* RUI_LAYOUT_TOUCH */
    uint8_t nav_flags;       /* RUI_NAV_SKIP_DISABLED */
} RecompRuntimeUiDesc;

typedef struct RecompRuntimeUi {
    /* The descriptor, copied at creation. */
    const char* title;
    const char* subtitle;
    const RecompRuntimeUiItem* items;
    size_t item_count;
    void* user;
    RecompRuntimeUiGetValue get_value;
    RecompRuntimeUiSetValue set_value;
    RecompRuntimeUiAction action;
    RecompRuntimeUiEnabled enabled;
    RecompRuntimeUiChanged changed;
    RecompRuntimeUiVisibility visibility;
    RecompRuntimeUiGetText get_text;
    RecompRuntimeUiSetText set_text;
    const char* theme_key;
    const char* accept_hint;
    const char* back_hint;
    uint32_t layout_flags;
    uint8_t nav_flags;

    char** sections; /* names in order of first appearance, owned */
    size_t section_count;
    size_t section;    /* current section */
    size_t row;        /* selected row of the current page */
    uint32_t open;
    uint32_t in_page;  /* 0 the section list, 1 the current section's page */
    uint32_t pointer_pending;
    uint32_t pointer_target;
    size_t pointer_row;
    char folder_path[RUI_FOLDER_PATH_BYTES];
    size_t folder_depth;
    size_t folder_rows[RUI_FOLDER_DEPTH_MAX];
    uint32_t status_frames;
    float status_carry;
    char status[RUI_STATUS_BYTES];
    /* Tables of the standard item set, freed with the model. */
    RecompRuntimeUiItem* owned_items;
    const char** owned_labels;
    int32_t* owned_values;
    const char** confirm_texts; /* press-again prompt of each item, or null */
    const RecompRuntimeUiItem* pending_confirm;
    uint32_t text_editing;
    char edit_buffer[RUI_EDIT_BYTES];
    float dim;     /* 0..1, 150/255 at first */
    float opacity; /* 0..1, 1 at first */
    char toast_title[RUI_TOAST_TITLE_BYTES];
    char toast_body[RUI_TOAST_BODY_BYTES];
} RecompRuntimeUi;

typedef struct RecompRuntimeUiRow {
    const RecompRuntimeUiItem* item; /* null for a section or folder row */
    char label[RUI_ROW_TEXT_BYTES];
    char value[RUI_ROW_TEXT_BYTES];
    int enabled;
} RecompRuntimeUiRow;

/* ---- The model: creation, sections, pages and folders ---- */

/* Null for a null descriptor, no items, or no memory. Starts closed. */
RecompRuntimeUi* recomp_runtime_ui_create(const RecompRuntimeUiDesc* desc);
/* Tells visibility(0) first when open. */
void recomp_runtime_ui_destroy(RecompRuntimeUi* ui);
int recomp_runtime_ui_is_open(const RecompRuntimeUi* ui);
/* The current page's title with " > " between folders. */
void recomp_runtime_ui_page_title(const RecompRuntimeUi* ui, char* out, size_t size);
size_t recomp_runtime_ui_page_entry_count(const RecompRuntimeUi* ui);
/* The item of a page entry, or null for a folder (whose name goes to name)
 * and for an index out of range. */
const RecompRuntimeUiItem* recomp_runtime_ui_page_entry(const RecompRuntimeUi* ui, size_t index, char* name,
                                                        size_t size);
size_t recomp_runtime_ui_section_item_count(const RecompRuntimeUi* ui, size_t section);
const RecompRuntimeUiItem* recomp_runtime_ui_section_item(const RecompRuntimeUi* ui, size_t section, size_t n);
void recomp_runtime_ui_enter_section(RecompRuntimeUi* ui, size_t section);
int recomp_runtime_ui_open_section(RecompRuntimeUi* ui, const char* name);
void recomp_runtime_ui_leave_section(RecompRuntimeUi* ui);
int recomp_runtime_ui_enter_folder(RecompRuntimeUi* ui, size_t row);
int recomp_runtime_ui_leave_folder(RecompRuntimeUi* ui);
size_t recomp_runtime_ui_view_row_count(const RecompRuntimeUi* ui);
size_t recomp_runtime_ui_view_selected_row(const RecompRuntimeUi* ui);
int recomp_runtime_ui_view_row(const RecompRuntimeUi* ui, size_t index, RecompRuntimeUiRow* out);
int recomp_runtime_ui_item_enabled(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item);
int recomp_runtime_ui_current_value(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, int* out);
void recomp_runtime_ui_current_text(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, char* buf,
                                    size_t size);
/* The value as the software renderer and view rows show it (at most 95
 * characters). */
void recomp_runtime_ui_value_text(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, char* out,
                                  size_t size);

/* ---- Interaction ---- */

void recomp_runtime_ui_open(RecompRuntimeUi* ui);
void recomp_runtime_ui_close(RecompRuntimeUi* ui);
/* Whether the input was consumed; repeat is non-zero for auto-repeats. */
int recomp_runtime_ui_handle_input(RecompRuntimeUi* ui, uint32_t kind, int pressed, uint32_t repeat);
void recomp_runtime_ui_adjust_current(RecompRuntimeUi* ui, int direction, int activate, int repeat);
/* Press-twice guard for owners: 1 on the second press while the prompt is
 * still shown. */
int recomp_runtime_ui_confirm(RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, const char* prompt);
void recomp_runtime_ui_set_status(RecompRuntimeUi* ui, const char* text);
void recomp_runtime_ui_set_toast(RecompRuntimeUi* ui, const char* title, const char* body);
int recomp_runtime_ui_toast_visible(const RecompRuntimeUi* ui);
int recomp_runtime_ui_commit_text(RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, const char* text);
int recomp_runtime_ui_wants_text_input(const RecompRuntimeUi* ui);
void recomp_runtime_ui_set_backdrop(RecompRuntimeUi* ui, float dim, float opacity);

/* ---- The standard item set ---- */

enum {
    RUI_STD_FULLSCREEN = 0,
    RUI_STD_WINDOW_SCALE = 1,
    RUI_STD_VIEW_MODE = 2,
    RUI_STD_WIDESCREEN_HUD = 3,
    RUI_STD_INTEGER_SCALE = 4,
    RUI_STD_LINEAR_FILTER = 5,
    RUI_STD_TEXTURE_FILTER = 6,
    RUI_STD_RESOLUTION_SCALE = 7,
    RUI_STD_COLOR_CORRECTION = 8,
    RUI_STD_LCD_GHOSTING = 9,
    RUI_STD_AUDIO_ENABLED = 10,
    RUI_STD_VOLUME = 11,
    RUI_STD_RESUME = 12,
    RUI_STD_SAVE_STATE = 13,
    RUI_STD_LOAD_STATE = 14,
    RUI_STD_RESET = 15,
    RUI_STD_FMV_FILTER = 16,
    RUI_STD_RETURN_TO_LAUNCHER = 17,
    RUI_STD_QUIT = 18,
    RUI_STD_MENU_BACKDROP = 19, /* two items: game dimming and menu opacity */
    RUI_STD_PAUSE_IN_MENU = 20,
    RUI_STD_STATE_SLOT = 21,
};

typedef struct RecompRuntimeUiStandardDesc {
    RecompRuntimeUiDesc head; /* its items and item_count are ignored */
    uint64_t item_mask;       /* bit n: RUI_STD_* n */
    uint32_t view_mode_options; /* bit 1: "16:9 fixed"; bit 2: "Adaptive" */
    const char* native_label;
    const char* fixed_label;
    const char* adaptive_label;
    int32_t window_scale_max;     /* 0 or less: 8 */
    int32_t resolution_scale_max; /* 0 or less: 8 */
    const RecompRuntimeUiItem* extra_items; /* appended, copied by value */
    size_t extra_count;
    int32_t state_slots; /* 0 or less: 10 */
} RecompRuntimeUiStandardDesc;

RecompRuntimeUi* recomp_runtime_ui_create_standard(const RecompRuntimeUiStandardDesc* desc);

/* ---- Renderers ---- */

/* Draws into 0xAARRGGBB pixels (stride in bytes) with bitmap text: the whole
 * menu when open, else only the toast when one is set. */
void recomp_runtime_ui_render_argb8888(RecompRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride);
/* Pointer input on the software renderer's layout: phase 1 press, 0
 * release, negative cancel. 1 while the menu is open. */
int recomp_runtime_ui_handle_pointer(RecompRuntimeUi* ui, int width, int height, int x, int y, int phase);
/* Draws with Dear ImGui inside a frame the caller began (nothing without a
 * current context). */
void recomp_runtime_ui_render_imgui(RecompRuntimeUi* ui);

#ifdef __cplusplus
}
#endif

#endif
