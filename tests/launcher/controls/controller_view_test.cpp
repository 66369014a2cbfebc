// The Controller view and the input-source list: which binding table a
// player gets, keys bound twice, the dead-zone range, typed fast-forward
// speeds, and the gamepads a player may choose.
#include "launcher/controls/controller_view.h"

#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "launcher/controls/binds.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/controls/input.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/player_cards.h"
#include "launcher/controls/psx_binds.h"
#include "launcher/ui/panels.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Tamarind::test::TempDir;

LauncherPad pad(uint32_t id, const char* name, const char* guid) {
    LauncherPad p{};
    p.instance_id = id;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    std::snprintf(p.guid, sizeof p.guid, "%s", guid);
    return p;
}

class ControllerView : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        game_.player_count = 2;
        game_.assist_count = 4;
        game_.assist_labels = kAssists;
        game_.bindings_in_settings = 1;
        game_.fast_forward_min = 10;
        game_.fast_forward_max = 50;
        game_.fast_forward_fixed = 10;
        g_pad_count = 0;
        model_ = Tamarind::test::psx_model(game_);
        launcher_binds_load(model_.get(), config_.c_str(), keybinds_.c_str());
    }
    void TearDown() override {
        g_pad_count = 0;
        g_th = nullptr;
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        controller_map_reset();
        host_keymap_reset();
        ImGuiFrame::TearDown();
    }
    template <class Draw>
    std::string text_of(Draw&& draw) {
        std::string text;
        for (int f = 0; f < 2; ++f) {  // children learn their heights in the first
            begin();
            ImGui::LogToBuffer();
            draw();
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            end();
        }
        return text;
    }
    std::string view_text() { return text_of([&] { draw_controller_config_view(model_.get(), theme_); }); }
    static bool has(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

    static constexpr const char* kAssists[4] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};
    TempDir dir_;
    const std::string config_ = (dir_ / "config.ini").string();  // the facade keeps both pointers
    const std::string keybinds_ = (dir_ / "keybinds.ini").string();
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

// The binding grids keep the most columns whose buttons still show their
// widest text, and the buttons no wider than their own width.
TEST(BindGridFit, ColumnsAndButtonWidthsFitTheRoom) {
    BindGridMetrics keys;
    keys.label_width = 108;
    keys.cell_padding = 8;
    keys.slot_gap = 6;
    keys.widest = 112;
    keys.least = 96;
    keys.slots = 2;
    struct Case {
        float available;
        int columns, rows;
        float slot_width;
    } cases[] = {{1200, 3, 8, 112}, {990, 3, 8, 104}, {700, 2, 12, 112}, {640, 2, 12, 99}, {600, 1, 24, 112},
                 {250, 1, 24, 96}};
    for (const Case& c : cases) {
        const BindGrid g = fit_bind_grid(c.available, keys);
        EXPECT_EQ(g.columns, c.columns) << c.available;
        EXPECT_EQ(g.rows, c.rows) << c.available;
        EXPECT_FLOAT_EQ(g.slot_width, c.slot_width) << c.available;
        if (c.slot_width > keys.least) {
            EXPECT_LE(g.columns * (keys.label_width + keys.cell_padding + keys.slot_gap + 2 * g.slot_width), c.available)
                << c.available;
        }
    }
}

// A fixed controller's device names come from the system (microphones): one
// holding "##" is shown whole as the chosen device and in the open list, as
// one holding two other characters is.
TEST_F(ControllerView, AFixedControllersDeviceNameHoldingTwoHashesIsShownWhole) {
    auto drawn = [&](const char* pair) {
        const std::string name = std::string("Mic") + pair + "Array";
        const char* devices[2] = {name.c_str(), "Headset"};
        int32_t selected = 0;
        RecompLauncherCFixedController f{};
        f.name = "Voice";
        f.devices = devices;
        f.device_count = 2;
        f.device_selected = &selected;
        auto draw = [&] { draw_fixed_controller(f, theme_, 340); };
        struct Drawn {
            std::string log;
            int list = -1;
        } d;
        d.log = text_of(draw);
        ImGuiID popup = 0;
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::strstr(w->Name, "fixed_controller") && w->Active)
                popup = ImHashStr("##ComboPopup", 0, ImHashStr("##fixed_device_choice", 0, w->ID));
        for (int frame = 0; frame < 3; ++frame) {
            begin();
            if (frame == 0 && popup) ImGui::OpenPopupEx(popup);
            draw();
            end();
        }
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::strncmp(w->Name, "##Combo_", 8) == 0 && w->Active) d.list = w->DrawList->VtxBuffer.Size;
        EXPECT_EQ(selected, 0) << "opening the list chooses nothing";
        begin();
        ImGui::ClosePopupToLevel(0, true);  // the next case starts with the list closed
        end();
        return d;
    };
    const auto plain = drawn("xx");
    ASSERT_GT(plain.list, 0) << "the device list opened";
    EXPECT_TRUE(has(plain.log, "{ MicxxArray }")) << plain.log;
    const auto hashes = drawn("##");
    EXPECT_TRUE(has(hashes.log, "{ Mic##Array }")) << hashes.log;
    EXPECT_EQ(hashes.list, plain.list) << "the listed devices, glyph for glyph";
}

