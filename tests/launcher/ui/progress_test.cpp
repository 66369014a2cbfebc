// The setup progress modal's texts and status box, PLAY's outcomes on the
// model, the wizard's picker completions and the host frame hook.
#include "launcher/ui/progress.h"

#include "launcher/mods/commit_job.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/panels.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using Tamarind::test::psx_model;

class ProgressModal : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        model_ = psx_model(game_);
    }
    void TearDown() override {
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    static bool has(const std::string& text, const char* w) { return text.find(w) != std::string::npos; }

    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(ProgressModal, TitlesFallBackToTheHostsThenSetup) {
    model_->job_running = true;
    SetupProgressTexts t = setup_progress_texts(*model_);
    EXPECT_EQ(t.title, "Setup");
    EXPECT_EQ(t.wait, "Please wait \xE2\x80\x94 this game is working. Do not close this window.");
    EXPECT_EQ(t.status, "Working\xE2\x80\xA6");

    game_.title = "Ruckus";
    game_.prepare_title = "Preparing Ruckus";
    model_ = psx_model(game_);
    t = setup_progress_texts(*model_);
    EXPECT_EQ(t.title, "Preparing Ruckus");
    EXPECT_EQ(t.wait, "Please wait \xE2\x80\x94 Ruckus is working. Do not close this window.");

    std::snprintf(model_->job_title, sizeof model_->job_title, "%s", "Downloading the toolchain");
    std::snprintf(model_->job_status, sizeof model_->job_status, "%s", "Fetching 3 of 9");
    t = setup_progress_texts(*model_);
    EXPECT_EQ(t.title, "Downloading the toolchain");
    EXPECT_EQ(t.status, "Fetching 3 of 9");
}

TEST_F(ProgressModal, WarningStatuses) {
    struct Case {
        const char* status;
        bool warns;
    } cases[] = {
        {"WARNING: low disk space", true}, {"Copying files. Do not close the launcher.", true},
        {"DO NOT unplug", true},           {"warning in lower case", false},
        {"Extracting", false},             {"A WARNING later", false},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_status_warns(c.status), c.warns) << c.status;
    EXPECT_FALSE(progress_status_warns(nullptr));
}

TEST_F(ProgressModal, LongStatusIsCutOnACharacterBoundary) {
    begin();
    const float line = ImGui::GetTextLineHeight();
    const float box = 2 * line + 1;
    EXPECT_EQ(progress_status_fit("Short", 300, box), "Short");
    // Two-byte characters throughout: any cut inside one would show.
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xC3\xA9t\xC3\xA9 ";
    const std::string shown = progress_status_fit(s.c_str(), 300, box);
    end();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    const std::string prefix = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(s.compare(0, prefix.size(), prefix), 0) << "a prefix of the status";
    EXPECT_LT(prefix.size(), s.size());
    EXPECT_NE(static_cast<unsigned char>(s[prefix.size()]) & 0xC0, 0x80) << "the cut falls between characters";
    begin();
    EXPECT_LE(ImGui::CalcTextSize(shown.c_str(), nullptr, false, 300).y, box);
    const std::string longer = s.substr(0, prefix.size() + 3) + "\xE2\x80\xA6";
    EXPECT_GT(ImGui::CalcTextSize(longer.c_str(), nullptr, false, 300).y, box) << "the longest prefix that fits";
    end();
}

// ---- PLAY ----

const char* g_error = "";
int g_commits = 0;
int commit_ok(void*, const char*) { return ++g_commits, 1; }
int commit_fails(void*, const char*) { return ++g_commits, 0; }
const char* error_text(void*) { return g_error; }
uint64_t token_throws(void*) { throw 7; }
int prepare_never(void*, const char*, const char*, int) { return 1; }

class Play : public ::testing::Test {
protected:
    void SetUp() override {
        g_commits = 0;
        g_error = "";
        model_ = psx_model(game_);
        launcher_set_launch_commit(&prep_);
    }
    void TearDown() override { launcher_set_launch_commit(nullptr); }
    void provide(const RecompLauncherCModProvider& p) {
        provider_ = p;
        model_->mod_provider = &provider_;
    }
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherModPreparation prep_;
    RecompLauncherCModProvider provider_{};
};

TEST_F(Play, WithoutAModProviderStartsAtOnce) {
    std::snprintf(model_->mods_status_text, sizeof model_->mods_status_text, "%s", "old failure");
    EXPECT_TRUE(launch_play_now(model_.get()));
    EXPECT_EQ(model_->exit_request, 1);
    EXPECT_STREQ(model_->mods_status_text, "");
    EXPECT_FALSE(launch_play_now(nullptr));
}

TEST_F(Play, AFailedCommitShowsTheProvidersReasonOnTheModsPage) {
    RecompLauncherCModProvider p{};
    p.commit = commit_fails;
    p.error = error_text;
    g_error = "ruckus-hd needs a newer build";
    provide(p);
    EXPECT_FALSE(launch_play_now(model_.get()));
    EXPECT_EQ(model_->exit_request, 0);
    EXPECT_EQ(model_->view, 4);
    EXPECT_STREQ(model_->mods_status_text, "ruckus-hd needs a newer build");
    g_error = "";
    launcher_model_set_view(model_.get(), 0);
    EXPECT_FALSE(launch_play_now(model_.get()));
    EXPECT_STREQ(model_->mods_status_text, "The mod operation failed.");
    p.commit = commit_ok;
    provide(p);
    EXPECT_TRUE(launch_play_now(model_.get()));
    EXPECT_EQ(model_->exit_request, 1);
    EXPECT_STREQ(model_->mods_status_text, "") << "a good commit clears the old reason";
}

TEST_F(Play, ARaisingPreparationCallbackIsReportedOnTheModsPage) {
    RecompLauncherCModProvider p{};
    p.commit = commit_ok;
    p.background_preparation = 1;
    p.prepare = prepare_never;
    p.preparation_token = token_throws;
    provide(p);
    EXPECT_FALSE(launch_play_now(model_.get()));
    EXPECT_EQ(model_->view, 4);
    EXPECT_STREQ(model_->mods_status_text, "The mod preparation callback raised an exception.");
    EXPECT_EQ(g_commits, 0);
}

uint64_t token_throws_empty(void*) { throw std::runtime_error(""); }
uint64_t token_throws_text(void*) { throw std::runtime_error("the disc went away"); }

TEST_F(Play, AStandardExceptionFromThePreparationCheckShowsItsTextOrTheGeneralFailure) {
    struct Case {
        uint64_t (*token)(void*);
        const char* shown;
    };
    for (const Case c : {Case{token_throws_text, "the disc went away"},
                         Case{token_throws_empty, "The mod operation failed."}}) {
        RecompLauncherCModProvider p{};
        p.commit = commit_ok;
        p.background_preparation = 1;
        p.prepare = prepare_never;
        p.preparation_token = c.token;
        provide(p);
        launcher_model_set_view(model_.get(), 0);
        EXPECT_FALSE(launch_play_now(model_.get()));
        EXPECT_EQ(model_->view, 4);
        EXPECT_STREQ(model_->mods_status_text, c.shown);
        EXPECT_EQ(g_commits, 0);
    }
}

TEST_F(Play, ResumeModeCommitsDirectly) {
    RecompLauncherCModProvider p{};
    p.commit = commit_ok;
    p.background_preparation = 1;
    provide(p);
    model_->in_game = true;
    EXPECT_TRUE(launch_play_now(model_.get()));
    EXPECT_EQ(g_commits, 1);
    EXPECT_FALSE(prep_.job.queued);
}

// A launch for a netplay match commits at once, as one over a running game
// does: the match is waiting and no preparation window stands in front.
TEST_F(Play, ANetplayLaunchCommitsAtOnce) {
    RecompLauncherCModProvider p{};
    p.commit = commit_ok;
    p.background_preparation = 1;
    provide(p);
    model_->settings.netplay_launch.active = 1;
    EXPECT_TRUE(launch_play_now(model_.get()));
    EXPECT_EQ(g_commits, 1);
    EXPECT_FALSE(prep_.job.queued);
    model_->settings.netplay_launch.active = 0;
}

TEST_F(Play, AQueuedCommitCountsAsPreparingAndIsNotQueuedTwice) {
    RecompLauncherCModProvider p{};
    p.commit = commit_ok;
    p.background_preparation = 1;  // without the preparation slots: a background job
    provide(p);
    EXPECT_TRUE(launch_play_now(model_.get()));
    EXPECT_TRUE(prep_.job.queued);
    EXPECT_EQ(model_->exit_request, 0) << "the frame loop starts the game once the job is done";
    EXPECT_TRUE(launch_play_now(model_.get())) << "pressed again it only reports the running job";
    EXPECT_EQ(g_commits, 0);
    prep_.job.queued = false;
}

TEST_F(Play, WithoutTheJobTheSynchronousCommitDecides) {
    launcher_set_launch_commit(nullptr);
    RecompLauncherCModProvider p{};
    p.commit = commit_fails;
    provide(p);
    EXPECT_FALSE(launch_play_now(model_.get()));
    EXPECT_EQ(model_->exit_request, 0);
    p.commit = commit_ok;
    provide(p);
    EXPECT_TRUE(launch_play_now(model_.get()));
    EXPECT_EQ(model_->exit_request, 1);
}

TEST_F(Play, AnUnpreparablePatchOpensTheModsPage) {
    game_.rom_patches_offered = 1;
    model_ = psx_model(game_);
    std::snprintf(model_->settings.rom_patch_path, sizeof model_->settings.rom_patch_path, "%s",
                  "/nonexistent/ruckus.ips");
    model_->settings.rom_patch_enabled = 1;
    model_->rom_chosen = true;  // but not verified: the patch step refuses
    EXPECT_FALSE(launch_play_now(model_.get()));
    EXPECT_EQ(model_->view, 4);
    EXPECT_EQ(model_->exit_request, 0);
    model_->settings.rom_patch_enabled = 0;
    launcher_model_set_view(model_.get(), 0);
    EXPECT_TRUE(launch_play_now(model_.get())) << "a disabled patch does not stand in the way";
}

TEST(WizardPickers, ToolchainArchiveIsStoredAndClearsTheError) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    std::snprintf(m->setup_error, sizeof m->setup_error, "%s", "No archive");
    wizard_toolchain_archive_picked(m.get(), nullptr);
    EXPECT_STREQ(m->setup_error, "No archive") << "a cancelled picker does nothing";
    const std::string long_path(700, 'a');
    wizard_toolchain_archive_picked(m.get(), long_path.c_str());
    EXPECT_EQ(std::string(m->toolchain_archive), long_path) << "kept whole";
    EXPECT_STREQ(m->setup_error, "");
    wizard_toolchain_archive_picked(m.get(), std::string(RECOMP_LAUNCHER_PATH_BYTES, 'b').c_str());
    EXPECT_EQ(std::string(m->toolchain_archive), long_path) << "too long: refused, never cut";
    EXPECT_NE(std::string(m->setup_error).find("longer than the system takes"), std::string::npos);
    m->setup_error[0] = '\0';
    wizard_disc_picked(m.get(), nullptr);  // nothing to prepare
    EXPECT_FALSE(m->job_running);
}

