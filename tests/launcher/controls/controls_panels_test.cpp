// The hotkeys, assist and input panels: pad-input labels, which hotkeys
// show and which are marked as assigned twice, the shortcut editor's
// columns and its reset writing config.ini back.
#include "launcher/controls/controls_panels.h"

#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "launcher/controls/binds.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/model/extras.h"
#include "launcher/controls/input.h"
#include "launcher/ui/panels.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/psx_binds.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;

std::string pad_label(int code) {
    char out[96];
    settings_pad_label(code, out, sizeof out);
    return out;
}

TEST(PadLabels, CodesReadAsButtonsAxesAndChords) {
    const std::string l1 = settings_pad_button_label(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    const std::string r1 = settings_pad_button_label(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(l1, "l1");
    EXPECT_EQ(r1, "r1");
    EXPECT_STREQ(settings_pad_button_label(SDL_CONTROLLER_BUTTON_BACK), "select");
    EXPECT_STREQ(settings_pad_button_label(SDL_CONTROLLER_BUTTON_LEFTSTICK), "l3");
    EXPECT_STREQ(settings_pad_button_label(SDL_CONTROLLER_BUTTON_RIGHTSTICK), "r3");
    EXPECT_STREQ(settings_pad_button_label(SDL_CONTROLLER_BUTTON_A), "a");
    EXPECT_STREQ(settings_pad_button_label(-1), "button");
    struct Case {
        int code;
        std::string want;
    } cases[] = {
        {0, "(unbound)"},
        {-5, "(unbound)"},
        {1, "a"},
        {10, settings_pad_button_label(9)},
        {100, "leftx-"},
        {101, "leftx+"},
        {109, "lefttrigger+"},
        {110, "righttrigger-"},
        {113, "axis+"},  // past SDL's axes
        {111, "righttrigger+"},
        {1000, "(unbound)"},
        {1000 + (1 << 9) + (1 << 10), l1 + " + " + r1},
    };
    for (const Case& c : cases) EXPECT_EQ(pad_label(c.code), c.want) << c.code;
    char tiny[5];
    settings_pad_label(1000 + (1 << 9) + (1 << 10), tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "l1 +");
    settings_pad_label(1, nullptr, 0);  // no buffer: nothing written, no crash
}

TEST(PadLabels, AChordOfEveryBitStaysInsideItsBuffer) {
    // Every bit of the mask joined would overrun a 96-byte buffer: it stops at the end.
    char out[200];
    settings_pad_label(0x7FFFFFFF, out, sizeof out);
    EXPECT_LT(std::strlen(out), 96u);
    EXPECT_EQ(std::string(out).rfind("a + b", 0), 0u);
}

class Panels : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        g_text_dump_on = true;  // captions go to the log the tests read
        game_.player_count = 2;
        game_.assist_count = 4;
        game_.assist_labels = kAssists;
        game_.bindings_in_settings = 1;
        game_.fast_forward_min = 10;
        game_.fast_forward_max = 50;
        game_.fast_forward_fixed = 10;
        g_pad_count = 0;
    }
    void TearDown() override {
        g_pad_count = 0;
        g_th = nullptr;
        g_text_dump_on = false;
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        controller_map_reset();
        host_keymap_reset();
        ImGuiFrame::TearDown();
    }
    void load() {
        model_ = Tamarind::test::psx_model(game_);
        launcher_binds_load(model_.get(), config_.c_str(), keybinds_.c_str());
    }
    // The texts a frame of draw logged (captions, labels, button labels).
    template <class Draw>
    std::string text_of(Draw&& draw) {
        begin();
        ImGui::LogToBuffer();
        draw();
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return text;
    }
    static bool has(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }
    void give_player1_a_pad() {
        LauncherPad p{};
        p.instance_id = 7;
        std::snprintf(p.name, sizeof p.name, "Pad");
        std::snprintf(p.guid, sizeof p.guid, "030000005e0400008e02000010010000");
        g_pads[0] = p;
        g_pad_count = 1;
        launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 7, p.name, p.guid);
    }

    static constexpr const char* kAssists[4] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};
    TempDir dir_;
    const std::string config_ = (dir_ / "config.ini").string();
    const std::string keybinds_ = (dir_ / "keybinds.ini").string();  // the facade keeps both pointers
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(Panels, PsxOffersTenHotkeysAndTheHostSwitchesAddTheirs) {
    load();
    const uint32_t psx = launcher_offered_hotkeys(model_.get());
    EXPECT_EQ(psx, 0x000EC391u);
    EXPECT_EQ(__builtin_popcount(psx), 10);
    game_.solar_offered = 1;
    game_.open_launcher_hotkey = 1;
    game_.screenshot_hotkey = 1;
    load();
    EXPECT_EQ(launcher_offered_hotkeys(model_.get()), 0x000EC391u | (7u << 11) | (1u << 16) | (1u << 20));
    EXPECT_EQ(launcher_offered_hotkeys(nullptr), 0x7FFu);
}