// A connected pad's name comes from the device: in the source list one
// holding "##" is listed whole, as one holding two other characters is, and
// choosing it still makes it the player's pad.
TEST_F(ControllerView, APadNameHoldingTwoHashesIsListedWholeAndCanBeChosen) {
    auto drawn = [&](const char* pair) {
        model_ = Tamarind::test::psx_model(game_);
        const std::string name = std::string("Pad") + pair + "Two";
        g_pads[0] = pad(7, name.c_str(), "0300cafe");
        g_pad_count = 1;
        int vertices = -1;
        for (int f = 0; f < 2; ++f) {
            begin();
            draw_source_selectables(model_.get(), 0);
            vertices = ImGui::GetCurrentWindow()->DrawList->VtxBuffer.Size;
            end();
        }
        return vertices;
    };
    const int plain = drawn("xx");
    ASSERT_GT(plain, 0);
    EXPECT_EQ(drawn("##"), plain) << "the pad's name, glyph for glyph";
    int listed = -1;
    for (int i = 0; i < 8 && listed < 0; ++i) {
        ImGuiWindow* w = ImGui::FindWindowByName("test");
        const ImGuiID id = ImHashStr(("##pad" + std::to_string(i)).c_str(), 0, w->ID);
        begin();
        draw_source_selectables(model_.get(), 0);
        end();
        ImGui::ActivateItem(id);
        for (int f = 0; f < 2; ++f) {
            begin();
            draw_source_selectables(model_.get(), 0);
            end();
        }
        if (model_->settings.input_source[0] == LAUNCHER_SRC_GAMEPAD) listed = i;
    }
    EXPECT_GE(listed, 0) << "choosing the listed pad";
    EXPECT_STREQ(model_->settings.gamepad_guid[0], "0300cafe");
}

// The chosen pad's name comes from the device: one holding "##" is shown
// whole as the source chooser's choice, on the player card, the player
// panel and the controller page alike.
TEST_F(ControllerView, TheChosenPadsNameHoldingTwoHashesIsShownWholeAsTheSource) {
    g_pads[0] = pad(7, "Pad##B", "0300cafe");
    g_pad_count = 1;
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 7, "Pad##B", "0300cafe");
    ASSERT_STREQ(launcher_model_player_src_label(model_.get(), 0), "Pad##B");
    const std::pair<const char*, std::function<void()>> places[] = {
        {"player card", [&] { draw_player_card(model_.get(), theme_, 0, 420); }},
        {"player panel", [&] { draw_player_panel(model_.get(), theme_, 0, 420); }},
        {"controller page", [&] { draw_controller_config_view(model_.get(), theme_); }},
    };
    for (const auto& [place, draw] : places) {
        const std::string text = text_of(draw);
        EXPECT_TRUE(has(text, "{ Pad##B }")) << place << "\n" << text;
    }
}

// At 800 by 600 nothing of the Controller view lies past the window's
// right edge (the key grid and the gamepad buttons were cut there).
TEST_F(ControllerView, NothingIsCutAtTheRightOf800Wide) {
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    for (const int source : {LAUNCHER_SRC_KEYBOARD, LAUNCHER_SRC_GAMEPAD}) {
        model_->settings.input_source[0] = source;
        std::snprintf(model_->settings.gamepad_guid[0], sizeof model_->settings.gamepad_guid[0], "%s",
                      source == LAUNCHER_SRC_GAMEPAD ? "03000000de2800000112000001000000" : "");
        view_text();
        int tables = 0;
        for (int n = 0; n < GImGui->Tables.GetMapSize(); ++n) {
            const ImGuiTable* t = GImGui->Tables.TryGetMapData(n);
            if (!t || t->LastFrameActive != GImGui->FrameCount) continue;
            ++tables;
            for (int c = 0; c < t->ColumnsCount; ++c) {
                EXPECT_LE(t->Columns[c].ContentMaxXUnfrozen, t->Columns[c].MaxX + 1.0f)
                    << "source " << source << ", column " << c << " of a table " << t->ColumnsCount << " wide";
            }
        }
        EXPECT_GT(tables, 0);
    }
}