struct HookSeen {
    int calls = 0;
    int phase = -1;
    LauncherModel* model = reinterpret_cast<LauncherModel*>(1);
};
void hook(void* ctx, LauncherModel* model, LauncherPlatform*, int phase) {
    auto* s = static_cast<HookSeen*>(ctx);
    ++s->calls;
    s->phase = phase;
    s->model = model;
}

TEST(HostFrameHook, StoredCalledAndRemoved) {
    HookSeen seen;
    launcher_host_frame(nullptr, nullptr, 0);  // no hook: nothing happens
    recomp_launcher_set_host_frame_hook(hook, &seen);
    launcher_host_frame(nullptr, nullptr, 1);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.phase, 1);
    EXPECT_EQ(seen.model, nullptr);
    recomp_launcher_set_host_frame_hook(nullptr, &seen);
    launcher_host_frame(nullptr, nullptr, 0);
    EXPECT_EQ(seen.calls, 1);
}

TEST(LoadingScreen, TitleNamesTheGameNeverAnotherConsole) {
    RecompLauncherCGameInfo g{};
    EXPECT_STREQ(loading_title("Ruckus (USA)", &g), "Ruckus (USA)");
    EXPECT_STREQ(loading_title("", &g), "Unknown Game");
    EXPECT_STREQ(loading_title(nullptr, nullptr), "Unknown Game");
    g.title = "Ruckus";
    EXPECT_STREQ(loading_title(nullptr, &g), "Ruckus");
}

TEST(LoadingScreen, ShowsTheHostsBoxArtElseTheDefault) {
    launcher_backend_set_assets_directory("/games/ruckus/assets");
    RecompLauncherCGameInfo g{};
    EXPECT_EQ(loading_boxart_path(nullptr), asset("assets/img/boxart.tga"));
    EXPECT_EQ(loading_boxart_path(&g), asset("assets/img/boxart.tga"));
    g.boxart_path = "";
    EXPECT_EQ(loading_boxart_path(&g), asset("assets/img/boxart.tga"));
    g.boxart_path = "assets/img/cover_front.png";
    EXPECT_EQ(loading_boxart_path(&g), asset("assets/img/cover_front.png"));
    EXPECT_NE(loading_boxart_path(&g), loading_boxart_path(nullptr));
    g.boxart_path = "/art/ruckus.png";
    EXPECT_EQ(loading_boxart_path(&g), "/art/ruckus.png");
    launcher_backend_set_assets_directory(nullptr);
}

TEST(LoadingScreen, WithoutPollItEndsAtOnce) {
    EXPECT_EQ(recomp_launcher_run_loading("Ruckus", nullptr, nullptr, nullptr, nullptr), -1);
}

}  // namespace
