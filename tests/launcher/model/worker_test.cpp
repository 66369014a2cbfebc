// The preparation worker with fake host jobs: progress reaches the model,
// results and failure texts are applied by the poll, a disc preparation
// chains the rebuild, a failed BIOS preparation rolls the BIOS back, and the
// wizard's toolchain and build actions start the right jobs.
#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/wizard.h"
#include "launcher/model/worker.h"

#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using Tamarind::test::read_file;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// What the fake host jobs do; the worker thread reads it.
struct Host {
    std::atomic<int> release{2};  // how far the job may go: 0 after its first report, 1 after its second
    std::atomic<int> reported{0};
    int answer = 1;
    std::string output = "/builds/Ruckus";
    std::string message;
    std::string seen_input;
    int seen_mode = -1;
    std::string seen_archive;
    int rebuilds = 0;
};
Host* g_host = nullptr;

int fake_job(const char* input, char* out, size_t out_size, char* message, size_t message_size,
             RecompLauncherCProgress progress, void* job) {
    g_host->seen_input = input;
    progress(job, 0.25f, "Step one");
    g_host->reported = 1;
    while (g_host->release < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    progress(job, -1.0f, "Step two");
    g_host->reported = 2;
    while (g_host->release < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::snprintf(out, out_size, "%s", g_host->output.c_str());
    std::snprintf(message, message_size, "%s", g_host->message.c_str());
    return g_host->answer;
}

int fake_rebuild(const char* input, char* out, size_t out_size, char* message, size_t message_size,
                 RecompLauncherCProgress progress, void* job) {
    ++g_host->rebuilds;
    return fake_job(input, out, out_size, message, message_size, progress, job);
}

int fake_bios_prepare(const char* bios, char* message, size_t message_size, RecompLauncherCProgress, void*) {
    g_host->seen_input = bios;
    std::snprintf(message, message_size, "%s", g_host->message.c_str());
    return g_host->answer;
}

int fake_toolchain(int mode, const char* archive, char* message, size_t size, RecompLauncherCProgress, void*) {
    g_host->seen_mode = mode;
    g_host->seen_archive = archive ? archive : "(null)";
    std::snprintf(message, size, "%s", g_host->message.c_str());
    return g_host->answer;
}

// Every BIOS but the empty choice needs preparation.
int retail_needs_preparation(void*, const char* bios, const char*, RecompLauncherCBiosVerify* v) {
    v->recognised = 1;
    if (!bios[0]) {
        v->built_in = 1;
        v->usable = 1;
    } else if (std::strstr(bios, "ready")) {
        v->usable = 1;
    } else {
        v->needs_preparation = 1;
    }
    return 1;
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        g_host = &host;
        launcher_setup_files_set_program_folder(dir.path().string().c_str());
        disc = (dir / "Ruckus.cue").string();
        write_file(disc, "FILE");
        info.title = "Ruckus";
        info.platform_name = "PLAYSTATION";
        info.setup_enabled = 1;
        info.bios_applies = 1;
        info.bios_verify_ex = retail_needs_preparation;
        info.rebuild = fake_rebuild;
        info.prepare_with_progress = fake_job;
        info.optimize = fake_job;
        info.bios_prepare = fake_bios_prepare;
        info.toolchain_ensure = fake_toolchain;
        info.setup_has_toolchain = 1;
    }
    void TearDown() override {
        wait_idle();
        launcher_worker_fail_thread_start(false);
        launcher_setup_files_set_program_folder(nullptr);
        g_host = nullptr;
    }
    LauncherModel& init() {
        launcher_model_init(model.get(), nullptr, &info, disc.c_str());
        return *model;
    }
    // Polls as the frame loop does until the job's result is applied.
    void wait_idle() {
        ASSERT_TRUE(Tamarind::test::wait_until([&] {
            launcher_model_poll_prepare_disc(model.get());
            return !model->job_running;
        })) << "the job never finished";
    }
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    Host host;
    std::string disc;
    RecompLauncherCGameInfo info{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
};

}  // namespace

TEST_F(Worker, ProgressReachesTheModelAndARebuildCompletes) {
    LauncherModel& m = init();
    host.release = 0;
    launcher_model_start_rebuild(&m);
    ASSERT_TRUE(m.job_running);
    EXPECT_STREQ(m.job_status, "Building game\u2026");
    while (host.reported < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    launcher_model_poll_prepare_disc(&m);
    EXPECT_FLOAT_EQ(m.job_progress, 0.25f);
    EXPECT_STREQ(m.job_status, "Step one");
    host.release = 1;
    while (host.reported < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    launcher_model_poll_prepare_disc(&m);
    EXPECT_FLOAT_EQ(m.job_progress, 0.25f) << "a negative progress leaves the last known one";
    EXPECT_STREQ(m.job_status, "Step two");
    EXPECT_TRUE(m.job_running);
    launcher_model_start_rebuild(&m);  // refused while busy
    host.release = 2;
    wait_idle();
    EXPECT_EQ(host.rebuilds, 1);
    EXPECT_EQ(host.seen_input, disc);
    EXPECT_STREQ(m.job_status, "Build complete.");
    EXPECT_STREQ(m.relaunch_path, "/builds/Ruckus");
    EXPECT_TRUE(m.setup_media_ready);
    EXPECT_FLOAT_EQ(m.job_progress, -1.0f);
}

// The rebuild script's path in a deep build folder comes back whole: cut to
// a shorter buffer it would name another file, and the relaunch would run that.
TEST_F(Worker, ALongResultPathReachesTheModelWhole) {
    LauncherModel& m = init();
    host.output = "/builds/" + std::string(1000, 'd') + "/recomp_deferred_rebuild.sh";
    launcher_model_start_rebuild(&m);
    ASSERT_TRUE(m.job_running);
    wait_idle();
    EXPECT_EQ(host.rebuilds, 1);
    EXPECT_EQ(std::string(m.relaunch_path), host.output);
}

TEST_F(Worker, FailedBuildsGiveTheirTexts) {
    info.setup_requires_build = 1;
    LauncherModel& m = init();
    struct Case {
        int answer;
        const char* output;
        const char* message;
        const char* error;
    } cases[] = {
        {0, "/builds/Ruckus", "", "Rebuild failed."},
        {1, "", "", "Rebuild failed."},  // success without an output
        {0, "", "cmake exited with 1", "cmake exited with 1"},
    };
    for (const Case& c : cases) {
        host.answer = c.answer;
        host.output = c.output;
        host.message = c.message;
        m.setup_open = false;
        launcher_model_start_rebuild(&m);
        wait_idle();
        EXPECT_STREQ(m.setup_error, c.error);
        EXPECT_STREQ(m.job_status, "");
        EXPECT_TRUE(m.setup_open) << "the build is still needed: the wizard reopens";
        EXPECT_EQ(m.toolchain_step_passed, 1);
    }
}

TEST_F(Worker, DiscPreparationChainsTheRebuild) {
    info.build_after_prepare = 1;
    info.rebuild_text = "Rebuilding with your disc";
    LauncherModel& m = init();
    const std::string prepared = (dir / "prepared.bin").string();
    write_file(prepared, "DATA");
    host.output = prepared;
    launcher_model_start_prepare_disc(&m, disc.c_str());
    EXPECT_STREQ(m.job_status, "Preparing disc image\u2026");
    for (int i = 0; i < 5000 && host.rebuilds == 0; ++i) {
        launcher_model_poll_prepare_disc(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(host.rebuilds, 1) << "the rebuild starts in the poll that applied the preparation";
    EXPECT_STREQ(m.rom_path, prepared.c_str());
    wait_idle();
    EXPECT_STREQ(m.job_status, "Build complete.");
}

namespace {
// The verdict the host's disc check gives now; the worker's re-check reads it.
std::atomic<int> g_disc_verdict{1};
int disc_check(const char* path, RecompLauncherCDiscVerify* v) {
    v->verdict = g_disc_verdict;
    return path && path[0];
}
}  // namespace

// A failed disc preparation checks the disc again: the setup's refusal mark
// holds when the disc is refused now and either was not before or was
// already marked.
TEST_F(Worker, AFailedDiscPreparationChecksTheDiscAgain) {
    info.disc_verify = disc_check;
    host.answer = 0;
    struct Case {
        int before, after;
        bool marked, want;
    } cases[] = {
        {1, 3, false, true}, {3, 3, false, false}, {3, 3, true, true}, {3, 1, true, false}, {1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after) + (c.marked ? " marked" : ""));
        g_disc_verdict = c.before;
        LauncherModel& m = init();
        ASSERT_EQ(m.disc_verdict, c.before);
        m.refused_in_setup = c.marked;
        host.release = 0;
        host.reported = 0;
        launcher_model_start_prepare_disc(&m, disc.c_str());
        ASSERT_TRUE(m.job_running);
        ASSERT_TRUE(Tamarind::test::wait_until([&] { return host.reported == 1; }));
        g_disc_verdict = c.after;
        host.release = 2;
        wait_idle();
        EXPECT_STREQ(m.setup_error, "Disc prepare failed.");
        EXPECT_EQ(m.disc_verdict, c.after) << "the disc was checked again";
        EXPECT_EQ(m.refused_in_setup, c.want);
    }
}

TEST_F(Worker, MissingCallbackAndFailedThreadStart) {
    info.rebuild = nullptr;
    info.prepare_with_progress = nullptr;
    info.prepare_disc = [](const char*, char*, size_t, char*, size_t) { return 1; };
    LauncherModel& m = init();
    m.prepare_with_progress = nullptr;
    m.optimize = nullptr;
    prep_start(&m, PREP_PGO, m.rom_path, "", "Optimizing");
    wait_idle();
    EXPECT_STREQ(m.setup_error, "No PGO optimize callback.");

    launcher_worker_fail_thread_start(true);
    EXPECT_FALSE(prep_start(&m, PREP_REBUILD, m.rom_path, "", "Building"));
    EXPECT_FALSE(m.job_running);
    EXPECT_STREQ(m.setup_error, "Failed to start prepare thread.");
    EXPECT_STREQ(m.job_status, "");
}

TEST_F(Worker, AJobStillRunningKeepsTheRecord) {
    LauncherModel& m = init();
    host.release = 0;
    launcher_model_start_rebuild(&m);
    ASSERT_TRUE(m.job_running);
    // A second launcher run while the first one's job still runs.
    auto later = std::make_unique<LauncherModel>();
    launcher_model_init(later.get(), nullptr, &info, disc.c_str());
    launcher_model_start_rebuild(later.get());
    EXPECT_FALSE(later->job_running);
    EXPECT_STREQ(later->setup_error, "Failed to start prepare thread.");
    EXPECT_EQ(g_prep_job.model, &m);
    host.release = 2;
    wait_idle();
    EXPECT_STREQ(m.job_status, "Build complete.");
}

// The worker never reads the model: the host calls a job makes are taken
// when it starts, so a model changed (or a launcher closed) meanwhile does
// not change what the job calls.
TEST_F(Worker, AJobCallsWhatItTookAtItsStart) {
    LauncherModel& m = init();
    host.release = 0;
    launcher_model_start_rebuild(&m);
    ASSERT_TRUE(m.job_running);
    EXPECT_EQ(g_prep_job.calls.job, &fake_rebuild);
    m.rebuild = nullptr;
    m.host = nullptr;
    host.release = 2;
    wait_idle();
    EXPECT_EQ(host.rebuilds, 1);
    EXPECT_STREQ(m.setup_error, "");
    EXPECT_STREQ(m.job_status, "Build complete.");
}

TEST_F(Worker, PollOfAnotherModelOnlyPulses) {
    LauncherModel& m = init();
    host.release = 0;
    launcher_model_start_rebuild(&m);
    auto other = std::make_unique<LauncherModel>(m);
    other->job_status[0] = '\0';
    other->job_pulse = 0.99f;
    host.release = 2;
    while (!prep_job_done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    launcher_model_poll_prepare_disc(other.get());
    EXPECT_TRUE(other->job_running);
    EXPECT_STREQ(other->job_status, "");
    EXPECT_FLOAT_EQ(other->job_pulse, 0.0f) << "0.99 + 0.02 wraps to 0";
}

TEST_F(Worker, FailedBiosPreparationRollsTheBiosBack) {
    LauncherModel& m = init();
    const std::string ready = (dir / "ready.bin").string();
    const std::string retail = (dir / "SCPH1001.BIN").string();
    launcher_model_request_bios_path(&m, ready.c_str());
    ASSERT_STREQ(m.settings.bios_path, ready.c_str());

    m.setup_open = false;
    launcher_model_request_bios_path(&m, retail.c_str());
    EXPECT_TRUE(m.bios_switch_prompt_open);
    EXPECT_STREQ(m.settings.bios_path, ready.c_str()) << "the confirmation comes first";
    host.answer = 0;
    launcher_model_bios_confirm_accept(&m);
    ASSERT_TRUE(m.job_running);
    EXPECT_STREQ(m.settings.bios_path, retail.c_str()) << "switched on trial";
    EXPECT_STREQ(m.job_title, "Prepare this BIOS");
    wait_idle();
    EXPECT_EQ(host.seen_input, retail);
    EXPECT_STREQ(m.setup_error, "BIOS prepare failed.");
    EXPECT_STREQ(m.settings.bios_path, ready.c_str()) << "rolled back";
    EXPECT_FALSE(m.bios_rollback_armed);
    EXPECT_EQ(read_file(dir / "bios.cfg"), ready + "\n");

    host.answer = 1;
    launcher_model_request_bios_path(&m, retail.c_str());
    launcher_model_bios_confirm_accept(&m);
    wait_idle();
    EXPECT_STREQ(m.settings.bios_path, retail.c_str());
    EXPECT_STREQ(m.job_status, "BIOS ready.");
    EXPECT_FALSE(m.bios_rollback_armed);
    EXPECT_EQ(read_file(dir / "bios.cfg"), retail + "\n");
}

TEST_F(Worker, ToolchainStepStartsItsJob) {
    LauncherModel& m = init();
    m.tools_ready = false;
    m.download_tools = false;
    EXPECT_FALSE(launcher_model_can_advance_toolchain(&m));
    launcher_model_start_ensure_toolchain(&m);
    EXPECT_STREQ(m.setup_error, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
    EXPECT_FALSE(m.job_running);

    m.use_system_tools = true;
    m.download_tools = true;
    host.message = "whatever the host says";
    launcher_model_start_ensure_toolchain(&m);
    EXPECT_STREQ(m.job_title, "Checking build tools\u2026");
    EXPECT_STREQ(m.job_status, "Checking for CMake, Ninja, Python 3 and Clang or GCC\u2026");
    wait_idle();
    EXPECT_EQ(host.seen_mode, 0);
    EXPECT_EQ(host.seen_archive, "(null)");
    EXPECT_STREQ(m.job_status, "Build tools ready \u2014 continue with BIOS and disc.");
    EXPECT_TRUE(m.tools_ready);
    EXPECT_EQ(m.toolchain_step_passed, 1);

    // An update offered: downloading updates; skipping keeps the tools.
    m.update_offered = true;
    m.use_system_tools = false;
    launcher_model_start_ensure_toolchain(&m);
    EXPECT_STREQ(m.job_status, "Downloading toolchain update\u2026");
    wait_idle();
    EXPECT_EQ(host.seen_mode, 2);
    m.update_offered = true;
    m.toolchain_step_passed = 0;
    launcher_model_skip_toolchain_update(&m);
    EXPECT_EQ(m.toolchain_step_passed, 1);
    EXPECT_TRUE(launcher_model_can_advance_toolchain(&m));

    m.toolchain_ensure = nullptr;
    m.tools_ready = false;
    launcher_model_start_ensure_toolchain(&m);
    EXPECT_STREQ(m.setup_error, "Toolchain install is not available in this build.");
}

// Tools the probe finds while an update is pending are marked ready, so that
// the player can keep them when the update cannot be had.
TEST_F(Worker, ToolsFoundWhileAnUpdateIsPendingCanBeKept) {
    LauncherModel& m = init();
    m.tools_ready = false;
    m.update_offered = true;
    m.update_skipped = false;
    m.toolchain_step_passed = 0;
    m.toolchain_ready = [] { return 1; };
    m.toolchain_ensure = nullptr;
    launcher_model_start_ensure_toolchain(&m);
    EXPECT_STREQ(m.setup_error, "Toolchain install is not available in this build.");
    EXPECT_FALSE(m.job_running);
    EXPECT_TRUE(m.tools_ready) << "the probe found them";
    EXPECT_EQ(m.toolchain_step_passed, 0) << "the update is still offered";
    launcher_model_skip_toolchain_update(&m);
    EXPECT_EQ(m.toolchain_step_passed, 1);
    EXPECT_STREQ(m.setup_error, "");
}

namespace {
std::string g_import_ids;
int record_import(void*, const char* package_id, const char* feature_id, const char* resource_id, const char*,
                  const char*, RecompLauncherCProgress, void*, char*, size_t) {
    g_import_ids = std::string(package_id) + "|" + feature_id + "|" + resource_id;
    return 1;
}
}  // namespace

// The three ids of a mod resource import must be given and short: an empty
// one is handed to the provider as it stands.
TEST_F(Worker, AModImportHandsEmptyIdsToTheProvider) {
    RecompLauncherCModProvider provider{};
    provider.import_resource = record_import;
    info.mod_provider = &provider;
    LauncherModel& m = init();
    g_import_ids.clear();
    launcher_model_import_mod_resource(&m, "pkg", "", "", "/tmp/x");
    ASSERT_TRUE(m.job_running) << m.mod_import_line;
    launcher_model_start_pending_mod_import(&m);
    wait_idle();
    EXPECT_EQ(g_import_ids, "pkg||");
    EXPECT_STREQ(m.mod_import_line, "Content imported. Changes apply on PLAY.");
}

// A path of a deep folder reaches the host's job whole: the content path of
// a build or a disc preparation, the BIOS to prepare, the toolchain archive.
// One the content path cannot hold is refused with a word, never cut.
TEST_F(Worker, AJobGetsItsPathsWhole) {
    std::filesystem::path deep = dir.path();
    for (char c : {'a', 'b', 'c'}) deep /= std::string(200, c);
    std::filesystem::create_directories(deep);
    const std::string deep_disc = (deep / "Ruckus.cue").string();
    ASSERT_GT(deep_disc.size(), 600u);
    write_file(deep_disc, "FILE");
    disc = deep_disc;
    LauncherModel& m = init();

    launcher_model_start_rebuild(&m);
    wait_idle();
    EXPECT_EQ(host.seen_input, deep_disc) << "the rebuild";

    host.seen_input.clear();
    launcher_model_start_prepare_disc(&m, deep_disc.c_str());
    wait_idle();
    EXPECT_EQ(host.seen_input, deep_disc) << "the disc preparation";

    const std::string bios = (deep / "SCPH1001.BIN").string();
    std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "%s", bios.c_str());
    launcher_model_begin_bios_prepare(&m);
    wait_idle();
    EXPECT_EQ(host.seen_input, bios) << "the BIOS preparation";

    const std::string archive = (deep / "cmake-clang-v1.zip").string();
    std::snprintf(m.toolchain_archive, sizeof m.toolchain_archive, "%s", archive.c_str());
    m.tools_ready = false;
    m.download_tools = false;
    launcher_model_start_ensure_toolchain(&m);
    wait_idle();
    EXPECT_EQ(host.seen_archive, archive);

    host.seen_input.clear();
    const std::string too_long = "/" + std::string(RECOMP_LAUNCHER_PATH_BYTES, 'd') + ".cue";
    launcher_model_start_prepare_disc(&m, too_long.c_str());
    EXPECT_FALSE(m.job_running);
    EXPECT_STREQ(m.setup_error, "That path is longer than the system takes; choose a file in a shorter folder.");
    EXPECT_EQ(host.seen_input, "");
}

// Each job kind with its host callback missing fails with that kind's text.
TEST_F(Worker, EveryKindWithoutItsCallbackNamesWhatIsMissing) {
    const struct {
        int kind;
        const char* text;
    } cases[] = {
        {PREP_DISC, "No prepare callback."},          {PREP_REBUILD, "No rebuild callback."},
        {PREP_TOOLCHAIN, "No toolchain ensure callback."}, {PREP_PGO, "No PGO optimize callback."},
        {PREP_FMV_TIMING, "No FMV timing optimize callback."}, {PREP_BIOS, "No BIOS prepare callback."},
    };
    LauncherModel& m = init();
    m.prepare_with_progress = m.rebuild = m.optimize = m.fmv_timing = nullptr;
    m.toolchain_ensure = nullptr;
    m.bios_prepare = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(prep_start(&m, c.kind, m.rom_path, "", "Working"));
        wait_idle();
        EXPECT_STREQ(m.setup_error, c.text);
        EXPECT_STREQ(m.job_status, "");
    }
}

// The build jobs' result texts: the host's when it gives one, else the
// kind's own; a host that asks for a restart after a build gets the
// restarting text and the relaunch state.
TEST_F(Worker, BuildJobsEndWithTheirKindsTexts) {
    info.fmv_timing = fake_job;
    const struct {
        int kind;
        int answer;
        bool restart;
        const char* host_text;
        const char* status;
        const char* error;
    } cases[] = {
        {PREP_REBUILD, 1, false, nullptr, "Build complete.", ""},
        {PREP_REBUILD, 1, false, "Rebuilt for you.", "Rebuilt for you.", ""},
        {PREP_REBUILD, 1, true, nullptr, "Build complete \u2014 restarting\u2026", ""},
        {PREP_PGO, 1, false, nullptr, "FMV optimize complete.", ""},
        {PREP_PGO, 1, true, nullptr, "FMV optimize complete \u2014 restarting\u2026", ""},
        {PREP_PGO, 0, false, nullptr, "", "FMV optimize failed."},
        {PREP_FMV_TIMING, 1, false, nullptr, "FMV timing applied.", ""},
        {PREP_FMV_TIMING, 1, true, nullptr, "FMV timing applied \u2014 restarting\u2026", ""},
        {PREP_FMV_TIMING, 0, false, nullptr, "", "FMV timing apply failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " answer " + std::to_string(c.answer) + (c.restart ? " restart" : ""));
        info.restart_after_build = c.restart ? 1 : 0;
        info.rebuilt_text = c.kind == PREP_REBUILD ? c.host_text : nullptr;
        LauncherModel& m = init();
        host.answer = c.answer;
        ASSERT_TRUE(prep_start(&m, c.kind, m.rom_path, "", "Working"));
        wait_idle();
        EXPECT_STREQ(m.job_status, c.status);
        EXPECT_STREQ(m.setup_error, c.error);
        EXPECT_EQ(m.exit_request, c.answer && c.restart ? 3 : 0);
        if (c.answer) {
            EXPECT_STREQ(m.relaunch_path, "/builds/Ruckus") << "the built program is remembered";
        }
    }
}

// A disc preparation without a rebuild to follow ends with "Disc ready."; a
// failed toolchain job without a message gives its own text.
TEST_F(Worker, DiscAndToolchainEndTexts) {
    LauncherModel& m = init();
    const std::string prepared = (dir / "prepared.bin").string();
    write_file(prepared, "DATA");
    host.output = prepared;
    launcher_model_start_prepare_disc(&m, disc.c_str());
    wait_idle();
    EXPECT_STREQ(m.job_status, "Disc ready.");
    EXPECT_STREQ(m.rom_path, prepared.c_str());
    EXPECT_TRUE(m.setup_media_ready);
    host.answer = 0;
    ASSERT_TRUE(prep_start(&m, PREP_TOOLCHAIN, "", "", "Installing"));
    wait_idle();
    EXPECT_STREQ(m.setup_error, "Toolchain install failed.");
    EXPECT_STREQ(m.job_status, "");
}

namespace {
std::string g_import_message;
int failing_import(void*, const char*, const char*, const char*, const char*, const char*, RecompLauncherCProgress,
                   void*, char* message, size_t size) {
    std::snprintf(message, size, "%s", g_import_message.c_str());
    return 0;
}
}  // namespace

// A failed content import says why on the Mods page, in the provider's words
// or its own; one whose thread cannot start says so and leaves the model idle.
TEST_F(Worker, AFailedModImportSaysWhy) {
    RecompLauncherCModProvider provider{};
    provider.import_resource = failing_import;
    info.mod_provider = &provider;
    LauncherModel& m = init();
    for (const char* message : {"", "the file is not the game's soundtrack"}) {
        g_import_message = message;
        launcher_model_import_mod_resource(&m, "pkg", "feat", "res", "/tmp/x");
        ASSERT_TRUE(m.job_running) << m.mod_import_line;
        launcher_model_start_pending_mod_import(&m);
        wait_idle();
        EXPECT_STREQ(m.mod_import_line, message[0] ? message : "Content import failed; previous selection retained.");
        EXPECT_STREQ(m.job_title, "");
        EXPECT_STREQ(m.job_status, "");
    }
    launcher_model_import_mod_resource(&m, "pkg", "feat", "res", "/tmp/x");
    ASSERT_TRUE(m.job_running);
    launcher_worker_fail_thread_start(true);
    launcher_model_start_pending_mod_import(&m);
    launcher_worker_fail_thread_start(false);
    EXPECT_FALSE(m.job_running);
    EXPECT_STREQ(m.setup_error, "Failed to start prepare thread.");
    EXPECT_STREQ(m.mod_import_line, "Failed to start prepare thread.");
}

// The poll that applies a disc preparation with a rebuild to follow starts
// the rebuild and shows its text at once; the job title stays.
TEST_F(Worker, TheChainedRebuildShowsItsTextInThePollThatStartsIt) {
    info.build_after_prepare = 1;
    info.rebuild_text = "Rebuilding with your disc";
    LauncherModel& m = init();
    const std::string prepared = (dir / "prepared.bin").string();
    write_file(prepared, "DATA");
    host.output = prepared;
    launcher_model_start_prepare_disc(&m, disc.c_str());
    safe_copy(m.job_title, sizeof m.job_title, "Setting up");
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        launcher_model_poll_prepare_disc(&m);
        return std::strcmp(m.rom_path, prepared.c_str()) == 0;
    }));
    EXPECT_TRUE(m.job_running) << "the rebuild runs";
    EXPECT_STREQ(m.job_status, "Rebuilding with your disc");
    EXPECT_STREQ(m.job_title, "Setting up") << "the chained job keeps the title";
    EXPECT_FLOAT_EQ(m.job_progress, -1.0f);
    wait_idle();
    EXPECT_STREQ(m.job_status, "Build complete.");
}

// The host's progress report: a null job is ignored, a missing or empty text
// keeps the last one, a long one is kept to 255 characters, and each report
// marks the record changed.
TEST(WorkerProgress, ReportsKeepTheLastTextAndMarkTheRecord) {
    prep_progress_cb(nullptr, 0.5f, "nobody");
    auto job = std::make_unique<PrepJob>();
    prep_progress_cb(job.get(), 0.5f, "Step");
    EXPECT_FLOAT_EQ(job->progress, 0.5f);
    EXPECT_STREQ(job->progress_text, "Step");
    EXPECT_EQ(job->progress_changed, 1);
    job->progress_changed = 0;
    prep_progress_cb(job.get(), 0.7f, nullptr);
    EXPECT_FLOAT_EQ(job->progress, 0.7f);
    EXPECT_STREQ(job->progress_text, "Step");
    EXPECT_EQ(job->progress_changed, 1);
    prep_progress_cb(job.get(), -1.0f, "");
    EXPECT_FLOAT_EQ(job->progress, -1.0f);
    EXPECT_STREQ(job->progress_text, "Step");
    prep_progress_cb(job.get(), 0.9f, std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(job->progress_text), std::string(255, 'x'));
}

namespace {
std::string g_plain_input;
std::string g_plain_output;
int plain_prepare(const char* image, char* out, size_t out_size, char*, size_t) {
    g_plain_input = image;
    std::snprintf(out, out_size, "%s", g_plain_output.c_str());
    return 1;
}
}  // namespace

// Without a preparation that reports progress, a disc preparation runs the
// host's plain one, and its output becomes the content.
TEST_F(Worker, ADiscPreparationWithoutProgressRunsThePlainOne) {
    info.prepare_with_progress = nullptr;
    info.prepare_disc = plain_prepare;
    LauncherModel& m = init();
    const std::string prepared = (dir / "plain.bin").string();
    write_file(prepared, "DATA");
    g_plain_output = prepared;
    launcher_model_start_prepare_disc(&m, disc.c_str());
    ASSERT_TRUE(m.job_running);
    wait_idle();
    EXPECT_EQ(g_plain_input, disc);
    EXPECT_STREQ(m.rom_path, prepared.c_str());
    EXPECT_STREQ(m.job_status, "Disc ready.");
    EXPECT_STREQ(m.setup_error, "");
}

// A toolchain job's end: success marks the tools ready, withdraws the update
// and its skip and empties the title; a failure shows the host's message.
TEST_F(Worker, AToolchainJobsEndSetsTheToolsState) {
    LauncherModel& m = init();
    m.tools_ready = false;
    m.update_offered = true;
    m.update_skipped = true;
    m.toolchain_step_passed = 0;
    ASSERT_TRUE(prep_start(&m, PREP_TOOLCHAIN, "", "Installing tools", "Working"));
    EXPECT_STREQ(m.job_title, "Installing tools");
    wait_idle();
    EXPECT_TRUE(m.tools_ready);
    EXPECT_FALSE(m.update_offered);
    EXPECT_FALSE(m.update_skipped);
    EXPECT_EQ(m.toolchain_step_passed, 1);
    EXPECT_STREQ(m.job_title, "");
    EXPECT_STREQ(m.setup_error, "");

    m.tools_ready = false;
    m.toolchain_step_passed = 0;
    host.answer = 0;
    host.message = "the archive is damaged";
    ASSERT_TRUE(prep_start(&m, PREP_TOOLCHAIN, "", "Installing tools", "Working"));
    wait_idle();
    EXPECT_FALSE(m.tools_ready);
    EXPECT_EQ(m.toolchain_step_passed, 0);
    EXPECT_STREQ(m.setup_error, "the archive is damaged");
    EXPECT_STREQ(m.job_status, "");
    EXPECT_STREQ(m.job_title, "");
}

// The setup opens again past its tools step after a BIOS preparation, whatever
// its outcome, when the job came from the setup; a successful build does not
// open it. The mark that the job came from the setup is cleared either way.
TEST_F(Worker, TheSetupReopensAfterABiosPreparationFromIt) {
    LauncherModel& m = init();
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        host.answer = answer;
        m.setup_open = false;
        m.toolchain_step_passed = 0;
        m.regen_from_setup = true;
        ASSERT_TRUE(prep_start(&m, PREP_BIOS, "/bios/SCPH1001.BIN", "Prepare this BIOS", "Working"));
        wait_idle();
        EXPECT_TRUE(m.setup_open);
        EXPECT_EQ(m.toolchain_step_passed, 1);
        EXPECT_FALSE(m.regen_from_setup);
    }
    host.answer = 1;
    m.setup_open = false;
    m.regen_from_setup = true;
    ASSERT_TRUE(prep_start(&m, PREP_REBUILD, m.rom_path, "", "Building"));
    wait_idle();
    EXPECT_FALSE(m.setup_open) << "a finished build needs no setup";
    EXPECT_FALSE(m.regen_from_setup);
}
