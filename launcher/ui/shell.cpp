// One frame of the launcher's shell: the header with the view buttons, the
// body the current view draws into, the footer, and the dialogs the model's
// flags ask for. The shell keeps no state of its own between frames: what it
// remembers (the gamepads already offered, the last view) is the simple
// home's.
#include "launcher/ui/shell.h"

#include "launcher/model/assets.h"
#include "launcher/ui/backgrounds.h"
#include "launcher/controls/binds.h"
#include "launcher/model/bios.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/entry.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/model/gate.h"
#include "launcher/controls/input.h"
#include "launcher/netplay/lobby.h"
#include "launcher/model/cards.h"
#include "launcher/controls/controls_panels.h"
#include "launcher/model/model.h"
#include "launcher/ui/notice.h"
#include "launcher/netplay/netplay_chat.h"
#include "launcher/netplay/netplay_dialogs.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/script.h"
#include "launcher/ui/settings_view.h"
#include "launcher/ui/simple_home.h"
#include "launcher/controls/simple_home_controls.h"
#include "launcher/model/system_profiles.h"
#include "launcher/mods/mods_view.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home_options.h"
#include "launcher/ui/simple_home_screen.h"
#include "launcher/model/wizard.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

const char* title_of(const LauncherModel* m) { return m->title && m->title[0] ? m->title : "Unknown Game"; }

// The host's credits, or null when it gives none.
const char* credits_of(const LauncherModel* m) {
    const char* c = m->host ? m->host->credits_text : nullptr;
    return c && c[0] ? c : nullptr;
}

bool ps2(const LauncherModel* m) {
    return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, "ps2") == 0;
}

void muted(const LauncherTheme& th, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

void colored_wrapped(const DudColor& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(c));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Three raised blocks in the PlayStation 2 colours, standing on the box's
// bottom edge.
void ps2_emblem(const ImVec2& at) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float heights[3] = {20.0f, 30.0f, 24.0f};
    const float bottom = at.y + 34.0f, d = 4.0f;
    for (int i = 0; i < 3; ++i) {
        const float x = at.x + 2.0f + 12.0f * i, top = bottom - heights[i];
        dl->AddRectFilled(ImVec2(x, top), ImVec2(x + 8.0f, bottom), IM_COL32(42, 111, 230, 255));
        dl->AddQuadFilled(ImVec2(x, top), ImVec2(x + d, top - d), ImVec2(x + 8.0f + d, top - d), ImVec2(x + 8.0f, top),
                          IM_COL32(102, 177, 255, 255));
        dl->AddQuadFilled(ImVec2(x + 8.0f, top), ImVec2(x + 8.0f + d, top - d), ImVec2(x + 8.0f + d, bottom - d),
                          ImVec2(x + 8.0f, bottom), IM_COL32(20, 60, 139, 255));
    }
}

void title_block(const LauncherModel* m, const LauncherTheme& th) {
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.55f);
    ImGui::TextUnformatted(title_of(m));
    ImGui::SetWindowFontScale(1.0f);
    if (g_wordmark.id) {
        ImGui::Dummy(ImVec2(0.0f, 2.0f));
        image_fit(&g_wordmark, 240.0f, 20.0f);
    } else if (m->platform_name && m->platform_name[0]) {
        muted(th, m->platform_name);
    }
    ImGui::EndGroup();
}

