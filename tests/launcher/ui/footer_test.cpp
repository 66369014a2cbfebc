// The footer and the frame loop's event routing, on a Dear ImGui context
// without a window: what PLAY, RESUME and QUIT GAME do, why a disabled PLAY
// says it is disabled, the Preparing game window's lines, mouse positions in
// logical units and the mod option's binding capture.
#include "launcher/model/bios.h"
#include "launcher/mods/commit_job.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/model/gate.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/shell.h"
#include "launcher/ui/script.h"
#include "launcher/ui/simple_home.h"
#include "launcher/model/wizard.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Tamarind::test::psx_model;

// PLAY's centre and QUIT GAME's in the fixture's 1100-wide window: the row
// is 23.75 below the footer's top, PLAY ends at the right edge.
const ImVec2 kPlay(987.0f, 55.0f);
const ImVec2 kQuit(785.0f, 55.0f);

class Footer : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        g_.title = "Ruckus";
        g_.platform_key = "psx";
        g_.media_noun = "disc";
        m_ = psx_model(g_);
        s_launch_commit = &prep_;
    }
    void TearDown() override {
        s_launch_commit = nullptr;
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    // What a model needs for PLAY to be enabled.
    void make_launchable() {
        m_->rom_chosen = true;
        std::strcpy(m_->rom_path, "/games/ruckus.cue");
        std::strcpy(m_->rom_identity, "SLUS-99999");
        std::strcpy(m_->rom_size_text, "600.00 MB (4800 Mbit)");
        m_->disc_verdict = 1;
        m_->bios_applies = false;
        ASSERT_EQ(launcher_model_can_launch(m_.get()), 1);
    }
    void click(ImVec2 at) {
        click_at(at, [&] {
            draw_footer(m_.get(), theme_);
            return 0;
        });
    }
    // The texts one frame of the footer logs, with the mouse at `at`.
    std::string frame_text(ImVec2 at) {
        ImGui::GetIO().MousePos = at;
        ImGui::GetIO().MouseDown[0] = false;
        begin();
        ImGui::LogToBuffer();
        g_text_dump_on = true;
        draw_footer(m_.get(), theme_);
        g_text_dump_on = false;
        std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return text;
    }
    bool tooltip_shown() {
        ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        return tip && tip->Active;
    }

    LauncherTheme theme_{};
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
    LauncherModPreparation prep_;
};

TEST_F(Footer, PlayOnlyAsksForALaunch) {
    make_launchable();
    EXPECT_NE(frame_text(kPlay).find("PLAY"), std::string::npos);
    click(kPlay);
    EXPECT_EQ(m_->launch_state, 1);
    EXPECT_EQ(m_->exit_request, 0) << "the frame loop starts the game, not the footer";
    EXPECT_NE(frame_text(kPlay).find("Launching..."), std::string::npos);
}

// PLAY is the window's default focus item: when the window appears, the
// keyboard focus lands on PLAY, not on the control before it (the skip
// switch here).
TEST_F(Footer, TheWindowOpensWithTheFocusOnPlay) {
    make_launchable();
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGuiID play = 0;
    for (int frame = 0; frame < 2; ++frame) {
        begin();
        play = ImGui::GetID("##play");
        draw_footer(m_.get(), theme_);
        end();
    }
    EXPECT_EQ(GImGui->NavId, play);
}

// Enter and the keypad's Enter on the home page press PLAY while no other
// control shows the keyboard focus, and nothing is drawn as focused before
// the key: the window's first frames need not have landed the focus.
class FooterEnter : public Footer {
protected:
    void SetUp() override {
        Footer::SetUp();
        // The setup's landing on PLAY and the key test are the home page's
        // own state: an earlier test's would decide the focus here.
        simple_home::g = simple_home::State{};
        ImGuiIO& io = ImGui::GetIO();
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
        io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
        io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
        m_->view = 10;
    }
    void TearDown() override {
        simple_home::g = simple_home::State{};
        Footer::TearDown();
    }
    // One frame: `key` held (0 for none), `page` drawn above the footer.
    void frame(int key, const std::function<void()>& page = {}) {
        ImGuiIO& io = ImGui::GetIO();
        for (int k : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_SPACE}) io.KeysDown[k] = k == key;
        begin();
        if (page) page();
        draw_footer(m_.get(), theme_);
        end();
    }
};

