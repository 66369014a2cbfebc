// Features of other console families that the one host interface carries:
// accessory paks in the controller ports, the cartridge's native save,
// MSU-1 audio with its ROM patch, a solar sensor, integer scaling and HD
// texture packs, cartridge passwords, the light gun played with the mouse
// and a pointer used as a virtual stylus. Each is gated by the host's game
// record or the system profile; the PlayStation host offers none of them,
// so here they answer "none" (no pak ports, no blocking port). User-
// interface thread only.
#pragma once

#include <cstdint>

struct LauncherModel;

// The password record: a 7-character magic and a NUL, the version, twelve
// digits 1..8 and a check byte over the digits.
inline constexpr char kPasswordMagic[8] = "TMRPASS";
inline constexpr int kPasswordRecordBytes = 22;

extern "C" {

// ---- Accessory paks (ports at or beyond the pak count are ignored) ----
int launcher_model_pak_ports(const LauncherModel* model);
int launcher_model_tpak_enabled(const LauncherModel* model, int port);
int launcher_model_n64_pak_kind(const LauncherModel* model, int port);
void launcher_model_set_n64_pak_kind(LauncherModel* model, int port, int kind);
void launcher_model_toggle_tpak(LauncherModel* model, int port);
void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* model, int port);
void launcher_model_refresh_tpak_files(LauncherModel* model);
// The first port whose Transfer Pak lacks a readable ROM or save; -1 none.
int launcher_model_tpak_blocking_port(const LauncherModel* model);
int launcher_model_tpak_file_readable(const char* path);
// Looks at a port's (0..3) cartridge and save files again and asks the host
// what cartridge they hold; other ports are ignored.
void lm_inspect_tpak(LauncherModel* model, int port);
// The host's pak table (one kind per port: 0 none, 1 Transfer Pak, 2 Rumble
// Pak) and the mask of offered kinds; process-wide.
void recomp_launcher_set_n64_pak_options(uint32_t kind_mask, int32_t* table);
uint32_t launcher_model_n64_pak_options(const LauncherModel* model);

// ---- Native saves ----
const char* launcher_model_native_save_path(const LauncherModel* model);
// Size in bytes, -1 when the file cannot be opened.
int64_t launcher_native_save_size(const char* path);
// Replaces the native save with a copy of source; 1 when it did.
int launcher_model_import_sram(LauncherModel* model, const char* source);
// Backs the save up to "<save>.bak", then removes it; never removes a save
// whose backup failed.
void launcher_model_clear_sram(LauncherModel* model);

// ---- MSU-1, solar sensor, display extras ----
void launcher_model_toggle_msu1(LauncherModel* model);
void launcher_model_set_msu1_dir(LauncherModel* model, const char* folder);
// Whether the MSU-1 patch is still on offer.
int launcher_model_msu1_patch_offered(const LauncherModel* model);
void launcher_model_apply_msu1_patch(LauncherModel* model);
void launcher_model_skip_msu1_patch(LauncherModel* model);
void launcher_model_set_solar_zip(LauncherModel* model, const char* text);
void launcher_model_set_solar_country(LauncherModel* model, const char* text);
void launcher_model_set_solar_source(LauncherModel* model, int value);
void launcher_model_set_solar_manual_step(LauncherModel* model, int level);
void launcher_model_set_solar_full_sun(LauncherModel* model, int value);
void launcher_model_toggle_integer_scale(LauncherModel* model);
void launcher_model_toggle_hdpack(LauncherModel* model);
void launcher_model_set_hdpack_dir(LauncherModel* model, const char* folder);

// ---- Passwords, light gun, stylus ----
void launcher_model_password_reload(LauncherModel* model);
void launcher_model_password_commit(LauncherModel* model, const char* text);
void launcher_model_toggle_zapper_mouse(LauncherModel* model);
void launcher_model_toggle_zapper_crosshair(LauncherModel* model);
int launcher_model_virtual_stylus_available(const LauncherModel* model);
int launcher_model_virtual_stylus_enabled(const LauncherModel* model);
void launcher_model_toggle_virtual_stylus(LauncherModel* model);
// The name other players see online: control bytes (line breaks among them)
// dropped, since the host passes it on in files and messages; empty means
// the console's own.
void launcher_model_set_nickname(LauncherModel* model, const char* text);

}  // extern "C"

// The record's check byte over its twelve digits.
uint8_t launcher_password_check(const uint8_t digits[12]);
