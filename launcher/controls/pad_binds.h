// Which gamepad control drives each emulated pad input, per physical pad,
// in input.ini (the file the runtime reads): the pads the player has used
// with their names and dead zones, one pad's mapping changed at a time, the
// file written back after every change. Sections the store does not own
// ([controller], comments, pads it cannot hold) stay as they are. Serves any
// pad family through a constant description; the rui_psx_pad_binds_ forms
// bind the PlayStation pad's. Launcher thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct RuiPadFamily {
    const char* const* keys;      // input keys, in input order
    const char* const* defaults;  // default source of each input (null: empty)
    int count;                    // inputs; at most 24 are used
    int heal_count;               // d-pad inputs the heal looks at
    int default_deadzone;         // percent, for a new pad
    int key_width;                // key column width; 0 or less: the longest key, at least 11
    const char* header;           // the top of a file that holds nothing else worth keeping
    const char* const* stick_prefixes;  // null-terminated, or null
    int heal_start;               // first d-pad input
};

extern const RuiPadFamily kPsxPadFamily;

inline constexpr int kRuiPadMaxStores = 4;
inline constexpr int kRuiPadMaxPads = 16;
inline constexpr size_t kRuiPadKeyLimit = 39;

// The text a store would write over old_text now (tests and the fuzz
// target read it back).
std::string rui_pad_binds_file_text(const RuiPadFamily* family, const char* path, std::string_view old_text);

extern "C" {

void rui_pad_binds_init(const RuiPadFamily* family, const char* path);
void rui_pad_binds_set(const RuiPadFamily* family, const char* path, const char* key, int input, int kind, int code,
                       int direction);
void rui_pad_binds_reset(const RuiPadFamily* family, const char* path, const char* key);
void rui_pad_binds_remember(const RuiPadFamily* family, const char* path, const char* key, const char* name,
                            int deadzone);
void rui_pad_binds_save_profile(const RuiPadFamily* family, const char* path, const char* key, const char* name,
                                int custom, int deadzone);
void rui_pad_binds_rename(const RuiPadFamily* family, const char* path, const char* key, const char* name);
void rui_pad_binds_delete(const RuiPadFamily* family, const char* path, const char* key);
int rui_pad_binds_label(const RuiPadFamily* family, const char* path, const char* key, int input, char* out,
                        int size);
int rui_pad_binds_known_count(const RuiPadFamily* family, const char* path);
int rui_pad_binds_known_at(const RuiPadFamily* family, const char* path, int index, char* key_out, int key_size,
                           char* label_out, int label_size);
void rui_pad_binds_name(const RuiPadFamily* family, const char* path, const char* key, char* out, int size);
int rui_pad_binds_name_is_custom(const RuiPadFamily* family, const char* path, const char* key);
int rui_pad_binds_deadzone(const RuiPadFamily* family, const char* path, const char* key);
// The file beside base named file_name; out is left empty when the path
// does not fit (a cut path would name another file, in another folder).
void rui_pad_binds_sibling_path(const char* base, const char* file_name, char* out, int size);

void rui_psx_pad_binds_init(const char* path);
int rui_psx_pad_binds_label(const char* path, const char* key, int input, char* out, int size);
void rui_psx_pad_binds_set(const char* path, const char* key, int input, int kind, int code, int direction);
void rui_psx_pad_binds_reset(const char* path, const char* key);
void rui_psx_pad_binds_remember(const char* path, const char* key, const char* name, int deadzone);
void rui_psx_pad_binds_save_profile(const char* path, const char* key, const char* name, int custom, int deadzone);
void rui_psx_pad_binds_rename(const char* path, const char* key, const char* name);
void rui_psx_pad_binds_delete(const char* path, const char* key);
int rui_psx_pad_binds_known_count(const char* path);
int rui_psx_pad_binds_known_at(const char* path, int index, char* key_out, int key_size, char* label_out,
                               int label_size);
void rui_psx_pad_binds_name(const char* path, const char* key, char* out, int size);
int rui_psx_pad_binds_name_is_custom(const char* path, const char* key);
int rui_psx_pad_binds_deadzone(const char* path, const char* key);

}  // extern "C"

// The file beside base named file_name, whole ("" without a name).
std::string rui_pad_binds_sibling(std::string_view base, const char* file_name);

// Every store free again (tests).
void rui_pad_binds_forget();