TEST_F(FooterEnter, EnterPressesPlayWithNoFocusShown) {
    for (int key : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        SCOPED_TRACE(key);
        m_->launch_state = 0;
        make_launchable();
        for (int i = 0; i < 3; ++i) frame(0);
        GImGui->NavId = 0;  // the first frames landed no focus
        frame(0);
        EXPECT_TRUE(GImGui->NavDisableHighlight) << "a focus is shown before a key";
        frame(key);
        EXPECT_EQ(m_->launch_state, 1) << "Enter did not press PLAY";
        EXPECT_TRUE(GImGui->NavDisableHighlight);
        frame(0);
    }
}

// Where Enter belongs to something else, PLAY is not pressed: a dialog, a
// text field being typed in, a control whose focus is shown, a greyed PLAY,
// another page, the key test and a binding capture.
TEST_F(FooterEnter, EnterLeavesPlayAloneWhereItBelongsToSomethingElse) {
    char text[32] = "name";
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::function<void()> page;
    };
    const Case cases[] = {
        {"a dialog", nullptr,
         [] {
             if (!ImGui::IsPopupOpen("a dialog")) ImGui::OpenPopup("a dialog");
             if (ImGui::BeginPopup("a dialog")) ImGui::EndPopup();
         }},
        {"a text field", nullptr,
         [&] {
             if (GImGui->ActiveId == 0) ImGui::SetKeyboardFocusHere();
             ImGui::InputText("##field", text, sizeof text);
         }},
        {"a control with its focus shown", nullptr,
         [] {
             if (GImGui->NavId != ImGui::GetID("other")) ImGui::SetKeyboardFocusHere();
             ImGui::Button("other");
         }},
        {"a greyed PLAY", [&] { m_->disc_verdict = 0; }, nullptr},
        {"the Settings page", [&] { m_->view = 1; }, nullptr},
        {"the key test", [] { simple_home::g.key_test_active = 1; }, nullptr},
        {"a binding capture", [&] { m_->capture.capture_active = true; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simple_home::g = simple_home::State{};
        make_launchable();
        m_->view = 10;
        m_->capture.capture_active = false;
        m_->launch_state = 0;
        if (c.setup) c.setup();
        for (int i = 0; i < 4; ++i) frame(0, c.page);
        frame(SDL_SCANCODE_RETURN, c.page);
        frame(0, c.page);
        EXPECT_EQ(m_->launch_state, 0) << "PLAY was pressed";
        ImGui::ClosePopupToLevel(0, false);
        ImGui::ClearActiveID();
        GImGui->NavId = 0;
        GImGui->NavDisableHighlight = true;
        frame(0);
    }
}

// Whatever the window's first frames drew, PLAY holds the keyboard focus
// once it is drawn with no other control holding it, without showing it.
TEST_F(FooterEnter, PlayTakesTheFocusUnshownWhenNothingHasIt) {
    make_launchable();
    for (int i = 0; i < 3; ++i) frame(0);
    GImGui->NavId = 0;
    frame(0);
    begin();
    const ImGuiID play = ImGui::GetID("##play");
    end();
    EXPECT_EQ(GImGui->NavId, play);
    EXPECT_TRUE(GImGui->NavDisableHighlight);
}

// While the setup asks for it, PLAY takes the focus for that many frames,
// not while a dialog is open.
TEST_F(Footer, TheSetupCanHandPlayTheFocus) {
    make_launchable();
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    const auto frame = [&](bool dialog) {
        begin();
        if (dialog) ImGui::OpenPopup("a dialog");
        if (ImGui::BeginPopup("a dialog")) ImGui::EndPopup();
        draw_footer(m_.get(), theme_);
        const ImGuiID play = ImGui::GetID("##play");
        end();
        return play;
    };
    frame(false);
    GImGui->NavId = 0;  // the focus is elsewhere (nowhere)
    simple_home::g.focus_play_frames = 2;
    frame(true);
    EXPECT_EQ(simple_home::g.focus_play_frames, 2) << "a dialog is open";
    ImGui::ClosePopupToLevel(0, false);
    ImGuiID play = 0;
    for (int i = 0; i < 3; ++i) play = frame(false);
    EXPECT_EQ(simple_home::g.focus_play_frames, 0);
    EXPECT_EQ(GImGui->NavId, play);
    simple_home::g = simple_home::State{};
}

// The frames pass while PLAY is greyed: a PLAY enabled later takes no
// focus the player did not ask for.
TEST_F(Footer, TheSetupsFocusFramesPassWhilePlayIsGreyed) {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    const auto frame = [&] {
        begin();
        draw_footer(m_.get(), theme_);
        end();
    };
    frame();
    GImGui->NavId = 0;
    GImGui->NavDisableHighlight = true;
    simple_home::g.focus_play_frames = 2;
    for (int i = 0; i < 2; ++i) frame();
    EXPECT_EQ(simple_home::g.focus_play_frames, 0);
    make_launchable();
    frame();
    EXPECT_TRUE(GImGui->NavDisableHighlight) << "PLAY was given the keyboard focus once it was enabled";
    simple_home::g = simple_home::State{};
}

TEST_F(Footer, LaunchingIgnoresPresses) {
    make_launchable();
    m_->in_game = true;  // a press would resume at once if it were taken
    launcher_model_launch_request(m_.get());
    click(kPlay);
    EXPECT_EQ(m_->exit_request, 0);
    EXPECT_EQ(m_->launch_state, 1);
}

TEST_F(Footer, ResumeAndQuitGameOverARunningGame) {
    make_launchable();
    m_->in_game = true;
    const std::string text = frame_text(kPlay);
    EXPECT_NE(text.find("RESUME"), std::string::npos) << text;
    EXPECT_NE(text.find("QUIT GAME"), std::string::npos) << text;
    click(kPlay);
    EXPECT_EQ(m_->exit_request, 1) << "RESUME goes back at once";
    EXPECT_EQ(m_->launch_state, 0) << "without the two-frame hand-off";

    m_->exit_request = 0;
    click(kQuit);
    EXPECT_EQ(m_->exit_request, 2);
}

TEST_F(Footer, ViewsOwnControls) {
    // Settings: Restore Defaults at the left edge asks first.
    m_->defaults_present = true;
    m_->view = 1;
    click(ImVec2(80.0f, 55.0f));
    EXPECT_TRUE(m_->restore_prompt_open);

    // NETPLAY beside PLAY leads to the netplay mode page, which has no PLAY.
    m_->netplay_offered = true;
    m_->view = 0;
    click(kQuit);
    EXPECT_EQ(m_->view, 8);
    const std::string text = frame_text(kPlay);
    EXPECT_EQ(text.find("PLAY"), std::string::npos) << text;
}

TEST_F(Footer, NoDiscExplainsTheDisabledPlay) {
    click(kPlay);
    EXPECT_EQ(m_->launch_state, 0);
    for (int i = 0; i < 40; ++i) frame_text(kPlay);  // past the hover delay
    EXPECT_TRUE(tooltip_shown());
    char why[256];
    EXPECT_STREQ(launcher_play_block_reason(m_.get(), why, sizeof why), "Select a valid disc first");
}

// The record switch's note waits for the usual hover delay: the pointer
// passing over it does not flash it up.
TEST_F(Footer, TheRecordReplayNoteWaitsForTheHoverDelay) {
    m_->record_replay_offered = true;
    m_->view = 0;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The record switch follows the skip switch, 18 to its right, in the row
    // 23.75 below the footer's top (text sizes need a frame's font).
    begin();
    const float box = ImGui::GetFontSize() + style.FramePadding.y * 2;
    const float skip = box + style.ItemInnerSpacing.x + ImGui::CalcTextSize("Skip launcher on boot").x;
    end();
    const ImVec2 at(style.WindowPadding.x + skip + 18.0f + box * 0.5f, style.WindowPadding.y + 23.75f + 23.0f);
    const std::string first = frame_text(at);
    ASSERT_NE(first.find("Record replay"), std::string::npos) << first;
    frame_text(at);
    EXPECT_FALSE(tooltip_shown()) << "shown the moment the pointer arrived";
    for (int i = 0; i < 30; ++i) frame_text(at);  // half a second of frames
    EXPECT_TRUE(tooltip_shown());
    begin();
    const ImGuiID record = ImGui::GetID("Record replay");
    end();
    EXPECT_EQ(GImGui->HoveredIdPreviousFrame, record) << "the pointer rests on the record switch";
}

TEST_F(Footer, BiosOnlyGapOpensTheBiosDialog) {
    make_launchable();
    m_->bios_applies = true;
    m_->bios_usable = false;
    m_->bios_needs_prep = true;
    std::strcpy(m_->settings.bios_path, "/bios/retail.bin");
    ASSERT_TRUE(launcher_model_bios_blocks_play(m_.get()));
    click(kPlay);
    EXPECT_TRUE(m_->bios_play_prompt_open);
    EXPECT_EQ(m_->launch_state, 0);

    // The shell opens the dialog while its flag is set.
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        draw_ui(m_.get(), theme_, 1100);
        ImGui::Render();
    }
    ImGuiWindow* dialog = ImGui::FindWindowByName("BIOS not ready to Play");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Active);
    m_->bios_play_prompt_open = false;
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        draw_ui(m_.get(), theme_, 1100);
        ImGui::Render();
    }
    EXPECT_FALSE(dialog->Active) << "a flag cleared elsewhere closes the dialog";
}

