#include "launcher/ui/simple_home_screen.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/ui/bios_state.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/panels.h"
#include "launcher/saves/save_profiles.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home.h"
#include "platform/utf8_text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace simple_home {

namespace {

namespace fs = std::filesystem;

const char* tr(const char* text) { return launcher_i18n_text(text); }

std::string saves_folder(const LauncherModel* m) { return m && m->profiles_folder ? m->profiles_folder : ""; }
// The file of the save the game uses, found where the runtime finds it.
std::string card_in_use(const LauncherModel* m) { return launcher_model_slot_card_file(m, 0); }
const RecompLauncherCSimpleHome* home(const LauncherModel* m) { return m ? m->simple_home : nullptr; }
rui_saves::DescribeFn describer(const LauncherModel* m) {
    const RecompLauncherCSimpleHome* h = home(m);
    return h ? h->describe_card : nullptr;
}

// UTF-8 text of a path (char8_t strings are copied byte for byte).
std::string utf8(const fs::path& p) { return Tamarind::platform::path_utf8(p); }
std::string file_name(const std::string& path) { return utf8(fs::u8path(path).filename()); }
std::string stem(const std::string& path) { return utf8(fs::u8path(path).stem()); }

bool absolute_with_root(const char* p) {
    if (!p || !p[0]) return false;
    if (p[0] == '/' || p[0] == '\\') return true;
    return std::strlen(p) > 2 && p[1] == ':' && (p[2] == '/' || p[2] == '\\');
}

// The name as far as it fits the field, cut between letters: a letter cut
// in half would show as a stray mark in the field.
void copy_name(const std::string& name) {
    const size_t room = sizeof g.name_buffer - 1;
    size_t fits = 0;
    for (size_t i = 0; i < name.size();) {
        const size_t len = std::max<size_t>(1, Tamarind::platform::utf8_length(name, i));
        if (i + len > room) break;
        i += len;
        fits = i;
    }
    std::memcpy(g.name_buffer, name.data(), fits);
    g.name_buffer[fits] = '\0';
}

void status(const rui_saves::Result& r) {
    g.status_message = r.message;
    g.status_ok = r.ok;
}

void muted(const LauncherTheme& th, const char* text) { ImGui::TextColored(theme_vec4(th.text_muted), "%s", text); }

void wrapped(const ImVec4& color, const std::string& text, float wrap_x = 0.0f) {
    ImGui::PushTextWrapPos(wrap_x);
    ImGui::TextColored(color, "%s", text.c_str());
    ImGui::PopTextWrapPos();
}

void dump(const std::string& text) {
    if (g_text_dump_on && !text.empty()) ImGui::LogText("%s\n", text.c_str());
}

// Text clipped on the right at x_max.
void clipped_text(ImDrawList* dl, ImVec2 at, float x_max, ImU32 color, const std::string& text) {
    const ImVec4 clip(at.x, at.y, std::max(at.x, x_max), at.y + ImGui::GetTextLineHeight() + 2);
    dl->AddText(nullptr, 0.0f, at, color, text.c_str(), nullptr, 0.0f, &clip);
}

// ---- Profile rows ----

void profile_row(LauncherModel* model, const LauncherTheme& th, const rui_saves::Profile& p, bool marked, float w) {
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Selectable("##row", marked, 0, ImVec2(w, 46));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c(top.x + 16, top.y + 23);
    if (marked) {
        dl->AddCircle(c, 7.0f, theme_u32(th.good), 0, 1.5f);
        dl->AddCircleFilled(c, 4.0f, theme_u32(th.good));
    } else {
        dl->AddCircle(c, 7.0f, theme_u32(th.text_muted), 0, 1.5f);
    }
    const float line = ImGui::GetTextLineHeight();
    const float y0 = top.y + (46.0f - (2 * line + 2)) / 2;
    char date[32] = {};
    if (p.modified > 0) {
        const std::time_t t = static_cast<std::time_t>(p.modified);
        std::tm tm{};
        if (localtime_r(&t, &tm)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &tm);
    }
    const float date_w = date[0] ? ImGui::CalcTextSize(date).x : 0.0f;
    const float right = top.x + w;
    const float text_end = date[0] ? right - 6 - date_w - 8 : right - 8;
    clipped_text(dl, ImVec2(top.x + 34, y0), text_end, theme_u32(th.text), p.name);
    const char* in_use = tr("IN USE");
    const float tag_w = marked ? ImGui::CalcTextSize(in_use).x : 0.0f;
    clipped_text(dl, ImVec2(top.x + 34, y0 + line + 2), marked ? right - 10 - tag_w - 8 : right - 8,
                 theme_u32(p.is_card ? th.text_muted : th.warn), p.summary);
    if (date[0]) dl->AddText(ImVec2(right - 6 - date_w, y0), theme_u32(th.text_muted), date);
    if (marked) dl->AddText(ImVec2(right - 10 - tag_w, y0 + line + 2), theme_u32(th.good), in_use);
    dump(p.name);
    dump(p.summary);
    if (marked) dump(in_use);
    if (clicked && !marked) {
        mark_save(model, p.path);
        g.status_message = "\"" + p.name + "\"" + tr(" is now the save the game uses.");
        g.status_ok = true;
    }
}

bool button(const char* label, float w, float h, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(tr(label), ImVec2(w, h));
    ImGui::EndDisabled();
    return pressed && enabled;
}

void tooltip_when_enabled(const char* text) {
    if (item_hovered_delayed(false)) ImGui::SetTooltip("%s", tr(text));
}

void actions(LauncherModel* model, const LauncherTheme& th, int marked) {
    const std::string folder = saves_folder(model);
    ImGui::Dummy(ImVec2(0, 2));
    if (button("New save", 118, 32)) {
        copy_name(rui_saves::unique_name(folder, "Save"));
        g.popup_error.clear();
        g.open_new_popup = true;
    }
    ImGui::SameLine(0.0f, 8.0f);
    if (button("Import...", 118, 32)) do_import(model);
    tooltip_when_enabled("Add a save file from anywhere on this computer.");
    ImGui::SameLine(0.0f, 22.0f);
    ImGui::AlignTextToFramePadding();
    muted(th, tr("Marked save:"));
    const bool any = marked >= 0;
    const rui_saves::Profile none;
    const rui_saves::Profile& p = any ? g.profiles[static_cast<size_t>(marked)] : none;
    ImGui::SameLine(0.0f, 8.0f);
    if (button("Export...", 118, 32, any)) do_export(model, p.path, p.name);
    if (any) tooltip_when_enabled("Write a copy of the marked save where you choose.");
    ImGui::SameLine(0.0f, 8.0f);
    if (button("Rename", 118, 32, any)) {
        copy_name(p.name);
        g.target_path = p.path;
        g.popup_error.clear();
        g.open_rename_popup = true;
    }
    ImGui::SameLine(0.0f, 8.0f);
    if (button("Delete", 118, 32, any)) {
        g.target_path = p.path;
        g.open_delete_popup = true;
    }
}

void included(LauncherModel* model, const LauncherTheme& th, float w) {
    const RecompLauncherCSimpleHome* h = home(model);
    if (g.included_profiles.empty() || !h) return;
    ImGui::Dummy(ImVec2(0, 6));
    eyebrow_tracked(tr("INCLUDED WITH THE GAME"));
    const int n = std::min<int>(static_cast<int>(g.included_profiles.size()), h->bundled_count);
    for (int i = 0; i < n; ++i) {
        const RecompLauncherCBundledSave& b = h->bundled[i];
        const rui_saves::Profile& p = g.included_profiles[static_cast<size_t>(i)];
        const bool present = included_usable(static_cast<size_t>(i));
        ImGui::PushID(i + 1000);
        const ImVec2 top = ImGui::GetCursorScreenPos();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const float line = ImGui::GetTextLineHeight();
        const float y0 = top.y + (46.0f - (2 * line + 2)) / 2;
        const std::string name = b.label ? b.label : p.name;
        clipped_text(dl, ImVec2(top.x + 34, y0), top.x + w - 150 - 8, theme_u32(th.text), name);
        const std::string second = present ? p.summary + "  -  " + tr("read-only")
                                           : std::string(tr("File missing from this installation"));
        clipped_text(dl, ImVec2(top.x + 34, y0 + line + 2), top.x + w - 150 - 8,
                     theme_u32(present ? th.text_muted : th.warn), second);
        dl->AddRect(ImVec2(top.x + 10, top.y + 17), ImVec2(top.x + 22, top.y + 29), theme_u32(th.text_muted), 2.0f);
        dump(name);
        dump(second);
        ImGui::SetCursorScreenPos(ImVec2(top.x + w - 150, top.y + 8));
        if (button("Add to my saves", 150, 30, present)) {
            const std::string folder = saves_folder(model);
            const rui_saves::Result r = b.data && b.size ? rui_saves::copy_in_bytes(folder, b.data, b.size, name)
                                                         : rui_saves::copy_in(folder, p.path, name);
            status(r);
            if (r.ok) {
                mark_save(model, r.path);
                g.status_message += tr(" It is selected; the included original stays untouched.");
                g.refresh_requested = true;
            }
        }
        ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + 46));
        ImGui::Dummy(ImVec2(w, 0));
        if (b.description && b.description[0]) wrapped(theme_vec4(th.text_muted), tr(b.description));
        ImGui::PopID();
    }
}

