// The Mods view in the real frame loop, in a window on the test display
// (xvfb-run, Mesa's software GL), over the mod runtime's own provider: the
// package list, the features page and its option rows against their
// expected pictures, and a preparation that the player cancels.
#include "launcher/ui/entry.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/model/model.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/progress.h"
#include "launcher/ui/script.h"
#include "launcher/ui/simple_home.h"

#include "tests/launcher/mods/mods_view_fixture.h"
#include "support/golden_image.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace Tamarind::test::mods_view;

void push_quit() {
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
}

struct Seen {
    int frames = 0;
    std::function<void(LauncherModel*)> on_frame;
};
void hook(void* context, LauncherModel* model, LauncherPlatform*, int phase) {
    // Phase 1 comes every frame, also while a preparation job runs.
    auto* seen = static_cast<Seen*>(context);
    if (phase != 1) return;
    ++seen->frames;
    if (seen->on_frame) seen->on_frame(model);
}

class ModsWindow : public testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !d[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
        setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
        setenv("DUD_FORCE_SCALE", "1", 1);
        unsetenv("DUD_SMOKE_FRAMES");
        recomp_launcher_set_host_frame_hook(hook, &seen_);
        // An earlier launcher run's pending focus on PLAY would show its
        // focus ring in these pictures.
        simple_home::g = simple_home::State{};
        world_ = std::make_unique<ModsWorld>();
        catalog();
    }
    void TearDown() override {
        recomp_launcher_set_host_frame_hook(nullptr, nullptr);
        unsetenv("DUD_FORCE_USABLE_BOUNDS");
        unsetenv("DUD_FORCE_SCALE");
        unsetenv("DUD_SCRIPT");
        world_.reset();
    }
    // Three packages: one with every option kind, one with files, one plain.
    void catalog() {
        ModPackage wide = package("ruckus.widescreen", "Widescreen", {feature("wide", "Wide view", "Video")});
        wide.version = "2.1.0";
        wide.author = "Ann and Bo";
        wide.author_links = {{"Bo", "https://bo.example"}, {"Ann", "https://ann.example"}};
        wide.description = "Draws the arena at 16:9 without stretching the fighters.";
        wide.license = "MIT";
        wide.source_url = "https://example.org/widescreen";
        ModOption aspect = option("wide", "aspect", "Aspect", kModOptionChoice, "16:9");
        aspect.choices = {{"16:9", "16:9 (TV)"}, {"21:9", "21:9 (cinema)"}};
        ModOption fov = option("wide", "fov", "Field of view", kModOptionInteger, "70");
        fov.min = 50;
        fov.max = 110;
        fov.step = 5;
        fov.slider = true;
        ModOption hud = option("wide", "hud", "Keep the HUD at 4:3", kModOptionBoolean, "true");
        ModOption zoom = option("wide", "zoom", "Zoom key", kModOptionBinding, "key:29,mouse:3");
        ModOption tag = option("wide", "tag", "Screenshot tag", kModOptionDecimal, "RUCKUS");
        wide.options = {aspect, fov, hud, zoom, tag};
        world_->add(wide);

        ModPackage music = package("ruckus.music", "Arena Music", {feature("cd", "CD soundtrack", "Audio", false)});
        music.resources = {resource("cd", "tracks", "Soundtrack", true), resource("cd", "art", "Cover art", false)};
        world_->add(music);

        ModPackage turbo = package("ruckus.turbo", "Turbo Pack", {feature("turbo", "Turbo buttons", "Input")});
        turbo.features[0].channel = kModChannelExperimental;
        world_->add(turbo);
    }
    int run(const std::string& script) {
        setenv("DUD_SCRIPT", script.c_str(), 1);
        return launcher_run_window_with_script("launcher-mods-test", 1100, 880, world_->model.get(), "psx");
    }
    void expect_shot(const std::string& path, const char* expected) {
        int w = 0, h = 0;
        uint8_t* rgba = launcher_image_load_rgba(path.c_str(), &w, &h);
        ASSERT_NE(rgba, nullptr) << path;
        EXPECT_EQ(w, 1100);
        EXPECT_EQ(h, 880);
        if (w == 1100 && h == 880) Tamarind::test::expect_rgba_matches_golden(rgba, w, h, expected);
        launcher_image_free(rgba);
    }

    Seen seen_;
    std::unique_ptr<ModsWorld> world_;
};