TEST_F(Footer, PlayBlockReasonsInOrder) {
    make_launchable();
    char why[1200];
    struct Case {
        const char* what;
        void (*set)(LauncherModel&);
        const char* expected;
    } cases[] = {
        {"verdict none", [](LauncherModel& m) { m.disc_verdict = 0; }, "Select a verified disc first"},
        {"verdict refused", [](LauncherModel& m) { m.disc_verdict = 3; }, "Select a verified disc first"},
        {"size unknown", [](LauncherModel& m) { std::strcpy(m.rom_size_text, "--"); }, "Select a valid disc first"},
        {"setup job", [](LauncherModel& m) { m.job_running = true; }, "Wait for the current setup job to finish"},
        {"bios unusable",
         [](LauncherModel& m) {
             m.bios_applies = true;
             m.bios_usable = false;
             m.bios_bundled = false;
             m.disc_verdict = 0;  // the BIOS comes before the disc
         },
         "Select a valid BIOS first."},
        {"bios unusable, Zovirarodu offered",
         [](LauncherModel& m) {
             m.bios_applies = true;
             m.bios_usable = false;
             m.bios_bundled = true;
         },
         "Select a valid BIOS first (or Use Zovirarodu when this build allows it)."},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<LauncherModel>(*m_);
        c.set(*m);
        EXPECT_STREQ(launcher_play_block_reason(m.get(), why, sizeof why), c.expected) << c.what;
    }
}