TEST_F(Panels, HotkeyColumnsFollowTheWidth) {
    EXPECT_EQ(hotkey_columns(250), 1);
    EXPECT_EQ(hotkey_columns(560), 2);
    EXPECT_EQ(hotkey_columns(900), 3);
    EXPECT_EQ(hotkey_columns(4000), 3);
}

TEST_F(Panels, TwoHotkeysOnOneKeyNameEachOtherButUnboundNeverDoes) {
    load();
    const uint32_t offered = launcher_offered_hotkeys(model_.get());
    // Quick save (18) is F5 by default; give Quick load (19) and Rewind (14) F5 as well.
    std::snprintf(model_->labels.hotkey[19], 32, "F5");
    std::snprintf(model_->labels.hotkey[14], 32, "F5");
    EXPECT_EQ(hotkey_duplicate_of(model_.get(), 18, offered), 14);
    EXPECT_EQ(hotkey_duplicate_of(model_.get(), 19, offered), 14);
    EXPECT_EQ(hotkey_duplicate_of(model_.get(), 14, offered), 18);
    std::snprintf(model_->labels.hotkey[0], 32, "(unbound)");
    std::snprintf(model_->labels.hotkey[4], 32, "(unbound)");
    EXPECT_EQ(hotkey_duplicate_of(model_.get(), 0, offered), -1);
    // A hotkey the profile does not offer (Reset, 1) is not a rival.
    std::snprintf(model_->labels.hotkey[9], 32, "%s", model_->labels.hotkey[1]);
    EXPECT_EQ(hotkey_duplicate_of(model_.get(), 9, offered), -1);
}

TEST_F(Panels, HotkeysPanelListsTheOfferedNamesAndAClickStartsTheCapture) {
    load();
    const std::string text = text_of([&] { panel_hotkeys_draw(model_.get(), &theme_); });
    EXPECT_TRUE(has(text, "HOTKEYS"));
    EXPECT_TRUE(has(text, "Quick load"));
    EXPECT_TRUE(has(text, "Shift+F5"));
    EXPECT_FALSE(has(text, "Toggle renderer"));
    model_->capture.hotkey_capture_active = true;
    model_->capture.hotkey_capture_index = 18;
    EXPECT_TRUE(has(text_of([&] { panel_hotkeys_draw(model_.get(), &theme_); }), "[ press... ]"));
}

TEST_F(Panels, KeyboardPlayerOneHidesTheControllerColumn) {
    load();
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    EXPECT_FALSE(assist_pad_column_available(model_.get()));
    std::string text = text_of([&] { draw_assist_binding_editor(model_.get(), theme_, "t"); });
    EXPECT_TRUE(has(text, "Controller shortcuts hidden: set Player 1's input source to a gamepad."));
    // A gamepad player whose pad is not connected gets the other hint.
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 3, "Pad", "abc");
    model_->player_pad_instance[0] = 3;
    EXPECT_FALSE(assist_pad_column_available(model_.get()));
    text = text_of([&] { draw_assist_binding_editor(model_.get(), theme_, "t"); });
    EXPECT_TRUE(has(text, "Player 1's gamepad is not connected."));
}

TEST_F(Panels, ConnectedPadShowsSelectChordsAndTheHint) {
    load();
    give_player1_a_pad();
    EXPECT_TRUE(assist_pad_column_available(model_.get()));
    model_->settings.assist_pads[0] = 10;
    model_->settings.assist_pads[1] = 1000 + (1 << 9) + (1 << 10);
    const std::string text = text_of([&] { draw_assist_binding_editor(model_.get(), theme_, "t"); });
    EXPECT_TRUE(has(text, (std::string("select + ") + settings_pad_button_label(9)).c_str())) << text;
    EXPECT_TRUE(has(text, "l1 + r1"));
    EXPECT_FALSE(has(text, "select + l1 + r1"));
    EXPECT_TRUE(has(text, "Single-button shortcuts fire with Select held"));
    // Only chords: no hint.
    model_->settings.assist_pads[0] = 0;
    EXPECT_FALSE(has(text_of([&] { draw_assist_binding_editor(model_.get(), theme_, "t"); }), "Select held"));
}

TEST_F(Panels, AssistCaptureShowsListeningAndItsCell) {
    load();
    launcher_model_begin_assist_capture(model_.get(), 2, 0);
    const std::string text = text_of([&] { draw_assist_binding_editor(model_.get(), theme_, "t"); });
    EXPECT_TRUE(has(text, "[ press a key... ]"));
    EXPECT_TRUE(has(text, "Listening... (Esc cancels, Backspace unbinds)"));
}

