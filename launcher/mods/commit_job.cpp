#include "launcher/mods/commit_job.h"

#include "launcher/model/assets.h"

#include "launcher/model/model.h"
#include "launcher/ui/draw.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr const char* kFailed = "The mod operation failed.";
constexpr const char* kRaised = "The mod operation raised an exception.";
constexpr const char* kPrepareRaised = "The mod preparation callback raised an exception.";
constexpr const char* kCanceled = "Preparation canceled.";

LauncherCommitHooks s_hooks;

// At most 1,023 characters and a NUL; an empty text takes the fallback.
template <size_t N>
void put(char (&out)[N], const char* text, const char* fallback = nullptr) {
    if (!text || !text[0]) text = fallback ? fallback : "";
    std::snprintf(out, N, "%s", text);
}

const char* provider_error(const RecompLauncherCModProvider* p) {
    if (!p || !p->error) return nullptr;
    try {
        return p->error(p->user);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// ---- The job ----

int LauncherModCommitJob::queue(CommitFn commit_fn, ErrorFn error_fn, void* user_ptr, const char* path,
                                CommitProgressFn progress_fn) {
    if (queued || !commit_fn) return 0;
    try {
        content_path = path ? path : "";
    } catch (const std::exception& e) {
        put(error_text, e.what(), kFailed);
        return 0;
    }
    commit = commit_fn;
    error = error_fn;
    user = user_ptr;
    commit_progress = progress_fn;
    cancel_requested.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress = -1.0f;
        progress_text[0] = '\0';
    }
    error_text[0] = '\0';
    ok = false;
    done.store(false, std::memory_order_release);
    queued = true;
    start_pending = true;
    return 1;
}

int LauncherModCommitJob::report(void* job_ptr, float value, const char* text) {
    auto* job = static_cast<LauncherModCommitJob*>(job_ptr);
    if (!job || job->cancel_requested.load(std::memory_order_acquire)) return 0;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->progress = (value >= 0.0f && value <= 1.0f) ? value : -1.0f;  // NaN fails both tests
        put(job->progress_text, text);
    }
    return job->cancel_requested.load(std::memory_order_acquire) ? 0 : 1;
}

void LauncherModCommitJob::run() {
    try {
        const int r = commit_progress ? commit_progress(user, content_path.c_str(), &LauncherModCommitJob::report, this)
                                      : commit(user, content_path.c_str());
        ok = r != 0;
        if (!ok) put(error_text, error ? error(user) : nullptr, kFailed);
    } catch (const std::exception& e) {
        ok = false;
        put(error_text, e.what(), kFailed);
    } catch (...) {
        ok = false;
        put(error_text, kRaised);
    }
    done.store(true, std::memory_order_release);
}

void LauncherModCommitJob::start() {
    start_pending = false;
    // A worker that cannot start ends the job at once with the reason, so the
    // next frame reports it on the Mods view instead of the launcher ending.
    try {
        worker = std::thread([this] { run(); });
    } catch (const std::exception& e) {
        ok = false;
        put(error_text, e.what(), kFailed);
        done.store(true, std::memory_order_release);
    }
}

void LauncherModCommitJob::progress_copy(float* value, char* text, size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    if (value) *value = progress;
    if (text && size) std::snprintf(text, size, "%s", progress_text);
}

void LauncherModCommitJob::finish() {
    if (worker.joinable()) worker.join();
    queued = false;
    start_pending = false;
}

// ---- The preparation ----

LauncherModPreparation::~LauncherModPreparation() {
    if (job.commit_progress) job.cancel_requested.store(true, std::memory_order_release);
    if (job.worker.joinable()) job.worker.join();
}

int LauncherModPreparation::observe(const RecompLauncherCModProvider* p, const char* path, uint64_t t) {
    try {
        content_path = path ? path : "";
    } catch (const std::exception& e) {
        put(error, e.what(), kFailed);
        return 0;
    }
    provider = p;
    token = t;
    active = true;
    exception = false;
    return 1;
}

int LauncherModPreparation::request(const RecompLauncherCModProvider* p, const char* path, bool for_launch) {
    error[0] = '\0';
    if (!p || !p->prepare) {
        put(error, kFailed);
        return 3;
    }
    int r = 0;
    try {
        r = p->prepare(p->user, path, path, for_launch ? 1 : 0);
    } catch (const std::exception& e) {
        put(error, e.what(), kFailed);
        exception = true;
        return 3;
    } catch (...) {
        put(error, kPrepareRaised);
        exception = true;
        return 3;
    }
    if (r == 1) return 1;
    if (r != 0) {
        put(error, provider_error(p), kFailed);
        return 3;
    }
    launch = for_launch;
    if (job.queued || !p->commit) return 3;
    const auto progress_fn = reinterpret_cast<LauncherModCommitJob::CommitProgressFn>(p->preparation_user);
    if (!job.queue(p->commit, p->error, p->user, path, progress_fn)) {
        put(error, job.error_text);
        return 3;
    }
    return 2;
}

// ---- What the shell does with them ----

LaunchCommitOutcome launch_commit_poll(LauncherModPreparation& prep) {
    LaunchCommitOutcome out;
    LauncherModCommitJob& job = prep.job;
    if (!job.queued) return out;
    if (job.start_pending) {
        job.start();
        out.poll = LaunchCommitPoll::started;
        return out;
    }
    if (!job.done.load(std::memory_order_acquire)) return out;
    job.finish();
    const bool canceled = job.cancel_requested.load(std::memory_order_acquire);
    if (canceled) put(prep.error, kCanceled);
    out.launch = prep.launch;
    if (canceled || !job.ok) {
        out.poll = LaunchCommitPoll::failed;
        out.message = prep.error[0] ? prep.error : job.error_text;
        return out;
    }
    out.poll = LaunchCommitPoll::succeeded;
    return out;
}

