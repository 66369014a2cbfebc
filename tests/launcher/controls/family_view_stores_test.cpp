// The other families' Controller view over their real binding stores: each
// binding card shows what its store holds, a capture from the card writes
// the family's file, Auto Map fills a pad's bindings, and the SUPER
// NINTENDO and NINTENDO 64 profile buttons keep what they say in config.ini
// and input.ini. Files are read back as text and through the stores.
#include "launcher/controls/binds.h"
#include "launcher/controls/capture.h"
#include "launcher/controls/controller_view.h"
#include "launcher/controls/family_controls.h"
#include "launcher/ui/draw.h"
#include "launcher/controls/family_pad_binds.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/controls/psx_binds.h"
#include "launcher/controls/snes_gamepad_map.h"
#include "launcher/model/system_profiles.h"
#include "launcher/ui/theme.h"

#include "tests/launcher/controls/family_model_fixture.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/controls/ini_readback.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

SDL_Event key(SDL_Scancode sc, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event pad_button(uint32_t which, int button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = static_cast<SDL_JoystickID>(which);
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

class FamilyViewStores : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        forget();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
    }
    void TearDown() override {
        launcher_capture_set_pads(nullptr, 0);
        g_th = nullptr;
        forget();
        ImGuiFrame::TearDown();
    }
    static void forget() {
        Tamarind::test::forget_family_stores();
        rui_psx_binds_forget();
        family_controls_forget();
    }
    // A model of the platform over the folder's config.ini and bindings file
    // (empty: the family's default name in the folder).
    LauncherModel* load(const char* platform, const std::string& bindings) {
        forget();
        bindings_ = bindings.empty() ? std::string() : (dir_ / bindings).string();
        model_ = Tamarind::test::family_model(game_, settings_, platform, config_.c_str(),
                                              bindings_.empty() ? nullptr : bindings_.c_str());
        return model_.get();
    }
    // A gamepad player on a connected pad that the capture sees.
    void on_pad(int seat, uint32_t id, const char* name, const char* guid) {
        pads_[seat] = Tamarind::test::connected_pad(id, name, guid);
        launcher_model_set_source(model_.get(), seat, LAUNCHER_SRC_GAMEPAD, static_cast<int>(id), name, guid);
        launcher_capture_set_pads(pads_, seat + 1);
    }
    std::string frame() {
        return logged([&] { draw_controller_config_view(model_.get(), theme_); });
    }
    std::string view_text() {
        frame();
        return frame();
    }
    // The text logged after a button's name in the binding card: its cells,
    // each in brackets.
    std::string cells_after(const std::string& text, const char* name) {
        const size_t card = text.find("BINDINGS - PLAYER");
        if (card == std::string::npos) return {};
        const std::string cell = "| " + std::string(name) + " ";
        const size_t at = text.find(cell, card);
        if (at == std::string::npos) return {};
        const size_t start = at + cell.size();
        return text.substr(start, text.find('\n', start) - start);
    }
    // The centre of the button labelled label in the view's child window
    // named child (or the window named so), found by hovering; x < 0 when
    // no item answers.
    ImVec2 find_button(const char* child, const char* label) {
        view_text();  // a card learns its height in its first frame
        ImGuiWindow* w = nullptr;
        const std::string part = std::string("/") + child + "_";
        for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows) {
            if (win->Active && (has(win->Name, part) || std::string(win->Name) == child)) w = win;
        }
        if (!w) return ImVec2(-1, -1);
        const ImGuiID id = ImHashStr(label, 0, w->ID);
        const ImRect r = w->Rect();
        const float step_y = ImGui::GetFrameHeight() / 2;
        ImGuiIO& io = ImGui::GetIO();
        for (float y = r.Min.y + 2; y < r.Max.y; y += step_y) {
            for (float x = r.Min.x + 2; x < r.Max.x; x += 10) {
                io.MousePos = ImVec2(x, y);
                frame();
                if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
            }
        }
        return ImVec2(-1, -1);
    }
    // Clicks the button and draws the next two frames (a dialog the click
    // asked for opens in them).
    bool click(const char* child, const char* label) {
        const ImVec2 at = find_button(child, label);
        if (at.x < 0) return false;
        click_at(at, [&] {
            draw_controller_config_view(model_.get(), theme_);
            return 0;
        });
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        view_text();
        return true;
    }

    TempDir dir_;
    ScopedCwd cwd_{dir_.path()};  // the generic store keeps keybinds.ini in the working folder
    const std::string config_ = (dir_ / "config.ini").string();
    std::string bindings_;
    RecompLauncherCGameInfo game_{};
    RecompLauncherCSettings settings_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherPad pads_[LAUNCHER_MAX_PADS]{};
    LauncherTheme theme_{};
};