TEST_F(Panels, ResetHostShortcutsWritesEveryAssistKeyBack) {
    static const int32_t keys[RECOMP_LAUNCHER_ASSISTS] = {SDL_SCANCODE_F8, SDL_SCANCODE_F7, SDL_SCANCODE_TAB,
                                                          SDL_SCANCODE_F9};
    game_.assist_key_defaults = keys;
    load();
    for (int i = 0; i < 4; ++i) launcher_binds_set_assist_key(model_.get(), i, SDL_SCANCODE_Q);
    ASSERT_NE(read_file(config_).find("Rewind = Q"), std::string::npos);
    // Without a capture running the reset button is the editor's last item.
    ImVec2 centre{};
    for (int f = 0; f < 2; ++f) {
        begin();
        draw_assist_binding_editor(model_.get(), theme_, "t");
        centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        end();
    }
    click_at(centre, [&] {
        draw_assist_binding_editor(model_.get(), theme_, "t");
        return 0;
    });
    const std::string ini = read_file(config_);
    EXPECT_NE(ini.find("Rewind = F8"), std::string::npos) << ini;
    EXPECT_NE(ini.find("SaveStateMenu = F7"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Turbo = Tab"), std::string::npos) << ini;
    EXPECT_NE(ini.find("TurboToggle = F9"), std::string::npos) << ini;
}

// The host's two shortcut switches decide the editor's heading, hint,
// columns and reset button; pad-mask shortcuts have no keyboard side.
TEST_F(Panels, ShortcutSwitchesShapeTheEditor) {
    static const int32_t keys[RECOMP_LAUNCHER_ASSISTS] = {SDL_SCANCODE_F8, SDL_SCANCODE_F7, SDL_SCANCODE_TAB,
                                                          SDL_SCANCODE_F9};
    game_.assist_key_defaults = keys;
    game_.assist_disclosure = "Hold Select with a button.";
    struct Case {
        int global, pad_mask;
        const char *heading, *hint, *reset;
        bool keyboard;
    } cases[] = {
        {0, 0, "HOST SHORTCUTS", "Press a controller button or chord.", "Reset Host Shortcuts", true},
        {1, 0, "ASSIST CONTROLS", "Global controls; they only operate while Assist Tools is enabled.",
         "Reset Assist Controls", true},
        {0, 1, "CONTROLLER SHORTCUTS", "Hold Select with a button.", "Reset Host Shortcuts", false},
        {1, 1, "ASSIST CONTROLS", "Global controls; they only operate while Assist Tools is enabled.",
         "Reset Assist Controls", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        game_.assists_global = c.global;
        game_.assist_pad_empty_is_minus1 = c.pad_mask;
        load();
        const std::string text = text_of([&] { draw_assist_binding_editor(model_.get(), theme_, "t"); });
        EXPECT_TRUE(has(text, c.heading)) << text;
        EXPECT_TRUE(has(text, c.hint)) << text;
        EXPECT_TRUE(has(text, c.reset)) << text;
        EXPECT_EQ(has(text, "Keyboard"), c.keyboard) << text;
        EXPECT_EQ(has(text, "F8"), c.keyboard) << text;
    }
}

TEST_F(Panels, InputBlockShowsOnlyWhatIsAvailable) {
    game_.player_count = 2;
    load();
    EXPECT_EQ(avail_input(model_.get()), launcher_model_multitap_available(model_.get()) != 0 ||
                                             launcher_model_multitap_analog_available(model_.get()) != 0 ||
                                             launcher_model_virtual_stylus_available(model_.get()) != 0);
    game_.player_count = 4;
    load();
    ASSERT_TRUE(launcher_model_multitap_available(model_.get()));
    EXPECT_TRUE(avail_input(model_.get()));
    const int before = launcher_model_multitap_enabled(model_.get());
    std::string text = text_of([&] { draw_input_controls(model_.get(), theme_); });
    EXPECT_TRUE(has(text, "INPUT"));
    EXPECT_TRUE(has(text, "Multitap"));
    EXPECT_FALSE(has(text, "Virtual Stylus"));
    // Clicking the checkbox flips the multitap once.
    ImVec2 box{};
    begin();
    eyebrow_tracked("INPUT");  // the block's caption; its first switch follows
    box = ImGui::GetCursorScreenPos();
    end();
    click_at(ImVec2(box.x + 8, box.y + 8), [&] {
        draw_input_controls(model_.get(), theme_);
        return 0;
    });
    EXPECT_NE(launcher_model_multitap_enabled(model_.get()), before);
}

TEST_F(Panels, SolarPanelFollowsTheLightSource) {
    load();
    EXPECT_FALSE(avail_solar(model_.get()));
    game_.solar_offered = 1;
    load();
    ASSERT_TRUE(avail_solar(model_.get()));
    std::string text = text_of([&] { panel_solar_draw(model_.get(), &theme_); });
    EXPECT_TRUE(has(text, "SOLAR SENSOR"));
    EXPECT_TRUE(has(text, "Live \u2713"));
    EXPECT_TRUE(has(text, "(not set \u2014 sensor stays dark)"));
    EXPECT_TRUE(has(text, "900 W/m\u00b2"));  // no stored value: the default gauge
    launcher_model_set_solar_source(model_.get(), 1);
    launcher_model_set_solar_manual_step(model_.get(), 11);  // clamped to the top level
    text = text_of([&] { panel_solar_draw(model_.get(), &theme_); });
    EXPECT_TRUE(has(text, "Fixed \u2713"));
    EXPECT_TRUE(has(text, "8 / 8"));
    EXPECT_FALSE(has(text, "Postal code"));
}

}  // namespace
