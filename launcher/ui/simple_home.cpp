#include "launcher/ui/simple_home.h"

#include "launcher/model/cards.h"
#include "launcher/model/discs.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/model/links.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/ui/panels.h"
#include "launcher/model/system_profiles.h"
#include "platform/utf8_text.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace simple_home {

State g;
std::string g_last_dir;

namespace {

fs::path native(const std::string& utf8) { return Tamarind::platform::utf8_path(utf8); }

std::string utf8(const fs::path& p) { return Tamarind::platform::path_utf8(p); }

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const char* saves_folder(const LauncherModel* m) { return m && m->profiles_folder ? m->profiles_folder : ""; }

// Disc images are tried one after another; a folder full of other games'
// images must not keep the first frame busy for long.
constexpr int kMaxCandidates = 24;

}  // namespace

void remember_dir(const char* path) {
    if (!path || !path[0]) return;
    g_last_dir = utf8(native(path).parent_path());
}

std::string dialog_dir() {
    if (!g_last_dir.empty()) return g_last_dir;
    // USERPROFILE names the user's own folder where it exists (Windows' name
    // for it); elsewhere HOME does.
    for (const char* name : {"USERPROFILE", "HOME"}) {
        const char* folder = std::getenv(name);
        if (folder && folder[0]) return folder;
    }
    return "";
}

bool open_folder(const std::string& folder, std::string* reason) {
    std::error_code ec;
    fs::create_directories(native(folder), ec);  // a failure shows as the open's reason
    std::string url, error;
    if (!launcher_directory_url(folder.c_str(), url, error)) {
        if (reason) *reason = error;
        return false;
    }
    const char* dry = std::getenv("VAZEVO_ZE_LOG_OPEN_FOLDER");
    std::fprintf(stderr, "[launcher] open folder%s: SDL_OpenURL(\"%s\")\n", dry ? " (not run: no desktop session)" : "",
                 url.c_str());
    if (dry) return true;
    // SDL hands the address to the desktop's opener as an argument, no shell.
    if (launcher_open_directory_url(url)) return true;
    const char* why = SDL_GetError();
    if (reason) *reason = why && why[0] ? why : "The file manager could not be opened.";
    return false;
}

bool press_from_gamepad() { return launcher_pad_south_pressed(); }

void mark_save(LauncherModel* model, const std::string& path) {
    if (!model) return;
    launcher_model_set_memcard_path(model, 0, path.c_str());
    if (model->settings.memcard_enabled[0] < 0) model->settings.memcard_enabled[0] = 1;
}

std::vector<std::string> import_patterns() {
    std::vector<std::string> out;
    const std::string ext = rui_saves::extension();
    if (ext != ".sav" && ext != ".mcd") out.push_back("*" + ext);
    for (const char* p : {"*.sav", "*.mcd", "*.mcr", "*.mc", "*.srm", "*.gme", "*.vgs", "*.vmp", "*.mcs", "*.psx",
                          "*.psv"})
        out.push_back(p);
    return out;
}

void finish_import(LauncherModel* model, const char* path) {
    if (!model || !path || !path[0]) return;
    remember_dir(path);
    const rui_saves::Result r = rui_saves::import_file(saves_folder(model), path);
    g.status_message = r.message;
    g.status_ok = r.ok;
    if (!r.ok) return;
    mark_save(model, r.path);
    g.refresh_requested = true;
}

void do_import(LauncherModel* model) {
    if (!model) return;
    PickRequest r;
    r.kind = kPickOpen;
    r.title = "Import a save file";
    r.patterns = import_patterns();
    r.description = launcher_model_standalone(model) ? "Save files"
                                                     : "Save files (.sav .mcd .mcr .mc .srm .gme .mcs .psv)";
    r.initial_path = dialog_dir();
    r.builtin_only = press_from_gamepad();
    r.on_done = [model](const char* path) { finish_import(model, path); };
    ui_pick(model, std::move(r));
}

void finish_export(LauncherModel* model, const std::string& profile_path, const char* path) {
    if (!model || !path || !path[0]) return;
    remember_dir(path);
    const rui_saves::Result r = rui_saves::export_to(profile_path, path, false);
    if (!r.ok && rui_saves::exists(path) && !rui_saves::same_file(path, profile_path)) {
        // Another file is in the way: the Replace dialog asks first.
        g.export_destination = path;
        g.target_path = profile_path;
        g.open_replace_popup = true;
        return;
    }
    g.status_message = r.message;
    g.status_ok = r.ok;
}

void do_export(LauncherModel* model, const std::string& profile_path, const std::string& name) {
    if (!model) return;
    const std::string ext = rui_saves::extension();
    PickRequest r;
    r.kind = kPickSave;
    r.title = "Export save as";
    r.patterns = {"*" + ext};
    r.description = "Save file (" + ext + ")";
    const std::string suggested = name + ext;
    const std::string dir = dialog_dir();
    const std::string start = dir.empty() ? suggested : utf8(native(dir) / native(suggested));
    r.initial_path = start;
    r.builtin_only = press_from_gamepad();
    r.on_done = [model, profile_path](const char* path) { finish_export(model, profile_path, path); };
    ui_pick(model, std::move(r));
    if (g_picker.open && g_picker.kind == kPickSave && !g_picker.selected[0])
        std::snprintf(g_picker.selected, sizeof g_picker.selected, "%s", start.c_str());
}

bool content_present(const LauncherModel* m) { return m && m->rom_chosen && m->rom_path[0]; }

bool content_usable(const LauncherModel* m) {
    if (!content_present(m) || std::strcmp(m->rom_size_text, "--") == 0) return false;
    if (m->system_profile && m->system_profile->disc_platform) return m->disc_verdict != 0 && m->disc_verdict != 3;
    return true;
}

std::string program_folder() {
    // Relative asset names resolve against the assets folder's parent, which
    // is the program's folder only while an "assets" folder sits beside the
    // program: the folder the program runs from is asked first.
    const char* running = launcher_program_folder();
    if (running && running[0]) return running;
    return asset("");
}

std::vector<std::string> disc_search_folders(const LauncherModel* model) {
    const char* data_folder =
        model && model->simple_home && model->simple_home->file_names[4] ? model->simple_home->file_names[4] : "";
    std::vector<std::string> out;
    auto add_three = [&](const fs::path& base) {
        if (data_folder[0]) out.push_back(utf8(base / native(data_folder)));
        out.push_back(utf8(base));
        out.push_back(utf8(base / "disc"));
    };
    add_three(native(program_folder()));
    const char* image = std::getenv("RECOMP_APPIMAGE_PATH");
    if (image && image[0]) add_three(native(image).parent_path());
    return out;
}

void autodetect_disc(LauncherModel* model) {
    if (!model) return;
    int tried = 0;
    for (const std::string& folder : disc_search_folders(model)) {
        std::error_code ec;
        fs::directory_iterator it(native(folder), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (tried > kMaxCandidates - 1) break;
            const std::string ext = lower_ascii(utf8(it->path().extension()));
            if (ext != ".cue" && ext != ".chd") continue;
            ++tried;
            launcher_model_set_rom(model, utf8(it->path()).c_str());
            if (content_usable(model)) {
                g.found_beside_program = true;
                return;
            }
        }
        if (tried > kMaxCandidates - 1) break;
    }
    if (tried > 0) launcher_model_set_rom(model, "");  // no rejected image stays chosen
}

}  // namespace simple_home