// Keyboard cards: the cell of a button shows the key its family's file
// holds for it, and a key captured from that cell lands in that file on
// the store's own line for the button.
TEST_F(FamilyViewStores, KeyCardsShowTheirStoresAndACaptureWritesTheFile) {
    struct Case {
        const char* platform;
        const char* bindings;  // file name in the folder; null: the family's default
        const char* seed;
        int button;
        const char* name;     // the button's name on the card
        const char* before;   // its cell before the capture
        const char* written;  // the line the capture of K leaves in the file
    } cases[] = {
        {"NINTENDO ENTERTAINMENT SYSTEM", "keybinds.ini", "[player1]\nstart = F\n", 6, "Start", "F", "start = K\n"},
        {"NINTENDO ENTERTAINMENT SYSTEM", "keybinds.ini", "[player1]\nselect = G\n", 7, "Select", "G",
         "select = K\n"},
        {"SEGA GENESIS", "settings.ini", "[input.p1]\nkey.C = 9\n", 6, "C", "F", "key.C = 14\n"},
        {"SEGA GENESIS", "settings.ini", "[input.p1]\nkey.Mode = 9\n", 11, "Mode", "F", "key.Mode = 14\n"},
        {"GAME BOY", "runtime_prefs.ini", "keyboard.start.0=key:9\n", 6, "Start", "F", "keyboard.start.0=key:14\n"},
        {"NINTENDO 64", "input.cfg", "kb.Z.0=key:9\n", 2, "Z", "F", "kb.Z.0=key:14\n"},
        {"NINTENDO 64", "input.cfg", "kb.C_RIGHT.0=key:9\n", 13, "C-Right", "F", "kb.C_RIGHT.0=key:14\n"},
        {"SUPER NINTENDO", nullptr, "[player1]\nstart = F\n", 10, "Start", "F", "start   = K\n"},
        {"GAME BOY ADVANCE", nullptr, "[player1]\nl = F\n", 6, "L", "F", "l       = K\n"},
    };
    for (const Case& c : cases) {
        const std::string file = c.bindings ? c.bindings : "keybinds.ini";
        std::filesystem::remove(dir_ / file);
        std::filesystem::remove(config_);
        write_file(dir_ / file, c.seed);
        LauncherModel* m = load(c.platform, c.bindings ? c.bindings : "");
        launcher_model_set_source(m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
        std::string text = view_text();
        EXPECT_EQ(cells_after(text, c.name).find(std::string("[ ") + c.before), 0u) << c.platform << " " << c.name << "\n" << text;
        if (m->system_profile->binding_slots >= 2) launcher_model_begin_capture_slot(m, c.button, 0);
        else launcher_model_begin_capture(m, c.button);
        EXPECT_EQ(cells_after(view_text(), c.name).find("[ [ press a key... ]"), 0u) << c.platform;
        EXPECT_EQ(try_capture(m, key(SDL_SCANCODE_K)), 1);
        EXPECT_FALSE(m->capture.capture_active);
        text = view_text();
        EXPECT_EQ(cells_after(text, c.name).find("[ K ]"), 0u) << c.platform << " " << c.name << "\n" << text;
        const std::string saved = read_file(dir_ / file);
        EXPECT_TRUE(has(saved, c.written)) << c.platform << "\n" << saved;
        // The store reads the file back the same.
        Tamarind::test::forget_family_stores();
        load(c.platform, c.bindings ? c.bindings : "");
        EXPECT_STREQ(model_->labels.key[0][c.button], "K") << c.platform << " " << c.name;
    }
}

// Backspace while a Game Boy key is captured unbinds that slot in the file.
TEST_F(FamilyViewStores, BackspaceUnbindsAGameBoyKey) {
    for (const char* platform : {"GAME BOY", "GAME BOY COLOR"}) {
        std::filesystem::remove(dir_ / "runtime_prefs.ini");
        LauncherModel* m = load(platform, "runtime_prefs.ini");
        ASSERT_STREQ(m->labels.alt_key[0][0], "W") << platform;
        launcher_model_begin_capture_slot(m, 0, 1);
        EXPECT_EQ(try_capture(m, key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)), 1);
        EXPECT_FALSE(m->capture.capture_active);
        EXPECT_STREQ(m->labels.alt_key[0][0], "(unbound)") << platform;
        EXPECT_STREQ(m->labels.key[0][0], "Up") << platform;  // the other slot stays
        EXPECT_TRUE(has(read_file(dir_ / "runtime_prefs.ini"), "keyboard.up.1=key:0\n") ||
                    has(read_file(dir_ / "runtime_prefs.ini"), "keyboard.up.1=none\n"))
            << read_file(dir_ / "runtime_prefs.ini");
    }
}