TEST_F(ControllerView, SourceDecidesTheBindingTable) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
    std::string text = view_text();
    EXPECT_TRUE(has(text, "CONTROLLER - PLAYER 1"));
    EXPECT_TRUE(has(text, "KEYBOARD BINDINGS - PLAYER 1"));
    EXPECT_TRUE(has(text, "Map All Bindings"));
    // An unplugged gamepad whose GUID is remembered keeps the gamepad table.
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Old pad", "0300aaaa");
    text = view_text();
    EXPECT_TRUE(has(text, "GAMEPAD BINDINGS - PLAYER 1"));
    EXPECT_TRUE(has(text, "Save Profile"));
    EXPECT_FALSE(has(text, "KEYBOARD BINDINGS"));
    // A gamepad player without a GUID is a keyboard table again.
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "");
    EXPECT_TRUE(has(view_text(), "KEYBOARD BINDINGS - PLAYER 1"));
}

// "Delete Gamepad" is 130 wide and ends at the source card's right edge:
// a point 125 left of that edge is on it, one 135 left is not.
TEST_F(ControllerView, DeleteGamepadIs130WideAtTheRight) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Old pad", "0300aaaa");
    // Child windows take their final size a frame or two after they first appear.
    for (int f = 0; f < 3; ++f) view_text();
    ImGuiWindow* card = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::strstr(w->Name, "cfg_src")) card = w;
    ASSERT_NE(card, nullptr);
    const ImGuiID id = card->GetID("Delete Gamepad");
    const float right = card->Pos.x + card->ContentRegionRect.Max.x - card->Pos.x;
    const float top = card->Pos.y, bottom = card->Pos.y + card->Size.y;
    auto hovered_at = [&](float x) {
        for (float y = top; y < bottom; y += 3.0f) {
            for (int f = 0; f < 2; ++f) {
                ImGui::GetIO().MousePos = ImVec2(x, y);
                begin();
                draw_controller_config_view(model_.get(), theme_);
                end();
            }
            if (GImGui->HoveredId == id) return true;
        }
        return false;
    };
    EXPECT_TRUE(hovered_at(right - 125.0f));
    EXPECT_FALSE(hovered_at(right - 135.0f));
    EXPECT_TRUE(hovered_at(right - 3.0f));
}

// Other consoles' cards: the port's pak and the light gun, only where the
// host offers them.
TEST_F(ControllerView, PakAndLightGunCardsFollowTheHostsOffer) {
    std::string text = view_text();
    EXPECT_FALSE(has(text, "CONTROLLER PAK"));
    EXPECT_FALSE(has(text, "ZAPPER"));
    game_.pak_ports = 1;
    game_.zapper_offered = 1;
    model_ = Tamarind::test::psx_model(game_);
    model_->settings.pak_choice[0] = 1;
    text = view_text();
    EXPECT_TRUE(has(text, "CONTROLLER PAK")) << text;
    EXPECT_TRUE(has(text, "No cartridge")) << text;  // the Transfer Pak's body
    EXPECT_TRUE(has(text, "ZAPPER (LIGHT GUN)")) << text;
    EXPECT_LT(text.find("CONTROLLER PAK"), text.find("BINDINGS - PLAYER 1"));
    EXPECT_LT(text.find("BINDINGS - PLAYER 1"), text.find("ZAPPER"));
    model_->current_player = 1;  // beyond the pak ports
    EXPECT_FALSE(has(view_text(), "CONTROLLER PAK"));
}