void footer(LauncherModel* model, const LauncherTheme& th) {
    ImGui::Dummy(ImVec2(0, 4));
    if (!g.status_message.empty()) wrapped(theme_vec4(g.status_ok ? th.good : th.warn), g.status_message);
    // The BIOS beside the disc; one that refuses the start has its own card.
    if (!launcher_model_own_bios_refused(model)) {
        draw_disc_beside_bios(model, th);
        draw_own_bios_state(model, th, ImGui::GetContentRegionAvail().x);
    }
    const RecompLauncherCSimpleHome* h = home(model);
    if (h && h->save_note && h->save_note[0]) wrapped(theme_vec4(th.text_muted), tr(h->save_note));
    const std::string folder = saves_folder(model);
    if (launcher_model_standalone(model)) {
        wrapped(theme_vec4(th.text_muted), tr("Each save is one file in your saves folder. You can copy the files to "
                                              "keep them safe, or give one to a friend."));
        const float card_right = ImGui::GetContentRegionMax().x;
        if (button("Open saves folder", 170, 30)) {
            std::string reason;
            const bool ok = open_folder(folder, &reason);
            g.status_message = ok ? tr("Opened your saves folder.")
                                  : std::string(tr("The saves folder could not be opened: ")) + reason;
            g.status_ok = ok;
        }
        ImGui::SameLine(0.0f, 10.0f);
        ImGui::AlignTextToFramePadding();
        wrapped(theme_vec4(th.text_muted), folder, card_right - 190.0f);
    } else {
        wrapped(theme_vec4(th.text_muted), std::string(tr("Save folder:")) + " " + folder);
    }
}