void header_left(const LauncherModel* m, const LauncherTheme& th) {
    ImGui::BeginGroup();
    if (launcher_model_standalone(m)) {
        const char* name = m->simple_home && m->simple_home->header_title && m->simple_home->header_title[0]
                               ? m->simple_home->header_title
                               : title_of(m);
        ImGui::SetWindowFontScale(1.55f);
        ImGui::TextUnformatted(name);
        ImGui::SetWindowFontScale(1.0f);
        const char* sub = m->simple_home ? m->simple_home->header_subtitle : nullptr;
        muted(th, sub && sub[0] ? sub : " ");
    } else {
        // The mark sits left of the title block, centred on its height as
        // drawn (the title alone, with the platform name, or with the
        // wordmark): the block is drawn first and measured.
        const ImVec2 start = ImGui::GetCursorScreenPos();
        float mark_w = 0.0f, mark_h = 0.0f;
        if (ps2(m)) {
            mark_w = 44.0f;
            mark_h = 34.0f;
        } else if (g_brand.id) {
            mark_w = 44.0f;
            mark_h = 33.0f;
            if (m->system_profile && m->system_profile->brand_image && g_brand.height >= 1) {
                mark_h = 32.0f;
                mark_w = static_cast<float>(g_brand.width) * 32.0f / static_cast<float>(g_brand.height);
                if (mark_w > 130.0f) mark_w = 130.0f;
            }
        }
        ImGui::SetCursorScreenPos(ImVec2(start.x + (mark_w > 0.0f ? mark_w + 12.0f : 0.0f), start.y));
        title_block(m, th);
        const float block_h = ImGui::GetItemRectSize().y;
        const ImVec2 after = ImGui::GetCursorScreenPos();
        if (mark_w > 0.0f) {
            ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (block_h - mark_h) * 0.5f));
            if (ps2(m)) ps2_emblem(ImGui::GetCursorScreenPos());
            else image_fit(&g_brand, mark_w, mark_h);
            ImGui::SetCursorScreenPos(after);
        }
    }
    const char* version = recomp_launcher_get_game_version();
    if (version && version[0]) {
        char line[160];
        std::snprintf(line, sizeof line, "Version %s", version);
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
        ImGui::TextWrapped("%s", line);
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
}

struct HeaderButton {
    const char* label;
    int target;
    bool enabled;
    const char* disabled_tip;
};

// The back button's target from the current view.
int back_target(const LauncherModel* m) {
    if (m->view == 3 || m->view == 9) return 8;
    if (!launcher_model_simple_home(m)) return 0;
    if (m->view == 11 || m->view == 12) return 10;
    if (m->view == 2 && simple_home::g.controls_return) return 11;
    return 0;
}

void header_right(LauncherModel* m, const LauncherTheme& th, float top) {
    std::vector<HeaderButton> row;
    if (m->view == 10) {
        row.push_back({"Controls", 11, true, nullptr});
        if (launcher_model_standalone(m)) row.push_back({"Settings", 12, true, nullptr});
        else row.push_back({"Advanced", 0, true, nullptr});
    } else if (m->view == 0) {
        if (launcher_model_simple_home(m)) row.push_back({"< Saves", 10, true, nullptr});
        row.push_back({"Settings", 1, true, nullptr});
        if (m->mod_provider)
            row.push_back({"Mods", 4, launcher_model_can_open_mods(m), "Please select a valid game disc first."});
        if (m->host && m->host->assist_tools_offered) row.push_back({"Assist Tools", 5, true, nullptr});
        if (credits_of(m)) row.push_back({"Credits", 6, true, nullptr});
    } else if (m->view == 7) {
        char label[320];
        lobby_mods_label(m, label, sizeof label);
        const float w = ImGui::CalcTextSize(label).x;
        ImGui::SetCursorScreenPos(
            ImVec2(ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowPos().x - w,
                   top + 6.0f + (34.0f - ImGui::GetTextLineHeight()) * 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.accent2));
        ImGui::TextUnformatted(label);
        ImGui::PopStyleColor();
        return;
    } else {
        row.push_back({"< Back", back_target(m), true, nullptr});
    }
    const float w = 110.0f, gap = 6.0f;
    const float total = w * static_cast<float>(row.size()) + gap * static_cast<float>(row.size() - 1);
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    float x = right - total;
    if (m->view == 3 || m->view == 8) draw_netplay_name_button(m, x - gap, top + 6.0f);
    for (const HeaderButton& b : row) {
        ImGui::SetCursorScreenPos(ImVec2(x, top + 6.0f));
        if (g_text_dump_on) ImGui::LogText("%s\n", tr(b.label));
        if (!b.enabled) ImGui::BeginDisabled();
        const bool pressed = ImGui::Button(tr(b.label), ImVec2(w, 34.0f));
        if (!b.enabled) ImGui::EndDisabled();
        if (!b.enabled && b.disabled_tip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", tr(b.disabled_tip));
        if (pressed && b.enabled) launcher_model_set_view(m, b.target);
        x += w + gap;
    }
}

void separator(const LauncherTheme& th) {
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int i = 3; i >= 1; --i) {
        DudColor glow = th.accent2;
        glow.a *= 0.03f;
        const float g = 2.0f * i;
        dl->AddRectFilled(ImVec2(a.x - g, a.y - g), ImVec2(a.x + w + g, a.y + 2.0f + g), theme_u32(glow), g);
    }
    DudColor l = th.accent2, r = th.accent2;
    l.a *= 0.9f;
    r.a *= 0.15f;
    dl->AddRectFilledMultiColor(a, ImVec2(a.x + w, a.y + 2.0f), theme_u32(l), theme_u32(r), theme_u32(r), theme_u32(l));
    ImGui::Dummy(ImVec2(w, 2.0f));
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
}

