// The footer under the shell's body: PLAY only asks for a launch (the frame
// loop carries it out two frames later), RESUME over a running game goes
// back to it at once, and a disabled PLAY names the first thing missing.
#include "launcher/ui/shell.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/progress.h"
#include "launcher/model/gate.h"
#include "launcher/netplay/lobby.h"
#include "launcher/model/model.h"
#include "launcher/netplay/netplay_dialogs.h"
#include "launcher/model/system_profiles.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home.h"
#include "launcher/ui/simple_home_options.h"
#include "launcher/ui/simple_home_screen.h"
#include "launcher/model/wizard.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

const char* noun(const LauncherModel* m) { return m->media_noun && m->media_noun[0] ? m->media_noun : "ROM"; }

bool ps2(const LauncherModel* m) {
    return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, "ps2") == 0;
}

bool is_disc_profile(const LauncherModel* m) { return m->system_profile && m->system_profile->disc_platform; }

void top_line(const LauncherTheme& th, float width) {
    const ImVec2 a = ImGui::GetCursorScreenPos();
    DudColor left = th.border, right = th.accent2;
    left.a *= 0.2f;
    right.a *= 0.7f;
    ImGui::GetWindowDrawList()->AddRectFilledMultiColor(a, ImVec2(a.x + width, a.y + 1.5f), theme_u32(left),
                                                        theme_u32(right), theme_u32(right), theme_u32(left));
}

// Hovered as long as the interface's usual tooltip delay, so the note does
// not flash up while the pointer passes over the switch.
constexpr float kHoverDelayNormal = 0.40f;

bool hovered_a_while() {
    return ImGui::IsItemHovered() && GImGui->HoveredId == ImGui::GetItemID() && GImGui->HoveredIdTimer >= kHoverDelayNormal;
}

void left_toggles(LauncherModel* m, const LauncherTheme& th, float row_y, float left) {
    if ((m->view == 0 || m->view == 10) && !ps2(m)) {
        ImGui::SetCursorScreenPos(ImVec2(left, row_y + (46.0f - ImGui::GetFrameHeight()) * 0.5f));
        bool skip = m->settings.skip_launcher != 0;
        if (ImGui::Checkbox(tr(m->view == 10 ? "Skip this screen next time" : "Skip launcher on boot"), &skip))
            launcher_model_request_skip_toggle(m);
        if (launcher_model_record_replay_available(m) && !launcher_model_standalone(m)) {
            ImGui::SameLine(0.0f, 18.0f);
            bool rec = m->settings.record_replay != 0;
            if (ImGui::Checkbox(tr("Record replay"), &rec)) launcher_model_toggle_record_replay(m);
            if (hovered_a_while()) {
                const char* tip = launcher_model_record_replay_tooltip(m);
                ImGui::SetTooltip("%s", tip ? tip : tr("Record this session's inputs to a replay file."));
            }
        }
    } else if (m->view == 1 && launcher_model_can_restore_defaults(m)) {
        ImGui::SetCursorScreenPos(ImVec2(left, row_y + 6.0f));
        if (ImGui::Button(tr("Restore Defaults"), ImVec2(150.0f, 34.0f))) launcher_model_request_restore_defaults(m);
    }
    (void)th;
}

// The frame whose PLAY was enabled and held the keyboard focus.
int s_play_ready_frame = -1;

bool any_popup_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// Backspace or the pad's Start or right face button gives PLAY the focus,
// unless something else is being edited or a dialog is open.
bool wants_play_focus() {
    if (any_popup_open()) return false;
    if (ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput) return false;
    const ImGuiIO& io = ImGui::GetIO();
    // The right face button is the interface's Cancel; Start is not among
    // its inputs, so the frame loop notes it.
    const bool pad = (io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0 &&
                     ((io.NavInputs[ImGuiNavInput_Cancel] > 0.0f && io.NavInputsDownDuration[ImGuiNavInput_Cancel] == 0.0f) ||
                      launcher_pad_start_pressed());
    return pad || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false);
}

// Whether the home page's keys may go to PLAY in this frame: no dialog, no
// control held or typed into, no key test or binding capture waiting for
// keys. The frame before counts too: a field that Enter confirmed, or a
// dialog that it closed, is gone by the time the footer is drawn.
int s_keys_free_frame = -1;  // the last frame they were

bool keys_free(const LauncherModel* m) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!(io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) || simple_home::g.key_test_active) return false;
    if (m->capture.capture_active || m->capture.hotkey_capture_active || m->capture.camera_capture_active) return false;
    return !any_popup_open() && !ImGui::IsAnyItemActive() && GImGui->ActiveIdPreviousFrame == 0 && !io.WantTextInput;
}

// Enter and the keypad's Enter on the home page press PLAY while no other
// control shows the keyboard focus. Dear ImGui gives a key only to a
// control whose focus is drawn, and the focus is drawn only after a key;
// whether the window's first frames had landed the focus on PLAY must not
// decide what Enter does.
bool enter_presses_play(bool keys_free_now) {
    if (!keys_free_now || s_keys_free_frame != ImGui::GetFrameCount() - 1) return false;
    const ImGuiContext& g = *GImGui;
    if (g.NavId != 0 && !g.NavDisableHighlight) return false;  // that control takes the key
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

}  // namespace

