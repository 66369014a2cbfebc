// Smallest form of what the panel table names of the launcher's pages: the
// pages themselves are not built yet, so every panel draws nothing and the
// panels that hang on a host offer are never available. The assets folder
// resolves to the base folder's "assets" when that exists, else the base.
#include "launcher/launcher_panels.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

bool avail_identity(const LauncherModel*) { return false; }
bool avail_input(const LauncherModel*) { return false; }
bool avail_solar(const LauncherModel*) { return false; }
bool avail_save(const LauncherModel*) { return false; }
bool avail_tpak(const LauncherModel*) { return false; }
void panel_game_draw(LauncherModel*, const LauncherTheme*) {}
void panel_controller_draw(LauncherModel*, const LauncherTheme*) {}
void panel_identity_draw(LauncherModel*, const LauncherTheme*) {}
void panel_save_draw(LauncherModel*, const LauncherTheme*) {}
void panel_tpak_draw(LauncherModel*, const LauncherTheme*) {}
void panel_video_draw(LauncherModel*, const LauncherTheme*) {}
void panel_audio_draw(LauncherModel*, const LauncherTheme*) {}
void panel_input_draw(LauncherModel*, const LauncherTheme*) {}
void panel_system_draw(LauncherModel*, const LauncherTheme*) {}
void panel_solar_draw(LauncherModel*, const LauncherTheme*) {}
void panel_hotkeys_draw(LauncherModel*, const LauncherTheme*) {}
void panel_controller_config_draw(LauncherModel*, const LauncherTheme*) {}

extern "C" int launcher_assets_dir_resolve(const char* base, char* out, int out_size) {
    if (!out || out_size <= 0) return 0;
    out[0] = '\0';
    if (!base || !base[0] || std::strlen(base) > 4095) return 0;
    std::string b = base;
    while (b.size() > 1 && (b.back() == '/' || b.back() == '\\')) b.pop_back();
    std::error_code ec;
    const std::string with = b + "/assets";
    const std::string& chosen = std::filesystem::is_directory(std::filesystem::path(with), ec) ? with : b;
    if (static_cast<int>(chosen.size()) + 1 > out_size) return 0;
    std::memcpy(out, chosen.c_str(), chosen.size() + 1);
    return static_cast<int>(chosen.size());
}
