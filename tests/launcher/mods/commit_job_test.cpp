// The mod commit job and the provider-driven preparation, over fake
// providers: queueing, progress reports, the failure texts of the job body,
// a cancelled preparation, PLAY's choice between the three ways, the
// background request and the synchronous commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "launcher/mods/commit_job.h"
#include "launcher/model/model.h"
#include "support/wait.h"

namespace {

int commit_ok(void*, const char*) { return 1; }
int commit_fails(void*, const char*) { return 0; }
int commit_throws_std(void*, const char*) { throw std::runtime_error("disc is gone"); }
int commit_throws_other(void*, const char*) { throw 42; }
const char* no_error(void*) { return ""; }
const char* some_error(void*) { return "bad package"; }

// Runs a job's body on this thread and answers its error text.
std::string body_error(LauncherModCommitJob::CommitFn commit, LauncherModCommitJob::ErrorFn error) {
    LauncherModCommitJob job;
    EXPECT_EQ(job.queue(commit, error, nullptr, "game.cue", nullptr), 1);
    job.run();
    EXPECT_TRUE(job.done.load());
    return job.ok ? "ok" : job.error_text;
}

TEST(LauncherModCommitJob, BodyFailureTexts) {
    EXPECT_EQ(body_error(commit_ok, some_error), "ok");
    EXPECT_EQ(body_error(commit_fails, no_error), "The mod operation failed.");
    EXPECT_EQ(body_error(commit_fails, nullptr), "The mod operation failed.");
    EXPECT_EQ(body_error(commit_fails, some_error), "bad package");
    EXPECT_EQ(body_error(commit_throws_std, some_error), "disc is gone");
    EXPECT_EQ(body_error(commit_throws_other, some_error), "The mod operation raised an exception.");
}

// Run in a child whose address space has no room for a thread's stack.
void start_without_room_for_a_thread() {
    LauncherModCommitJob job;
    if (job.queue(commit_ok, nullptr, nullptr, "game.cue", nullptr) != 1) std::_Exit(3);
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages <= 0) std::_Exit(4);
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{now + (2u << 20), now + (2u << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(5);
    job.start();
    // The job is over, with a reason, and there is no worker to join.
    const bool ended = job.done.load() && !job.ok && job.error_text[0] && !job.worker.joinable();
    std::_Exit(ended ? 0 : 6);
}

TEST(LauncherModCommitJobDeathTest, AWorkerThatCannotStartEndsTheJobWithItsReason) {
    EXPECT_EXIT(start_without_room_for_a_thread(), testing::ExitedWithCode(0), "");
}

TEST(LauncherModCommitJob, QueueRefusesASecondJobAndReportsClampProgress) {
    LauncherModCommitJob job;
    EXPECT_EQ(job.queue(nullptr, nullptr, nullptr, "a", nullptr), 0) << "no commit";
    EXPECT_FALSE(job.queued);
    ASSERT_EQ(job.queue(commit_ok, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(job.content_path, "") << "a null path is empty";
    EXPECT_TRUE(job.queued && job.start_pending);
    EXPECT_EQ(job.queue(commit_fails, nullptr, nullptr, "b", nullptr), 0);
    EXPECT_EQ(job.content_path, "");
    EXPECT_EQ(job.commit, &commit_ok) << "the queued job is unchanged";

    struct Case {
        float in, want;
    };
    for (const Case c : {Case{0.5f, 0.5f}, Case{1.5f, -1.0f}, Case{-0.2f, -1.0f}, Case{NAN, -1.0f}, Case{1.0f, 1.0f}}) {
        EXPECT_EQ(LauncherModCommitJob::report(&job, c.in, nullptr), 1);
        float p = 7.0f;
        char text[8];
        job.progress_copy(&p, text, sizeof text);
        EXPECT_EQ(p, c.want) << c.in;
        EXPECT_STREQ(text, "");
    }
    const std::string long_text(3000, 'x');
    LauncherModCommitJob::report(&job, 0.1f, long_text.c_str());
    EXPECT_EQ(std::strlen(job.progress_text), 1023u);
    job.cancel_requested = true;
    EXPECT_EQ(LauncherModCommitJob::report(&job, 0.2f, "later"), 0) << "a cancelled job stops its provider";
    EXPECT_EQ(job.progress, 0.1f) << "and stores nothing more";
}

// A provider that asks to be prepared and then works until told to stop (or
// for ten minutes, which no test waits for); stopped() tells which it was.
struct SlowProvider {
    static int prepare(void*, const char*, const char*, int) { return 0; }
    static uint64_t token(void*) { return 9; }
    static std::atomic<bool>& stopped() {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static int work(void*, const char*, LauncherModCommitJob::ReportFn report, void* job) {
        stopped() = false;
        for (int i = 0; i < 600000; ++i) {
            if (!report(job, 0.25f, "Building derived disc")) {
                stopped() = true;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 1;
    }
    static RecompLauncherCModProvider table() {
        RecompLauncherCModProvider p{};
        p.commit = commit_ok;
        p.error = no_error;
        p.background_preparation = 1;
        p.prepare = prepare;
        p.preparation_token = token;
        p.preparation_user = reinterpret_cast<void*>(&work);
        return p;
    }
};

LaunchCommitOutcome poll_until_done(LauncherModPreparation& prep) {
    LaunchCommitOutcome out;
    if (Tamarind::test::wait_until([&] {
            out = launch_commit_poll(prep);
            return out.poll == LaunchCommitPoll::failed || out.poll == LaunchCommitPoll::succeeded;
        })) {
        return out;
    }
    ADD_FAILURE() << "the job never finished";
    return {};
}

TEST(LauncherModPreparation, CancelledPreparationReportsPreparationCanceled) {
    const RecompLauncherCModProvider provider = SlowProvider::table();
    LauncherModPreparation prep;
    const LaunchCommitDecision d = launch_commit_play(prep, &provider, "game.cue", false);
    EXPECT_EQ(d.action, LaunchCommitStart::wait);
    EXPECT_TRUE(prep.active);
    EXPECT_EQ(prep.token, 9u);
    EXPECT_TRUE(prep.launch);
    EXPECT_EQ(launch_commit_poll(prep).poll, LaunchCommitPoll::started);
    // Wait until the provider has reported, then cancel as the button does.
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        float p = -1.0f;
        prep.job.progress_copy(&p, nullptr, 0);
        return p >= 0.0f;
    }));
    prep.job.cancel_requested = true;
    const LaunchCommitOutcome out = poll_until_done(prep);
    EXPECT_EQ(out.poll, LaunchCommitPoll::failed);
    EXPECT_EQ(out.message, "Preparation canceled.");
    EXPECT_TRUE(out.launch);
    EXPECT_FALSE(prep.job.queued) << "the job is idle again";
    EXPECT_FALSE(prep.job.worker.joinable());
}

TEST(LauncherModPreparation, ClosingDuringACancellableJobStopsIt) {
    const RecompLauncherCModProvider provider = SlowProvider::table();
    auto prep = std::make_unique<LauncherModPreparation>();
    ASSERT_EQ(prep->request(&provider, "game.cue", false), 2);
    EXPECT_FALSE(prep->launch);
    ASSERT_EQ(launch_commit_poll(*prep).poll, LaunchCommitPoll::started);
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        float p = -1.0f;
        prep->job.progress_copy(&p, nullptr, 0);
        return p >= 0.0f;
    })) << "the provider never reported";
    prep.reset();  // the provider would work for ten minutes unless told to stop
    EXPECT_TRUE(SlowProvider::stopped());
}

int g_prepare_answer = 1;
int answering_prepare(void*, const char*, const char*, int) { return g_prepare_answer; }
int throwing_prepare(void*, const char*, const char*, int) { throw std::runtime_error(""); }
int odd_prepare(void*, const char*, const char*, int) { throw 1; }
uint64_t token_of(void*) { return 1; }

TEST(LauncherModPreparation, RequestAnswers) {
    RecompLauncherCModProvider p{};
    p.commit = commit_ok;
    p.error = some_error;
    p.prepare = answering_prepare;
    LauncherModPreparation prep;
    g_prepare_answer = 1;
    EXPECT_EQ(prep.request(&p, "x", true), 1);
    EXPECT_FALSE(prep.job.queued) << "ready content needs no job";
    g_prepare_answer = 5;
    EXPECT_EQ(prep.request(&p, "x", true), 3);
    EXPECT_STREQ(prep.error, "bad package");
    p.error = no_error;
    EXPECT_EQ(prep.request(&p, "x", true), 3);
    EXPECT_STREQ(prep.error, "The mod operation failed.");
    p.prepare = throwing_prepare;
    EXPECT_EQ(prep.request(&p, "x", true), 3);
    EXPECT_STREQ(prep.error, "The mod operation failed.") << "an empty exception text";
    EXPECT_TRUE(prep.exception);
    p.prepare = odd_prepare;
    EXPECT_EQ(prep.request(&p, "x", true), 3);
    EXPECT_STREQ(prep.error, "The mod preparation callback raised an exception.");
    // Start preparing: the job is queued once; a second start is busy.
    p.prepare = answering_prepare;
    g_prepare_answer = 0;
    EXPECT_EQ(prep.request(&p, "x", false), 2);
    EXPECT_EQ(prep.request(&p, "x", false), 3);
    EXPECT_STREQ(prep.error, "") << "busy has no message";
    // PLAY with a ready answer starts the game without a window.
    LauncherModPreparation ready;
    p.background_preparation = 1;
    p.preparation_token = token_of;
    g_prepare_answer = 1;
    EXPECT_EQ(launch_commit_play(ready, &p, "x", false).action, LaunchCommitStart::start_game);
    EXPECT_FALSE(ready.job.queued);
}

TEST(LauncherModPreparation, PlayCommitsSynchronouslyWithoutPreparation) {
    LauncherModPreparation prep;
    EXPECT_EQ(launch_commit_play(prep, nullptr, "x", false).action, LaunchCommitStart::start_game);
    RecompLauncherCModProvider p{};
    EXPECT_EQ(launch_commit_play(prep, &p, "x", false).action, LaunchCommitStart::start_game) << "no commit slot";
    p.commit = commit_fails;
    p.error = no_error;
    LaunchCommitDecision d = launch_commit_play(prep, &p, "x", false);
    EXPECT_EQ(d.action, LaunchCommitStart::failed);
    EXPECT_EQ(d.message, "The mod operation failed.");
    EXPECT_STREQ(prep.error, "The mod operation failed.");
    p.error = some_error;
    EXPECT_EQ(launch_commit_play(prep, &p, "x", false).message, "bad package");
    p.commit = commit_throws_std;
    EXPECT_EQ(launch_commit_play(prep, &p, "x", false).message, "disc is gone");
    // A provider with preparation but a netplay launch still commits at once.
    p.commit = commit_ok;
    p.background_preparation = 1;
    p.prepare = answering_prepare;
    p.preparation_token = token_of;
    g_prepare_answer = 0;
    EXPECT_EQ(launch_commit_play(prep, &p, "x", true).action, LaunchCommitStart::start_game);
    EXPECT_FALSE(prep.job.queued);
    // Preparation support without the two slots queues the job directly.
    p.prepare = nullptr;
    p.preparation_token = nullptr;
    EXPECT_EQ(launch_commit_play(prep, &p, "x", false).action, LaunchCommitStart::wait);
    EXPECT_TRUE(prep.job.queued && prep.launch);
    const LaunchCommitOutcome out = poll_until_done(prep);
    EXPECT_EQ(out.poll, LaunchCommitPoll::succeeded);
}

TEST(LauncherModPreparation, BackgroundRequestsOnlyOnChange) {
    RecompLauncherCModProvider p{};
    p.commit = commit_ok;
    p.error = some_error;
    p.prepare = answering_prepare;
    p.preparation_token = token_of;
    LauncherModPreparation prep;
    std::string message;
    g_prepare_answer = 1;
    EXPECT_EQ(launch_commit_background(prep, &p, "x", false, &message), 0) << "no preparation support";
    p.background_preparation = 1;
    EXPECT_EQ(launch_commit_background(prep, &p, "", false, &message), 0) << "no content";
    EXPECT_EQ(launch_commit_background(prep, &p, "x", true, &message), 0) << "netplay launch";
    EXPECT_EQ(launch_commit_background(prep, &p, "x", false, &message), 1);
    g_prepare_answer = 4;
    EXPECT_EQ(launch_commit_background(prep, &p, "x", false, &message), 0) << "same provider, path and token";
    EXPECT_EQ(launch_commit_background(prep, &p, "y", false, &message), 3);
    EXPECT_EQ(message, "bad package");
}

int g_notes = 0;
void count_note(LauncherModel*) { ++g_notes; }
bool bios_refused(LauncherModel*) { return false; }
std::string g_committed;
int record_commit(void*, const char* path) {
    g_committed = path;
    return 1;
}

TEST(LauncherModCommit, SynchronousCommitUsesTheEffectiveImage) {
    EXPECT_TRUE(mod_commit_launch(nullptr));
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, nullptr, nullptr);
    RecompLauncherCModProvider p{};
    p.commit = record_commit;
    m->mod_provider = &p;
    std::snprintf(m->rom_path, sizeof m->rom_path, "chosen.cue");
    std::snprintf(m->prepared_path, sizeof m->prepared_path, "patched.bin");
    LauncherCommitHooks hooks;
    hooks.note_error = count_note;
    launcher_commit_set_hooks(hooks);
    EXPECT_TRUE(mod_commit_launch(m.get()));
    EXPECT_EQ(g_committed, "patched.bin");
    p.commit = commit_fails;
    g_notes = 0;
    EXPECT_FALSE(mod_commit_launch(m.get()));
    EXPECT_EQ(g_notes, 1) << "the failure goes to the Mods page";
    p.commit = commit_ok;
    hooks.bios_usable = bios_refused;
    launcher_commit_set_hooks(hooks);
    EXPECT_FALSE(mod_commit_launch(m.get())) << "a required BIOS that is not usable stops the launch";
    launcher_commit_set_hooks(LauncherCommitHooks());
    EXPECT_TRUE(mod_commit_launch(m.get()));
}

}  // namespace