// The Preparing game window's text, one frame at a time, on a context of
// the test's own.
class PreparingWindow : public testing::Test {
protected:
    void SetUp() override {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        io.DisplaySize = ImVec2(1100, 880);
        io.DeltaTime = 1.0f / 60.0f;
        // The window's end finishes the log, which lands on the clipboard.
        io.SetClipboardTextFn = [](void*, const char* text) { clip() = text ? text : ""; };
    }
    void TearDown() override { ImGui::DestroyContext(ctx_); }
    static std::string& clip() {
        static std::string s;
        return s;
    }
    static std::string text(LauncherModPreparation& prep) {
        clip().clear();
        ImGui::NewFrame();
        ImGui::LogToClipboard();
        draw_launch_commit_window(prep);
        ImGui::Render();
        return clip();
    }
    static int progress_commit(void*, const char*, LauncherModCommitJob::ReportFn, void*) { return 1; }
    static int commit(void*, const char*) { return 1; }
    ImGuiContext* ctx_ = nullptr;
};

TEST_F(PreparingWindow, TheClosingLineFollowsTheProviderText) {
    LauncherModPreparation prep;
    ASSERT_EQ(prep.job.queue(commit, nullptr, nullptr, "x", progress_commit), 1);
    struct Case {
        const char* progress_text;  // "" when the provider says nothing
        bool closing, canceling;
        const char* line;  // the window's own line, below the provider's text
    };
    const char* const kWaiting = "Checking and preparing your selected content. Please wait.";
    const char* const kClosing = "Closing when preparation finishes.";
    for (const Case& c : {Case{"Building derived disc", false, false, kWaiting},
                          Case{"Building derived disc", true, true, kClosing},
                          Case{"", true, false, kClosing}, Case{"", false, false, kWaiting}}) {
        prep.job.cancel_requested = false;  // a canceled job takes no more reports
        ASSERT_EQ(LauncherModCommitJob::report(&prep.job, 0.5f, c.progress_text), 1);
        prep.close_pending = c.closing;
        prep.job.cancel_requested = c.canceling;
        const std::string t = text(prep);
        const size_t at = t.find(c.line);
        ASSERT_NE(at, std::string::npos) << c.progress_text << " " << c.closing << "\n" << t;
        if (c.progress_text[0]) {
            const size_t said = t.find(c.progress_text);
            ASSERT_NE(said, std::string::npos) << t;
            EXPECT_LT(said, at) << "the provider's text comes first\n" << t;
        }
        EXPECT_EQ(t.find(c.line == kWaiting ? kClosing : kWaiting), std::string::npos) << t;
        EXPECT_EQ(t.find("Canceling preparation...") != std::string::npos, c.canceling) << t;
    }
    prep.job.finish();
}