void credits_page(const LauncherModel* m, const LauncherTheme& th) {
    begin_child_grow("credits_page", ImGui::GetContentRegionAvail().x, 100000.0f, true);
    eyebrow_tracked(tr("CREDITS"));
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text));
    const char* credits = credits_of(m);
    ImGui::TextWrapped("%s", credits ? credits : tr("Credits have not been supplied for this title."));
    ImGui::PopStyleColor();
    end_child_grow();
}

void draw_view(LauncherModel* m, const LauncherTheme& th, int logical_width) {
    switch (m->view) {
    case 0: draw_dashboard(m, th, logical_width); break;
    case 1: draw_settings(m, th); break;
    case 2:
        if (m->system_profile && m->system_profile->controller_panels) {
            if (const LauncherPanel* p = find_composed(m->system_profile->controller_panels, "controller_config", m))
                p->draw(m, &th);
        }
        break;
    case 3: draw_netplay(m, th); break;
    case 4: draw_mods(m, th); break;
    case 5: draw_assist_tools(m, th); break;
    case 6: credits_page(m, th); break;
    case 7: draw_lobby(m, th); break;
    case 8: draw_netplay_mode_page(m, th); break;
    case 9: draw_netplay_signin_page(m, th); break;
    case 10: simple_home::draw_home(m, th); break;
    case 11: simple_home::draw_controls(m, th); break;
    case 12: simple_home::draw_options(m, th); break;
    default: break;
    }
}

// A gamepad seen for the first time goes to the first player free for it,
// once per run (a pad unplugged and plugged in again is not offered again).
// Players whose devices the host fixes are not reassigned.
void assign_new_pads(LauncherModel* m) {
    if (m->players_fixed || !launcher_model_simple_home(m)) return;
    simple_home::State& home = simple_home::g;
    const int visible = std::min(launcher_model_visible_player_count(m), static_cast<int>(RECOMP_LAUNCHER_PLAYERS));
    for (int i = 0; i < g_pad_count; ++i) {
        const LauncherPad& pad = g_pads[i];
        if (std::find(home.seen_pad_ids.begin(), home.seen_pad_ids.end(), pad.instance_id) != home.seen_pad_ids.end())
            continue;
        home.seen_pad_ids.push_back(pad.instance_id);
        bool taken = false;
        for (int p = 0; p < visible; ++p) {
            const bool gamepad = m->settings.input_source[p] == LAUNCHER_SRC_GAMEPAD;
            if (gamepad && m->player_pad_instance[p] == static_cast<int32_t>(pad.instance_id)) taken = true;
            if (m->player_pad_instance[p] == 0 && pad.guid[0] && std::strcmp(m->settings.gamepad_guid[p], pad.guid) == 0)
                taken = true;
        }
        if (taken) continue;
        int seat = -1;
        if (m->settings.input_source[0] != LAUNCHER_SRC_GAMEPAD) {
            seat = 0;
        } else {
            for (int p = 1; p < visible && seat < 0; ++p) {
                const int kind = m->settings.input_source[p];
                if (kind != LAUNCHER_SRC_KEYBOARD && kind != LAUNCHER_SRC_GAMEPAD) seat = p;
            }
        }
        if (seat < 0) continue;
        launcher_model_set_source(m, seat, LAUNCHER_SRC_GAMEPAD, static_cast<int>(pad.instance_id), pad.name,
                                  pad.guid);
        launcher_binds_refresh(m);
        char line[160];
        std::snprintf(line, sizeof line, tr("%s: Player %d plays with it (change this under Controls)."), pad.name,
                      seat + 1);
        home.status_message = line;
        home.status_ok = true;
    }
}