#include <imgui.h>
#include <imgui_internal.h>

#include "tests/launcher/imgui_frame_fixture.h"

namespace {

// The launcher's window size, on a context of the test's own.
class PreparingGameWindow : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    }
};

bool window_drawn(const char* name) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w && w->Active;
}

TEST_F(PreparingGameWindow, ProgressWindowOnlyWhileAJobIsQueued) {
    LauncherModPreparation prep;
    auto frame = [&] {
        ImGui::NewFrame();
        draw_launch_commit_window(prep);
        const bool drawn = window_drawn("Preparing game##launch_commit");
        ImGui::Render();
        return drawn;
    };
    EXPECT_FALSE(frame());
    ASSERT_EQ(prep.job.queue(commit_ok, nullptr, nullptr, "x", nullptr), 1);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());  // an auto-sized window settles on its second frame
    ImGuiWindow* win = ImGui::FindWindowByName("Preparing game##launch_commit");
    ASSERT_NE(win, nullptr);
    EXPECT_FLOAT_EQ(win->Pos.x + win->Size.x / 2, 640.0f) << "centred on the viewport";
    prep.job.finish();
    EXPECT_FALSE(frame());
}

// While the progress is unknown the bar shows the launcher's busy band (a
// fifth of the bar sliding along it), as every other busy bar does, not a
// fill from its left edge.
TEST_F(PreparingGameWindow, AnUnknownProgressShowsTheSlidingBand) {
    LauncherModPreparation prep;
    ASSERT_EQ(prep.job.queue(commit_ok, nullptr, nullptr, "x", nullptr), 1);
    for (int f = 0; f < 30; ++f) {  // half a second of frames
        ImGui::NewFrame();
        draw_launch_commit_window(prep);
        ImGui::Render();
    }
    const ImGuiWindow* win = ImGui::FindWindowByName("Preparing game##launch_commit");
    ASSERT_NE(win, nullptr);
    const float left = win->ContentRegionRect.Min.x, width = win->ContentRegionRect.GetWidth();
    const ImU32 fill = ImGui::GetColorU32(ImGuiCol_PlotHistogram);
    float lo = 1e9f, hi = -1e9f;
    const ImDrawData* d = ImGui::GetDrawData();
    for (int l = 0; l < d->CmdListsCount; ++l)
        for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
            if (v.col == fill) lo = std::min(lo, v.pos.x), hi = std::max(hi, v.pos.x);
    ASSERT_LE(lo, hi) << "the bar shows something";
    EXPECT_GT(lo, left + 0.3f * width) << "a band along the bar, not a fill from its edge";
    EXPECT_NEAR(hi - lo, 0.2f * width, 2.0f);
    prep.job.finish();
}

}  // namespace