// The accessory-pak card's heading takes the colour of the view's other
// card headings.
TEST_F(ControllerView, ThePakCardsHeadingIsInTheHeadingColour) {
    game_.pak_ports = 1;
    model_ = Tamarind::test::psx_model(game_);
    model_->settings.pak_choice[0] = 1;
    theme_.accent = DudColor{1.0f, 0.0f, 1.0f, 1.0f};
    theme_.accent2 = DudColor{0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(has(view_text(), "CONTROLLER PAK"));
    EXPECT_FALSE(drew_color(theme_u32(theme_.accent)));
    EXPECT_TRUE(drew_color(theme_u32(theme_.accent2)));
}

TEST_F(ControllerView, AKeyboardPlayersMouseCard) {
    game_.mouse_section_offered = 1;
    model_ = Tamarind::test::psx_model(game_);
    LauncherModel* m = model_.get();
    launcher_model_set_source(m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    m->settings.mouse_buttons[0] = 6;                         // Cross
    m->settings.mouse_buttons[1] = m->system_profile->button_count;  // beyond the profile's buttons
    m->settings.mouse_buttons[2] = -1;
    const std::string text = view_text();
    EXPECT_TRUE(has(text, "MOUSE")) << text;
    EXPECT_TRUE(has(text, "Invert Y")) << text;
    const size_t left = text.find("Left click"), right = text.find("Right click"), middle = text.find("Middle click");
    ASSERT_TRUE(left != std::string::npos && right != std::string::npos && middle != std::string::npos) << text;
    EXPECT_NE(text.substr(left, right - left).find(m->system_profile->buttons[6].label), std::string::npos) << text;
    EXPECT_NE(text.substr(right, middle - right).find("None"), std::string::npos) << text;
    EXPECT_NE(text.substr(middle).find("None"), std::string::npos) << text;
    launcher_model_set_source(m, 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "0300aaaa");
    EXPECT_FALSE(has(view_text(), "Middle click"));  // a gamepad player has no mouse card
}

TEST_F(ControllerView, TheMotionCardReadsPlayerOnesPad) {
    EXPECT_FLOAT_EQ(gyro_output(20.0f, 1.0f), -1536.0f);  // clamped: a full-left bar
    EXPECT_FLOAT_EQ(gyro_output(-2.0f, 1.5f), 384.0f);
    EXPECT_FLOAT_EQ(gyro_output(std::nanf(""), 1.0f), 0.0f);
    game_.gyro_offered = 1;
    model_ = Tamarind::test::psx_model(game_);
    LauncherModel* m = model_.get();
    EXPECT_TRUE(has(view_text(), "No gyro controller detected"));
    launcher_model_set_source(m, 0, LAUNCHER_SRC_GAMEPAD, 0, "Motion Pad", "0300beef");
    g_pads[0] = pad(7, "Plain Pad", "0300beef");
    g_pad_count = 1;
    EXPECT_TRUE(has(view_text(), "Selected controller has no gyro sensor"));
    g_pads[0] = pad(7, "Motion Pad", "0300beef");
    g_pads[0].gyro_valid = 1;
    g_pads[0].gyro_rate = 2.0f;
    m->settings.gyro_sensitivity = 1.0f;
    const std::string text = view_text();
    EXPECT_TRUE(has(text, "Motion Pad")) << text;
    EXPECT_TRUE(has(text, "Output -256 / 1536   Sensor +2.00 rad/s")) << text;
    m->current_player = 1;
    EXPECT_FALSE(has(view_text(), "MOTION"));  // player 1 only
}

TEST_F(ControllerView, CapturesShowTheirStatusLines) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_model_begin_capture_slot(model_.get(), 6, 1);
    std::string text = view_text();
    EXPECT_TRUE(has(text, "[ press... ]"));
    EXPECT_TRUE(has(text, "Map an alternate key / mouse button to Cross (Esc cancels, Backspace unbinds)")) << text;
    launcher_model_cancel_capture(model_.get());
    launcher_model_begin_map_all(model_.get());
    EXPECT_TRUE(has(view_text(), "Map a key to Up (Esc cancels, Backspace unbinds) \u2014 Map All"));
    launcher_model_cancel_capture(model_.get());
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "0300aaaa");
    launcher_model_begin_pad_capture(model_.get(), 5);
    model_->capture.capture_wait_rest = true;
    text = view_text();
    EXPECT_TRUE(has(text, "[ release button... ]"));
    EXPECT_TRUE(has(text, "Release Button (Esc cancels, Backspace unbinds)"));
    model_->capture.capture_wait_rest = false;
    text = view_text();
    EXPECT_TRUE(has(text, "[ press a button... ]"));
    EXPECT_TRUE(has(text, "Map an input to Circle (Esc cancels, Backspace unbinds)"));
}

TEST_F(ControllerView, KeysBoundTwiceAreCountedAndNamed) {
    const int p = 0;
    auto set = [&](int b, int slot, const char* t) {
        std::snprintf(slot == 0 ? model_->labels.key[p][b] : model_->labels.alt_key[p][b], 32, "%s", t);
    };
    for (int b = 0; b < 24; ++b) set(b, 0, ""), set(b, 1, "");
    set(6, 0, "X");
    set(5, 0, "X");
    set(5, 1, "X");
    set(4, 0, "(unbound)");
    set(7, 0, "(unbound)");
    EXPECT_EQ(key_text_uses(model_.get(), p, "X"), 3);
    EXPECT_EQ(key_text_uses(model_.get(), p, "(unbound)"), 0);
    EXPECT_EQ(key_text_uses(model_.get(), p, ""), 0);
    char also[160];
    key_also_bound(model_.get(), p, 6, 0, also, sizeof also);
    EXPECT_STREQ(also, "Circle");
    key_also_bound(model_.get(), p, 5, 0, also, sizeof also);
    EXPECT_STREQ(also, "Circle, Cross");  // its own other slot, then Cross, in button order
}

TEST_F(ControllerView, RightClickClearsABoundSlotOnlyWhileNoCaptureRuns) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    const std::string before = model_->labels.key[0][0];
    ASSERT_EQ(before, "Up");  // the default key of Up
    auto right_click_up = [&] {
        ImVec2 at{};
        for (int f = 0; f < 2; ++f) {
            begin();
            draw_controller_config_view(model_.get(), theme_);
            end();
        }
        // Up's primary slot: the first key button of the first table row.
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::strstr(w->Name, "cfg_binds")) at = w->DC.CursorStartPos;
        const float label_w = ImGui::CalcTextSize("L-Stick Right").x + ImGui::GetStyle().ItemSpacing.x;
        at = ImVec2(at.x + label_w + 56, at.y + ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeight() / 2);
        ImGuiIO& io = ImGui::GetIO();
        for (int step = 0; step < 3; ++step) {
            io.MousePos = at;
            io.MouseDown[1] = step == 1;
            begin();
            draw_controller_config_view(model_.get(), theme_);
            end();
        }
    };
    model_->capture.capture_active = model_->capture.assist_capture_active = true;
    right_click_up();
    EXPECT_STREQ(model_->labels.key[0][0], "Up");
    launcher_model_cancel_capture(model_.get());
    right_click_up();
    EXPECT_STREQ(model_->labels.key[0][0], "(unbound)");
    right_click_up();  // an unbound slot stays unbound; the alternate is untouched
    EXPECT_STREQ(model_->labels.key[0][0], "(unbound)");
}