const char* launcher_play_block_reason(const LauncherModel* m, char* buf, size_t size) {
    if (!buf || !size) return "";
    buf[0] = '\0';
    if (!m) return buf;
    const char* bios_file = m->host ? m->host->required_system_file : nullptr;
    const int port = launcher_model_tpak_blocking_port(m);
    if (launcher_model_own_bios_refused(m)) {
        std::snprintf(buf, size, "%s\n\n%s", tr(m->bios_status), m->bios_detail);
    } else if (bios_file && bios_file[0] && launcher_model_bios_missing(m)) {
        std::snprintf(buf, size, tr("Select the %s first"), bios_file);
    } else if (m->bios_applies && !m->bios_usable && !m->bios_built_in) {
        std::snprintf(buf, size, "%s",
                      tr(launcher_model_bundled_bios_offered(m)
                             ? "Select a valid BIOS first (or Use Zovirarodu when this build allows it)."
                             : "Select a valid BIOS first."));
    } else if (!m->rom_chosen || std::strcmp(m->rom_size_text, "--") == 0) {
        std::snprintf(buf, size, tr("Select a valid %s first"), noun(m));
    } else if (is_disc_profile(m) && (m->disc_verdict == 0 || m->disc_verdict == 3)) {
        std::snprintf(buf, size, tr("Select a verified %s first"), noun(m));
    } else if (port >= 0) {
        std::snprintf(buf, size, tr("Select a cartridge and battery save for Player %d's Transfer Pak"), port + 1);
    } else if (m->job_running) {
        std::snprintf(buf, size, "%s", tr("Wait for the current setup job to finish"));
    } else if (m->rom_verdict_text[0]) {
        char headline[64];
        launcher_model_rom_headline(m, headline, sizeof headline);
        std::snprintf(buf, size, "%s\n%s", headline, m->rom_verdict_text);
    } else {
        std::snprintf(buf, size, tr("Select a valid %s first"), noun(m));
    }
    return buf;
}

int launcher_play_ready(void) { return s_play_ready_frame == ImGui::GetFrameCount() ? 1 : 0; }

void draw_footer(LauncherModel* m, const LauncherTheme& th) {
    // Each frame decides anew: a later run of the loop counts its frames
    // from 0 again, and an old frame's number must not read as this one's.
    s_play_ready_frame = -1;
    if (!m) return;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    top_line(th, width);
    const float row_y = origin.y + 1.5f + 22.25f;
    if (m->view == 7) {
        draw_lobby_footer(m, th, ImVec2(origin.x, row_y), width);
        return;
    }
    left_toggles(m, th, row_y, origin.x);
    if (m->view == 3) {
        draw_netplay_footer(m, th, row_y, origin.x, width);
        return;
    }

    const float right = origin.x + width;
    const float play_x = right - 210.0f;
    if (m->in_game) {
        ImGui::SetCursorScreenPos(ImVec2(play_x - 12.0f - 170.0f, row_y));
        if (neon_cta("##quit_game", tr("QUIT GAME"), ImVec2(170.0f, 46.0f), true, false)) m->exit_request = 2;
    } else if (m->netplay_offered && (m->view == 0 || m->view == 1 || m->view == 2)) {
        ImGui::SetCursorScreenPos(ImVec2(play_x - 12.0f - 170.0f, row_y));
        if (neon_cta("##netplay", tr("NETPLAY"), ImVec2(170.0f, 46.0f), true, false)) launcher_model_set_view(m, 8);
    }
    if (m->view == 8) return;

    const bool can = launcher_model_can_launch(m) != 0;
    const bool bios_only = launcher_model_bios_blocks_play(m);
    const bool announced = launcher_model_launch_announced(m);
    const char* label = announced ? tr("Launching...") : m->in_game ? tr("RESUME") : tr("PLAY");
    const bool enabled = !announced && (can || bios_only);
    ImGui::SetCursorScreenPos(ImVec2(play_x, row_y));
    if (wants_play_focus()) {
        ImGui::SetKeyboardFocusHere();
    } else if (simple_home::g.focus_play_frames > 0 && !any_popup_open()) {
        // The setup lands on PLAY for a few frames once it has what it needs;
        // the frames pass while PLAY is greyed, so a later PLAY takes no
        // focus the player did not ask for.
        --simple_home::g.focus_play_frames;
        if (enabled) ImGui::SetKeyboardFocusHere();
    }
    const bool home = m->view == 10;
    const bool free_now = home && keys_free(m);
    const bool by_enter = enabled && enter_presses_play(free_now);
    const bool pressed = neon_cta("##play", label, ImVec2(210.0f, 46.0f), enabled, true) || by_enter;
    ImGui::SetItemDefaultFocus();  // PLAY itself, the item just submitted
    // The default focus lands only when the window's first frame draws PLAY
    // (a first frame of the setup's landing does not). Where no control has
    // the focus, PLAY takes it without drawing it, as the default focus does.
    ImGuiContext& g = *GImGui;
    if (g.NavId == 0 && !any_popup_open() && (!g.NavWindow || g.NavWindow == ImGui::GetCurrentWindow()))
        ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
    // The activate key reaches the focused item only while navigation shows
    // it; on the home page Enter reaches PLAY while nothing shows the focus.
    const bool nav_ready = ImGui::IsItemFocused() && !g.NavDisableHighlight;
    const bool enter_ready = free_now && (g.NavId == 0 || g.NavDisableHighlight);
    if (can && !announced && !bios_only && (nav_ready || enter_ready)) s_play_ready_frame = ImGui::GetFrameCount();
    if (free_now) s_keys_free_frame = ImGui::GetFrameCount();
    if (pressed && enabled) {
        if (bios_only) launcher_model_bios_play_prompt(m);
        else if (m->in_game) launch_play_now(m);
        else launcher_model_launch_request(m);
    }
    if (!can && !announced && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        char why[1200];
        launcher_play_block_reason(m, why, sizeof why);
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
        ImGui::TextUnformatted(why);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    // The row's height, so the window's content ends under the buttons.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, row_y + 46.0f));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}