// Only a provider that reports progress can be stopped: Cancel is offered for
// its job alone, and gives way to "Canceling preparation..." once pressed.
TEST_F(PreparingWindow, CancelIsOfferedOnlyForAJobThatReportsProgress) {
    struct Case {
        LauncherModCommitJob::CommitProgressFn progress;
        bool canceling, offered;
    };
    for (const Case c : {Case{nullptr, false, false}, Case{progress_commit, false, true},
                         Case{progress_commit, true, false}}) {
        LauncherModPreparation prep;
        ASSERT_EQ(prep.job.queue(commit, nullptr, nullptr, "x", c.progress), 1);
        prep.job.cancel_requested = c.canceling;
        const std::string t = text(prep);
        ASSERT_NE(t.find("Preparing your game..."), std::string::npos) << t;
        EXPECT_EQ(t.find("[ Cancel ]") != std::string::npos, c.offered) << t;
        EXPECT_EQ(t.find("Canceling preparation...") != std::string::npos, c.canceling) << t;
        prep.job.finish();
    }
}

SDL_Event mouse_motion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

// Without a window there is nothing to draw in: the loop answers quit at
// once, and touches no interface state.
TEST(FrameLoopEvents, NoWindowEndsAtOnceAsAQuit) {
    EXPECT_EQ(launcher_backend_run(nullptr, nullptr, nullptr), 2);
    LauncherPlatform closed{};
    EXPECT_EQ(launcher_backend_run(&closed, nullptr, nullptr), 2);
    EXPECT_EQ(s_launch_commit, nullptr);
    EXPECT_EQ(g_th, nullptr);
}

