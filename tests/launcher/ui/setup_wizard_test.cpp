// What the setup wizard's window says for a model: its heading by platform,
// the track-image warning, the finish button's caption and the progress
// dialog in place of everything while a job runs. Read from the texts a
// frame draws (ImGui's log).
#include "launcher/model/assets.h"
#include "launcher/model/discs.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/pickers.h"
#include "launcher/model/links.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home.h"
#include "launcher/model/system_profiles.h"
#include "launcher/ui/theme.h"
#include "launcher/model/wizard.h"
#include "launcher/model/worker.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Tamarind::test::TempDir;

class SetupWizardText : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g.title = "Ruckus";
        g.setup_enabled = 1;
    }
    // The standalone game's model whose prompt asks for "ruckus.chd", with
    // the simple home's state fresh.
    auto game_data_model() {
        home_.standalone = 1;
        home_.default_disc_name = "ruckus.chd";
        g.simple_home = &home_;
        g.profiles_folder = "saves";
        auto m = Tamarind::test::psx_model(g);
        simple_home::g = simple_home::State();
        return m;
    }
    // The texts of the second frame (the first opens the popup).
    std::string texts(LauncherModel* m) {
        std::string out;
        for (int frame = 0; frame < 2; ++frame) {
            begin();
            if (frame == 1) ImGui::LogToClipboard();
            draw_setup_wizard_modal(m, theme_);
            if (frame == 1) {
                ImGui::LogFinish();
                out = ImGui::GetClipboardText() ? ImGui::GetClipboardText() : "";
            }
            end();
        }
        return out;
    }
    LauncherTheme theme_{};
    RecompLauncherCGameInfo g{};
    RecompLauncherCSimpleHome home_{};
};

// A setup button that cannot be pressed looks it (flat, its caption muted)
// and says why above itself, where it covers neither it nor the buttons
// beside it.
TEST_F(SetupWizardText, ADisabledButtonLooksItAndExplainsAboveItself) {
    g_th = &theme_;
    ImVec2 top_left;
    const auto frame = [&](bool enabled) {
        ImGui::GetIO().MousePos = ImVec2(210, 417);
        begin();
        ImGui::SetCursorScreenPos(ImVec2(100, 400));
        button_with_reason("Continue to launcher", ImVec2(220, 34), enabled, "Pick a disc image first.");
        top_left = ImGui::GetItemRectMin();
        ImGui::SameLine();
        ImGui::Button("Quit", ImVec2(100, 34));
        end();
    };
    for (int i = 0; i < 3; ++i) frame(false);
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Active);
    EXPECT_LE(tip->Pos.y + tip->Size.y, top_left.y) << "above the button";
    EXPECT_GT(tip->Size.y, 0.0f);
    ImVec4 muted = theme_vec4(theme_.text_muted);
    muted.w *= ImGui::GetStyle().DisabledAlpha;
    EXPECT_TRUE(drew_color(ImGui::ColorConvertFloat4ToU32(muted))) << "the caption in the muted colour";
    frame(true);
    EXPECT_FALSE(drew_color(ImGui::ColorConvertFloat4ToU32(muted)));
    g_th = nullptr;
}

// The build-tools page's Next button says what is missing only while it
// cannot be pressed: with the download on it is pressed without a word.
TEST_F(SetupWizardText, TheToolchainNextHintOnlyWhileItCannotAdvance) {
    g.setup_has_toolchain = 1;
    auto m = Tamarind::test::psx_model(g);
    ASSERT_TRUE(m->setup_open);
    const char* hint = "Enable automatic download or select a toolchain zip";
    for (const bool download : {false, true}) {
        m->download_tools = download;
        m->toolchain_archive[0] = '\0';
        ASSERT_EQ(launcher_model_can_advance_toolchain(m.get()), download);
        ImGui::GetIO().MousePos = ImVec2(-100, -100);
        texts(m.get());
        const ImGuiWindow* popup = ImGui::FindWindowByName("First-run setup");
        ASSERT_NE(popup, nullptr);
        // Next is the first button of the last row.
        ImGui::GetIO().MousePos = ImVec2(popup->DC.CursorStartPos.x + 70, popup->DC.CursorMaxPos.y - 17);
        const std::string t = texts(m.get());
        ASSERT_NE(t.find("Next"), std::string::npos) << t;
        EXPECT_EQ(t.find(hint) != std::string::npos, !download) << "download " << download << "\n" << t;
    }
}