// Pad cards: Auto Map walks the card's buttons, and each press of the
// player's pad lands in the family's pad store under the button's own key.
TEST_F(FamilyViewStores, AutoMapFillsAFamilysPadBindings) {
    struct Case {
        const char* platform;
        const char* bindings;
        int buttons;
        const char* pad_file;  // where the pad bindings live
        const char* first;     // what the file holds after the first step took SDL button 3
        const char* last;      // ... and the last took SDL button 0
        const char* last_name;
        const char* last_label;
    } cases[] = {
        {"SUPER NINTENDO", nullptr, 12, "config.ini", "Controls = Y, DpadDown, DpadLeft, DpadRight, Back, ",
         "Controls = Y, Y, Y, Y, A, Y, Y, Y, Y, Y, Y, Y\n", "Select", "A"},
        {"SEGA GENESIS", "settings.ini", 12, "settings.ini", "pad.Up = button:3\n", "pad.Mode = button:0\n", "Mode",
         "a"},
        {"NINTENDO 64", "input.cfg", 18, "input.cfg", "pad.A.0=button:3\n", "pad.STICK_RIGHT.0=button:0\n",
         "Stick Right", "a"},
        {"GAME BOY ADVANCE", "gba.ini", 10, "input.ini", "up          = y\n", "select      = a\n", "Select", "a"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(config_);
        for (const char* f : {"settings.ini", "input.cfg", "input.ini", "gba.ini", "keybinds.ini"})
            std::filesystem::remove(dir_ / f);
        LauncherModel* m = load(c.platform, c.bindings ? c.bindings : "");
        on_pad(0, 0, "Arcade Stick", "0300aaaa");  // instance id 0: the first pad SDL opens
        std::string text = view_text();
        ASSERT_TRUE(has(text, "INPUT BINDINGS - PLAYER 1")) << c.platform << "\n" << text;
        family_automap_start(0);
        int steps = 0;
        for (int f = 0; f < 3 * c.buttons && family_automap_step() >= 0; ++f) {
            text = frame();
            if (!m->capture.capture_active) continue;
            ASSERT_TRUE(m->capture.capture_from_pad) << c.platform;
            EXPECT_EQ(m->capture.capture_button, steps) << c.platform;
            const bool last = steps == c.buttons - 1;
            EXPECT_EQ(try_capture(m, pad_button(0, last ? 0 : 3)), 1);
            EXPECT_FALSE(m->capture.capture_active) << c.platform << " step " << steps;
            if (steps == 0) {
                const std::string saved = read_file(dir_ / c.pad_file);
                EXPECT_TRUE(has(saved, c.first)) << c.platform << "\n" << saved;
            }
            ++steps;
        }
        EXPECT_EQ(steps, c.buttons) << c.platform;
        EXPECT_EQ(family_automap_step(), -1) << c.platform;
        const std::string saved = read_file(dir_ / c.pad_file);
        EXPECT_TRUE(has(saved, c.last)) << c.platform << "\n" << saved;
        text = view_text();
        EXPECT_EQ(cells_after(text, c.last_name).find(std::string("[ ") + c.last_label + " ]"), 0u) << c.platform << "\n" << text;
        EXPECT_EQ(std::string(m->labels.pad[0][c.buttons - 1]), c.last_label) << c.platform;
    }
}

}  // namespace

