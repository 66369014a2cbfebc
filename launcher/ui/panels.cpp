#include "launcher/ui/panels.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The build's own BIOS needs no system panel: there is no file to choose.
bool avail_system(const LauncherModel* model) { return launcher_model_bios_applies(model); }

const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

std::string s_assets_directory;

std::string forward_slashes(std::string p) {
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    return p;
}

bool absolute_path(const std::string& p) {
    if (!p.empty() && p[0] == '/') return true;
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/';
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) && !ec;
}

}  // namespace

const LauncherPanel* launcher_panels_all() { return kPanelRegistry; }

const LauncherPanel* launcher_panel_find(const char* id) {
    if (!id) return nullptr;
    for (const LauncherPanel* p = kPanelRegistry; p->id; ++p) {
        if (std::strcmp(p->id, id) == 0) return p;
    }
    return nullptr;
}

bool launcher_panel_available(const LauncherPanel* panel, const LauncherModel* model) {
    if (!panel) return false;
    return !panel->available || panel->available(model);
}

const char* launcher_backend_name() { return "Dear ImGui"; }

void launcher_backend_set_assets_directory(const char* dir) { s_assets_directory = dir ? dir : ""; }

std::string asset(const char* relative_path) {
    const std::string path = forward_slashes(relative_path ? relative_path : "");
    if (absolute_path(path)) return path;
    if (s_assets_directory.empty()) {
        // The program's folder as this system names it, joined as it stands
        // (a backslash in it is a file-name byte here).
        std::string base = launcher_program_folder();
        if (!base.empty() && !path.empty() && base.back() != '/') base += '/';
        return base + path;
    }
    char resolved[4096];
    if (launcher_assets_dir_resolve(s_assets_directory.c_str(), resolved, sizeof resolved) <= 0) return path;
    // The folder is the host's path as this system names it: joined as it
    // stands (a backslash is a file-name byte here).
    const std::filesystem::path folder = std::filesystem::path(resolved);
    const std::filesystem::path full = path.rfind("assets/", 0) == 0 ? folder / std::filesystem::path(path.substr(7))
                                                                      : folder.parent_path() / std::filesystem::path(path);
    return full.string();
}

bool shader_path_matches(const char* stored_path, const char* candidate) {
    if (!candidate || !candidate[0]) return false;
    const std::string stored = stored_path ? stored_path : "";
    if (same_file(stored, candidate)) return true;
    return same_file(stored, asset(candidate));
}
