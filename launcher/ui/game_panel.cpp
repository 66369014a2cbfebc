#include "launcher/ui/game_panel.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/saves/card_icons.h"
#include "launcher/ui/bios_state.h"
#include "launcher/model/cards.h"
#include "launcher/model/cover_art.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/file_picker.h"
#include "launcher/model/links.h"
#include "launcher/saves/paks.h"
#include "launcher/ui/panels.h"
#include "launcher/model/extras.h"
#include "launcher/ui/pickers.h"
#include "launcher/ui/settings_rows.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/model/system_profiles.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Gallery {
    std::string key;  // the disc serial the gallery was built for
    std::vector<std::string> paths;
    std::vector<LauncherTexture> textures;
    size_t index = 0;
    bool open = false;
};
Gallery g_artwork;
int g_cover_tool = -1;   // the download tool: -1 not asked yet, then 1 or 0
int g_icon_save_card = 0;  // the card slot whose save gave an icon, 0 none
uint8_t g_icon_save_px[16 * 16 * 4];

const char* tr(const char* text) { return launcher_i18n_text(text); }
bool same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
const char* profile_key(const LauncherModel* m) {
    return m && m->system_profile && m->system_profile->key ? m->system_profile->key : "";
}
// Only the PlayStation's profile keeps a cover gallery.
bool has_gallery(const LauncherModel* m) { return same(profile_key(m), "psx"); }
const char* noun(const LauncherModel* m) { return m->media_noun && m->media_noun[0] ? m->media_noun : "ROM"; }
bool picker_missing() { return g_native_picker_failed || !launcher_native_file_picker_available(); }

// Adds the picture to the running total when it still fits the budget.
bool within_budget(int64_t& total, int width, int height) {
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (total + pixels > kGalleryPixelBudget) return false;
    total += pixels;
    return true;
}

void free_gallery() {
    for (LauncherTexture& t : g_artwork.textures) launcher_texture_free(&t);
    g_artwork.textures.clear();
    g_artwork.paths.clear();
    g_artwork.index = 0;
    g_artwork.open = false;
}

std::string art_folder(const LauncherModel* m) {
    const char* host = m->host ? m->host->regional_artwork : nullptr;
    if (host && host[0]) return host;
    fs::path assets = fs::path(asset("")).lexically_normal();
    if (!assets.empty() && !assets.has_filename()) assets = assets.parent_path();
    return (assets / "artwork").string();
}

void rebuild_gallery(const LauncherModel* m) {
    const char* serial = m->disc_serial;
    if (g_artwork.key == serial) return;
    free_gallery();
    g_artwork.key = serial;
    for (const fs::path& p : launcher_artwork::scan(art_folder(m), serial)) g_artwork.paths.push_back(p.string());
    int64_t total = 0;
    for (const std::string& p : g_artwork.paths) {
        LauncherTexture t{0, 0, 0};
        launcher_texture_load(&t, p.c_str());
        if (!t.id) continue;
        if (within_budget(total, t.width, t.height)) g_artwork.textures.push_back(t);
        else launcher_texture_free(&t);
    }
}

const LauncherTexture* shown_cover() {
    if (!g_artwork.textures.empty()) return &g_artwork.textures[std::min(g_artwork.index, g_artwork.textures.size() - 1)];
    return g_boxart.id ? &g_boxart : nullptr;
}

ImTextureID tex_id(const LauncherTexture* t) { return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(t->id)); }

ImVec2 fitted(const LauncherTexture* t, float w, float h) {
    const float tw = static_cast<float>(std::max(1, t->width)), th = static_cast<float>(std::max(1, t->height));
    const float s = std::min(w / tw, h / th);
    return ImVec2(tw * s, th * s);
}