// ---- Dialogs ----

void centre_next() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}
constexpr ImGuiWindowFlags kDialog = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

void name_dialog(LauncherModel* model, const LauncherTheme& th, const char* title, bool rename) {
    centre_next();
    if (!ImGui::BeginPopupModal(title, nullptr, kDialog)) return;
    ImGui::TextUnformatted(tr(rename ? "New name:" : "Name for the new, empty save:"));
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(320);
    const bool enter =
        ImGui::InputText("##name", g.name_buffer, sizeof g.name_buffer, ImGuiInputTextFlags_EnterReturnsTrue);
    if (!g.popup_error.empty()) ImGui::TextColored(theme_vec4(th.warn), "%s", g.popup_error.c_str());
    ImGui::Spacing();
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    const bool confirm = ImGui::Button(tr(rename ? "Rename" : "Create"), ImVec2(140, 0)) || enter;
    if (confirm) {
        const std::string folder = saves_folder(model);
        rui_saves::Result r;
        if (rename) {
            const bool was_marked = rui_saves::same_file(g.target_path, card_in_use(model));
            r = rui_saves::rename(folder, g.target_path, g.name_buffer);
            if (r.ok && was_marked) mark_save(model, r.path);
        } else {
            r = rui_saves::create_blank(folder, g.name_buffer);
            if (r.ok) mark_save(model, r.path);
        }
        if (r.ok) {
            status(r);
            g.refresh_requested = true;
            ImGui::CloseCurrentPopup();
        } else {
            g.popup_error = r.message;
        }
    }
    ImGui::EndPopup();
}