TEST_F(ControllerView, DeadzoneRangeAndTypedSpeeds) {
    EXPECT_EQ(deadzone_slider_max(60), 100);
    EXPECT_EQ(deadzone_slider_max(50), 50);
    EXPECT_EQ(deadzone_slider_max(40), 50);
    struct Case {
        double speed;
        int stored;
    } cases[] = {{7.3, 50}, {1.26, 13}, {0.2, 10}, {2.0, 20}, {5.0, 50}, {NAN, -1}, {INFINITY, -1}};
    for (const Case& c : cases) EXPECT_EQ(fast_forward_from_speed(model_.get(), c.speed), c.stored) << c.speed;
}

TEST_F(ControllerView, ShortcutsOfAKeyboardPlayerOneAskForAGamepad) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    const std::string text = view_text();
    EXPECT_TRUE(has(text, "HOST SHORTCUTS"));
    EXPECT_TRUE(has(text, "Fast-forward toggle"));
    EXPECT_TRUE(has(text, "Controller shortcuts hidden: set Player 1's input source to a gamepad."));
    EXPECT_TRUE(has(text, "2x"));
}

// A shortcut's key reads as its key's name, and a code that names no key
// (a mouse button is no shortcut key) as unbound.
TEST_F(ControllerView, ShortcutKeysReadAsTheirKeyOrUnbound) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    model_->settings.assist_keys[0] = 513;
    model_->settings.assist_keys[1] = 600;
    model_->settings.assist_keys[2] = SDL_SCANCODE_F6;
    const std::string text = view_text();
    EXPECT_FALSE(has(text, "Mouse1")) << text;
    EXPECT_TRUE(has(text, "F6")) << text;
}

// The shortcuts card takes the host's kind of shortcut: its own keys with
// the fast-forward block and its Hold / Toggle mode, global assist
// controls, or pad-mask bindings with an editor of their own.
TEST_F(ControllerView, TheShortcutsCardFollowsTheHostsKindOfShortcut) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    std::string text = view_text();
    EXPECT_TRUE(has(text, "(keyboard and controller)")) << text;
    EXPECT_TRUE(has(text, "Shortcut mode")) << text;
    EXPECT_TRUE(has(text, "Hold")) << text;
    model_->settings.fast_forward_shortcut_mode = 1;
    EXPECT_TRUE(has(view_text(), "Toggle"));

    model_->assists_global = true;
    text = view_text();
    EXPECT_TRUE(has(text, "ASSIST SHORTCUTS")) << text;
    EXPECT_TRUE(has(text, "(global; requires Assist Tools)")) << text;
    EXPECT_FALSE(has(text, "HOST SHORTCUTS")) << text;

    model_->assists_global = false;
    model_->assists_pad_mask = true;
    text = view_text();
    EXPECT_TRUE(has(text, "Press a controller button or chord.")) << text;
    EXPECT_FALSE(has(text, "FAST FORWARD")) << text;
    EXPECT_FALSE(has(text, "Shortcut mode")) << text;
}

// The keyboard table ends with the profile row and its load button, also
// for a host that keeps the bindings in its own settings.
// The keyboard table's note stands beside its heading while it fits there,
// and goes under it in a narrower card rather than running past its edge.
TEST_F(ControllerView, TheKeyboardNoteGoesUnderItsHeadingWhenItDoesNotFitBesideIt) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    const char* heading = "KEYBOARD BINDINGS - PLAYER 1";
    const char* note = "(click to rebind, right-click to clear; yellow = bound more than once)";
    auto note_on_heading_line = [&](const std::string& text) {
        const size_t h = text.find(heading);
        const size_t n = text.find(note);
        EXPECT_NE(h, std::string::npos) << text;
        EXPECT_NE(n, std::string::npos) << text;
        return h != std::string::npos && n != std::string::npos && n > h &&
               text.find('\n', h) > n;
    };
    EXPECT_TRUE(note_on_heading_line(view_text()));
    ImGui::GetIO().DisplaySize = ImVec2(520, 880);
    EXPECT_FALSE(note_on_heading_line(view_text()));
}