void draw_gallery(const LauncherTheme& t, float width, float height) {
    const LauncherTexture* cover = shown_cover();
    if (!cover) {
        hero_boxart_centered(nullptr, height, width);
        ImGui::TextColored(theme_vec4(t.text_muted), "%s", tr("No readable cover images in this folder."));
        return;
    }
    const size_t n = g_artwork.textures.size();
    const float margin = n >= 2 ? ImGui::GetFrameHeight() + 4 : 0.0f;
    const ImVec2 size = fitted(cover, std::max(1.0f, width - 2 * margin), height);
    const ImVec2 top = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(top.x + (width - size.x) * 0.5f, top.y + (height - size.y) * 0.5f));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##enlarge_cover", size)) {
        g_artwork.open = true;
        ImGui::OpenPopup("Cover gallery");
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Click to enlarge"));
    ImGui::GetWindowDrawList()->AddImage(tex_id(cover), at, ImVec2(at.x + size.x, at.y + size.y));
    item_focus_ring(0.0f);
    if (n >= 2) {
        ImGui::SetCursorPos(ImVec2(top.x, top.y + height * 0.5f - ImGui::GetFrameHeight() * 0.5f));
        if (ImGui::ArrowButton("##cover_previous", ImGuiDir_Left)) g_artwork.index = gallery_step(g_artwork.index, n, -1);
        ImGui::SetCursorPos(ImVec2(top.x + width - ImGui::GetFrameHeight(), top.y + height * 0.5f - ImGui::GetFrameHeight() * 0.5f));
        if (ImGui::ArrowButton("##cover_next", ImGuiDir_Right)) g_artwork.index = gallery_step(g_artwork.index, n, 1);
    }
    ImGui::SetCursorPos(ImVec2(top.x, top.y + height));
    ImGui::Dummy(ImVec2(width, 0));
    if (n >= 2) {
        char counter[32];
        std::snprintf(counter, sizeof counter, "%u / %u", static_cast<unsigned>(g_artwork.index + 1),
                      static_cast<unsigned>(n));
        const float cw = ImGui::CalcTextSize(counter).x;
        ImGui::SetCursorPosX(top.x + (width - cw) * 0.5f);
        ImGui::TextColored(theme_vec4(t.text_muted), "%s", counter);
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (g_artwork.open) ImGui::SetNextWindowSize(ImVec2(display.x * 0.8f, display.y * 0.85f), ImGuiCond_Appearing);
    if (ImGui::BeginPopupModal("Cover gallery", &g_artwork.open, ImGuiWindowFlags_NoSavedSettings)) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float h = avail.y - 2 * ImGui::GetFrameHeightWithSpacing();
        if (const LauncherTexture* c = shown_cover()) {
            const ImVec2 big = fitted(c, avail.x, std::max(1.0f, h));
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail.x - big.x) * 0.5f);
            ImGui::Image(tex_id(c), big);
        }
        if (ImGui::Button(tr("Close"))) {
            g_artwork.open = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

void draw_cover_notice(const LauncherTheme& t, float width) {
    if (!g_cover_line[0] || ImGui::GetTime() > g_cover_line_until) return;
    const ImVec2 item_max = ImGui::GetItemRectMax();
    const ImVec2 origin(ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMin().x, item_max.y);
    const ImVec2 ts = ImGui::CalcTextSize(g_cover_line, nullptr, false, width - 12);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DudColor fill = t.panel;
    fill.a *= 0.92f;
    const ImVec2 a(origin.x, origin.y - ts.y - 10), b(origin.x + width, origin.y);
    dl->AddRectFilled(a, b, theme_u32(fill), 4);
    dl->AddRect(a, b, theme_u32(t.border), 4);
    dl->AddText(nullptr, 0.0f, ImVec2(a.x + 6, a.y + 5), theme_u32(t.text), g_cover_line, nullptr, width - 12);
}

void cover_buttons(LauncherModel* m, const LauncherTheme& t, float width, const ImVec2& corner) {
    if (g_cover_tool < 0) g_cover_tool = launcher_cover_tool_available() ? 1 : 0;
    char serial[COVER_SERIAL_BYTES] = {};
    const int poll = launcher_cover_job_poll(serial);
    if (launcher_cover_job_take_finished()) {
        if (poll == 2) cover_show(m);
        cover_notice(launcher_cover_state_text(poll));
    }
    const char* dir = launcher_model_user_dir(m);
    const bool folder = dir && dir[0];
    if (folder && g_cover_path.empty()) g_cover_path = user_file(m, "launcher-cover.jpg");
    const ImVec2 back = ImGui::GetCursorPos();
    const char* url = m->host ? m->host->cover_art_url : nullptr;
    const bool have_art = g_boxart.id != 0 || !g_artwork.textures.empty();
    const bool fetch_shown = launcher_cover_fetch_offered(url, have_art ? 1 : 0) != 0;
    ImGui::SetCursorPos(ImVec2(corner.x + width - 30, corner.y));
    if (fetch_shown) {
        const bool enabled = g_cover_tool == 1 && folder && poll != 1;
        if (corner_button("##cover_fetch", 30, enabled, 0, t)) {
            char serials[2][16];
            const int n = cover_serials(m, serials);
            const char* list[2] = {serials[0], serials[1]};
            if (n > 0) {
                if (launcher_cover_job_start(url, list, n, g_cover_path.c_str(), nullptr, nullptr))
                    cover_notice(launcher_cover_state_text(1));
            } else {
                cover_notice(launcher_cover_state_text(6));
            }
        }
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", !folder ? tr("The game folder is not known, so a cover cannot be saved.")
                                    : g_cover_tool == 1
                                        ? tr("Downloads this game's cover and saves it in the\ngame folder "
                                             "(launcher-cover.jpg).")
                                        : launcher_cover_state_text(7));
    }
    ImGui::SetCursorPos(ImVec2(corner.x + width - 30, corner.y + (fetch_shown ? 36 : 0)));
    if (corner_button("##desk_icon", 30, folder, 1, t)) {
        g_icon_save_card = game_save_icon_card(m, g_icon_save_px);
        ImGui::OpenPopup("##desk_icon_menu");
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", folder ? tr("Makes a desktop icon file for this game, from its cover\nor from the icon "
                                            "of its save on a memory card.")
                                       : tr("The game folder is not known, so an icon cannot be saved."));
    if (ImGui::BeginPopup("##desk_icon_menu")) {
        const bool cover = !g_cover_path.empty() && launcher_cover_check_file(g_cover_path.c_str(), nullptr, nullptr);
        if (ImGui::MenuItem(tr("Icon from the cover"), nullptr, false, cover)) {
            int w = 0, h = 0;
            if (uint8_t* px = launcher_image_load_rgba(g_cover_path.c_str(), &w, &h)) {
                icon_write(m, px, w, h, false);
                launcher_image_free(px);
            } else {
                cover_notice(launcher_cover_state_text(5));
            }
        }
        if (g_icon_save_card) {
            char label[160];
            std::snprintf(label, sizeof label, "%s (%s %d)", tr("Icon from the game's save"), tr("Card"),
                          g_icon_save_card);
            if (ImGui::MenuItem(label)) icon_write(m, g_icon_save_px, 16, 16, true);
        }
        ImGui::Separator();
        ImGui::TextColored(theme_vec4(t.text_muted), "%s",
                           cover ? tr("The file is launcher-icon.ico in the game folder.\nUse it in your shortcut: "
                                      "Properties, Change Icon.")
                                 : tr("No cover file in the game folder yet. A save of this\ngame on a memory card "
                                      "gives its save icon."));
        ImGui::EndPopup();
    }
    ImGui::SetCursorPos(back);
}