void delete_dialog(LauncherModel* model, const LauncherTheme& th) {
    centre_next();
    if (!ImGui::BeginPopupModal("Delete save?", nullptr, kDialog)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
    ImGui::Text(tr("Delete \"%s\"?"), stem(g.target_path).c_str());
    muted(th, tr("It leaves the list. The file is kept in the \"Deleted\" folder inside your save folder, in case "
                 "you change your mind."));
    const bool only = g.profiles.size() == 1;
    if (only)
        ImGui::TextColored(theme_vec4(th.warn), "%s",
                           tr("This is your only save, so a new empty one will be created in its place."));
    ImGui::PopTextWrapPos();
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    if (ImGui::Button(tr("Delete"), ImVec2(140, 0))) {
        const std::string folder = saves_folder(model);
        const bool was_marked = rui_saves::same_file(g.target_path, card_in_use(model));
        rui_saves::Result r = rui_saves::remove(folder, g.target_path);
        std::string blank;
        if (r.ok && only) {
            const rui_saves::Result b = rui_saves::create_blank(folder, rui_saves::unique_name(folder, "New save"));
            if (b.ok) {
                r.message += tr(" A new empty save was created.");
                blank = b.path;
            } else {
                r = b;
            }
        }
        status(r);
        refresh(model);
        if ((was_marked || selected_index(model) < 0) && !g.profiles.empty())
            mark_save(model, !blank.empty() ? blank : g.profiles.front().path);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void replace_dialog(const LauncherTheme& th) {
    centre_next();
    if (!ImGui::BeginPopupModal("Replace file?", nullptr, kDialog)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
    ImGui::TextUnformatted(tr("A file with this name already exists:"));
    muted(th, g.export_destination.c_str());
    ImGui::TextUnformatted(tr("Replace it with the exported save?"));
    ImGui::PopTextWrapPos();
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
        g.status_message = tr("Export cancelled; nothing was changed.");
        g.status_ok = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Replace"), ImVec2(140, 0))) {
        status(rui_saves::export_to(g.target_path, g.export_destination, true));
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void dialogs(LauncherModel* model, const LauncherTheme& th) {
    if (g.open_new_popup) ImGui::OpenPopup("New save");
    else if (g.open_rename_popup) ImGui::OpenPopup("Rename save");
    g.open_new_popup = g.open_rename_popup = false;
    name_dialog(model, th, "New save", false);
    name_dialog(model, th, "Rename save", true);
    if (g.open_delete_popup) ImGui::OpenPopup("Delete save?");
    g.open_delete_popup = false;
    delete_dialog(model, th);
    if (g.open_replace_popup) ImGui::OpenPopup("Replace file?");
    g.open_replace_popup = false;
    replace_dialog(th);
}

}  // namespace

bool included_usable(size_t index) { return index < g.included_present.size() && g.included_present[index]; }

void refresh(LauncherModel* model) {
    g.profiles = rui_saves::list(saves_folder(model), describer(model));
    g.included_profiles.clear();
    g.included_present.clear();
    const RecompLauncherCSimpleHome* h = home(model);
    for (int i = 0; h && h->bundled && i < h->bundled_count; ++i) {
        const RecompLauncherCBundledSave& b = h->bundled[i];
        rui_saves::Profile p;
        bool ok;
        if (b.data && b.size) {
            ok = rui_saves::inspect_bytes(b.data, b.size, describer(model), p);
        } else {
            const std::string path = !b.file_path || !b.file_path[0] ? std::string()
                                     : absolute_with_root(b.file_path) ? std::string(b.file_path)
                                                                       : asset(b.file_path);
            ok = !path.empty() && rui_saves::inspect(path, describer(model), p);
        }
        g.included_profiles.push_back(p);
        g.included_present.push_back(ok);
    }
    g.refresh_requested = false;
    g.refresh_countdown = 180;
}

int selected_index(const LauncherModel* model) {
    const std::string in_use = card_in_use(model);
    for (size_t i = 0; i < g.profiles.size(); ++i)
        if (rui_saves::same_file(g.profiles[i].path, in_use)) return static_cast<int>(i);
    return -1;
}

// A save the page marks by itself on opening; the host then knows card 1
// as left so is no choice of the player's.
void mark_on_opening(LauncherModel* model, const std::string& path) {
    mark_save(model, path);
    RecompLauncherCSettings& s = model->settings;
    std::snprintf(s.memcard_marked, sizeof s.memcard_marked, "%s", s.memcard_path[0]);
    s.memcard_marked_enabled = s.memcard_enabled[0];
}

// The game's own card beside the saves (made by a start without this page):
// a card with nothing on it leaves the first save marked; one holding saves
// becomes a save of the list, kept as the one in use, so a later start
// without this page goes on with it. The card file itself is left as it is.
void adopt_own_card(LauncherModel* model, const std::string& folder, const std::string& card) {
    rui_saves::Profile p;
    if (!rui_saves::inspect(card, describer(model), p)) return;  // not a card: the warning names it
    if (p.blocks_used == 0) {
        mark_on_opening(model, g.profiles.front().path);
        return;
    }
    const rui_saves::Result r = rui_saves::copy_in(folder, card, "My save");
    if (!r.ok) {
        g.status_message = r.message;
        g.status_ok = false;
        return;
    }
    mark_save(model, r.path);
    g.status_message = std::string(tr("The saves the game made on a start without this page are now the save ")) +
                       "\"" + stem(r.path) + "\"" + tr("; the file ") + file_name(card) + tr(" is kept as it was.");
    g.status_ok = true;
    refresh(model);
}

void init(LauncherModel* model) {
    g.initialised = true;
    const RecompLauncherCSimpleHome* h = home(model);
    const std::string folder = saves_folder(model);
    if (h && h->file_names[1] && h->file_names[1][0]) rui_saves::set_extension(h->file_names[1]);
    std::string migration_message;
    if (h && h->file_names[2] && h->file_names[2][0]) {
        const std::string legacy = utf8(fs::u8path(folder).parent_path() / fs::u8path(h->file_names[2]));
        const char* ext = h->file_names[3] && h->file_names[3][0] ? h->file_names[3] : ".mcd";
        std::string moved;
        int copied = 0;
        const rui_saves::Result r = rui_saves::migrate_folder(legacy, ext, folder, card_in_use(model), &moved, &copied);
        std::fprintf(stderr, "[launcher] saves: %s -> %s: %s, %d copied%s%s\n", legacy.c_str(), folder.c_str(),
                     r.ok ? "ok" : "FAILED", copied, moved.empty() ? "" : ", save in use is now ", moved.c_str());
        if (r.ok && !moved.empty()) mark_save(model, moved);
        migration_message = r.message;
    }
    const rui_saves::Result first = rui_saves::first_run(folder, card_in_use(model), "My save", "New save");
    refresh(model);
    if (!first.ok) {
        g.status_message = first.message;
        g.status_ok = false;
        return;
    }
    if (!first.path.empty()) {
        mark_on_opening(model, first.path);
        g.status_message = first.message;
        g.status_ok = true;
        return;
    }
    if (!migration_message.empty()) g.status_message = migration_message;
    const std::string in_use = card_in_use(model);
    if (selected_index(model) >= 0 || g.profiles.empty()) return;
    if (rui_saves::exists(in_use) && !launcher_model_standalone(model)) {
        // A card the player named (under Advanced) stays theirs; the one the
        // game made by itself on a start without this page is no stranger.
        if (!model->settings.memcard_remembered) adopt_own_card(model, folder, in_use);
        return;
    }
    const std::string want = file_name(in_use);
    for (const rui_saves::Profile& p : g.profiles)
        if (!want.empty() && file_name(p.path) == want) {
            mark_save(model, p.path);
            return;
        }
    mark_on_opening(model, g.profiles.front().path);
    // Without a card named last time nothing was lost: the first save is
    // simply the one in use.
    if (!model->settings.memcard_remembered) return;
    g.status_message = std::string(tr("The save used last time was not found; ")) + "\"" + g.profiles.front().name +
                       "\"" + tr(" is selected.");
    g.status_ok = false;
}

void draw_home(LauncherModel* model, const LauncherTheme& th) {
    if (!model) return;
    if (!g.initialised) init(model);
    if (g.refresh_requested || --g.refresh_countdown <= 0) refresh(model);
    // A BIOS that would refuse the start comes first: PLAY is greyed for it.
    if (launcher_model_own_bios_refused(model)) {
        if (card_begin("bios_card", th, 0)) {
            eyebrow_tracked(tr("DISC AND BIOS"));
            draw_disc_beside_bios(model, th);
            draw_own_bios_state(model, th, ImGui::GetContentRegionAvail().x - 8);
            card_end();
        }
        ImGui::Dummy(ImVec2(0, 6));
    }
    if (card_begin("saves_card", th, ImGui::GetContentRegionAvail().y - 30)) {
        eyebrow_tracked(tr("YOUR SAVES"));
        muted(th, tr("The marked save is the one the game uses when you press PLAY."));
        const float w = ImGui::GetContentRegionAvail().x - 8;
        const int marked = selected_index(model);
        for (size_t i = 0; i < g.profiles.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            profile_row(model, th, g.profiles[i], static_cast<int>(i) == marked, w);
            ImGui::PopID();
        }
        const int now_marked = selected_index(model);
        const std::string in_use = card_in_use(model);
        if (now_marked < 0 && !in_use.empty() && !launcher_model_standalone(model)) {
            // Built whole: a path may be longer than any fixed line.
            wrapped(theme_vec4(th.warn),
                    std::string(tr("The game is set to use a save file that is not in this list (chosen under "
                                   "Advanced):")) +
                        " " + in_use);
            muted(th, tr("Pick a save above to use it instead."));
        }
        actions(model, th, now_marked);
        included(model, th, w);
        footer(model, th);
        card_end();
    }
    dialogs(model, th);
}

}  // namespace simple_home
