// The NES keyboard bindings in keybinds.ini (unless the caller names
// another file): the 8 pad buttons of players 1..4 by SDL key name in
// [player1]..[player4], the light-gun switches in [zapper] and the 12 keys
// of the 3D camera in [camera]. Loads on first use (writing a commented
// template when the file is missing); every change sets its own lines
// through the INI key writer, keeping the rest of the file. Players 0..3,
// buttons 0..7 (up, down, left, right, a, b, start, select), camera actions
// 0..11. Launcher thread only.
#pragma once

#include <cstdint>

inline constexpr int kRuiNesPlayers = 4;
inline constexpr int kRuiNesButtons = 8;
inline constexpr int kRuiNesCameraActions = 12;

// Unloaded again (tests).
void rui_nes_binds_forget();

extern "C" {

void rui_nes_binds_init(const char* path);
int32_t rui_nes_binds_get(const char* path, int player, int button);
void rui_nes_binds_set(const char* path, int player, int button, int32_t code);
int32_t rui_nes_binds_default(int player, int button);
void rui_nes_binds_reset(const char* path, int player);
void rui_nes_zapper_get(const char* path, int32_t* mouse, int32_t* crosshair);
void rui_nes_zapper_set(const char* path, int32_t mouse, int32_t crosshair);
int32_t rui_nes_camera_bind_get(const char* path, int action);
void rui_nes_camera_bind_set(const char* path, int action, int32_t code);
void rui_nes_camera_bind_reset(const char* path);

}  // extern "C"