// "Back" on the BIOS-and-media page returns to the build-tools page, with
// the skipped update offered again and the status and error lines empty.
TEST_F(SetupWizardText, BackReturnsToTheBuildToolsPage) {
    g.setup_has_toolchain = 1;
    auto m = Tamarind::test::psx_model(g);
    ASSERT_TRUE(m->setup_open);
    m->toolchain_step_passed = 1;
    m->update_skipped = true;
    safe_copy(m->job_status, sizeof m->job_status, "Toolchain ready.");
    safe_copy(m->setup_error, sizeof m->setup_error, "Something failed.");
    ImGui::GetIO().MousePos = ImVec2(-100, -100);
    std::string t = texts(m.get());
    ASSERT_EQ(t.find("Build tools"), std::string::npos) << t;
    ASSERT_NE(t.find("[ Back ]"), std::string::npos) << t;
    const ImGuiWindow* popup = ImGui::FindWindowByName("First-run setup");
    ASSERT_NE(popup, nullptr);
    // Back is the first button of the last row.
    click_at(ImVec2(popup->DC.CursorStartPos.x + 50, popup->DC.CursorMaxPos.y - 17), [&] {
        draw_setup_wizard_modal(m.get(), theme_);
        return 0;
    });
    EXPECT_EQ(m->toolchain_step_passed, 0);
    EXPECT_FALSE(m->update_skipped);
    EXPECT_STREQ(m->job_status, "");
    EXPECT_STREQ(m->setup_error, "");
    ImGui::GetIO().MousePos = ImVec2(-100, -100);
    t = texts(m.get());
    EXPECT_NE(t.find("Build tools"), std::string::npos) << t;
}

TEST_F(SetupWizardText, HeadingFollowsThePlatformClass) {
    const struct {
        const char* platform;
        int bios;
        const char* expected;
    } cases[] = {
        {"PLAYSTATION", 1, "Ruckus needs a ROM to launch. You must legally own the dumps."},
        {"my psx", 1, "Ruckus needs a ROM to launch."},
        {"gba", 1, "Ruckus needs a Game Boy Advance BIOS dump and a playable ROM"},
        {"Super Nintendo", 0, "Ruckus needs a playable Super Nintendo ROM"},
        {"", 1, "Ruckus needs a BIOS image and a playable ROM"},
        {"PLAYSTATION", 0, "Ruckus needs a playable ROM before you can launch."},
    };
    for (const auto& c : cases) {
        RecompLauncherCGameInfo info = g;
        info.bios_applies = c.bios;
        auto m = std::make_unique<LauncherModel>();
        info.platform_name = c.platform;
        launcher_model_init(m.get(), nullptr, &info, nullptr);
        ASSERT_TRUE(m->setup_open) << c.platform;
        const std::string t = texts(m.get());
        EXPECT_NE(t.find("Setup required"), std::string::npos) << c.platform;
        EXPECT_NE(t.find(c.expected), std::string::npos) << c.platform << "\n" << t;
    }
}

// "Find other discs" looks for the rest once one disc but not all are
// there; with none or all located it does nothing. Its answer when nothing
// more is found goes to the setup's status line.
TEST_F(SetupWizardText, FindOtherDiscsOnlyBetweenOneAndAllLocated) {
    TempDir dir;
    const std::string d1 = (dir.path() / "Ruckus (Disc 1).cue").string();
    const std::string d2 = (dir.path() / "elsewhere" / "two.cue").string();
    const std::string d3 = (dir.path() / "elsewhere" / "three.cue").string();
    const RecompLauncherCDisc discs[] = {{1, "Disc 1", d1.c_str()}, {2, "Disc 2", d2.c_str()}, {3, "Disc 3", d3.c_str()}};
    g.discs = discs;
    g.disc_count = 3;
    auto press = [&](LauncherModel* m) {
        texts(m);
        ImGuiWindow* w = ImGui::FindWindowByName("First-run setup");
        if (!w) return std::string("no window");
        m->job_status[0] = '\0';
        ImGui::ActivateItem(w->GetID(launcher_i18n_text("Find other discs")));
        texts(m);
        return std::string(m->job_status);
    };
    {
        auto m = Tamarind::test::psx_model(g);
        ASSERT_TRUE(m->setup_open);
        EXPECT_EQ(press(m.get()), "") << "no disc located: nothing to look from";
    }
    Tamarind::test::write_file(d1, "x");
    {
        auto m = Tamarind::test::psx_model(g);
        ASSERT_EQ(launcher_model_discs_ready_count(m.get()), 1);
        EXPECT_EQ(press(m.get()), "No sibling disc images found next to the one you picked -- browse for them.");
    }
    std::filesystem::create_directories(dir.path() / "elsewhere");
    Tamarind::test::write_file(d2, "x");
    Tamarind::test::write_file(d3, "x");
    {
        auto m = Tamarind::test::psx_model(g);
        ASSERT_EQ(launcher_model_discs_ready_count(m.get()), 3);
        EXPECT_EQ(press(m.get()), "") << "all located: nothing left to find";
    }
}