void wrapped(const DudColor& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(c));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void separator_line(const LauncherTheme& t) {
    ImGui::PushStyleColor(ImGuiCol_Separator, theme_vec4(t.border));
    ImGui::Separator();
    ImGui::PopStyleColor();
}

// The offer to patch a copy of the cartridge for MSU-1 audio.
void msu1_block(LauncherModel* m, const LauncherTheme& t, float width) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, theme_vec4(t.panel_hovered));
    ImGui::PushStyleColor(ImGuiCol_Border, theme_vec4(t.warn));
    begin_child_grow("msu1_patch_block", width, 100000.0f, true);
    ImGui::TextColored(theme_vec4(t.warn), "%s", tr("MSU-1 patch available"));
    wrapped(t.text, tr("An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is never "
                       "modified)?"));
    if (ImGui::Button(tr("Patch ROM"), ImVec2(-FLT_MIN, 32))) launcher_model_apply_msu1_patch(m);
    if (ImGui::Button(tr("Skip (Play Unpatched)"), ImVec2(-FLT_MIN, 32))) launcher_model_skip_msu1_patch(m);
    end_child_grow();
    ImGui::PopStyleColor(2);
}

void verdict_and_choosers(LauncherModel* m, const LauncherTheme& t, float width) {
    const bool tabbed = launcher_model_dashboard_tabbed(m) != 0;
    if (has_gallery(m)) {
        draw_verdict_block(m, t, width, !tabbed, true);
        ImGui::Dummy(ImVec2(0, 10));
        if (ImGui::BeginTable("meta", 2)) {
            ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
            ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
            kv_row(tr("File"), m->rom_name[0] ? m->rom_name : "(none)", t, false, false, nullptr);
            ImGui::EndTable();
        }
    } else {
        char headline[64];
        launcher_model_rom_headline(m, headline, sizeof headline);
        const bool ok = launcher_model_rom_verified(m);
        state_mark(ok, t, nullptr);
        ImGui::SameLine();
        ImGui::TextColored(theme_vec4(ok ? t.good : t.warn), "%s", headline);
        if (m->rom_verdict_text[0]) {
            wrapped(t.text_muted, m->rom_verdict_text);
            if (ImGui::SmallButton(tr("Copy details"))) game_copy_rom_details(m);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Copy this file's checksums and the required ROM"));
        }
        if (ImGui::BeginTable("meta", 2)) {
            ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
            ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
            if (m->region && m->region[0]) kv_row(tr("Region"), m->region, t, false, false, nullptr);
            kv_row(tr("File"), m->rom_name[0] ? m->rom_name : "(none)", t, false, false, nullptr);
            ImGui::EndTable();
        }
    }
    if (own_bios_state_height(m, width) > 0) {
        // The BIOS's check beside the disc's.
        ImGui::Dummy(ImVec2(0, 8));
        draw_own_bios_state(m, t, width);
        ImGui::Dummy(ImVec2(0, 4));
    } else {
        ImGui::Dummy(ImVec2(0, 12));
    }
    if (m->content_locked) {
        wrapped(t.text_muted, tr("This disc was chosen before the game started. To change it, quit and start again."));
    } else {
        int count = 0;
        const char* filter = nullptr;
        const char* const* patterns = game_chooser_patterns(m, &count, &filter);
        const std::string label = game_chooser_label(m);
        if (ImGui::Button(label.c_str(), ImVec2(width, 34)))
            request_rom_picker(m, game_chooser_title(m).c_str(), patterns, count, filter, false);
        if (picker_missing()) {
            ImGui::TextColored(theme_vec4(t.text_muted), "%s",
                               tr(g_native_picker_failed ? "The desktop file picker could not run."
                                                         : "No desktop file picker (zenity/kdialog) found."));
            char builtin[64];
            std::snprintf(builtin, sizeof builtin, "%s %s%s", tr("Browse For"), tr(noun(m)), tr(" (built-in)"));
            if (ImGui::Button(builtin, ImVec2(width, 28))) {
                char title[64];
                std::snprintf(title, sizeof title, "Select %s", noun(m));
                PickRequest r = rom_pick_request(m, title, patterns, count, filter, false);
                r.on_done = [m](const char* path) {
                    if (path) dashboard_rom_picked(m, path);
                };
                open_builtin_picker(m, std::move(r));
            }
        }
    }
    if (has_gallery(m) && tabbed) draw_disc_selector(m, t, width, true);
    const char* bios = m->host ? m->host->required_system_file : nullptr;
    if (bios && bios[0] && launcher_model_bios_missing(m)) {
        ImGui::Dummy(ImVec2(0, 10));
        char line[192];
        std::snprintf(line, sizeof line, "%s %s", bios, tr("required"));
        wrapped(t.warn, line);
        if (m->bios_status[0]) wrapped(t.text_muted, m->bios_status);
        wrapped(t.text_muted, tr("Select it in Settings > System."));
    }
    if (m->setup_error[0]) wrapped(t.warn, m->setup_error);
    if (launcher_model_msu1_patch_offered(m)) msu1_block(m, t, width);
    if (battery_save_offered(m) || password_offered(m)) {
        ImGui::Dummy(ImVec2(0, 8));
        separator_line(t);
        ImGui::Dummy(ImVec2(0, 6));
        draw_save_row(m, t);
    }
}