// What the shell remembers of the view it drew: the key test belongs to the
// Controls view, the way back from the Controller view to Controls and
// the Controller view alone.
void note_view(const LauncherModel* m) {
    simple_home::State& home = simple_home::g;
    if (m->view != 11) home.key_test_active = false;
    if (m->view != 11 && m->view != 2) home.controls_return = false;
    home.last_view = m->view;
}

// A disc note the verdict block asked to reveal is scrolled into the body.
void reveal_disc_note() {
    if (!g_disc_note_reveal) return;
    g_disc_note_reveal = false;
    const float top = ImGui::GetWindowPos().y;
    const float delta =
        launcher_model_scroll_into_view(g_disc_note_top, g_disc_note_bottom, top, top + ImGui::GetWindowHeight(), 10.0f);
    if (delta != 0.0f) ImGui::SetScrollY(ImGui::GetScrollY() + delta);
}

// ---- Dialogs ----

// Centred every frame: this Dear ImGui places an auto-sized popup before it
// knows its size, so centring it only as it appears leaves it off centre.
void begin_centered() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
}

// A modal opened every frame while its flag is set; false when not shown.
bool begin_modal(const char* name, bool flag, float width) {
    if (flag && !ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
    begin_centered();
    if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    if (!flag) {
        // Cleared elsewhere: the dialog goes in the same frame.
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

void wrapped(const char* text, float width) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextWrapped("%s", text);
    ImGui::PopTextWrapPos();
}

bool generate_offered(const LauncherModel* m) { return m->rebuild || (m->host && m->host->generate_offered); }

// The shared body of the two BIOS dialogs.
struct BiosDialog {
    const char* name;
    float wrap;
    const char* bundled_text;
    const char* plain_text;
    const char* selection_label;
    const char* selection_path;
    void (*accept)(LauncherModel*);
    void (*use_zovirarodu)(LauncherModel*);
    void (*cancel)(LauncherModel*);
};

void request_zovirarodu(LauncherModel* m) {
    launcher_model_bios_confirm_cancel(m);
    launcher_model_request_bios_path(m, "");
}

void bios_dialog(LauncherModel* m, const LauncherTheme& th, const BiosDialog& d, bool flag) {
    if (!begin_modal(d.name, flag, 0.0f)) return;
    const bool prepare = launcher_model_bios_prepare_available(m);
    const bool bundled = launcher_model_bundled_bios_offered(m);
    wrapped(prepare ? launcher_model_bios_prepare_note(m) : bundled ? d.bundled_text : d.plain_text, d.wrap);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // The muted label, then the chosen file in the text's own colour.
    const float wrap_at = ImGui::GetCursorPosX() + d.wrap;
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    if (d.selection_path[0]) {
        ImGui::TextUnformatted(d.selection_label);
        ImGui::PopStyleColor();
        ImGui::SameLine();
        ImGui::PushTextWrapPos(wrap_at);
        ImGui::TextWrapped("%s", d.selection_path);
        ImGui::PopTextWrapPos();
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "%s Zovirarodu", d.selection_label);
        wrapped(line, d.wrap);
        ImGui::PopStyleColor();
    }
    if (m->bios_status[0]) {
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        colored_wrapped(th.warn, m->bios_status);
    }
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
    const bool can = prepare || (m->rom_chosen && m->rom_path[0] && generate_offered(m));
    if (!can) ImGui::BeginDisabled();
    const bool act = ImGui::Button(prepare ? launcher_model_bios_prepare_button(m) : "Generate & rebuild\u2026",
                                   ImVec2(200.0f, 32.0f));
    if (!can) ImGui::EndDisabled();
    if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        if (generate_offered(m)) ImGui::SetTooltip("Select a disc image first");
        else
            ImGui::SetTooltip("Generate is unavailable (project/SDK not found).\n"
                              "To use it, run the game from its source tree (src/current).");
    }
    if (act && can) d.accept(m);
    if (bundled) {
        ImGui::SameLine();
        if (ImGui::Button("Use Zovirarodu", ImVec2(130.0f, 32.0f))) d.use_zovirarodu(m);
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100.0f, 32.0f))) d.cancel(m);
    ImGui::EndPopup();
}