// A setup that requires a build has no finish button: it finishes by itself
// once it may, unless the launcher is ending for a restart after a rebuild.
TEST_F(SetupWizardText, ASetupThatRequiresABuildFinishesByItselfUnlessARestartIsDue) {
    g.setup_requires_build = 1;
    for (const int exit : {3, 0}) {
        auto m = Tamarind::test::psx_model(g);
        ASSERT_TRUE(m->setup_open);
        m->rom_chosen = true;
        safe_copy(m->rom_path, sizeof m->rom_path, "/games/Ruckus.cue");
        m->disc_verdict = 1;
        m->setup_media_ready = true;
        m->exit_request = exit;
        ASSERT_TRUE(launcher_model_can_finish_setup(m.get()));
        const std::string t = texts(m.get());
        EXPECT_EQ(t.find("Continue to launcher"), std::string::npos) << "no finish button";
        EXPECT_EQ(m->setup_open, exit == 3) << "exit " << exit;
    }
}

TEST(SimpleHomeFolders, FolderAddressEncodesWhatWouldEndIt) {
    EXPECT_EQ(launcher_directory_path_url("/home/p/Ruckus saves"), "file:///home/p/Ruckus%20saves");
    EXPECT_EQ(launcher_directory_path_url("/a/#1 100%?x"), "file:///a/%231%20100%25%3Fx");
    EXPECT_EQ(launcher_directory_path_url(std::filesystem::u8path("/caf\xC3\xA9")), "file:///caf%C3%A9");
}

TEST_F(SetupWizardText, TrackImageWarningKeepsTheExtensionAsWritten) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    auto m = Tamarind::test::psx_model(g);
    m->rom_chosen = true;
    safe_copy(m->rom_path, sizeof m->rom_path, "games/Ruckus.BIN");
    const std::string t = texts(m.get());
    EXPECT_NE(t.find("You picked a track image (.BIN). Prefer the matching .cue in the same folder"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Continue to launcher"), std::string::npos);
    EXPECT_NE(t.find("Needed"), std::string::npos) << "a file not measured is not usable";
}

// A single-track .bin or a plain .iso boots, so the first run does not say
// otherwise.
TEST_F(SetupWizardText, TheDiscNoteTakesSingleTrackImages) {
    auto m = Tamarind::test::psx_model(g);
    const std::string t = texts(m.get());
    EXPECT_NE(t.find("a single-track .bin or .iso image"), std::string::npos) << t;
    EXPECT_EQ(t.find("cannot be converted"), std::string::npos) << t;
}

// The disc note sends the player to a tool that dumps a disc of their own.
TEST_F(SetupWizardText, TheDiscNoteLinksADiscDumpingTool) {
    auto m = Tamarind::test::psx_model(g);
    const std::string t = texts(m.get());
    EXPECT_NE(t.find("redumper"), std::string::npos) << t;
}

// The content row's placeholder is drawn in the text colour, as a chosen
// path is: the same characters as a path add no vertex of another colour.
TEST_F(SetupWizardText, TheContentRowsPlaceholderIsInTheTextColour) {
    auto m = Tamarind::test::psx_model(g);
    const ImU32 text = ImGui::ColorConvertFloat4ToU32(theme_vec4(theme_.text));
    auto text_vertices = [&](const char* rom_path) {
        safe_copy(m->rom_path, sizeof m->rom_path, rom_path);
        texts(m.get());
        int n = 0;
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active || w->WasActive)
                for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == text;
        return n;
    };
    const int placeholder = text_vertices("");
    const int path = text_vertices("(none selected)");
    EXPECT_GT(path, 0);
    EXPECT_EQ(placeholder, path);
}