// A PlayStation 2 game without box art: a drawn disc in the cover's place.
void ps2_disc(const LauncherTheme& t, float width, float height) {
    const float size = std::min(0.8f * width, height);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 c(at.x + width * 0.5f, at.y + height * 0.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddCircleFilled(c, 0.48f * size, theme_u32(t.panel_hovered), 64);
    dl->AddCircle(c, 0.48f * size, theme_u32(t.border), 64, 2.0f);
    dl->AddCircle(c, 0.4f * size, theme_u32(t.accent_dim), 64, 1.0f);
    dl->AddCircleFilled(c, 0.07f * size, theme_u32(t.panel), 24);
    dl->AddCircle(c, 0.07f * size, theme_u32(t.border), 24, 1.0f);
    ImGui::Dummy(ImVec2(width, height));
}

// What a PlayStation 2 game panel says of the game, and its own chooser.
void ps2_game_facts(LauncherModel* m, const LauncherTheme& t, float width) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(m->title && m->title[0] ? m->title : "");
    ImGui::PopTextWrapPos();
    if (ImGui::BeginTable("ps2_game_facts", 3)) {
        auto fact = [&](const char* key, const char* value) {
            ImGui::TableNextColumn();
            ImGui::TextColored(theme_vec4(t.text_muted), "%s", tr(key));
            ImGui::TextUnformatted(value);
        };
        fact("Platform", m->platform_name && m->platform_name[0] ? m->platform_name : "PLAYSTATION 2");
        if (m->region && m->region[0]) fact("Region", m->region);
        if (m->rom_chosen) fact("Game ID", m->rom_name);
        ImGui::EndTable();
    }
    const RecompLauncherCGameInfo* g = m->host;
    if (m->in_game || !g || !g->content_patterns || g->content_pattern_count < 1) return;
    if (ImGui::Button(tr("Change Game..."), ImVec2(width, 34)))
        request_rom_picker(m, "Select game image", g->content_patterns, g->content_pattern_count,
                           g->content_description, false);
}

}  // namespace