TEST_F(ControllerView, TheKeyboardTableEndsWithTheProfileRow) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    const std::string text = view_text();
    EXPECT_TRUE(has(text, "Profile")) << text;
    EXPECT_TRUE(has(text, "Keys in use")) << text;
    EXPECT_TRUE(has(text, "Load from file")) << text;
}

TEST_F(ControllerView, SourceListGathersEachPadOnceAndMarksTheDisconnected) {
    const LauncherPad pads[] = {pad(11, "Gamepad", "0300bbbb"), pad(12, "Stick", "0300cccc"),
                                pad(13, "Twin", "0300bbbb")};
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "", "0300aaaa");
    SourcePadEntry e[kMaxSourcePads];
    const int n = source_pad_entries(model_.get(), 0, pads, 3, e);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(e[0].guid, "0300aaaa");
    EXPECT_STREQ(e[0].name, "Controller");
    EXPECT_FALSE(e[0].connected);
    EXPECT_STREQ(e[1].name, "Controller");  // "Gamepad" reads as no name
    EXPECT_EQ(e[1].instance, 11);
    EXPECT_TRUE(e[1].connected);
    EXPECT_STREQ(e[2].name, "Stick");
    // Player 2 holding the stick: player 1 sees it disabled.
    launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_GAMEPAD, 12, "Stick", "0300cccc");
    EXPECT_TRUE(source_pad_taken(model_.get(), 0, "0300cccc"));
    EXPECT_FALSE(source_pad_taken(model_.get(), 1, "0300cccc"));
    g_pads[0] = pads[0];
    g_pads[1] = pads[1];
    g_pad_count = 2;
    const std::string text = text_of([&] { draw_source_selectables(model_.get(), 0); });
    EXPECT_TRUE(has(text, "Controller (disconnected)"));
    EXPECT_TRUE(has(text, "Stick"));
    EXPECT_TRUE(has(text, "Keyboard"));
}

// The dashboard's controller panel holds the chosen player's card in a
// container of its own under the tabs.
TEST_F(ControllerView, TheDashboardCardStandsInItsOwnContainer) {
    ASSERT_NE(launcher_model_dashboard_tabbed(model_.get()), 0);
    const std::string text = text_of([&] { panel_controller_draw(model_.get(), &theme_); });
    EXPECT_TRUE(has(text, "Configure"));
    bool contained = false;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        const std::string name = w->Name;
        const size_t box = name.find("/pc_tab_");
        if (w->WasActive && box != std::string::npos && name.find("/player0_", box) != std::string::npos) contained = true;
    }
    EXPECT_TRUE(contained) << "player 1's card inside the \"pc_tab\" container";
}

TEST_F(ControllerView, NothingToChooseEndsWithTheDisabledNote) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    EXPECT_TRUE(has(text_of([&] { draw_source_selectables(model_.get(), 0); }), "(no gamepad connected)"));
}

TEST_F(ControllerView, PointerDevicesAreLockedWhileAnotherPlayerHoldsOne) {
    game_.mouse_source_allowed = 1;
    game_.guncon_allowed = 1;
    model_ = Tamarind::test::psx_model(game_);
    launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_MOUSE, 0, nullptr, nullptr);
    ASSERT_EQ(model_->settings.input_source[1], LAUNCHER_SRC_MOUSE);
    // The list is None, Keyboard, PS1 Mouse, GunCon, ...: one text line each.
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
    begin();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    end();
    const float row = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
    auto click_row = [&](int r) {
        click_at(ImVec2(top.x + 20, top.y + row * static_cast<float>(r) + ImGui::GetTextLineHeight() / 2), [&] {
            draw_source_selectables(model_.get(), 0);
            return 0;
        });
    };
    click_row(3);  // GunCon: locked
    EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_NONE);
    click_row(1);  // Keyboard: taken
    EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);
    const std::string text = text_of([&] { draw_source_selectables(model_.get(), 0); });
    EXPECT_TRUE(has(text, "PS1 Mouse"));
    EXPECT_TRUE(has(text, "GunCon"));
}

// The list's rows (None, Keyboard, then the pads: one text line each) as
// the first frame of a draw lays them out.
class SourceList : public ControllerView {
protected:
    void family(const char* platform) {
        game_.platform_name = platform;
        model_ = std::make_unique<LauncherModel>();
        launcher_model_init(model_.get(), &settings_, &game_, nullptr);
    }
    void click_row(int r) {
        begin();
        const ImVec2 top = ImGui::GetCursorScreenPos();
        end();
        const float row = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
        click_at(ImVec2(top.x + 20, top.y + row * static_cast<float>(r) + ImGui::GetTextLineHeight() / 2), [&] {
            draw_source_selectables(model_.get(), 0);
            return 0;
        });
    }
    void connect(std::initializer_list<LauncherPad> pads) {
        g_pad_count = 0;
        for (const LauncherPad& p : pads) g_pads[g_pad_count++] = p;
    }
    RecompLauncherCSettings settings_{};
};