// The finish button blames the disc's track layout only where the model holds
// finishing to it, that is with the host's netplay client: offered netplay
// without a client never does, so a missing second disc is not blamed on the
// layout.
TEST_F(SetupWizardText, TheFinishHintBlamesTheTrackLayoutOnlyWithANetplayClient) {
    static const RecompLauncherCDisc kTwo[] = {{1, nullptr, "/no/such/Ruckus (Disc 1).cue"},
                                               {2, nullptr, "/no/such/Ruckus (Disc 2).cue"}};
    const struct {
        bool two_discs, offered, client;
        bool blamed;
    } cases[] = {
        {false, true, true, true},
        {true, true, false, false},
    };
    ImGui::GetIO().DisplaySize = ImVec2(1100, 1600);  // the whole page, none of it scrolled away
    for (const auto& c : cases) {
        RecompLauncherCGameInfo info = g;
        info.netplay_offered = c.offered ? 1 : 0;
        info.discs = c.two_discs ? kTwo : nullptr;
        info.disc_count = c.two_discs ? 2 : 0;
        auto m = Tamarind::test::psx_model(info);
        m->netplay_client = c.client;
        m->rom_chosen = true;
        safe_copy(m->rom_path, sizeof m->rom_path, "/no/such/Ruckus.cue");
        m->disc_verdict = 1;
        m->disc_tracks_confirmed = 0;
        ASSERT_FALSE(launcher_model_can_finish_setup(m.get()));
        ImGui::GetIO().MousePos = ImVec2(-100, -100);
        for (int settle = 0; settle < 3; ++settle) texts(m.get());  // the auto-sized window settles
        const ImGuiWindow* w = ImGui::FindWindowByName("First-run setup");
        ASSERT_NE(w, nullptr);
        // The finish button opens the last row (no Back button, no rebuild row).
        const ImVec2 pad = ImGui::GetStyle().WindowPadding;
        ImGui::GetIO().MousePos = ImVec2(w->Pos.x + pad.x + 110, w->Pos.y + w->Size.y - pad.y - 17);
        const std::string t = texts(m.get());
        ASSERT_NE(t.find("Continue to launcher"), std::string::npos) << t;
        EXPECT_EQ(t.find("Disc mount / track layout not accepted") != std::string::npos, c.blamed)
            << c.two_discs << c.client << "\n"
            << t;
    }
}

TEST_F(SetupWizardText, MediaStepShowsTheDiscVerdictBeforeTheTrackWarning) {
    auto m = Tamarind::test::psx_model(g);
    ASSERT_TRUE(m->setup_open);
    std::string t = texts(m.get());
    EXPECT_NE(t.find("No disc selected"), std::string::npos) << t;
    EXPECT_NE(t.find("Serial"), std::string::npos) << "the check table follows the headline\n" << t;

    m->rom_chosen = true;
    safe_copy(m->rom_path, sizeof m->rom_path, "games/Ruckus.bin");
    m->disc_verdict = 3;
    t = texts(m.get());
    const size_t verdict = t.find("Disc verification failed");
    const size_t warning = t.find("You picked a track image (.bin)");
    ASSERT_NE(verdict, std::string::npos) << t;
    ASSERT_NE(warning, std::string::npos) << t;
    EXPECT_LT(verdict, warning);
}

