// Committing the chosen mods before the game starts: synchronously on the UI
// thread, as a background job with progress and an optional Cancel, or as a
// preparation the mod provider drives (ready, start preparing, failed). The
// launcher shell owns one LauncherModPreparation for the life of its window,
// polls it once per frame and draws its progress window. Every exception a
// provider callback throws is caught here.
#pragma once

#include "launcher/model/c_api.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct LauncherModel;

struct LauncherModCommitJob {
    using CommitFn = int (*)(void* user, const char* content_path);
    using ReportFn = int (*)(void* job, float progress, const char* text);
    using CommitProgressFn = int (*)(void* user, const char* content_path, ReportFn report, void* job);
    using ErrorFn = const char* (*)(void* user);

    std::thread worker;
    std::atomic<bool> done{false};
    std::atomic<bool> cancel_requested{false};
    std::mutex mutex;  // guards progress and progress_text
    float progress = -1.0f;
    char progress_text[1024] = {};
    bool queued = false;
    bool start_pending = false;
    bool ok = false;
    CommitFn commit = nullptr;
    CommitProgressFn commit_progress = nullptr;
    ErrorFn error = nullptr;
    void* user = nullptr;
    std::string content_path;
    char error_text[1024] = {};

    // 0 while a job is queued or without a commit; else takes the job and
    // answers 1. The shell starts it when it sees start_pending.
    int queue(CommitFn commit, ErrorFn error, void* user, const char* content_path, CommitProgressFn commit_progress);
    // The progress callback handed to commit_progress: 0 once cancelled.
    static int report(void* job, float progress, const char* text);
    void start();
    // The worker's body: runs the commit, records ok and the error text,
    // then sets done.
    void run();
    // A copy of the progress record, as the progress window draws it.
    void progress_copy(float* progress, char* text, size_t size);
    // Joins a finished job and makes it idle again.
    void finish();
};

struct LauncherModPreparation {
    LauncherModCommitJob job;
    const RecompLauncherCModProvider* provider = nullptr;
    std::string content_path;
    uint64_t token = 0;
    bool active = false;
    bool launch = false;
    bool exception = false;
    char error[1024] = {};
    bool close_pending = false;

    LauncherModPreparation() = default;
    LauncherModPreparation(const LauncherModPreparation&) = delete;
    LauncherModPreparation& operator=(const LauncherModPreparation&) = delete;
    // Asks a cancellable job to stop and waits for its worker.
    ~LauncherModPreparation();

    int observe(const RecompLauncherCModProvider* provider, const char* content_path, uint64_t token);
    // 1 ready, 2 preparation started (the job is queued), 3 failed or busy.
    int request(const RecompLauncherCModProvider* provider, const char* content_path, bool launch);
};

// What a frame's poll of the preparation found.
enum class LaunchCommitPoll {
    idle,      // no job, or still running
    started,   // the worker was started this frame
    failed,    // the job failed or was cancelled: report `message`, open the Mods view
    succeeded  // finished well: clear the status line; start the game when `launch`
};
struct LaunchCommitOutcome {
    LaunchCommitPoll poll = LaunchCommitPoll::idle;
    bool launch = false;
    std::string message;
};
// The shell's per-frame step: starts a pending worker, and consumes a done one.
LaunchCommitOutcome launch_commit_poll(LauncherModPreparation& prep);

// What PLAY does with the mods, as the shell acts on it.
enum class LaunchCommitStart { start_game, wait, failed };
struct LaunchCommitDecision {
    LaunchCommitStart action = LaunchCommitStart::start_game;
    std::string message;  // for failed
};
// PLAY: no provider or no commit starts at once; netplay launches and
// providers without preparation commit synchronously; else the preparation
// or the commit job takes over.
LaunchCommitDecision launch_commit_play(LauncherModPreparation& prep, const RecompLauncherCModProvider* provider,
                                        const char* content_path, bool netplay_launch);
// The background request the shell makes when the provider, the content path
// or the preparation token changed. Result 0 when nothing was asked, else
// that of request; a failure's text is in `message`.
int launch_commit_background(LauncherModPreparation& prep, const RecompLauncherCModProvider* provider,
                             const char* content_path, bool netplay_launch, std::string* message);

// The "Preparing game##launch_commit" window while a job is queued.
void draw_launch_commit_window(LauncherModPreparation& prep);

// What the synchronous commit asks of the pages around it.
struct LauncherCommitHooks {
    void (*note_error)(LauncherModel* model) = nullptr;    // the provider's last error onto the Mods page
    bool (*bios_usable)(LauncherModel* model) = nullptr;   // re-checks a required BIOS; null: none required
};
void launcher_commit_set_hooks(const LauncherCommitHooks& hooks);
// Commits the chosen mods for the effective content; true when the launch
// may go on.
bool mod_commit_launch(LauncherModel* model);