TEST(FrameLoopEvents, MouseInLogicalUnits) {
    LauncherPlatform p{};
    p.logical_to_window = 2.0f;
    SDL_Event e = mouse_motion(200, 100, 8, -4);
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &e));
    EXPECT_EQ(e.motion.x, 100);
    EXPECT_EQ(e.motion.y, 50);
    EXPECT_EQ(e.motion.xrel, 4);
    EXPECT_EQ(e.motion.yrel, -2);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.x = 200;
    b.button.y = 100;
    b.button.button = 1;
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &b));
    EXPECT_EQ(b.button.x, 100);
    EXPECT_EQ(b.button.y, 50);
    // The wheel's pointer moves into logical units; its amounts stay.
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.mouseX = 200;
    w.wheel.mouseY = 100;
    w.wheel.x = 1;
    w.wheel.y = 3;
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &w));
    EXPECT_EQ(w.wheel.mouseX, 100);
    EXPECT_EQ(w.wheel.mouseY, 50);
    EXPECT_EQ(w.wheel.x, 1);
    EXPECT_EQ(w.wheel.y, 3);
    p.logical_to_window = 1.0f;
    e = mouse_motion(200, 100, 0, 0);
    launcher_route_event(&p, nullptr, &e);
    EXPECT_EQ(e.motion.x, 200);
}

TEST(FrameLoopEvents, CloseRequestSetsTheQuitRequest) {
    LauncherPlatform p{};
    p.logical_to_window = 1.0f;
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &q)) << "the interface still sees it";
    EXPECT_EQ(p.close_requested, 1);
}

// Another window taking the focus would make the interface let go of a key
// the script holds down; the player's own focus changes still reach it.
TEST(FrameLoopEvents, AScriptedRunKeepsItsKeysWhenAnotherWindowTakesTheFocus) {
    LauncherPlatform p{};
    p.logical_to_window = 1.0f;
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_Event gained = lost;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    launcher_debug_init_script("keydown:space;wait:1;keyup:space");
    EXPECT_FALSE(launcher_route_event(&p, nullptr, &lost));
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &gained));
    launcher_debug_init_script(nullptr);
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &lost)) << "without a script the focus loss goes on";
}

TEST(FrameLoopEvents, ModOptionCaptureTakesPresses) {
    LauncherPlatform p{};
    p.logical_to_window = 1.0f;
    ModBindingCapture& c = s_mod_binding_capture;
    auto key = [](SDL_Scancode code, bool repeat, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    };
    auto start = [&] {
        c = ModBindingCapture{};
        c.id = 42;
        c.allow_wheel = true;
    };
    start();
    SDL_Event e = key(SDL_SCANCODE_F1, true);
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &e)) << "a key repeat goes on";
    EXPECT_EQ(c.token, "");
    e = key(SDL_SCANCODE_F1, false);
    EXPECT_FALSE(launcher_route_event(&p, nullptr, &e));
    EXPECT_EQ(c.token, "key:58");
    e = key(SDL_SCANCODE_F1, false, SDL_KEYUP);
    EXPECT_FALSE(launcher_route_event(&p, nullptr, &e)) << "a key up is dropped";

    start();
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.button = 2;
    EXPECT_FALSE(launcher_route_event(&p, nullptr, &m));
    EXPECT_EQ(c.token, "mouse:2");

    for (const auto& [direction, token] : {std::pair{SDL_MOUSEWHEEL_NORMAL, "wheel:up"},
                                           std::pair{SDL_MOUSEWHEEL_FLIPPED, "wheel:down"}}) {
        start();
        SDL_Event w{};
        w.type = SDL_MOUSEWHEEL;
        w.wheel.y = 1;
        w.wheel.direction = direction;
        EXPECT_FALSE(launcher_route_event(&p, nullptr, &w));
        EXPECT_EQ(c.token, token);
    }

    start();
    c.allow_wheel = false;
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 1;
    EXPECT_FALSE(launcher_route_event(&p, nullptr, &w)) << "dropped while the wheel does not count";
    EXPECT_EQ(c.token, "");

    e = key(SDL_SCANCODE_ESCAPE, false);
    EXPECT_FALSE(launcher_route_event(&p, nullptr, &e));
    EXPECT_EQ(c.id, 0u) << "Escape ends the capture";
    EXPECT_EQ(c.token, "");
    e = key(SDL_SCANCODE_F1, false);
    EXPECT_TRUE(launcher_route_event(&p, nullptr, &e)) << "without a capture keys reach the interface";
    c = ModBindingCapture{};
}

}  // namespace