// Chosen content counts as usable only with a known size and, on a disc
// platform, a disc verdict that is neither none nor refused; without a disc
// profile the verdict is not asked.
TEST_F(SetupWizardText, ContentIsUsableByItsSizeAndDiscVerdict) {
    auto m = Tamarind::test::psx_model(g);
    ASSERT_TRUE(m->system_profile && m->system_profile->disc_platform);
    const LauncherSystemProfile* disc = m->system_profile;
    LauncherSystemProfile cartridge = *disc;
    cartridge.disc_platform = 0;
    const struct {
        bool chosen;
        const char* path;
        const char* size;
        int verdict;
        bool disc_profile;
        bool present, usable;
    } cases[] = {
        {true, "Ruckus.cue", "700 MB", 1, true, true, true},
        {true, "Ruckus.cue", "--", 1, true, true, false},
        {true, "Ruckus.cue", "700 MB", 2, true, true, true},  // a warning still plays
        {true, "Ruckus.cue", "700 MB", 0, true, true, false},
        {true, "Ruckus.cue", "700 MB", 3, true, true, false},
        {true, "Ruckus.cue", "700 MB", 0, false, true, true},
        {true, "", "700 MB", 1, true, false, false},
        {false, "Ruckus.cue", "700 MB", 1, true, false, false},
    };
    for (const auto& c : cases) {
        m->system_profile = c.disc_profile ? disc : &cartridge;
        m->rom_chosen = c.chosen;
        safe_copy(m->rom_path, sizeof m->rom_path, c.path);
        safe_copy(m->rom_size_text, sizeof m->rom_size_text, c.size);
        m->disc_verdict = c.verdict;
        EXPECT_EQ(simple_home::content_present(m.get()), c.present) << c.path << " " << c.size << " " << c.verdict;
        EXPECT_EQ(simple_home::content_usable(m.get()), c.usable) << c.path << " " << c.size << " " << c.verdict;
    }
    m->system_profile = disc;
}

TEST_F(SetupWizardText, NothingWithoutTheWizardAndOnlyProgressDuringAJob) {
    auto m = Tamarind::test::psx_model(g);
    m->setup_open = false;
    EXPECT_EQ(texts(m.get()).find_first_not_of(" \n"), std::string::npos) << "nothing drawn";
    m->job_running = true;
    safe_copy(m->job_title, sizeof m->job_title, "Preparing disc image");
    const std::string t = texts(m.get());
    EXPECT_NE(t.find("Preparing disc image"), std::string::npos) << t;
    EXPECT_EQ(t.find("Setup required"), std::string::npos);
    m->job_running = false;
}

// A job run while the setup is closed (a content import of the Mods page)
// ends without the setup appearing, also in the frame that ends it.
TEST_F(SetupWizardText, AJobThatEndsWhileTheSetupIsClosedDrawsNoSetup) {
    auto m = Tamarind::test::psx_model(g);
    m->setup_open = false;
    m->job_running = true;
    g_prep_job = PrepJob{};
    g_prep_job.model = m.get();
    g_prep_job.kind = PREP_MOD_IMPORT;
    g_prep_job.result = 1;
    g_prep_job.done = 1;
    begin();
    ImGui::LogToClipboard();
    draw_setup_wizard_modal(m.get(), theme_);
    ImGui::LogFinish();
    const std::string t = ImGui::GetClipboardText() ? ImGui::GetClipboardText() : "";
    end();
    g_prep_job = PrepJob{};
    EXPECT_FALSE(m->job_running) << "the frame ends the job";
    EXPECT_STREQ(m->mod_import_line, "Content imported. Changes apply on PLAY.");
    EXPECT_EQ(t.find_first_not_of(" \n"), std::string::npos) << t;
    EXPECT_FALSE(m->setup_open);
}

// A host without the setup never gets the setup window, not even in the
// frame that ends a job while the model has the setup marked open (a BIOS
// switch's follow-up marks it so).
TEST_F(SetupWizardText, AJobThatEndsWithoutTheSetupOfferedDrawsNoSetup) {
    g.setup_enabled = 0;
    auto m = Tamarind::test::psx_model(g);
    ASSERT_FALSE(m->setup_enabled);
    m->setup_open = true;
    m->job_running = true;
    g_prep_job = PrepJob{};
    g_prep_job.model = m.get();
    g_prep_job.kind = PREP_MOD_IMPORT;
    g_prep_job.result = 1;
    g_prep_job.done = 1;
    begin();
    ImGui::LogToClipboard();
    draw_setup_wizard_modal(m.get(), theme_);
    ImGui::LogFinish();
    const std::string t = ImGui::GetClipboardText() ? ImGui::GetClipboardText() : "";
    end();
    g_prep_job = PrepJob{};
    EXPECT_FALSE(m->job_running) << "the frame ends the job";
    EXPECT_EQ(t.find_first_not_of(" \n"), std::string::npos) << t;
}