void game_panel_free_artwork() {
    free_gallery();
    g_artwork.key.clear();  // the next run's window builds the gallery anew
    // Its time counts on this window's clock; the next window's clock starts again at 0.
    g_cover_line[0] = '\0';
}

int game_panel_gallery_size() { return static_cast<int>(g_artwork.textures.size()); }

void cover_notice(const char* text) {
    std::snprintf(g_cover_line, sizeof g_cover_line, "%s", tr(text ? text : ""));
    g_cover_line_until = ImGui::GetTime() + 8.0;
}

bool icon_write(LauncherModel* model, const uint8_t* rgba, int width, int height, bool from_save) {
    const char* dir = launcher_model_user_dir(model);
    const bool folder = dir && dir[0];  // never beside whatever the working folder is
    const std::string ico = folder ? user_file(model, "launcher-icon.ico") : std::string();
    const std::string png = folder ? user_file(model, "launcher-icon.png") : std::string();
    // Both files are written; the shortcut uses the ICO, so it alone decides the notice.
    const bool ok = !ico.empty() && launcher_icon_write_ico(ico.c_str(), rgba, width, height, from_save ? 1 : 0);
    if (!png.empty()) launcher_icon_write_png(png.c_str(), rgba, width, height, 256, from_save ? 1 : 0);
    char line[200];
    if (ok) std::snprintf(line, sizeof line, "%s %s", tr("Icon saved in the game folder:"), "launcher-icon.ico");
    else std::snprintf(line, sizeof line, "%s", tr("The icon could not be saved in the game folder."));
    cover_notice(line);
    return ok;
}

int game_save_icon_card(const LauncherModel* m, uint8_t out[16 * 16 * 4]) {
    char serials[2][16];
    const int n = cover_serials(m, serials);
    const char* list[2] = {serials[0], serials[1]};
    for (int slot = 0; n > 0 && slot < 2; ++slot)
        if (m->settings.memcard_path[slot][0] &&
            launcher_icon_from_memcard(launcher_model_slot_card_file(m, slot).c_str(), list, n, out, nullptr))
            return slot + 1;
    return 0;
}

float game_panel_rest_height(const LauncherModel* m) {
    if (!m) return 0.0f;
    const int discs = launcher_model_disc_count(m);
    float h;
    if (has_gallery(m)) {
        const bool tabbed = launcher_model_dashboard_tabbed(m) != 0;
        h = tabbed && discs > 1 ? 464.0f : !tabbed && discs > 1 ? 434.0f : 372.0f;
    } else {
        h = discs > 1 ? 260.0f : 198.0f;
    }
    const char* bios = m->host ? m->host->required_system_file : nullptr;
    if (bios && bios[0] && launcher_model_bios_missing(m)) h += 110.0f;
    if (battery_save_offered(m)) h += 96.0f;
    if (password_offered(m)) h += 96.0f;
    if (launcher_model_msu1_patch_offered(m)) h += 198.0f;
    if (picker_missing()) h += 84.0f;
    return h;
}

