#include "launcher/model/worker.h"

#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/system_profiles.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

PrepJob g_prep_job;

namespace {

// Guards progress, progress text, progress changed, done and the model
// pointer; the worker writes its results before setting done under it.
std::mutex g_prep_lock;
bool g_fail_thread_start = false;
// A worker thread is running on the record (under the lock). A launcher that
// closed abandons its job; a later run must not take the record from it.
bool g_worker_running = false;

bool start_thread(PrepJob* job) {
    if (g_fail_thread_start) return false;
    {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        g_worker_running = true;
    }
    try {
        std::thread(prep_thread_main, job).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        g_worker_running = false;
        return false;
    }
}

void thread_failed(LauncherModel& m) {
    m.job_running = false;
    safe_copy(m.setup_error, sizeof m.setup_error, "Failed to start prepare thread.");
    m.job_status[0] = '\0';
}

const RecompLauncherCGameInfo& host_of(const LauncherModel& m) {
    static const RecompLauncherCGameInfo none{};
    return m.host ? *m.host : none;
}

// Opens the wizard again past its toolchain step when the job came from it,
// or when the build still has to be made.
void reopen_setup(LauncherModel& m) {
    if (m.regen_from_setup || host_of(m).setup_requires_build) {
        m.setup_open = true;
        m.toolchain_step_passed = 1;
    }
    m.regen_from_setup = false;
}

void apply_build(LauncherModel& m, int kind, bool ok, const char* output, const char* message) {
    const RecompLauncherCGameInfo& g = host_of(m);
    static const char* const done_texts[] = {"Build complete.", "FMV optimize complete.", "FMV timing applied."};
    static const char* const restart_texts[] = {"Build complete \u2014 restarting\u2026",
                                                "FMV optimize complete \u2014 restarting\u2026",
                                                "FMV timing applied \u2014 restarting\u2026"};
    static const char* const fail_texts[] = {"Rebuild failed.", "FMV optimize failed.", "FMV timing apply failed."};
    const int i = kind == PREP_REBUILD ? 0 : kind == PREP_PGO ? 1 : 2;
    if (ok) {
        safe_copy(m.relaunch_path, sizeof m.relaunch_path, output);
        if (m.bios_rollback_armed) launcher_bios_drop_rollback(&m);
        m.regen_from_setup = false;
        lm_persist_setup_sidecars(&m);
        m.setup_media_ready = true;
        const char* host_text = i == 0 ? g.rebuilt_text : i == 1 ? g.optimize_done_text : g.fmv_timing_done_text;
        safe_copy(m.job_status, sizeof m.job_status, lm_text_or(host_text, done_texts[i]));
        m.setup_error[0] = '\0';
        if (g.restart_after_build) {
            safe_copy(m.job_status, sizeof m.job_status, restart_texts[i]);
            m.exit_request = 3;
        }
        return;
    }
    if (m.bios_rollback_armed) launcher_bios_roll_back(&m);
    m.job_status[0] = '\0';
    safe_copy(m.setup_error, sizeof m.setup_error, lm_text_or(message, fail_texts[i]));
    reopen_setup(m);
}

void apply_disc(LauncherModel& m, bool ok, const char* output, const char* message) {
    const RecompLauncherCGameInfo& g = host_of(m);
    if (ok) {
        launcher_model_set_rom(&m, output);
        m.setup_error[0] = '\0';
        if (g.build_after_prepare && m.rebuild) {
            prep_start(&m, PREP_REBUILD, m.rom_path, nullptr, lm_text_or(g.rebuild_text, "Building game\u2026"));
            return;
        }
        if (m.bios_rollback_armed) launcher_bios_drop_rollback(&m);
        m.regen_from_setup = false;
        m.setup_media_ready = true;
        safe_copy(m.job_status, sizeof m.job_status, lm_text_or(g.prepared_text, "Disc ready."));
        return;
    }
    if (m.bios_rollback_armed) launcher_bios_roll_back(&m);
    m.job_status[0] = '\0';
    safe_copy(m.setup_error, sizeof m.setup_error, lm_text_or(message, "Disc prepare failed."));
    reopen_setup(m);
    const bool was_refused = m.disc_verdict == 3;
    if (m.system_profile && m.system_profile->disc_platform) {
        run_verify(&m);
        m.refused_in_setup = m.disc_verdict == 3 && (!was_refused || m.refused_in_setup);
    } else {
        m.refused_in_setup = m.disc_verdict == 3 && m.refused_in_setup;
    }
}

}  // namespace