// "Try again" is the focused button of the game data prompt: Space presses
// it, the message names the missing file, and the next frame looks again.
TEST_F(SetupWizardText, TryAgainLooksForTheGameDataOnceMore) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    launcher_setup_files_set_program_folder(dir.path().string().c_str());
    auto m = game_data_model();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.KeyMap[ImGuiKey_Space] = 32;
    const std::string t = texts(m.get());
    EXPECT_NE(t.find("Put the file \"ruckus.chd\" into this folder, then press Try again:"), std::string::npos) << t;
    EXPECT_TRUE(simple_home::g.autodetect_tried);
    for (int frame = 0; frame < 3; ++frame) {
        io.KeysDown[32] = frame == 1;
        begin();
        draw_setup_wizard_modal(m.get(), theme_);
        end();
        if (!simple_home::g.status_message.empty()) break;
    }
    EXPECT_EQ(simple_home::g.status_message, "\"ruckus.chd\" is not in that folder yet.");
    EXPECT_FALSE(simple_home::g.status_ok);
    EXPECT_FALSE(simple_home::g.autodetect_tried) << "the next frame looks again";
    begin();
    draw_setup_wizard_modal(m.get(), theme_);
    end();
    EXPECT_TRUE(simple_home::g.autodetect_tried);
    io.KeysDown[32] = false;
    simple_home::g = simple_home::State();
    launcher_setup_files_set_program_folder(nullptr);
}

// Only the file named "ruckus.chd" is the game data.
int game_data_check(const char* path, RecompLauncherCDiscVerify* v) {
    const bool good = path && std::strstr(path, "ruckus.chd");
    std::snprintf(v->serial, sizeof v->serial, good ? "SLUS-99999" : "SLUS-00001");
    v->verdict = good ? 1 : 3;
    v->tracks_as_expected = 1;
    return path && path[0];
}

// A file chosen in the prompt and refused does not stop "Try again" from
// looking: the game data put into the folder since is found and taken.
TEST_F(SetupWizardText, TryAgainAfterARefusedPickStillLooksForTheGameData) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    launcher_setup_files_set_program_folder(dir.path().string().c_str());
    g.disc_verify = game_data_check;
    auto m = game_data_model();
    simple_home::g.autodetect_tried = true;  // nothing was beside the program at the start
    const std::string wrong = (dir / "wrong.chd").string();
    Tamarind::test::write_file(wrong, "FILE");
    simple_home::finish_content_prompt(m.get(), wrong.c_str());
    // Space presses the focused "Try again".
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.KeyMap[ImGuiKey_Space] = 32;
    const std::string t = texts(m.get());
    ASSERT_NE(t.find("That file cannot be used:"), std::string::npos) << t;
    const std::string data = (dir / "ruckus.chd").string();
    Tamarind::test::write_file(data, "FILE");
    for (int frame = 0; frame < 3 && simple_home::g.status_message.empty(); ++frame) {
        io.KeysDown[32] = frame == 1;
        begin();
        draw_setup_wizard_modal(m.get(), theme_);
        end();
    }
    io.KeysDown[32] = false;
    ASSERT_EQ(simple_home::g.status_message, "\"ruckus.chd\" is not in that folder yet.");
    begin();
    draw_setup_wizard_modal(m.get(), theme_);
    end();
    EXPECT_STREQ(m->rom_path, data.c_str());
    EXPECT_FALSE(m->setup_open) << "the setup finished with the data found";
    EXPECT_TRUE(simple_home::g.status_message.empty()) << simple_home::g.status_message;
    simple_home::g = simple_home::State();
    launcher_setup_files_set_program_folder(nullptr);
}

// The game data prompt names the folder the detection searches: the
// running program's, joined with the data folder as it is written.
TEST_F(SetupWizardText, TheGameDataPromptNamesTheProgramsDataFolder) {
    TempDir dir;
    launcher_setup_files_set_program_folder(dir.path().string().c_str());
    home_.file_names[4] = "data/./";
    auto m = game_data_model();
    const std::string t = texts(m.get());
    const std::string folder = (dir.path() / "data/").string();
    EXPECT_NE(t.find("\n" + folder + "\n"), std::string::npos) << t;
    simple_home::g = simple_home::State();
    launcher_setup_files_set_program_folder(nullptr);
}

int prepare_stub(const char*, char*, size_t, char*, size_t) { return 0; }