// The NES and PlayStation 2 lists hold the connected pads only; a pad the
// other seat holds cannot be taken.
TEST_F(SourceList, TheNesListsOnlyConnectedPads) {
    rui_psx_pad_binds_remember(launcher_binds_input_ini_path(), "0300dddd", "Old Pad", -1);
    for (const char* platform : {"NINTENDO", "PLAYSTATION 2"}) {
        family(platform);
        connect({pad(11, "Pad A", "0300aaaa"), pad(12, "Pad B", "0300bbbb")});
        launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_GAMEPAD, 12, "Pad B", "0300bbbb");
        const std::string text = text_of([&] { draw_source_selectables(model_.get(), 0); });
        EXPECT_TRUE(has(text, "Pad A")) << platform << "\n" << text;
        EXPECT_TRUE(has(text, "Pad B")) << platform << "\n" << text;
        EXPECT_FALSE(has(text, "Old Pad")) << platform << ": a remembered pad is not listed\n" << text;
        click_row(3);  // Pad B: the other seat's
        EXPECT_NE(model_->settings.input_source[0], LAUNCHER_SRC_GAMEPAD) << platform;
        click_row(2);
        EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_GAMEPAD) << platform;
        EXPECT_EQ(model_->player_pad_instance[0], 11) << platform;
    }
}

// Other families number pads that share a GUID; on the Super Nintendo a pad
// another player holds moves to this player, and that player is unassigned.
TEST_F(SourceList, TwinPadsAreNumberedAndTheSnesMovesAHeldPad) {
    family("SUPER NINTENDO");
    connect({pad(11, "Twin", "0300aaaa"), pad(12, "Twin", "0300aaaa")});
    launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_GAMEPAD, 12, "Twin", "0300aaaa");
    const std::string text = text_of([&] { draw_source_selectables(model_.get(), 0); });
    EXPECT_TRUE(has(text, "Twin (1)")) << text;
    EXPECT_TRUE(has(text, "Twin (2)")) << text;
    click_row(3);  // Twin (2), player 2's
    EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_GAMEPAD);
    EXPECT_EQ(model_->player_pad_instance[0], 12);
    EXPECT_EQ(model_->settings.input_source[1], LAUNCHER_SRC_NONE) << "its current player is unassigned";

    family("NINTENDO 64");
    connect({pad(11, "Twin", "0300aaaa"), pad(12, "Twin", "0300aaaa")});
    launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_GAMEPAD, 12, "Twin", "0300aaaa");
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
    click_row(3);  // held by player 2: not for the taking here
    EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_NONE);
    EXPECT_EQ(model_->settings.input_source[1], LAUNCHER_SRC_GAMEPAD);
}

// Outside the PlayStation the list names the pads connected now by the
// device's own name: one holding "##" is listed whole, numbered after it
// when it has a twin, and choosing its row still makes it the player's pad.
TEST_F(SourceList, AConnectedPadsNameHoldingTwoHashesIsListedWhole) {
    struct Case {
        const char* platform;
        int pads;
        const char* shown;
    };
    for (const Case& c : {Case{"NINTENDO", 1, "Pad##B"}, Case{"SUPER NINTENDO", 2, "Pad##B (2)"}}) {
        family(c.platform);
        if (c.pads == 1) connect({pad(11, "Pad##B", "0300aaaa")});
        else connect({pad(11, "Pad##B", "0300aaaa"), pad(12, "Pad##B", "0300aaaa")});
        const std::string text = text_of([&] { draw_source_selectables(model_.get(), 0); });
        EXPECT_TRUE(has(text, c.shown)) << c.platform << "\n" << text;
        click_row(1 + c.pads);  // the last pad listed
        EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_GAMEPAD) << c.platform;
        EXPECT_EQ(model_->player_pad_instance[0], 10 + c.pads) << c.platform;
    }
}

// A host that lets keyboard players drive its mouse gives player 1 the
// keyboard with and without the mouse.
TEST_F(SourceList, TheMouseSectionGivesPlayerOneTwoKeyboards) {
    game_.mouse_pairing_offered = 1;
    model_ = Tamarind::test::psx_model(game_);
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
    const std::string text = text_of([&] { draw_source_selectables(model_.get(), 0); });
    EXPECT_TRUE(has(text, "Keyboard + Mouse")) << text;
    click_row(1);
    EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);
    EXPECT_EQ(model_->settings.mouse_pairing, 1);
    click_row(2);
    EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);
    EXPECT_EQ(model_->settings.mouse_pairing, 0);
    EXPECT_FALSE(has(text_of([&] { draw_source_selectables(model_.get(), 1); }), "Keyboard + Mouse"))
        << "player 1's alone";

    // The mouse section alone (the MOUSE card's switch) offers no pairing.
    game_.mouse_pairing_offered = 0;
    game_.mouse_section_offered = 1;
    model_ = Tamarind::test::psx_model(game_);
    const std::string plain = text_of([&] { draw_source_selectables(model_.get(), 0); });
    EXPECT_FALSE(has(plain, "Keyboard + Mouse")) << plain;
    EXPECT_TRUE(has(plain, "Keyboard")) << plain;
}