TEST_F(ModsWindow, PackageListMatchesTheExpectedImage) {
    world_->model->mods_tab = 1;
    world_->model->mod_package_selected = 2;  // ruckus.widescreen, with its credits
    const std::string shot = (world_->dir / "packages.png").string();
    EXPECT_EQ(run("view:mods;wait:20;shot:" + shot + ";quit"), 2);
    EXPECT_EQ(world_->model->view, 4);
    expect_shot(shot, "tests/launcher/mods/expected/mods_packages.png");
}

TEST_F(ModsWindow, FeaturesPageMatchesTheExpectedImage) {
    const int music = world_->index_of("ruckus.music", "cd");
    ASSERT_GE(music, 0);
    const std::string shot = (world_->dir / "features.png").string();
    EXPECT_EQ(run("view:mods;mod-select:" + std::to_string(music) + ";wait:20;shot:" + shot + ";quit"), 2);
    EXPECT_EQ(world_->model->mod_selected, music);
    expect_shot(shot, "tests/launcher/mods/expected/mods_features.png");
}

TEST_F(ModsWindow, OptionRowsMatchTheExpectedImage) {
    const int wide = world_->index_of("ruckus.widescreen", "wide");
    ASSERT_GE(wide, 0);
    const std::string shot = (world_->dir / "options.png").string();
    EXPECT_EQ(run("view:mods;mod-select:" + std::to_string(wide) + ";wait:20;shot:" + shot + ";quit"), 2);
    expect_shot(shot, "tests/launcher/mods/expected/mods_option_rows.png");
}

// A provider that prepares in a job which reports until it is told to stop
// (or for ten minutes, which the test never waits for).
std::atomic<bool> g_preparing{false};
int commit_never(void*, const char*) { return 1; }
int prepare_later(void*, const char*, const char*, int) { return 0; }
uint64_t steady_token(void*) { return 7; }
int commit_until_canceled(void*, const char*, LauncherModCommitJob::ReportFn report, void* job) {
    g_preparing = true;
    for (int i = 0; i < 120000; ++i) {
        if (!report(job, 0.5f, "Building the derived disc")) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 1;
}
const char* no_error(void*) { return ""; }

TEST_F(ModsWindow, CancellingAPreparationReportsItOnTheModsView) {
    RecompLauncherCModProvider fake{};
    fake.commit = commit_never;
    fake.error = no_error;
    fake.background_preparation = 1;
    fake.prepare = prepare_later;
    fake.preparation_token = steady_token;
    fake.preparation_user = reinterpret_cast<void*>(&commit_until_canceled);
    world_->model->mod_provider = &fake;
    world_->model->view = 0;
    g_preparing = false;
    bool canceled = false;
    seen_.on_frame = [&](LauncherModel* m) {
        // What the progress window's Cancel button does.
        if (!canceled && g_preparing && s_launch_commit && s_launch_commit->job.queued) {
            s_launch_commit->job.cancel_requested.store(true);
            canceled = true;
        }
        if (canceled && !launcher_commit_job_active() && m->view == 4) push_quit();
        if (seen_.frames > 600) push_quit();
    };
    EXPECT_EQ(run("wait:900"), 2);
    EXPECT_TRUE(canceled);
    EXPECT_EQ(world_->model->view, 4);
    EXPECT_STREQ(world_->model->mods_status_text, "Preparation canceled.");
}

}  // namespace