bool prep_claim(LauncherModel* model) {
    std::lock_guard<std::mutex> hold(g_prep_lock);
    if (g_worker_running) return false;
    std::memset(&g_prep_job, 0, sizeof g_prep_job);
    g_prep_job.model = model;
    return true;
}

PrepJobCalls prep_calls_of(const LauncherModel& m) {
    PrepJobCalls c{};
    c.prepare_plain = m.host ? m.host->prepare_disc : nullptr;
    c.toolchain_ensure = m.toolchain_ensure;
    c.bios_prepare = m.bios_prepare;
    if (m.mod_provider) {
        c.import_resource = m.mod_provider->import_resource;
        c.provider_user = m.mod_provider->user;
    }
    return c;
}

bool prep_start(LauncherModel* model, int kind, const char* input, const char* title, const char* status,
                void (*fill)(PrepJob& job, const LauncherModel& model)) {
    LauncherModel& m = *model;
    PrepJob& job = g_prep_job;
    if (!prep_claim(model)) {
        thread_failed(m);
        return false;
    }
    job.kind = kind;
    job.progress = -1.0f;
    safe_copy(job.input_path, sizeof job.input_path, input);
    job.calls = prep_calls_of(m);
    switch (kind) {
    case PREP_DISC: job.calls.job = m.prepare_with_progress; break;
    case PREP_REBUILD: job.calls.job = m.rebuild; break;
    case PREP_PGO: job.calls.job = m.optimize; break;
    case PREP_FMV_TIMING: job.calls.job = m.fmv_timing; break;
    default: break;
    }
    if (fill) fill(job, m);

    m.job_running = true;
    m.job_pulse = 0.0f;
    m.job_progress = -1.0f;
    m.setup_error[0] = '\0';
    if (title) safe_copy(m.job_title, sizeof m.job_title, title);
    safe_copy(m.job_status, sizeof m.job_status, status);
    m.setup_error_shown[0] = '\0';
    m.setup_error_countdown = 0;
    if (start_thread(&job)) return true;
    thread_failed(m);
    return false;
}

bool prep_job_done() {
    std::lock_guard<std::mutex> hold(g_prep_lock);
    return g_prep_job.done != 0;
}

void launcher_worker_fail_thread_start(bool fail) { g_fail_thread_start = fail; }