float game_cover_height(float space) {
    const float h = std::min(space, 368.0f);
    return h < 96.0f ? 0.0f : h;
}

std::vector<bool> gallery_within_budget(const std::vector<std::pair<int, int>>& sizes) {
    std::vector<bool> kept;
    int64_t total = 0;
    for (const auto& [w, h] : sizes) kept.push_back(within_budget(total, w, h));
    return kept;
}

size_t gallery_step(size_t index, size_t count, int direction) {
    if (count == 0) return 0;
    return direction < 0 ? (index + count - 1) % count : (index + 1) % count;
}

std::string game_chooser_label(const LauncherModel* m) {
    char label[48];
    const int number = launcher_model_disc_count(m) >= 2 ? launcher_model_disc_number(m, launcher_model_disc_selected(m)) : 0;
    if (number > 0) std::snprintf(label, sizeof label, "%s %s %d", tr("Browse For"), tr(noun(m)), number);
    else std::snprintf(label, sizeof label, "%s %s", tr("Browse For"), tr(noun(m)));
    return label;
}

std::string game_chooser_title(const LauncherModel* m) {
    char title[64];
    const int number = launcher_model_disc_count(m) >= 2 ? launcher_model_disc_number(m, launcher_model_disc_selected(m)) : 0;
    if (number > 0) std::snprintf(title, sizeof title, "Select %s %d", noun(m), number);
    else std::snprintf(title, sizeof title, "Select %s", noun(m));
    return title;
}

const char* const* game_chooser_patterns(const LauncherModel* m, int* count, const char** filter) {
    int n = 0;
    const char* f = nullptr;
    const char* const* p = m ? content_patterns(*m, &n, &f) : nullptr;
    if (count) *count = p ? n : 0;
    if (filter) *filter = p ? f : nullptr;
    return p;
}

void game_copy_rom_details(const LauncherModel* m) {
    char report[2049];
    launcher_model_rom_report(m, report, sizeof report);
    ImGui::SetClipboardText(report);
}

void draw_game_panel(LauncherModel* m, const LauncherTheme& t, bool fill) {
    if (!m) return;
    if (fill) begin_nav_child("game", ImVec2(0, 0), true);
    else begin_child_grow("game", ImGui::GetContentRegionAvail().x, 100000.0f, true);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 corner = ImGui::GetCursorPos();
    float space = g_game_visible_h - 2 * ImGui::GetStyle().WindowPadding.y - game_panel_rest_height(m);
    if (m->setup_error[0])
        space -= ImGui::CalcTextSize(m->setup_error, nullptr, false, width).y + ImGui::GetStyle().ItemSpacing.y;
    space -= own_bios_state_height(m, width);
    if (!has_gallery(m) && m->rom_verdict_text[0])
        space -= ImGui::CalcTextSize(m->rom_verdict_text, nullptr, false, width).y + 40.0f;
    const float cover_h = game_cover_height(space);
    const bool psx = same(profile_key(m), "psx");
    if (has_gallery(m)) rebuild_gallery(m);
    if (cover_h > 0) {
        if (has_gallery(m)) draw_gallery(t, width, cover_h);
        else if (is_ps2_host(m) && !g_boxart.id) ps2_disc(t, width, cover_h);
        else hero_boxart_centered(g_boxart.id ? &g_boxart : nullptr, cover_h, width);
        if (psx) draw_cover_notice(t, width);
    }
    if (psx) cover_buttons(m, t, width, corner);
    ImGui::Dummy(ImVec2(0, 10));
    if (is_ps2_host(m)) ps2_game_facts(m, t, width);
    else verdict_and_choosers(m, t, width);
    if (fill) ImGui::EndChild();
    else end_child_grow();
}

void panel_game_draw(LauncherModel* model, const LauncherTheme* theme) {
    if (model && theme) draw_game_panel(model, *theme, g_game_fill_h);
}