TEST_F(ControllerView, EightTabsWrapIntoRowsOfFourTwoOrOne) {
    // Labels 60 wide need 92 a tab; the gap is 4.
    EXPECT_EQ(player_tab_columns(8, 4 * 92 + 3 * 4, 60, 4), 4);
    EXPECT_EQ(player_tab_columns(8, 4 * 92 + 3 * 4 - 1, 60, 4), 2);
    EXPECT_EQ(player_tab_columns(8, 2 * 92 + 4 - 1, 60, 4), 1);
    EXPECT_EQ(player_tab_columns(2, 1000, 60, 4), 2);
    EXPECT_EQ(player_tab_columns(3, 1000, 60, 4), 3);
}

TEST_F(ControllerView, ShouldersStepThroughThePlayerTabsAndWrap) {
    EXPECT_EQ(player_tab_step(3, 4, 1), 0);
    EXPECT_EQ(player_tab_step(0, 4, -1), 3);
    EXPECT_EQ(player_tab_step(1, 4, 1), 2);
    EXPECT_EQ(player_tab_step(0, 0, 1), 0);
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    auto frame_with = [&](int input, bool also_square) {
        io.NavInputs[input] = 1.0f;
        if (also_square) io.NavInputs[ImGuiNavInput_Menu] = 1.0f;
        begin();
        const int tab = player_tab_from_shoulders(3, 4);
        end();
        io.NavInputs[input] = 0.0f;
        io.NavInputs[ImGuiNavInput_Menu] = 0.0f;
        begin();  // released
        end();
        return tab;
    };
    EXPECT_EQ(frame_with(ImGuiNavInput_FocusNext, false), 0);  // R1 on the last tab: the first
    EXPECT_EQ(frame_with(ImGuiNavInput_FocusPrev, false), 2);
    EXPECT_EQ(frame_with(ImGuiNavInput_FocusNext, true), 3);   // the left face button held: no step
}

// R1 on the player strip selects the next tab and gives it the keyboard
// focus; a click selects without moving the focus there by itself.
TEST_F(ControllerView, AShoulderSteppedTabTakesTheFocus) {
    ASSERT_EQ(launcher_model_player_tabs(model_.get()), 2);
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    auto tab_id = [](int t) {
        ImGui::PushID(t);
        const ImGuiID id = ImGui::GetID("tab");
        ImGui::PopID();
        return id;
    };
    ImGuiID want = 0;
    io.NavInputs[ImGuiNavInput_FocusNext] = 1.0f;
    begin();
    draw_player_strip(model_.get(), theme_);
    want = tab_id(1);
    end();
    io.NavInputs[ImGuiNavInput_FocusNext] = 0.0f;
    begin();
    draw_player_strip(model_.get(), theme_);
    end();
    EXPECT_EQ(launcher_model_player_tab(model_.get()), 1);
    EXPECT_EQ(ImGui::GetFocusID(), want);
}

TEST_F(ControllerView, PlayerOneCardNamesItsNetplaySeat) {
    g_text_dump_on = true;
    auto caption = [&](int player) {
        return text_of([&] { draw_player_card(model_.get(), theme_, player, 420); });
    };
    EXPECT_TRUE(has(caption(0), "PLAYER 1"));
    EXPECT_FALSE(has(caption(0), "NETPLAY"));
    model_->netplay_offered = true;
    EXPECT_TRUE(has(caption(0), "PLAYER 1 / NETPLAY"));
    EXPECT_FALSE(has(caption(1), "NETPLAY"));
    EXPECT_TRUE(has(caption(1), "not assigned"));
    g_text_dump_on = false;
}

TEST_F(ControllerView, PlayerPanelOffersTypeButtonsOnlyForEditableNonPointerSeats) {
    g_text_dump_on = true;
    model_->controller_types_offered = model_->controller_types_changeable = true;
    PadModeOpt opts[8];
    const int n = pad_mode_options(model_.get(), opts);
    ASSERT_GT(n, 0);
    auto panel = [&] { return text_of([&] { draw_player_panel(model_.get(), theme_, 0, 420); }); };
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    std::string text = panel();
    EXPECT_TRUE(has(text, opts[n - 1].label)) << text;
    EXPECT_TRUE(has(text, "Configure"));
    EXPECT_TRUE(has(text, "connected"));
    model_->controller_types_changeable = false;
    EXPECT_FALSE(has(panel(), opts[n - 1].label));
    model_->controller_types_changeable = true;
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
    EXPECT_TRUE(has(panel(), "not assigned"));
    g_text_dump_on = false;
}

}  // namespace