extern "C" {

int prep_thread_main(PrepJob* job) {
    job->output[0] = '\0';
    job->message[0] = '\0';
    job->result = 0;
    const PrepJobCalls& c = job->calls;
    static const char* const missing[] = {"No prepare callback.",         "No rebuild callback.",
                                          "No toolchain ensure callback.", "No PGO optimize callback.",
                                          "No FMV timing optimize callback.", "No BIOS prepare callback."};
    const char* archive = job->toolchain_archive[0] ? job->toolchain_archive : nullptr;
    bool called = true;
    switch (job->kind) {
    case PREP_DISC:
    case PREP_REBUILD:
    case PREP_PGO:
    case PREP_FMV_TIMING:
        if (c.job) {
            job->result = c.job(job->input_path, job->output, sizeof job->output, job->message, sizeof job->message,
                                prep_progress_cb, job) != 0;
        } else if (job->kind == PREP_DISC && c.prepare_plain) {
            job->result = c.prepare_plain(job->input_path, job->output, sizeof job->output, job->message,
                                          sizeof job->message) != 0;
        } else {
            called = false;
        }
        break;
    case PREP_TOOLCHAIN:
        if (c.toolchain_ensure) {
            job->result = c.toolchain_ensure(job->toolchain_mode, archive, job->message, sizeof job->message,
                                             prep_progress_cb, job) != 0;
            if (job->result) safe_copy(job->output, sizeof job->output, "ok");
        } else {
            called = false;
        }
        break;
    case PREP_BIOS:
        if (c.bios_prepare) {
            job->result = c.bios_prepare(job->input_path, job->message, sizeof job->message, prep_progress_cb, job) != 0;
            if (job->result) safe_copy(job->output, sizeof job->output, "ok");
        } else {
            called = false;
        }
        break;
    case PREP_MOD_IMPORT:
        if (c.import_resource) {
            job->result = c.import_resource(c.provider_user, job->package_id, job->feature_id, job->resource_id,
                                            job->source_file, job->input_path, prep_progress_cb, job, job->message,
                                            sizeof job->message);
        }
        break;
    default: break;
    }
    if (!called && job->kind >= 0 && job->kind <= PREP_BIOS) {
        safe_copy(job->message, sizeof job->message, missing[job->kind]);
    }
    // Whatever the host wrote, the texts stay terminated.
    job->output[sizeof job->output - 1] = '\0';
    job->message[sizeof job->message - 1] = '\0';
    std::lock_guard<std::mutex> hold(g_prep_lock);
    job->done = 1;
    g_worker_running = false;
    return 0;
}

void prep_progress_cb(void* opaque, float progress, const char* text) {
    PrepJob* job = static_cast<PrepJob*>(opaque);
    if (!job) return;
    std::lock_guard<std::mutex> hold(g_prep_lock);
    job->progress = progress;
    if (text && text[0]) safe_copy(job->progress_text, sizeof job->progress_text, text);
    job->progress_changed = 1;
}

void launcher_model_poll_prepare_disc(LauncherModel* model) {
    if (!model || !model->job_running) return;
    LauncherModel& m = *model;
    m.job_pulse += 0.02f;
    if (m.job_pulse > 1.0f) m.job_pulse = 0.0f;

    char output[RECOMP_LAUNCHER_PATH_BYTES], message[640];
    int kind = 0, result = 0;
    {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        PrepJob& job = g_prep_job;
        if (job.model != model) return;
        if (job.progress_changed) {
            if (job.progress >= 0.0f) m.job_progress = job.progress;
            if (job.progress_text[0]) safe_copy(m.job_status, sizeof m.job_status, job.progress_text);
            job.progress_changed = 0;
        }
        if (!job.done) return;
        safe_copy(output, sizeof output, job.output);
        safe_copy(message, sizeof message, job.message);
        kind = job.kind;
        result = job.result;
        job.model = nullptr;
    }

    m.job_running = false;
    m.job_progress = -1.0f;
    const bool builds = kind == PREP_DISC || kind == PREP_REBUILD || kind == PREP_PGO || kind == PREP_FMV_TIMING;
    const bool ok = result != 0 && (!builds || output[0]);
    switch (kind) {
    case PREP_MOD_IMPORT:
        m.job_title[0] = '\0';
        m.job_status[0] = '\0';
        safe_copy(m.mod_import_line, sizeof m.mod_import_line,
                  ok ? "Content imported. Changes apply on PLAY."
                     : lm_text_or(message, "Content import failed; previous selection retained."));
        break;
    case PREP_TOOLCHAIN:
        m.job_title[0] = '\0';
        if (ok) {
            m.tools_ready = true;
            m.update_offered = false;
            m.update_skipped = false;
            m.toolchain_step_passed = 1;
            m.setup_error[0] = '\0';
            safe_copy(m.job_status, sizeof m.job_status, "Build tools ready \u2014 continue with BIOS and disc.");
        } else {
            m.job_status[0] = '\0';
            safe_copy(m.setup_error, sizeof m.setup_error, lm_text_or(message, "Toolchain install failed."));
        }
        break;
    case PREP_BIOS:
        m.job_title[0] = '\0';
        if (ok) {
            if (m.bios_rollback_armed) launcher_bios_drop_rollback(&m);
            launcher_model_refresh_bios_status(&m);
            m.setup_error[0] = '\0';
            safe_copy(m.job_status, sizeof m.job_status, lm_text_or(m.host ? m.host->bios_ready_text : nullptr, "BIOS ready."));
        } else {
            if (m.bios_rollback_armed) launcher_bios_roll_back(&m);
            m.job_status[0] = '\0';
            safe_copy(m.setup_error, sizeof m.setup_error, lm_text_or(message, "BIOS prepare failed."));
        }
        reopen_setup(m);
        break;
    case PREP_DISC: apply_disc(m, ok, output, message); break;
    default: apply_build(m, kind, ok, output, message); break;
    }
}

void launcher_model_start_pending_mod_import(LauncherModel* model) {
    if (!model || !model->job_running) return;
    {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        if (g_prep_job.model != model || !g_prep_job.import_pending) return;
        g_prep_job.import_pending = 0;
    }
    model->setup_error_shown[0] = '\0';
    model->setup_error_countdown = 0;
    if (start_thread(&g_prep_job)) return;
    thread_failed(*model);
    safe_copy(model->mod_import_line, sizeof model->mod_import_line, "Failed to start prepare thread.");
}

}  // extern "C"
