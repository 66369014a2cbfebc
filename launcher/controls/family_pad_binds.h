// The gamepad mapping stores of the N64 and SNES pads: the input.ini store
// of launcher/controls/pad_binds.h with each family's inputs, default sources and
// dead zone, plus the SNES store's readers of older source tokens and of the
// SNES profile's button order. The GAME BOY ADVANCE pad's description is
// here too (the binding facade drives that store directly). Launcher thread
// only.
#pragma once

#include "launcher/controls/pad_binds.h"

extern const RuiPadFamily kN64PadFamily;
extern const RuiPadFamily kSnesPadFamily;
// Player 1's ten buttons, then the same ten again as their second sources
// (input button + 10), which have no default.
extern const RuiPadFamily kRuiGbaPadSpec;
inline constexpr int kRuiGbaPadButtons = 10;

extern "C" {

// The "input.ini" beside the bindings path.
void rui_n64_pad_binds_path(const char* bindings_path, char* out, int size);

void rui_n64_pad_binds_init(const char* path);
void rui_n64_pad_binds_set(const char* path, const char* key, int input, int kind, int code, int direction);
void rui_n64_pad_binds_reset(const char* path, const char* key);
void rui_n64_pad_binds_remember(const char* path, const char* key, const char* name, int deadzone);
void rui_n64_pad_binds_save_profile(const char* path, const char* key, const char* name, int custom, int deadzone);
void rui_n64_pad_binds_rename(const char* path, const char* key, const char* name);
void rui_n64_pad_binds_delete(const char* path, const char* key);
int rui_n64_pad_binds_known_count(const char* path);
int rui_n64_pad_binds_known_at(const char* path, int index, char* key_out, int key_size, char* label_out,
                               int label_size);
void rui_n64_pad_binds_name(const char* path, const char* key, char* out, int size);
int rui_n64_pad_binds_name_is_custom(const char* path, const char* key);
int rui_n64_pad_binds_deadzone(const char* path, const char* key);
int rui_n64_pad_binds_source(const char* path, const char* key, int input, char* out, int size);

void rui_snes_pad_binds_init(const char* path);
void rui_snes_pad_binds_set(const char* path, const char* key, int input, int kind, int code, int direction);
void rui_snes_pad_binds_reset(const char* path, const char* key);
void rui_snes_pad_binds_remember(const char* path, const char* key, const char* name, int deadzone);
void rui_snes_pad_binds_save_profile(const char* path, const char* key, const char* name, int custom, int deadzone);
void rui_snes_pad_binds_rename(const char* path, const char* key, const char* name);
void rui_snes_pad_binds_delete(const char* path, const char* key);
int rui_snes_pad_binds_known_count(const char* path);
int rui_snes_pad_binds_known_at(const char* path, int index, char* key_out, int key_size, char* label_out,
                                int label_size);
void rui_snes_pad_binds_name(const char* path, const char* key, char* out, int size);
int rui_snes_pad_binds_name_is_custom(const char* path, const char* key);
int rui_snes_pad_binds_deadzone(const char* path, const char* key);
int rui_snes_pad_binds_label(const char* path, const char* key, int input, char* out, int size);

// The store's token for an older source token (compared lower-cased, at
// most 23 characters), or null.
const char* rui_snes_pad_binds_legacy_token(const char* token);
// The store's input of a button in the SNES profile's order (Up, Down, Left,
// Right, A, B, X, Y, L, R, Start, Select); -1 outside 0..11.
int rui_snes_pad_binds_index_from_ui(int button);

}  // extern "C"