struct ConfirmDialog {
    const char* name;
    const char* text;
    const char* warning;
    const char* note;
    const char* accept_label;
    float accept_width;
    void (*accept)(LauncherModel*);
    void (*cancel)(LauncherModel*);
};

void confirm_dialog(LauncherModel* m, const LauncherTheme& th, const ConfirmDialog& d, bool flag) {
    if (!begin_modal(d.name, flag, 0.0f)) return;
    wrapped(d.text, 460.0f);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.warn));
    wrapped(d.warning, 460.0f);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    wrapped(d.note, 460.0f);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
    if (ImGui::Button(d.accept_label, ImVec2(d.accept_width, 32.0f))) d.accept(m);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100.0f, 32.0f))) d.cancel(m);
    ImGui::EndPopup();
}

void picker_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!g_picker.open || g_picker.in_wizard) return;
    const char* name = "##builtin_picker_modal";
    if (!ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(720.0f, 0.0f));
    if (ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
        draw_builtin_rom_picker_contents(m, th, true);
        ImGui::EndPopup();
    }
}

// A dialog with a text and Cancel and accept buttons that close it.
void two_button_dialog(LauncherModel* m, const char* name, float width, const char* text, const char* accept_label,
                       void (*accept)(LauncherModel*), void (*cancel)(LauncherModel*), bool flag) {
    if (flag && !ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
    begin_centered();
    if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(name, nullptr, width > 0.0f ? 0 : ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextWrapped("%s", text);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f))) {
        cancel(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(tr(accept_label), ImVec2(accept_label[0] == 'R' ? 150.0f : 140.0f, 0.0f))) {
        accept(m);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void skip_dialog(LauncherModel* m) {
    if (launcher_model_standalone(m)) {
        two_button_dialog(m, "Skip this screen?", 480.0f,
                          tr("This start screen will no longer appear: the game starts straight away with the marked "
                             "save. To see it again, press Esc while you play (on a controller: both sticks in "
                             "together) and choose \"Start screen\"."),
                          "Skip it", launcher_model_skip_confirm, launcher_model_skip_cancel, m->skip_prompt_open);
        return;
    }
    const bool home = launcher_model_simple_home(m);
    two_button_dialog(m, "Skip the launcher on boot?", home ? 460.0f : 0.0f,
                      home ? "This start screen will no longer appear: the game starts straight away with the marked "
                             "save. To see it again, start the program with \"--launcher\" added (the README shows "
                             "how)."
                           : "The launcher will no longer appear - the game boots straight in. Run with "
                             "\"--launcher\" to bring it back.",
                      "Skip on Boot", launcher_model_skip_confirm, launcher_model_skip_cancel, m->skip_prompt_open);
}

void dialogs(LauncherModel* m, const LauncherTheme& th) {
    if (launcher_commit_job_active()) return;
    launcher_text_dump_resume();
    // Why the game did not start comes first; the other dialogs wait for it.
    if (launcher_start_notice_pending()) {
        draw_start_notice(th);
        launcher_text_dump_resume();
        return;
    }
    draw_setup_wizard_modal(m, th);
    launcher_text_dump_resume();
    bios_dialog(m, th,
                {"Switch BIOS?", 420.0f,
                 "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS "
                 "C and rebuild the game binary with your current disc and toolchain. Zovirarodu switches never need "
                 "this \u2014 use Use Zovirarodu instead.",
                 "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS "
                 "C and rebuild the game binary with your current disc and toolchain.",
                 "Selected:", m->bios_pending, launcher_model_bios_confirm_accept, request_zovirarodu,
                 launcher_model_bios_confirm_cancel},
                m->bios_switch_prompt_open);
    launcher_text_dump_resume();
    bios_dialog(m, th,
                {"BIOS not ready to Play", 440.0f,
                 "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
                 "toolchain), switch to Zovirarodu to Play without rebuilding, or cancel and keep the current "
                 "selection.",
                 "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
                 "toolchain), or cancel and keep the current selection.",
                 "Current selection:", m->settings.bios_path, launcher_model_bios_play_generate,
                 launcher_model_bios_play_use_zovirarodu, launcher_model_bios_play_cancel},
                m->bios_play_prompt_open);
    launcher_text_dump_resume();
    confirm_dialog(m, th,
                   {"Optimize FMV Playback?",
                    "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window "
                    "open \u2014 do not close or interact with it), then rebuild the game with those profiles. "
                    "Existing generated C is reused; the setup wizard is not run.",
                    "Expect several minutes. Keep this launcher open until training finishes, then the optimized "
                    "binary relaunches.",
                    "Each peer may run this independently for rollback netplay. Digests must still match.",
                    "Start training", 160.0f, launcher_model_pgo_confirm_accept, launcher_model_pgo_confirm_cancel},
                   m->pgo_prompt_open);
    launcher_text_dump_resume();
    confirm_dialog(m, th,
                   {"Apply FMV Timing Opt?",
                    "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then "
                    "rebuilds. It does not disable load-delay and does not run PGO training.",
                    "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.",
                    "Both peers need the same load_charge_batch setting for matching rollback digests.",
                    "Generate & rebuild", 180.0f, launcher_model_fmv_timing_confirm_accept,
                    launcher_model_fmv_timing_confirm_cancel},
                   m->fmv_timing_prompt_open);
    launcher_text_dump_resume();
    picker_dialog(m, th);
    launcher_text_dump_resume();
    skip_dialog(m);
    launcher_text_dump_resume();
    draw_netplay_player_modal(m, th);
    launcher_text_dump_resume();
    draw_network_settings_dialog(m, th);
    launcher_text_dump_resume();
    draw_netplay_host_modal(m, th);
    launcher_text_dump_resume();
    draw_join_lobby_dialog(m, th);
    launcher_text_dump_resume();
    draw_join_direct_dialog(m, th);
    launcher_text_dump_resume();
    draw_netplay_automatch_modal(m, th);
    launcher_text_dump_resume();
    draw_moderation_list_dialog(m, th);
    launcher_text_dump_resume();
    draw_netplay_report_modal(m, th);
    launcher_text_dump_resume();
    two_button_dialog(m, "Restore default settings?", 0.0f,
                      "This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and "
                      "save states are not changed.",
                      "Restore Defaults", launcher_model_restore_defaults, launcher_model_cancel_restore_defaults,
                      m->restore_prompt_open);
}

}  // namespace

const char* lobby_mods_label(const LauncherModel* m, char* out, size_t size) {
    if (!out || !size) return "";
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p) {
        std::snprintf(out, size, "LOBBY");
        return out;
    }
    int listed = 0;
    char first[128] = {};
    const int count = p->feature_count && p->feature_get ? p->feature_count(p->user) : 0;
    for (int i = 0; i < count; ++i) {
        RecompLauncherCModFeature f{};
        if (!p->feature_get(p->user, i, &f) || !f.enabled || !launcher_mod_feature_listed(p, &f)) continue;
        if (listed++ == 0) std::snprintf(first, sizeof first, "%.*s", static_cast<int>(sizeof f.name), f.name);
    }
    if (listed == 0) std::snprintf(out, size, "Mods: vanilla match");
    else if (listed == 1) std::snprintf(out, size, "Mods: %s", first);
    else std::snprintf(out, size, "Mods: %s +%d more", first, listed - 1);
    return out;
}

void draw_ui(LauncherModel* m, const LauncherTheme& th, int logical_width) {
    if (!m) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    draw_crt_background(vp->Pos, vp->Size);
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
    np_track_room(m);

    const float top = ImGui::GetCursorScreenPos().y;
    header_left(m, th);
    const float header_bottom = ImGui::GetCursorScreenPos().y;
    header_right(m, th, top);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetWindowPos().x + ImGui::GetStyle().WindowPadding.x,
                                     header_bottom > top + 46.0f ? header_bottom : top + 46.0f));
    separator(th);

    float body_h = ImGui::GetContentRegionAvail().y - 92.0f;
    if (body_h < 80.0f) body_h = 80.0f;
    begin_container("body", ImVec2(0.0f, body_h), false, m->view >= 10 && m->view <= 12 ? 256 : 0);
    const int scroll = launcher_debug_take_scroll();
    if (scroll >= 0) ImGui::SetScrollY(static_cast<float>(scroll));
    draw_view(m, th, logical_width);
    assign_new_pads(m);
    note_view(m);
    reveal_disc_note();
    ImGui::EndChild();
    launcher_text_dump_resume();
    draw_footer(m, th);
    dialogs(m, th);
    launcher_text_dump_resume();
    ImGui::End();
}
