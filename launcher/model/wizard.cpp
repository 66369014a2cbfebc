#include "launcher/model/wizard.h"

#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/worker.h"

#include <cstring>

namespace {

bool disc_platform(const LauncherModel& m) { return m.system_profile && m.system_profile->disc_platform; }

bool has_toolchain_step(const LauncherModel& m) { return m.host && m.host->setup_has_toolchain; }

bool offers_disc_preparation(const LauncherModel& m) {
    return m.prepare_with_progress || (m.host && m.host->prepare_disc);
}

bool update_pending(const LauncherModel& m) { return m.update_offered && !m.update_skipped; }

void report_tools(LauncherModel& m) {
    m.tools_ready = true;
    m.toolchain_step_passed = 1;
    m.setup_error[0] = '\0';
    safe_copy(m.job_status, sizeof m.job_status,
              m.use_system_tools ? "Using existing build tools." : "Using existing portable toolchain.");
}

void fill_toolchain(PrepJob& job, const LauncherModel& m) {
    if (!m.download_tools) safe_copy(job.toolchain_archive, sizeof job.toolchain_archive, m.toolchain_archive);
    if (m.download_tools && !m.use_system_tools) job.toolchain_mode = update_pending(m) ? 2 : 1;
}

bool content_accepted(const LauncherModel& m) {
    if (disc_platform(m)) return m.disc_verdict != 0 && m.disc_verdict != 3;
    return m.rom_verdict == 1 || m.rom_verdict == 2;
}

// One of the two optimisation builds, once confirmed.
void start_optimisation(LauncherModel& m, int kind, const char* title, const char* status, const char* no_content) {
    if (!m.rom_path[0]) {
        safe_copy(m.setup_error, sizeof m.setup_error, no_content);
        return;
    }
    prep_start(&m, kind, m.rom_path, title, status);
}

}  // namespace

void launcher_wizard_init(LauncherModel* model) {
    LauncherModel& m = *model;
    m.setup_open = false;
    m.job_running = false;
    m.job_progress = -1.0f;
    m.download_tools = true;
    m.toolchain_step_passed = 0;
    const RecompLauncherCGameInfo* g = m.host;
    if (!g || !g->setup_has_toolchain) {
        m.tools_ready = false;
        m.update_offered = false;
        m.toolchain_note[0] = m.toolchain_installed[0] = m.toolchain_latest[0] = '\0';
    }
    launcher_model_refresh_bios_status(&m);
    if (m.setup_enabled) {
        const bool bios_not_ready = m.bios_applies && !m.bios_usable;
        m.setup_open = !m.rom_chosen || !content_accepted(m) || bios_not_ready || (g && g->setup_needed);
    }
    if (m.setup_enabled && g && g->setup_has_toolchain) {
        m.tools_ready = m.toolchain_ready && m.toolchain_ready();
        if (g->toolchain_repair_note) safe_copy(m.toolchain_note, sizeof m.toolchain_note, g->toolchain_repair_note());
        if (g->toolchain_update_available) {
            m.update_offered = g->toolchain_update_available(m.toolchain_installed, sizeof m.toolchain_installed,
                                                             m.toolchain_latest, sizeof m.toolchain_latest) != 0;
            m.toolchain_installed[sizeof m.toolchain_installed - 1] = '\0';
            m.toolchain_latest[sizeof m.toolchain_latest - 1] = '\0';
        }
        m.toolchain_step_passed = m.tools_ready && !update_pending(m) ? 1 : 0;
    }
}

