// The Controller view of the other console families: the binding table's
// columns, the card's modes and texts, the "ps2" rules, the automatic
// mapping across frames, the 3D camera card and the gamepad rename dialog.
#include "launcher/controls/family_controls.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/capture.h"
#include "launcher/controls/controller_view.h"
#include "launcher/controls/controls_panels.h"
#include "launcher/ui/draw.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/ui/platform.h"
#include "launcher/controls/psx_binds.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/fake_mod_provider.h"
#include "tests/launcher/controls/family_model_fixture.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using Tamarind::test::TempDir;
namespace fake_mods = Tamarind::test::fake_mods;

// Twelve buttons in four columns of three, read column by column.
const int32_t kGridShuffled[12] = {4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11};

LauncherSystemProfile with_grid(const LauncherSystemProfile& base, const int32_t* grid) {
    LauncherSystemProfile p = base;
    p.button_grid = grid;
    p.grid_columns = 4;
    p.grid_rows = 3;
    return p;
}

class FamilyControls : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        rui_psx_binds_forget();
        Tamarind::test::forget_family_stores();
        family_automap_stop();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
        build("SUPER NINTENDO");
    }
    void TearDown() override {
        family_controls_forget();
        g_th = nullptr;
        fake_mods::g_mods = nullptr;
        rui_psx_binds_forget();
        Tamarind::test::forget_family_stores();
        ImGuiFrame::TearDown();
    }
    // A fresh model over fresh stores and files.
    void build(const char* platform) {
        rui_psx_binds_forget();
        Tamarind::test::forget_family_stores();
        std::remove(keybinds_.c_str());
        game_.platform_name = platform;
        game_.player_count = 2;
        model_ = std::make_unique<LauncherModel>();
        RecompLauncherCSettings s{};
        launcher_model_init(model_.get(), &s, &game_, nullptr);
        launcher_binds_load(model_.get(), config_.c_str(), keybinds_.c_str());
    }
    // One frame of the view; the text it logged.
    std::string frame() {
        return logged([&] { draw_controller_config_view(model_.get(), theme_); });
    }
    // Two frames (children learn their heights in the first); the last text.
    std::string view_text() {
        frame();
        return frame();
    }
    void press_escape_next_frame(bool down) { ImGui::GetIO().KeysDown[SDL_SCANCODE_ESCAPE] = down; }
    static bool has(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

    TempDir dir_;
    // The generic store keeps its keybinds.ini in the working folder.
    Tamarind::test::ScopedCwd cwd_{dir_.path()};
    const std::string config_ = (dir_ / "config.ini").string();
    const std::string keybinds_ = (dir_ / "keybinds.ini").string();
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST(FamilyBindColumns, GridWhenItHoldsEveryButtonElseTheWidthDecides) {
    const LauncherSystemProfile grid = with_grid(kSystemProfileSnes, kGridShuffled);
    // Twelve buttons: four grid columns whatever the width, read column by column.
    for (const float width : {100.0f, 500.0f, 5000.0f}) {
        const FamilyBindColumns c = family_bind_columns(&grid, 12, width, 246.0f);
        EXPECT_EQ(c.columns, 4) << width;
        EXPECT_TRUE(c.grid) << width;
    }
    const FamilyBindColumns g = family_bind_columns(&grid, 12, 100.0f, 246.0f);
    EXPECT_EQ(family_bind_cell(&grid, g, 12, 0, 0), 4);
    EXPECT_EQ(family_bind_cell(&grid, g, 12, 2, 1), kGridShuffled[2 + 3 * 1]);
    EXPECT_EQ(family_bind_cell(&grid, g, 12, 0, 3), kGridShuffled[9]);
    EXPECT_EQ(family_bind_cell(&grid, g, 12, 3, 0), -1);
    // Eleven buttons: the grid is ignored, the width gives 1..4 columns.
    struct Case {
        float width;
        int columns;
    } cases[] = {{500.0f, 2}, {245.0f, 1}, {10.0f, 1}, {0.0f, 1}, {3 * 246.0f, 3}, {5000.0f, 4}};
    for (const Case& c : cases) {
        const FamilyBindColumns got = family_bind_columns(&grid, 11, c.width, 246.0f);
        EXPECT_EQ(got.columns, c.columns) << c.width;
        EXPECT_FALSE(got.grid) << c.width;
    }
    // Without a grid the buttons run in index order, row by row.
    const FamilyBindColumns three{3, false};
    EXPECT_EQ(family_bind_cell(&kSystemProfileSnes, three, 7, 1, 2), 5);
    EXPECT_EQ(family_bind_cell(&kSystemProfileSnes, three, 7, 2, 0), 6);
    EXPECT_EQ(family_bind_cell(&kSystemProfileSnes, three, 7, 2, 1), -1);
    // Labels of 50 (a label column of 70) with one slot: 246 wide.
    EXPECT_FLOAT_EQ(family_bind_column_width(70.0f, false), 246.0f);
    EXPECT_FLOAT_EQ(family_bind_column_width(70.0f, true), 70.0f + 118.0f + 6.0f + 118.0f + 16.0f);
}

TEST_F(FamilyControls, TheHeadingAndCellsFollowTheFamilyAndTheSource) {
    struct Case {
        const char* platform;
        int source;
        bool host_tables;
        const char* heading;
        bool pad_card;
    } cases[] = {
        {"SUPER NINTENDO", LAUNCHER_SRC_KEYBOARD, false, "INPUT BINDINGS - PLAYER 1", false},
        {"SUPER NINTENDO", LAUNCHER_SRC_GAMEPAD, false, "INPUT BINDINGS - PLAYER 1", true},
        {"NINTENDO ENTERTAINMENT SYSTEM", LAUNCHER_SRC_KEYBOARD, false, "KEYBOARD BINDINGS - PLAYER 1", false},
        {"NINTENDO ENTERTAINMENT SYSTEM", LAUNCHER_SRC_GAMEPAD, false, "KEYBOARD BINDINGS - PLAYER 1", false},
        {"NINTENDO ENTERTAINMENT SYSTEM", LAUNCHER_SRC_GAMEPAD, true, "INPUT BINDINGS - PLAYER 1", true},
    };
    for (const Case& c : cases) {
        game_.bindings_in_settings = c.host_tables;
        build(c.platform);
        LauncherModel* m = model_.get();
        launcher_model_set_source(m, 0, c.source, 0, "Pad", c.source == LAUNCHER_SRC_GAMEPAD ? "0300aaaa" : nullptr);
        m->settings.key_bindings[0][1] = SDL_SCANCODE_Z;
        m->settings.pad_bindings[0][1] = 1;
        std::string text = view_text();
        EXPECT_TRUE(has(text, c.heading)) << c.platform << " " << c.source << "\n" << text;
        EXPECT_EQ(has(text, "KEYBOARD BINDINGS"), std::string(c.heading).find("KEYBOARD") == 0) << c.platform;
        EXPECT_TRUE(has(text, "Auto Map All")) << text;
        if (c.host_tables) {  // the cells read the host's own tables
            char host_pad[64];
            settings_pad_label(1, host_pad, sizeof host_pad);
            EXPECT_TRUE(has(text, c.pad_card ? host_pad : "Z")) << c.platform << "\n" << text;
        }
        // Only a pad card's cell answers a pad capture.
        launcher_model_begin_pad_capture(m, 1);
        text = view_text();
        EXPECT_EQ(has(text, "[ press a button... ]"), c.pad_card) << c.platform << " " << c.source << "\n" << text;
        launcher_model_cancel_capture(m);
    }
}

TEST_F(FamilyControls, TheCapturedCellShowsItsPrompt) {
    build("GAME BOY");  // two key slots
    LauncherModel* m = model_.get();
    launcher_model_set_source(m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_model_begin_capture_slot(m, 4, 1);
    std::string text = view_text();
    // The alternate slot of A asks; its primary keeps its key.
    const size_t prompt = text.find("[ press a key... ]");
    ASSERT_NE(prompt, std::string::npos) << text;
    EXPECT_EQ(text.find("[ press a key... ]", prompt + 1), std::string::npos) << text;
    const size_t a = text.rfind("A", prompt);
    ASSERT_NE(a, std::string::npos);
    EXPECT_NE(text.substr(a, prompt - a).find(m->labels.key[0][4]), std::string::npos) << text;
    EXPECT_TRUE(has(text, "Listening... (Esc cancels, Backspace unbinds)")) << text;
    launcher_model_cancel_capture(m);
    build("SUPER NINTENDO");
    m = model_.get();
    launcher_model_set_source(m, 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "0300aaaa");
    launcher_model_begin_pad_capture(m, 4);
    text = view_text();
    EXPECT_TRUE(has(text, "[ press a button... ]")) << text;
    // An assist capture is the shortcuts card's, not a cell's.
    m->capture.assist_capture_active = true;
    text = view_text();
    EXPECT_FALSE(has(text, "[ press a button... ]")) << text;
    EXPECT_FALSE(has(text, "Listening")) << text;
}

TEST_F(FamilyControls, APs2GamepadPlayersViewEndsAfterTheSourceCard) {
    static constexpr const char* kAssists[1] = {"Rewind"};
    game_.assist_count = 1;
    game_.assist_labels = kAssists;
    game_.zapper_offered = 1;
    build("PLAYSTATION 2");
    LauncherModel* m = model_.get();
    launcher_model_set_source(m, 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "0300aaaa");
    std::string text = view_text();
    EXPECT_TRUE(has(text, "CONTROLLER - PLAYER 1")) << text;
    EXPECT_TRUE(has(text, "Rename Gamepad")) << text;  // the PlayStation's pad store
    EXPECT_FALSE(has(text, "BINDINGS")) << text;
    EXPECT_FALSE(has(text, "ZAPPER")) << text;
    EXPECT_FALSE(has(text, "HOST SHORTCUTS")) << text;
    launcher_model_set_source(m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    text = view_text();
    const size_t note = text.find("Escape opens settings. While rebinding, Escape cancels and Backspace clears the");
    ASSERT_NE(note, std::string::npos) << text;
    EXPECT_LT(note, text.find("INPUT BINDINGS - PLAYER 1")) << text;
    EXPECT_TRUE(has(text, "ZAPPER")) << text;
    EXPECT_TRUE(has(text, "HOST SHORTCUTS")) << text;
    EXPECT_FALSE(has(text, "Map All Bindings")) << text;  // not the PlayStation's own card
}

TEST_F(FamilyControls, AHostThatHidesBindingsEndsTheViewAfterTheSourceCard) {
    static constexpr const char* kAssists[1] = {"Rewind"};
    game_.assist_count = 1;
    game_.assist_labels = kAssists;
    game_.bindings_hidden = 1;
    for (const char* platform : {"PLAYSTATION", "SUPER NINTENDO"}) {
        build(platform);
        const std::string text = view_text();
        EXPECT_TRUE(has(text, "CONTROLLER - PLAYER 1")) << platform;
        EXPECT_FALSE(has(text, "BINDINGS")) << platform << "\n" << text;
        EXPECT_FALSE(has(text, "HOST SHORTCUTS")) << platform << "\n" << text;
    }
}

// With the host's mouse switch a one-key family takes clicks, never a tap
// on a touch screen; without it only the two-key families take clicks,
// taps included.
TEST_F(FamilyControls, ClicksBindByTheHostsMouseSwitch) {
    auto click = [](Uint32 which) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = 2;
        e.button.which = which;
        return e;
    };
    struct Case {
        const char* platform;
        bool allowed;
        Uint32 which;
        bool taken;
    } cases[] = {
        {"SUPER NINTENDO", false, 0, false},
        {"SUPER NINTENDO", true, 0, true},
        {"SUPER NINTENDO", true, SDL_TOUCH_MOUSEID, false},
        {"PLAYSTATION", false, SDL_TOUCH_MOUSEID, true},
        {"PLAYSTATION", true, SDL_TOUCH_MOUSEID, false},
        {"PLAYSTATION", true, 0, true},
    };
    for (const Case& c : cases) {
        game_.mouse_binds_allowed = c.allowed;
        build(c.platform);
        LauncherModel* m = model_.get();
        launcher_model_set_source(m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
        launcher_model_begin_capture(m, 5);
        const bool psx = std::string(c.platform) == "PLAYSTATION";
        // A one-key family's prompt names the mouse when it is taken.
        EXPECT_EQ(has(view_text(), "Press key or click"), c.allowed && !psx) << c.platform;
        EXPECT_EQ(try_capture(m, click(c.which)), 1);
        EXPECT_EQ(m->capture.capture_active, !c.taken) << c.platform << " " << c.allowed << " " << c.which;
        if (psx) {
            EXPECT_EQ(std::string(m->labels.key[0][5]) == "Mouse2", c.taken) << c.allowed << " " << c.which;
        }
        launcher_model_cancel_capture(m);
    }
    game_.mouse_binds_allowed = 0;
}

TEST_F(FamilyControls, AutoMapWalksTheButtonsAcrossFramesAndEscapeEndsIt) {
    const LauncherSystemProfile grid = with_grid(kSystemProfileSnes, kGridShuffled);
    LauncherModel* m = model_.get();
    m->system_profile = &grid;
    launcher_model_set_source(m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    view_text();
    family_automap_start(0);
    std::string text = frame();
    ASSERT_TRUE(m->capture.capture_active);
    EXPECT_FALSE(m->capture.capture_from_pad);
    EXPECT_EQ(m->capture.capture_button, kGridShuffled[0]);  // the grid's order
    EXPECT_TRUE(has(text, "Auto Map 1/12 - press A")) << text;
    EXPECT_TRUE(has(text, "Cancel Auto Map")) << text;
    EXPECT_FALSE(has(text, "Listening")) << text;
    frame();  // the capture still runs: no new step
    EXPECT_EQ(family_automap_step(), 1);
    // The capture's own Escape skips one button; the sequence goes on.
    launcher_model_cancel_capture(m);
    frame();
    EXPECT_EQ(m->capture.capture_button, kGridShuffled[1]);
    EXPECT_EQ(family_automap_step(), 2);
    // Escape between two steps ends it.
    launcher_model_cancel_capture(m);
    press_escape_next_frame(true);
    text = frame();
    press_escape_next_frame(false);
    EXPECT_EQ(family_automap_step(), -1);
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_TRUE(has(frame(), "Auto Map All"));
}

// On a pad card a step waits while the player's pad is held; Escape while
// it waits ends the sequence.
TEST_F(FamilyControls, AutoMapOnAPadWaitsForTheControllerToRest) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 26;
    desc.name = "Held Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr);
    LauncherPad pads[LAUNCHER_MAX_PADS];
    ASSERT_EQ(launcher_input_poll(pads, LAUNCHER_MAX_PADS, false), 1);
    auto hold = [&](bool down) {
        SDL_JoystickSetVirtualButton(joy, 0, down ? 1 : 0);
        SDL_GameControllerUpdate();
    };
    LauncherModel* m = model_.get();
    launcher_model_set_source(m, 0, LAUNCHER_SRC_GAMEPAD, static_cast<int>(pads[0].instance_id), pads[0].name,
                              pads[0].guid);
    launcher_capture_set_pads(pads, 1);  // as the frame loop hands them over
    hold(true);
    ASSERT_FALSE(launcher_input_gamepad_at_rest(pads[0].instance_id));
    view_text();
    family_automap_start(0);
    std::string text = frame();
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_EQ(family_automap_step(), 0);
    EXPECT_TRUE(has(text, "Auto Map - release the controller to continue")) << text;
    hold(false);
    text = frame();
    ASSERT_TRUE(m->capture.capture_active);
    EXPECT_TRUE(m->capture.capture_from_pad);
    EXPECT_EQ(m->capture.capture_button, 0);
    EXPECT_TRUE(has(frame(), "Auto Map 1/12 - press Up on the controller"));
    // The step was taken and the button is still down: the next one waits.
    launcher_model_cancel_capture(m);
    hold(true);
    EXPECT_TRUE(has(frame(), "release the controller"));
    EXPECT_EQ(family_automap_step(), 1);
    press_escape_next_frame(true);
    frame();
    press_escape_next_frame(false);
    EXPECT_EQ(family_automap_step(), -1);
    hold(false);
    EXPECT_FALSE(m->capture.capture_active);
    launcher_capture_set_pads(nullptr, 0);
    launcher_input_shutdown();
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(FamilyControls, AutoMapEndsAfterItsLastButtonAndBelongsToOnePlayer) {
    build("NINTENDO ENTERTAINMENT SYSTEM");  // eight buttons
    LauncherModel* m = model_.get();
    launcher_model_set_source(m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_model_set_source(m, 1, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    view_text();
    family_automap_start(0);
    // Player 2's view shows its own "Auto Map All" and starts nothing.
    m->current_player = 1;
    std::string text = frame();
    EXPECT_TRUE(has(text, "Auto Map All")) << text;
    EXPECT_FALSE(m->capture.capture_active);
    m->current_player = 0;
    int seen = 0;
    for (int f = 0; f < 20 && family_automap_step() >= 0; ++f) {
        frame();
        if (m->capture.capture_active) {
            EXPECT_EQ(m->capture.capture_button, seen) << f;
            ++seen;
            launcher_model_cancel_capture(m);
        }
    }
    EXPECT_EQ(seen, 8);
    EXPECT_EQ(family_automap_step(), -1);
    EXPECT_EQ(family_automap_player(), -1);
}

TEST_F(FamilyControls, TheCameraCardTakesTheFirstEnabledFeatureWithA3dCamera) {
    fake_mods::FakeMods mods;
    for (const char* name : {"Plain", "Off Camera", "Free Look"}) {
        fake_mods::FakeFeature f;
        f.package = "pkg";
        f.id = f.name = name;
        f.enabled = std::string(name) != "Off Camera";
        mods.features.push_back(f);
    }
    fake_mods::g_mods = &mods;
    RecompLauncherCModProvider prov{};
    prov.feature_count = fake_mods::feature_count;
    prov.feature_get = [](void* u, int i, RecompLauncherCModFeature* out) {
        const int got = fake_mods::feature_get(u, i, out);
        out->camera_3d = got && i >= 1;  // the last two bring a camera
        return got;
    };
    LauncherModel* m = model_.get();
    m->mod_provider = &prov;
    std::snprintf(m->labels.camera[4], 32, "%s", "Keypad 7");
    m->gyro_supported = true;
    std::string text = view_text();
    const size_t card = text.find("3D CAMERA");
    ASSERT_NE(card, std::string::npos) << text;
    EXPECT_TRUE(has(text, "Free Look")) << text;
    EXPECT_FALSE(has(text, "Off Camera")) << text;
    EXPECT_LT(text.find("MOTION"), card);
    EXPECT_LT(card, text.find("BINDINGS - PLAYER 1"));
    EXPECT_TRUE(has(text, "Roll left")) << text;
    EXPECT_TRUE(has(text, "Keypad 7")) << text;
    EXPECT_TRUE(has(text, "Right stick right")) << text;
    launcher_model_begin_camera_capture(m, 4);
    text = view_text();
    EXPECT_FALSE(has(text, "Keypad 7")) << text;
    EXPECT_TRUE(has(text, "[ press a key... ]")) << text;
    EXPECT_TRUE(has(text, "Listening... (Esc cancels, Backspace unbinds)")) << text;
    m->current_player = 1;
    EXPECT_FALSE(has(view_text(), "3D CAMERA"));  // player 1 only
    m->current_player = 0;
    mods.features[2].enabled = false;
    EXPECT_FALSE(has(view_text(), "3D CAMERA"));
    prov.feature_get = nullptr;
    EXPECT_FALSE(has(view_text(), "3D CAMERA"));
}

TEST_F(FamilyControls, EachFamilyHasItsOwnGamepadProfileButtons) {
    struct Case {
        const char* platform;
        const char* rename;
        const char* remove;
        const char* save;    // null: none
        const char* dialog;  // what the family's Rename opens; null: none of its own
    } cases[] = {
        {"SUPER NINTENDO", "Rename", "Delete Profile", "Save Profile", "Rename Controller"},
        {"NINTENDO 64", "Rename Gamepad", "Delete Gamepad", "Save Profile", "Rename Gamepad"},
        {"PLAYSTATION", "Rename Gamepad", "Delete Gamepad", nullptr, nullptr},
        {"SEGA GENESIS", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        build(c.platform);
        launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "0300aaaa");
        std::string text = view_text();
        const size_t src = text.find("CONTROLLER - PLAYER 1"), dz = text.find("Deadzone");
        ASSERT_TRUE(src != std::string::npos && dz != std::string::npos) << text;
        const std::string row = text.substr(src, dz - src);
        EXPECT_EQ(has(row, "Rename"), c.rename != nullptr) << c.platform << "\n" << row;
        if (c.rename) {
            EXPECT_TRUE(has(row, c.rename)) << c.platform << "\n" << row;
            EXPECT_TRUE(has(row, c.remove)) << c.platform << "\n" << row;
        }
        EXPECT_EQ(has(row, "Save Profile"), c.save != nullptr) << c.platform << "\n" << row;
        family_pad_rename_request(model_.get(), 0);
        view_text();
        EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, c.dialog ? 1 : 0) << c.platform;
        if (c.dialog) {
            ImGuiWindow* w = ImGui::FindWindowByName(c.dialog);
            ASSERT_NE(w, nullptr) << c.platform;
            EXPECT_TRUE(w->Active) << c.platform;
        }
        begin();
        ImGui::ClosePopupToLevel(0, false);
        end();
    }
}

// The one rename dialog of every family: OK answers once with the typed
// name, and is refused while the name is empty.
TEST_F(FamilyControls, TheRenameDialogConfirmsOnlyANonEmptyName) {
    const PadRenameText text{"Rename Controller", "Display name for this controller:", "##snes_rename_pad"};
    char name[64] = "Arcade Stick";
    bool open = true;
    auto dialog = [&] { return pad_rename_dialog(text, name, sizeof name, &open); };
    for (int f = 0; f < 3; ++f) {
        begin();
        EXPECT_FALSE(dialog());
        end();
    }
    EXPECT_FALSE(open);
    ImGuiWindow* w = ImGui::FindWindowByName("Rename Controller");
    ASSERT_NE(w, nullptr);
    const ImGuiStyle& st = ImGui::GetStyle();
    const ImVec2 ok(w->Pos.x + st.WindowPadding.x + 120 + st.ItemSpacing.x + 60,
                    w->Pos.y + w->Size.y - st.WindowPadding.y - ImGui::GetFrameHeight() / 2);
    name[0] = '\0';
    EXPECT_FALSE(click_at(ok, dialog));  // disabled while empty
    EXPECT_TRUE(w->Active);  // still drawn
    std::snprintf(name, sizeof name, "%s", "Arcade Stick");
    bool confirmed = false;
    ImGuiIO& io = ImGui::GetIO();
    for (int step = 0; step < 3; ++step) {
        io.MousePos = ok;
        io.MouseDown[0] = step == 1;
        begin();
        confirmed |= dialog();
        end();
    }
    EXPECT_TRUE(confirmed);
    EXPECT_STREQ(name, "Arcade Stick");
    begin();
    EXPECT_FALSE(dialog());  // closed: nothing more
    end();
    EXPECT_FALSE(w->Active);
}

}  // namespace