namespace {

// The GAME BOY ADVANCE pad card's two cells a button: each binds its own
// source in input.ini, the alternate under the button's "_alt" key.
TEST_F(FamilyViewStores, GbaPadCellsBindThePrimaryAndTheAlternateSource) {
    LauncherModel* m = load("GAME BOY ADVANCE", "gba.ini");
    on_pad(0, 0, "Arcade Stick", "0300aaaa");
    for (const int cell : {1, 0}) {
        launcher_model_begin_pad_capture(m, 6);  // L, as the cell's click does
        m->capture.capture_slot = cell;
        const std::string text = view_text();
        EXPECT_EQ(cells_after(text, "L").find(cell ? "[ leftshoulder ] [ [ press a button... ] ]"
                                                   : "[ [ press a button... ] ] [ y ]"),
                  0u)
            << text;
        EXPECT_EQ(try_capture(m, pad_button(0, cell ? 3 : 2)), 1);
    }
    EXPECT_EQ(cells_after(view_text(), "L").find("[ x ] [ y ]"), 0u) << view_text();
    const std::string saved = read_file(dir_ / "input.ini");
    EXPECT_TRUE(has(saved, "\nl           = x\n")) << saved;
    EXPECT_TRUE(has(saved, "\nl_alt       = y\n")) << saved;
}

// The SUPER NINTENDO source card's three buttons, pressed: Save keeps the
// pad's map, deadzone and name under its GUID in config.ini, Rename's
// dialog keeps the name it shows as the player's own, Delete empties the
// profile and leaves the map in use alone.
TEST_F(FamilyViewStores, SnesProfileButtonsKeepWhatTheySayInConfigIni) {
    write_file(config_, "[KeyMap]\nReset = Ctrl+R\n");
    LauncherModel* m = load("SUPER NINTENDO", "");
    on_pad(0, 0, "Arcade Stick", "0300aaaa");
    launcher_model_set_deadzone(m, 0, 35);
    launcher_binds_set_pad_button(m, 1, 4, 1, 3, 0);  // A on north
    ASSERT_TRUE(click("cfg_src", "Save Profile"));
    std::string text = read_file(config_);
    EXPECT_TRUE(has(text, "[Controller.0300aaaa]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, Y, A,"))
        << text;
    EXPECT_TRUE(has(text, "Deadzone = 35\nName = Arcade Stick\n")) << text;
    EXPECT_TRUE(has(text, "Reset = Ctrl+R\n")) << text;
    EXPECT_EQ(launcher_binds_snes_profile_exists(m, 1), 1);

    std::snprintf(m->pad_name[0], sizeof m->pad_name[0], "%s", "Den Pad");
    ASSERT_TRUE(click("cfg_src", "Rename"));
    ImGuiWindow* dialog = ImGui::FindWindowByName("Rename Controller");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Active);
    ASSERT_TRUE(click("Rename Controller", "OK"));
    text = read_file(config_);
    EXPECT_TRUE(has(text, "Name = Den Pad\n")) << text;
    EXPECT_TRUE(has(text, "NameCustom = 1\n")) << text;
    EXPECT_STREQ(m->pad_name[0], "Den Pad");

    ASSERT_TRUE(click("cfg_src", "Delete Profile"));
    text = read_file(config_);
    EXPECT_TRUE(has(text, "[Controller.0300aaaa]\nControls = \nDeadzone = \nName = \nNameCustom = 0\n")) << text;
    EXPECT_EQ(launcher_binds_snes_profile_exists(m, 1), 0);
    // The map in use stays, and the player keeps the pad.
    EXPECT_TRUE(has(text, "[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, Y,")) << text;
    EXPECT_EQ(m->settings.input_source[0], LAUNCHER_SRC_GAMEPAD);
    const std::string dump = Tamarind::test::configparser_dump(dir_, config_);
    if (Tamarind::test::have_tool("python3")) {
        EXPECT_TRUE(has(dump, "Controller.0300aaaa|namecustom|0\n")) << dump;
    }
}

// The NINTENDO 64 source card's buttons, pressed, over the N64 pad store's
// input.ini beside input.cfg.
TEST_F(FamilyViewStores, N64ProfileButtonsKeepWhatTheySayInInputIni) {
    LauncherModel* m = load("NINTENDO 64", "input.cfg");
    const std::string ini = (dir_ / "input.ini").string();
    on_pad(0, 0, "Grey Pad", "0300bbbb");
    launcher_model_set_deadzone(m, 0, 40);
    launcher_binds_set_pad_button(m, 1, 2, 1, 0, 0);  // Z on south
    ASSERT_TRUE(click("cfg_src", "Save Profile"));
    EXPECT_TRUE(has(frame(), "Input Profile Saved!"));
    std::string text = read_file(ini);
    EXPECT_TRUE(has(text, "[mapping.0300bbbb]")) << text;
    EXPECT_EQ(rui_n64_pad_binds_deadzone(ini.c_str(), "0300bbbb"), 40);
    char name[64] = {};
    rui_n64_pad_binds_name(ini.c_str(), "0300bbbb", name, sizeof name);
    EXPECT_STREQ(name, "Grey Pad");
    char source[32] = {};
    rui_n64_pad_binds_source(ini.c_str(), "0300bbbb", 2, source, sizeof source);
    EXPECT_STREQ(source, "a");

    std::snprintf(m->pad_name[0], sizeof m->pad_name[0], "%s", "Attic Pad");
    ASSERT_TRUE(click("cfg_src", "Rename Gamepad"));
    ASSERT_TRUE(click("Rename Gamepad", "OK"));
    rui_n64_pad_binds_name(ini.c_str(), "0300bbbb", name, sizeof name);
    EXPECT_STREQ(name, "Attic Pad");
    EXPECT_EQ(rui_n64_pad_binds_name_is_custom(ini.c_str(), "0300bbbb"), 1);

    ASSERT_TRUE(click("cfg_src", "Delete Gamepad"));
    text = read_file(ini);
    EXPECT_FALSE(has(text, "0300bbbb")) << text;
    EXPECT_EQ(m->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);  // the forgotten pad's player
    EXPECT_TRUE(has(read_file(dir_ / "input.cfg"), "kb.A.0=key:27\n"));  // the keys stay
}

}  // namespace
