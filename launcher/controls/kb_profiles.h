// Keyboard profiles: one player's keys saved under a name as a small INI
// file in a profile folder every game on the framework shares. Lists,
// saves, loads, renames and deletes profiles and tells which profile a
// player's keys equal. Works on any key store through an adapter; the
// PlayStation store's adapters are here. "Default" stands for the defaults
// and is never a file. Launcher thread only.
#pragma once

#include <cstdint>

struct RuiKbpAdapter {
    const char* id;           // platform id: "psx", "ps2", ...
    const char* env_dir;      // variable naming the profile folder itself, or null
    const char* appdata_dir;  // sub-path under the user data folder, or null
    const void* context;      // the adapter's own data; never read here
    int32_t players;
    int32_t inputs;  // 1..32
    int32_t slots;   // 1 or 2
    const char* const* input_ids;
    int32_t (*get)(const RuiKbpAdapter*, const char* host, int player, int input, int slot);
    int32_t (*default_key)(const RuiKbpAdapter*, int player, int input, int slot);
    // keys: inputs x slots codes, input-major.
    void (*apply)(const RuiKbpAdapter*, const char* host, int player, const int32_t* keys);
    void (*reset)(const RuiKbpAdapter*, const char* host, int player);
    int (*save_file)(const RuiKbpAdapter*, const char* host, int player, const char* path);
    int (*load_file)(const RuiKbpAdapter*, const char* host, int player, const char* path);
    int (*matches_file)(const RuiKbpAdapter*, const char* host, int player, const char* path);
    int (*is_default)(const RuiKbpAdapter*, const char* host, int player);
    // The ids an earlier release wrote for the same inputs, or null. A file
    // that uses them (and none of the current ids that differ) is read by
    // them, and a profile of the folder is then rewritten with the current ids.
    const char* const* former_ids = nullptr;
};

inline constexpr int kKbpNameBytes = 33;  // 32 characters and the terminator

extern "C" {

const RuiKbpAdapter* rui_psx_kb_adapter(const char* id);
// The adapter's profile folder; 1 on success, else 0 with out emptied.
int rui_kbp_dir(const RuiKbpAdapter* adapter, char* out, int size);
// 0 valid, 1 invalid, 2 reserved ("Default").
int rui_kbp_check_name(const char* name);
// "Default" first, then the folder's profiles sorted; the entries filled.
int rui_kbp_list(const char* folder, char (*out)[kKbpNameBytes], int max);
int rui_kbp_save_as(const RuiKbpAdapter* adapter, const char* folder, const char* name, const char* host, int player,
                    int replace);
int rui_kbp_load(const RuiKbpAdapter* adapter, const char* folder, const char* name, const char* host, int player);
int rui_kbp_load_file(const RuiKbpAdapter* adapter, const char* host, int player, const char* path);
int rui_kbp_rename(const char* folder, const char* old_name, const char* new_name);
int rui_kbp_delete(const char* folder, const char* name);
int rui_kbp_in_use(const RuiKbpAdapter* adapter, const char* folder, const char* host, int player, char* out,
                   int size);
// Forgets every cached in-use answer (the folder changed from outside).
void rui_kbp_invalidate(void);

}  // extern "C"

#include <string>
#include <vector>

// The generic profile file of an adapter without its own reader and writer:
// the player's keys read from a file's text (inputs x slots codes,
// input-major; false when the file gives none for the player), and the text
// written for the player's current keys.
bool rui_kbp_read_profile_text(const RuiKbpAdapter* adapter, int player, const std::string& text,
                               std::vector<int32_t>* keys);
std::string rui_kbp_profile_text(const RuiKbpAdapter* adapter, const char* host, int player);