// A build that is generated already: the page only confirms the picks, and
// its finish button is cut to 63 characters whatever the media word.
TEST_F(SetupWizardText, ConfirmOnlyPageAndItsCaption) {
    g.prepare_disc = prepare_stub;
    g.bios_applies = 1;
    const std::string noun(80, 'd');
    g.media_noun = noun.c_str();
    auto m = Tamarind::test::psx_model(g);
    ASSERT_TRUE(launcher_model_setup_media_confirm_only(m.get()));
    const std::string t = texts(m.get());
    const std::string caption = ("Confirm BIOS and " + noun).substr(0, 63);
    EXPECT_NE(t.find("This build is already generated. Select a PlayStation BIOS (or keep Zovirarodu)"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("[ " + caption + " ]"), std::string::npos) << "the button caption, cut\n" << t;
    EXPECT_EQ(t.find("Generate from disc"), std::string::npos) << "no preparation step";
}

// The preparation step names the host's own step when it gives one, and
// the general wording otherwise.
TEST_F(SetupWizardText, PreparationStepTakesTheHostsTitleAndNote) {
    g.prepare_disc = prepare_stub;
    g.setup_requires_build = 1;
    const struct {
        const char* title;
        const char* note;
        const char* line;
        const char* paragraph;
    } cases[] = {
        {"Convert a 2448-byte dump", "Turns a raw dump into a disc this game boots.", "2. Convert a 2448-byte dump",
         "Turns a raw dump into a disc this game boots."},
        {nullptr, nullptr, "2. Generate from disc", "Always point Generate at the .cue when one exists."},
        {"", "", "2. Generate from disc", "Always point Generate at the .cue when one exists."},
    };
    for (const auto& c : cases) {
        g.prepare_title = c.title;
        g.prepare_note = c.note;
        auto m = Tamarind::test::psx_model(g);
        ASSERT_FALSE(launcher_model_setup_media_confirm_only(m.get()));
        const std::string t = texts(m.get());
        EXPECT_NE(t.find(c.line), std::string::npos) << t;
        EXPECT_NE(t.find(c.paragraph), std::string::npos) << t;
    }
}

// A host whose preparation takes a dump of its own kind lets the player pick
// that dump from the step's button; a host that prepares the chosen disc
// keeps the button for it until one is chosen.
TEST_F(SetupWizardText, ThePreparationButtonPicksTheDumpUnlessTheHostTakesTheChosenDisc) {
    TempDir no_dialogs;  // no dialog program: choosers open the built-in browser
    launcher_pickers_set_program_folder(no_dialogs.path().string().c_str());
    g.prepare_disc = prepare_stub;
    g.setup_requires_build = 1;
    g.prepare_title = "Convert a 2448-byte dump";
    // The title of the chooser a click along the step's buttons opens, if any.
    auto chooser_of_the_step = [&](LauncherModel* m) {
        texts(m);
        const ImGuiWindow* popup = ImGui::FindWindowByName("First-run setup");
        if (!popup) return std::string("no wizard");
        const float x = popup->Pos.x + popup->WindowPadding.x + 150.0f;
        for (float y = popup->Pos.y; y < popup->Pos.y + popup->Size.y; y += 4.0f) {
            g_picker = BuiltinPicker{};
            click_at(ImVec2(x, y), [&] {
                draw_setup_wizard_modal(m, theme_);
                return 0;
            });
            if (g_picker.open && std::string(g_picker.title).rfind("Select disc", 0) == 0) {
                const std::string title = g_picker.title;
                EXPECT_EQ(g_picker.patterns, (std::vector<std::string>{"*.cue", "*.bin", "*.car"}));
                EXPECT_TRUE(g_picker.in_wizard);
                g_picker = BuiltinPicker{};
                return title;
            }
        }
        g_picker = BuiltinPicker{};
        return std::string();
    };
    g.prepare_uses_chosen_image = 0;
    auto own = Tamarind::test::psx_model(g);
    EXPECT_EQ(chooser_of_the_step(own.get()), "Select disc (.cue/.bin/.car)");
    g.prepare_uses_chosen_image = 1;
    auto chosen = Tamarind::test::psx_model(g);
    EXPECT_EQ(chooser_of_the_step(chosen.get()), "") << "no disc chosen yet: the button waits";
    g.prepare_button = "Convert the dump";
    auto named = Tamarind::test::psx_model(g);
    EXPECT_NE(texts(named.get()).find("Convert the dump"), std::string::npos) << "the host's own caption";
    launcher_pickers_set_program_folder(nullptr);
}

}  // namespace