extern "C" {

bool launcher_model_can_advance_toolchain(const LauncherModel* model) {
    if (!model || !has_toolchain_step(*model)) return true;
    const LauncherModel& m = *model;
    if (m.job_running) return false;
    if (m.tools_ready && !update_pending(m)) return true;
    return m.download_tools || m.toolchain_archive[0];
}

bool launcher_model_setup_media_confirm_only(const LauncherModel* model) {
    return model && model->setup_enabled && !(model->host && model->host->setup_requires_build) &&
           offers_disc_preparation(*model);
}

bool launcher_model_can_finish_setup(const LauncherModel* model) {
    if (!model || model->job_running) return false;
    const LauncherModel& m = *model;
    if (!m.rom_chosen || !m.rom_path[0]) return false;
    if (m.bios_applies && !m.bios_usable) return false;
    if (m.disc_count > 1 && launcher_model_discs_ready_count(&m) < m.disc_count) return false;
    if (m.host && m.host->setup_requires_build && !m.setup_media_ready) return false;
    if (disc_platform(m)) {
        if (m.disc_verdict == 0 || m.disc_verdict == 3) return false;
        if (m.netplay_client && !m.disc_tracks_confirmed) return false;
    }
    return true;
}

bool launcher_model_can_open_mods(const LauncherModel* model) {
    if (!model || model->regional_handoff || model->job_running) return false;
    if (!disc_platform(*model)) return true;
    return model->rom_chosen && model->rom_path[0] && model->disc_verdict == 1;
}

bool launcher_model_setup_error_reveal(LauncherModel* model) {
    if (!model) return false;
    LauncherModel& m = *model;
    if (!m.setup_error[0]) {
        m.setup_error_shown[0] = '\0';
        m.setup_error_countdown = 0;
        return false;
    }
    if (std::strcmp(m.setup_error, m.setup_error_shown) != 0) {
        safe_copy(m.setup_error_shown, sizeof m.setup_error_shown, m.setup_error);
        m.setup_error_countdown = 1;
        return true;
    }
    if (m.setup_error_countdown > 0) {
        --m.setup_error_countdown;
        return true;
    }
    return false;
}

void launcher_model_finish_setup(LauncherModel* model) {
    if (!launcher_model_can_finish_setup(model)) return;
    lm_persist_setup_sidecars(model);
    model->setup_open = false;
    model->job_status[0] = '\0';
    model->setup_error[0] = '\0';
}

void launcher_model_start_ensure_toolchain(LauncherModel* model) {
    if (!model || model->job_running) return;
    LauncherModel& m = *model;
    if (!has_toolchain_step(m)) {
        m.tools_ready = true;
        m.toolchain_step_passed = 1;
        return;
    }
    const bool update = update_pending(m);
    if (m.tools_ready && !update) {
        report_tools(m);
        return;
    }
    if (!m.tools_ready && m.toolchain_ready && m.toolchain_ready()) {
        m.tools_ready = true;
        if (!update) {
            report_tools(m);
            return;
        }
    }
    if (!m.toolchain_ensure) {
        safe_copy(m.setup_error, sizeof m.setup_error, "Toolchain install is not available in this build.");
        return;
    }
    if (!m.download_tools && !m.toolchain_archive[0]) {
        safe_copy(m.setup_error, sizeof m.setup_error,
                  "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
        return;
    }
    const char* title = update ? "Updating build tools\u2026" : "Installing build tools\u2026";
    const char* status = update ? "Downloading toolchain update\u2026" : "Downloading portable cmake/clang\u2026";
    if (m.use_system_tools) {
        title = "Checking build tools\u2026";
        status = "Checking for CMake, Ninja, Python 3 and Clang or GCC\u2026";
    } else if (!m.download_tools) {
        status = "Installing toolchain from zip\u2026";
    }
    prep_start(&m, PREP_TOOLCHAIN, "", title, status, fill_toolchain);
}

void launcher_model_skip_toolchain_update(LauncherModel* model) {
    if (!model || !has_toolchain_step(*model) || !model->tools_ready || !model->update_offered) return;
    model->update_skipped = true;
    model->toolchain_step_passed = 1;
    model->setup_error[0] = '\0';
    safe_copy(model->job_status, sizeof model->job_status, "Keeping current toolchain \u2014 continue with BIOS and disc.");
}

void launcher_model_start_prepare_disc(LauncherModel* model, const char* path) {
    if (!model || model->job_running || !offers_disc_preparation(*model) || !path || !path[0]) return;
    LauncherModel& m = *model;
    // A path the content path cannot hold is refused whole, never cut.
    if (std::strlen(path) >= sizeof m.rom_path) {
        safe_copy(m.setup_error, sizeof m.setup_error, kLmPathTooLong);
        return;
    }
    char input[sizeof m.rom_path];
    safe_copy(input, sizeof input, path);
    if (!m.rom_chosen || std::strcmp(m.rom_path, input) != 0) launcher_model_set_rom(&m, input);
    lm_persist_setup_sidecars(&m);
    prep_start(&m, PREP_DISC, input, "", lm_text_or(m.host ? m.host->generate_status : nullptr, "Preparing disc image\u2026"));
}

void launcher_model_start_rebuild(LauncherModel* model) {
    if (!model || model->job_running || !model->rebuild) return;
    LauncherModel& m = *model;
    if (!m.rom_path[0]) {
        safe_copy(m.setup_error, sizeof m.setup_error, "Select a ROM before rebuilding.");
        return;
    }
    prep_start(&m, PREP_REBUILD, m.rom_path, "", lm_text_or(m.host ? m.host->rebuild_text : nullptr, "Building game\u2026"));
}

void launcher_model_request_pgo_optimize(LauncherModel* model) {
    if (model && !model->job_running && model->optimize) model->pgo_prompt_open = true;
}

void launcher_model_pgo_confirm_cancel(LauncherModel* model) {
    if (model) model->pgo_prompt_open = false;
}

void launcher_model_pgo_confirm_accept(LauncherModel* model) {
    if (!model || model->job_running || !model->optimize) return;
    model->pgo_prompt_open = false;
    start_optimisation(*model, PREP_PGO, "Optimize FMV Playback",
                       lm_text_or(model->host ? model->host->optimize_status : nullptr,
                               "Optimizing FMV (instrument \u2192 train \u2192 rebuild)\u2026"),
                       "Select a disc image before optimizing FMV.");
}

void launcher_model_request_fmv_timing_optimize(LauncherModel* model) {
    if (model && !model->job_running && model->fmv_timing) model->fmv_timing_prompt_open = true;
}

void launcher_model_fmv_timing_confirm_cancel(LauncherModel* model) {
    if (model) model->fmv_timing_prompt_open = false;
}

void launcher_model_fmv_timing_confirm_accept(LauncherModel* model) {
    if (!model || model->job_running || !model->fmv_timing) return;
    model->fmv_timing_prompt_open = false;
    start_optimisation(*model, PREP_FMV_TIMING, "Apply FMV Timing Opt",
                       lm_text_or(model->host ? model->host->fmv_timing_status : nullptr,
                               "Regenerating sources and rebuilding\u2026"),
                       "Select a disc image before applying FMV timing.");
}

void launcher_model_import_mod_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                                        const char* resource_id, const char* source_path) {
    if (!model || model->job_running || !model->mod_provider || !model->mod_provider->import_resource) return;
    LauncherModel& m = *model;
    const char* content = m.prepared_path[0] ? m.prepared_path : m.rom_path;
    if (!content[0]) {
        safe_copy(m.mod_import_line, sizeof m.mod_import_line, "Select your game image before importing content.");
        return;
    }
    auto id_ok = [](const char* id) { return id && std::strlen(id) <= 95; };
    if (!id_ok(package_id) || !id_ok(feature_id) || !id_ok(resource_id) || !source_path || !source_path[0] ||
        std::strlen(source_path) > 1023 || std::strlen(content) > 511) {
        safe_copy(m.mod_import_line, sizeof m.mod_import_line, "The selected resource path is too long or invalid.");
        return;
    }
    if (!prep_claim(&m)) {
        safe_copy(m.mod_import_line, sizeof m.mod_import_line, "Failed to start prepare thread.");
        return;
    }
    PrepJob& job = g_prep_job;
    job.kind = PREP_MOD_IMPORT;
    job.progress = -1.0f;
    job.calls = prep_calls_of(m);
    safe_copy(job.input_path, sizeof job.input_path, content);
    safe_copy(job.source_file, sizeof job.source_file, source_path);
    safe_copy(job.package_id, sizeof job.package_id, package_id);
    safe_copy(job.feature_id, sizeof job.feature_id, feature_id);
    safe_copy(job.resource_id, sizeof job.resource_id, resource_id);
    job.import_pending = 1;
    m.job_running = true;
    m.job_pulse = 0.0f;
    m.job_progress = -1.0f;
    m.setup_error[0] = '\0';
    safe_copy(m.job_title, sizeof m.job_title, "Importing game content");
    safe_copy(m.job_status, sizeof m.job_status, "Checking your files and preparing content...");
}

void launcher_model_launch_request(LauncherModel* model) {
    if (model && model->launch_state == 0) model->launch_state = 1;
}

bool launcher_model_launch_announced(const LauncherModel* model) { return model && model->launch_state != 0; }

bool launcher_model_launch_due(LauncherModel* model) {
    if (!model) return false;
    if (model->launch_state == 1) {
        model->launch_state = 2;
        return false;
    }
    if (model->launch_state == 2 && model->exit_request == 0) {
        model->launch_state = 3;
        return true;
    }
    return false;
}

void launcher_model_launch_finish(LauncherModel* model, bool started) {
    if (model) model->launch_state = started ? 3 : 0;
}

}  // extern "C"
