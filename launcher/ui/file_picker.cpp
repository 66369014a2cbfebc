#include "launcher/ui/file_picker.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/pickers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

BuiltinPicker g_picker;
bool g_native_picker_failed = false;

namespace {

// A desktop dialog's answer that does not fit is no choice at all, so the
// buffer takes any path the launcher keeps.
char g_pick_buf[RECOMP_LAUNCHER_PATH_BYTES];

void copy_text(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

fs::path working_folder() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? fs::path() : cwd;
}

void change_folder(const std::string& folder) {
    copy_text(g_picker.folder, sizeof g_picker.folder, folder);
    g_picker.selected[0] = 0;
    g_picker.message[0] = 0;
}

void set_message(const char* text) { copy_text(g_picker.message, sizeof g_picker.message, text); }

// Where the browser first looks: the request's own path, the game image,
// the AppImage's folder, the home folder, the working folder.
fs::path start_location(LauncherModel* model, const std::string& initial) {
    if (!initial.empty() && (is_file(initial) || is_folder(initial))) return initial;
    const char* rom = model ? launcher_model_rom_path(model) : nullptr;
    if (rom && rom[0] && is_file(rom)) return rom;
    if (const char* app = std::getenv("RECOMP_APPIMAGE_PATH")) {
        const fs::path parent = fs::path(app).parent_path();
        if (app[0] && is_folder(parent)) return parent;
    }
    if (const char* home = std::getenv("HOME")) return home;
    return working_folder();
}

}  // namespace

void builtin_picker_finish(const char* path) {
    std::function<void(const char*)> done = std::move(g_picker.on_done);
    g_picker = BuiltinPicker();
    // Reset first, so the callback may open the next request.
    if (done) done(path);
}

void open_builtin_picker(LauncherModel* model, PickRequest&& request) {
    g_picker = BuiltinPicker();  // a request still open is dropped without its callback
    g_picker.open = true;
    g_picker.kind = request.kind;
    g_picker.in_wizard = request.in_wizard;
    g_picker.builtin_only = request.builtin_only;
    g_picker.patterns = std::move(request.patterns);
    g_picker.description = std::move(request.description);
    g_picker.on_done = std::move(request.on_done);
    std::string title = request.title;
    if (title.empty())
        title = request.kind == kPickFolder ? "Select folder" : request.kind == kPickSave ? "Save file" : "Select file";
    copy_text(g_picker.title, sizeof g_picker.title, title);

    fs::path start = start_location(model, request.initial_path);
    if (is_file(start)) {
        if (request.kind == kPickOpen || request.kind == kPickSave)
            copy_text(g_picker.selected, sizeof g_picker.selected, start.string());
        start = start.parent_path();
    }
    copy_text(g_picker.folder, sizeof g_picker.folder,
              (!start.empty() && is_folder(start) ? start : working_folder()).string());
    g_picker.focus_name_field = !request.builtin_only;
    g_picker.entry_focus_countdown = request.builtin_only ? 1 : 0;
}

void ui_pick(LauncherModel* model, PickRequest request) {
    if (!request.builtin_only && launcher_native_file_picker_available()) {
        std::vector<const char*> patterns;
        for (const std::string& p : request.patterns) patterns.push_back(p.c_str());
        const char* title = request.title.empty() ? nullptr : request.title.c_str();
        const char* description = request.description.empty() ? nullptr : request.description.c_str();
        const char* const* list = patterns.empty() ? nullptr : patterns.data();
        const int count = static_cast<int>(patterns.size());
        const char* start = request.initial_path.empty() ? nullptr : request.initial_path.c_str();
        int result = -1;
        if (request.kind == kPickOpen)
            result = launcher_try_pick_file_at(title, start, list, count, description, g_pick_buf, sizeof g_pick_buf);
        else if (request.kind == kPickSave)
            result =
                launcher_try_pick_save_file_at(title, start, list, count, description, g_pick_buf, sizeof g_pick_buf);
        else if (request.kind == kPickFolder)
            result = launcher_try_pick_folder_in(title, start, g_pick_buf, sizeof g_pick_buf);
        // A dialog program that failed is no cancel: the browser takes over.
        if (result == 0 && launcher_picker_last_error() != 0) result = -1;
        if (result == 1 || result == 0) {
            if (request.on_done) request.on_done(result == 1 ? g_pick_buf : nullptr);
            return;
        }
        g_native_picker_failed = true;
    }
    open_builtin_picker(model, std::move(request));
}

void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                  const char* description, std::function<void(const char*)> on_done) {
    PickRequest r;
    r.kind = kPickOpen;
    if (title) r.title = title;
    r.patterns = std::move(patterns);
    if (description) r.description = description;
    r.on_done = std::move(on_done);
    ui_pick(model, std::move(r));
}