namespace {

// The provider's preparation token; false with the message when it threw.
bool read_token(LauncherModPreparation& prep, const RecompLauncherCModProvider* p, uint64_t& token) {
    try {
        token = p->preparation_token(p->user);
        return true;
    } catch (const std::exception& e) {
        put(prep.error, e.what(), kFailed);
    } catch (...) {
        put(prep.error, kPrepareRaised);
    }
    prep.exception = true;
    return false;
}

std::string failure_text(const LauncherModPreparation& prep) {
    return prep.error[0] ? prep.error : prep.job.error_text;
}

}  // namespace

LaunchCommitDecision launch_commit_play(LauncherModPreparation& prep, const RecompLauncherCModProvider* p,
                                        const char* path, bool netplay_launch) {
    LaunchCommitDecision d;
    if (!p || !p->commit) return d;
    if (netplay_launch || !p->background_preparation) {
        int r = 0;
        // Copied while the exception still lives.
        std::string message;
        bool raised = false;
        try {
            r = p->commit(p->user, path ? path : "");
        } catch (const std::exception& e) {
            message = e.what();
            raised = true;
        } catch (...) {
            message = kRaised;
            raised = true;
        }
        if (r != 0 && !raised) return d;
        put(prep.error, raised ? message.c_str() : provider_error(p), kFailed);
        d.action = LaunchCommitStart::failed;
        d.message = prep.error;
        return d;
    }
    if (p->prepare && p->preparation_token) {
        uint64_t token = 0;
        if (!read_token(prep, p, token) || !prep.observe(p, path, token)) {
            d.action = LaunchCommitStart::failed;
            d.message = failure_text(prep);
            return d;
        }
        switch (prep.request(p, path, true)) {
        case 1:
            return d;
        case 2:
            d.action = LaunchCommitStart::wait;
            return d;
        default:
            d.action = LaunchCommitStart::failed;
            d.message = failure_text(prep);
            return d;
        }
    }
    prep.launch = true;
    const auto progress_fn = reinterpret_cast<LauncherModCommitJob::CommitProgressFn>(p->preparation_user);
    if (prep.job.queued || prep.job.queue(p->commit, p->error, p->user, path, progress_fn)) {
        d.action = LaunchCommitStart::wait;
        return d;
    }
    d.action = LaunchCommitStart::failed;
    d.message = failure_text(prep);
    return d;
}

int launch_commit_background(LauncherModPreparation& prep, const RecompLauncherCModProvider* p, const char* path,
                             bool netplay_launch, std::string* message) {
    if (!path || !path[0] || !p || !p->background_preparation || !p->commit || !p->prepare ||
        !p->preparation_token || netplay_launch) {
        return 0;
    }
    uint64_t token = 0;
    if (!read_token(prep, p, token)) {
        if (message) *message = failure_text(prep);
        // Remembered against this provider and content, so an idle launcher
        // does not ask again every frame (and send the player back to the
        // Mods view each time) until one of them changes.
        prep.observe(p, path, 0);
        prep.exception = true;
        return 3;
    }
    if (prep.active && prep.provider == p && prep.content_path == path && prep.token == token) return 0;
    if (!prep.observe(p, path, token)) {
        if (message) *message = failure_text(prep);
        return 3;
    }
    const int r = prep.request(p, path, false);
    if (r == 3 && message) *message = failure_text(prep);
    return r;
}

void draw_launch_commit_window(LauncherModPreparation& prep) {
    LauncherModCommitJob& job = prep.job;
    if (!job.queued) return;
    float progress = -1.0f;
    char text[1024];
    job.progress_copy(&progress, text, sizeof text);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(420.0f, 0.0f));
    ImGui::Begin("Preparing game##launch_commit", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(launcher_i18n_text("Preparing your game..."));
    // An unknown progress (-1) shows the launcher's busy band, moved on by the time.
    progress_bar(progress < 0.0f ? -static_cast<float>(ImGui::GetTime()) : progress, ImVec2(-1.0f, 12.0f));
    // The provider's own words while it gives some, then the window's line:
    // a player who closed the launcher still reads why it stays open (it
    // goes only once the worker has ended).
    if (text[0]) ImGui::TextWrapped("%s", text);
    ImGui::TextWrapped("%s", launcher_i18n_text(prep.close_pending
                                                    ? "Closing when preparation finishes."
                                                    : "Checking and preparing your selected content. Please wait."));
    const bool canceling = job.cancel_requested.load(std::memory_order_acquire);
    if (canceling) {
        ImGui::TextUnformatted(launcher_i18n_text("Canceling preparation..."));
    } else if (job.commit_progress && ImGui::Button(launcher_i18n_text("Cancel"))) {
        job.cancel_requested.store(true, std::memory_order_release);
    }
    ImGui::End();
}

// ---- Synchronous ----

void launcher_commit_set_hooks(const LauncherCommitHooks& hooks) { s_hooks = hooks; }

bool mod_commit_launch(LauncherModel* model) {
    if (!model) return true;
    const RecompLauncherCModProvider* p = model->mod_provider;
    if (p && p->commit) {
        const char* path = launcher_model_effective_rom_path(model);
        int r = 0;
        try {
            r = p->commit(p->user, path ? path : "");
        } catch (...) {
            r = 0;
        }
        if (r == 0) {
            if (s_hooks.note_error) s_hooks.note_error(model);
            return false;
        }
    }
    if (s_hooks.bios_usable && !s_hooks.bios_usable(model)) return false;
    return true;
}