void ui_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> on_done) {
    PickRequest r;
    r.kind = kPickFolder;
    if (title) r.title = title;
    r.on_done = std::move(on_done);
    ui_pick(model, std::move(r));
}

bool builtin_picker_matches(const fs::path& file) {
    if (g_picker.patterns.empty()) return true;
    const std::string name = lower_ascii(file.filename().string());
    for (const std::string& raw : g_picker.patterns) {
        const std::string p = lower_ascii(raw);
        if (p.empty() || p == "*" || p == "*.*") return true;
        if (p.size() >= 2 && p[0] == '*') {
            const std::string tail = p.substr(1);
            if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
        if (p == name) return true;
    }
    return false;
}

std::vector<PickerEntry> builtin_picker_list() {
    std::vector<PickerEntry> out;
    std::error_code ec;
    fs::directory_iterator it(fs::path(g_picker.folder), ec);
    if (ec) {
        if (ec != std::errc::permission_denied && !g_picker.message[0]) set_message("Unable to open this folder.");
        return out;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code st;
        const fs::file_status s = fs::status(it->path(), st);  // through links
        if (st || s.type() == fs::file_type::none || s.type() == fs::file_type::not_found) continue;
        const bool folder = fs::is_directory(s);
        if (g_picker.kind == kPickFolder ? !folder : !folder && !builtin_picker_matches(it->path())) continue;
        out.push_back({it->path(), folder});
    }
    std::sort(out.begin(), out.end(), [](const PickerEntry& a, const PickerEntry& b) {
        if (a.is_folder != b.is_folder) return a.is_folder;
        return lower_ascii(a.path.filename().string()) < lower_ascii(b.path.filename().string());
    });
    return out;
}

void builtin_picker_check_folder() {
    if (is_folder(g_picker.folder)) g_picker.message[0] = 0;
    else set_message("That folder does not exist or cannot be opened.");
}

void builtin_picker_up() {
    const fs::path parent = fs::path(g_picker.folder).parent_path();
    if (!parent.empty()) change_folder(parent.string());
}

void builtin_picker_home() {
    if (const char* home = std::getenv("HOME")) change_folder(home);
}

void builtin_picker_click(const PickerEntry& entry) {
    if (entry.is_folder) {
        change_folder(entry.path.string());
        g_picker.entry_focus_countdown = g_picker.builtin_only ? 2 : 0;
        return;
    }
    copy_text(g_picker.selected, sizeof g_picker.selected, entry.path.string());
    g_picker.message[0] = 0;
    g_picker.focus_confirm = g_picker.builtin_only;
}

void builtin_picker_edit_selected(const char* text) {
    copy_text(g_picker.selected, sizeof g_picker.selected, text ? text : "");
    g_picker.overwrite_armed = false;
}

// A typed name is read from the folder shown, as the player sees it listed
// there; a full path stands as typed.
fs::path builtin_picker_typed_path() {
    fs::path typed = g_picker.selected;
    if (!typed.empty() && !typed.has_root_name() && !typed.has_root_directory())
        typed = fs::path(g_picker.folder) / typed;
    return typed;
}

const char* builtin_picker_confirm_label() {
    if (g_picker.kind == kPickFolder) return "Use this folder";
    if (g_picker.kind == kPickSave) return g_picker.overwrite_armed ? "Overwrite" : "Save here";
    return "Use selected file";
}

void builtin_picker_ask_overwrite() {
    g_picker.overwrite_armed = true;
    set_message("That file already exists. Press Overwrite to replace it.");
}

void builtin_picker_confirm() {
    // A folder typed as the file name is opened, for the next name to be
    // typed in it.
    if (g_picker.kind != kPickFolder && g_picker.selected[0]) {
        const fs::path typed = builtin_picker_typed_path();
        if (is_folder(typed)) {
            fs::path folder = typed.lexically_normal();
            if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
            change_folder(folder.string());
            g_picker.overwrite_armed = false;
            g_picker.focus_name_field = true;
            return;
        }
    }
    if (g_picker.kind == kPickFolder) {
        if (is_folder(g_picker.folder)) {
            const std::string folder = g_picker.folder;
            builtin_picker_finish(folder.c_str());
        } else {
            set_message("Open an existing folder first.");
        }
        return;
    }
    if (g_picker.kind == kPickSave) {
        if (!fs::path(g_picker.selected).has_filename()) {
            set_message("Type a file name to save as.");
            return;
        }
        const fs::path target = builtin_picker_typed_path();
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(g_picker.folder);
        if (!is_folder(parent)) {
            set_message("That folder does not exist.");
            return;
        }
        std::error_code ec;
        const bool exists = fs::exists(target, ec) && !ec;
        if (exists && !g_picker.overwrite_armed) {
            builtin_picker_ask_overwrite();
            return;
        }
        const std::string full = target.string();
        builtin_picker_finish(full.c_str());
        return;
    }
    const fs::path file = builtin_picker_typed_path();
    if (is_file(file) && builtin_picker_matches(file)) {
        const std::string chosen = file.string();
        builtin_picker_finish(chosen.c_str());
        return;
    }
    if (g_picker.description.empty()) {
        set_message("Select an existing file of the right type.");
    } else {
        char text[256];
        std::snprintf(text, sizeof text, "Select an existing file matching: %s", g_picker.description.c_str());
        set_message(text);
    }
}

namespace {

ImVec4 col(const DudColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Keyboard and gamepad focus onto the item just drawn (buttons and list
// lines take no tab focus, so it goes through navigation).
void focus_last_item() {
    ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
    ImGui::GetCurrentContext()->NavDisableHighlight = false;
}

}  // namespace

void draw_builtin_rom_picker_contents(LauncherModel* model, const LauncherTheme& theme, bool in_popup) {
    if (!g_picker.open) return;
    // Whatever ends the browser this frame also closes the popup it sits in.
    auto finish_here = [&](auto&& act) {
        act();
        if (!g_picker.open && in_popup) ImGui::CloseCurrentPopup();
    };
    ImGui::TextColored(col(theme.accent), "%s", g_picker.title);
    if (!launcher_model_standalone(model))
        ImGui::TextColored(col(theme.text_muted), "%s", "Built-in browser (no desktop file-picker service required)");
    if (!g_picker.description.empty())
        ImGui::TextColored(col(theme.text_muted), "Showing: %s", g_picker.description.c_str());
    ImGui::Dummy(ImVec2(0, 6));

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("Folder"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(500);
    if (ImGui::InputText("##builtin_picker_directory", g_picker.folder, sizeof g_picker.folder,
                         ImGuiInputTextFlags_EnterReturnsTrue))
        builtin_picker_check_folder();
    if (ImGui::Button("Up", ImVec2(82, 30))) builtin_picker_up();
    ImGui::SameLine();
    if (ImGui::Button("Home", ImVec2(82, 30))) builtin_picker_home();

    const std::vector<PickerEntry> entries = builtin_picker_list();
    begin_nav_child("##builtin_picker_entries", ImVec2(0, 300), true);
    bool focus_first = false;
    if (g_picker.entry_focus_countdown >= 1 && !entries.empty()) {
        --g_picker.entry_focus_countdown;
        focus_first = g_picker.entry_focus_countdown == 0;
    }
    const PickerEntry* clicked = nullptr;
    for (const PickerEntry& e : entries) {
        const std::string name = e.path.filename().string();
        const std::string shown = e.is_folder ? "[Folder] " + name : name;
        const std::string id = "##" + e.path.string();
        const bool sel = !e.is_folder && e.path.string() == g_picker.selected;
        if (selectable_whole(id.c_str(), shown.c_str(), sel, ImGuiSelectableFlags_AllowDoubleClick) && !clicked)
            clicked = &e;
        if (focus_first) {
            focus_last_item();
            focus_first = false;
        }
    }
    ImGui::EndChild();
    if (clicked) builtin_picker_click(*clicked);

    bool name_entered = false;
    if (g_picker.kind == kPickOpen || g_picker.kind == kPickSave) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(g_picker.kind == kPickOpen ? "File" : "Save as");
        ImGui::SameLine();
        if (g_picker.focus_name_field) {
            ImGui::SetKeyboardFocusHere();
            g_picker.focus_name_field = false;
        }
        ImGui::SetNextItemWidth(-1);
        // Enter in the field confirms the typed name, as the button does.
        name_entered = ImGui::InputText("##builtin_picker_selected", g_picker.selected, sizeof g_picker.selected,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
        if (ImGui::IsItemEdited()) g_picker.overwrite_armed = false;
    }
    if (g_picker.message[0]) ImGui::TextColored(col(theme.warn), "%s", g_picker.message);
    ImGui::Dummy(ImVec2(0, 6));

    // One identifier whatever the label says, so focus stays on it when it turns into "Overwrite".
    const std::string confirm = std::string(builtin_picker_confirm_label()) + "###builtin_picker_confirm";
    const bool confirmed = ImGui::Button(confirm.c_str(), ImVec2(180, 34));
    if (g_picker.focus_confirm) {
        focus_last_item();
        g_picker.focus_confirm = false;
    }
    if (confirmed || name_entered) finish_here(builtin_picker_confirm);
    if (!g_picker.open) return;
    ImGui::SameLine();
    // Escape cancels, as the button does, also while a field is being typed in.
    const bool escape = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110, 34)) || escape)
        finish_here([] { builtin_picker_finish(nullptr); });
}
