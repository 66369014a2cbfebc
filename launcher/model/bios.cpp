#include "launcher/model/bios.h"

#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"
#include "launcher/model/worker.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* content_of(const LauncherModel& m) { return m.rom_chosen ? m.rom_path : ""; }

bool has_check(const LauncherModel& m) { return m.host && (m.host->bios_verify_ex || m.host->bios_verify); }

// The host's judgement of one path (the context check first); false when
// there is no check or it gave no answer.
bool check(const LauncherModel& m, const char* path, RecompLauncherCBiosVerify* out) {
    *out = RecompLauncherCBiosVerify{};
    const RecompLauncherCGameInfo* g = m.host;
    if (!g) return false;
    int answered = 0;
    if (g->bios_verify_ex) answered = g->bios_verify_ex(g->bios_verify_user, path, content_of(m), out);
    else if (g->bios_verify) answered = g->bios_verify(path, out);
    out->status[sizeof out->status - 1] = '\0';
    return answered != 0;
}

bool requires_named_file(const LauncherModel& m) {
    return m.host && m.host->required_system_file && m.host->required_system_file[0];
}

bool setup_switch(const LauncherModel& m) { return m.setup_enabled; }

bool disc_platform(const LauncherModel& m) { return m.system_profile && m.system_profile->disc_platform; }

void commit_path(LauncherModel& m, const char* path) {
    safe_copy(m.settings.bios_path, sizeof m.settings.bios_path, path);
    m.bios_pending[0] = '\0';
    m.bios_rollback_armed = false;
    m.bios_previous[0] = '\0';
    launcher_model_refresh_bios_status(&m);
    lm_persist_setup_sidecars(&m);
}

// The full path of a pick, as the player's file system names it; kept
// whole, since a cut path names another file.
std::string full_path(const char* path) {
    if (!path || !path[0]) return {};
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : p.lexically_normal().string();
}

// A path longer than the settings record holds is refused with a word; the
// choice before it stays.
bool refuse_too_long(LauncherModel& m, const std::string& path) {
    if (path.size() < sizeof m.settings.bios_path) return false;
    safe_copy(m.bios_status, sizeof m.bios_status, kLmPathTooLong);
    m.bios_refused = true;
    return true;
}

// What happens once a BIOS switch that needs preparation is accepted.
void follow_up(LauncherModel& m, bool from_step_two) {
    if (m.job_running) return;
    if (!from_step_two && !setup_switch(m)) {
        if (m.bios_rollback_armed) launcher_bios_roll_back(&m);
        m.regen_from_setup = false;
        return;
    }
    m.setup_open = false;
    m.bios_switch_prompt_open = false;
    m.bios_play_prompt_open = false;
    if (m.bios_prepare && m.settings.bios_path[0]) {
        launcher_model_begin_bios_prepare(&m);
        return;
    }
    const RecompLauncherCGameInfo* g = m.host;
    if (g && g->setup_has_toolchain) {
        if (m.toolchain_ready && m.toolchain_ready()) m.tools_ready = true;
        if (!m.tools_ready) {
            if (m.regen_from_setup || g->setup_requires_build) {
                m.setup_open = true;
                m.toolchain_step_passed = 0;
                m.regen_from_setup = false;
                return;
            }
            if (m.bios_rollback_armed) launcher_bios_roll_back(&m);
            return;
        }
    }
    if (m.rom_chosen && m.rom_path[0] && (m.prepare_with_progress || (g && g->prepare_disc))) {
        lm_persist_setup_sidecars(&m);
        launcher_model_start_prepare_disc(&m, m.rom_path);
        return;
    }
    if (m.bios_rollback_armed) launcher_bios_roll_back(&m);
    m.setup_open = true;
    m.toolchain_step_passed = 1;
    m.regen_from_setup = false;
}

}  // namespace

extern "C" {

bool launcher_model_bios_applies(const LauncherModel* model) {
    return model && model->bios_applies && !model->bios_built_in;
}

bool launcher_model_bundled_bios_offered(const LauncherModel* model) { return model && model->bios_bundled; }

bool launcher_model_bios_missing(const LauncherModel* model) {
    return model && model->bios_applies && !model->bios_built_in && !model->bios_usable;
}

bool launcher_model_own_bios_refused(const LauncherModel* model) {
    return model && !model->bios_applies && model->bios_profile_state > 1 && !model->bios_usable;
}

bool launcher_model_setup_bios_blocks_generate(const LauncherModel* model) {
    return model && model->bios_applies && !model->bios_bundled && !model->bios_usable && !model->bios_needs_prep;
}

bool launcher_model_bios_blocks_play(const LauncherModel* model) {
    if (!model || !model->bios_applies || model->job_running) return false;
    const LauncherModel& m = *model;
    if (!m.rom_chosen || std::strcmp(m.rom_size_text, "--") == 0 || !m.rom_size_text[0]) return false;
    if (disc_platform(m) && (m.disc_verdict == 0 || m.disc_verdict == 3)) return false;
    if (!m.settings.bios_path[0]) return false;
    if (requires_named_file(m)) return m.bios_needs_prep;
    return m.bios_needs_prep || !m.bios_usable;
}

bool launcher_model_setup_needs_bios_regen(const LauncherModel* model) {
    return model && model->setup_enabled && model->bios_applies && model->settings.bios_path[0] &&
           model->bios_needs_prep;
}

bool launcher_model_bios_prepare_available(const LauncherModel* model) {
    return model && model->setup_enabled && model->bios_prepare;
}

const char* launcher_model_bios_prepare_title(const LauncherModel* model) {
    return lm_text_or(model && model->host ? model->host->bios_prepare_title : nullptr, "Prepare this BIOS");
}

const char* launcher_model_bios_prepare_note(const LauncherModel* model) {
    return lm_text_or(model && model->host ? model->host->bios_prepare_note : nullptr,
                   "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on "
                   "this machine, once; no disc or rebuild is needed. Or switch back to Zovirarodu to play now.");
}

const char* launcher_model_bios_prepare_button(const LauncherModel* model) {
    return lm_text_or(model && model->host ? model->host->bios_prepare_button : nullptr, "Prepare BIOS");
}

const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* model) {
    if (!launcher_model_setup_needs_bios_regen(model)) return nullptr;
    const LauncherModel& m = *model;
    if (m.job_running) return "Wait for the current job to finish";
    if (m.bios_prepare) return nullptr;
    if (!m.prepare_with_progress && !(m.host && m.host->prepare_disc)) {
        return "Generate is unavailable (project/SDK not found)";
    }
    if (!m.rom_chosen || !m.rom_path[0] || std::strcmp(m.rom_size_text, "--") == 0) return "Select a disc image first";
    if (m.disc_count > 1 && launcher_model_discs_ready_count(&m) < m.disc_count) {
        return "Locate every disc of the set first";
    }
    if (disc_platform(m) && (m.disc_verdict == 0 || m.disc_verdict == 3)) return "Disc image not accepted";
    return nullptr;
}

bool launcher_model_can_start_bios_regen(const LauncherModel* model) {
    return launcher_model_setup_needs_bios_regen(model) && !launcher_model_setup_bios_regen_blocker(model);
}

void launcher_model_refresh_bios_status(LauncherModel* model) {
    if (!model) return;
    LauncherModel& m = *model;
    m.bios_usable = m.bios_recognised = m.bios_needs_prep = false;
    m.bios_bundled = true;
    m.bios_built_in = false;
    m.bios_refused = false;
    m.bios_status[0] = '\0';
    m.bios_profile_state = 0;
    m.bios_detail[0] = '\0';
    m.bios_image[0] = '\0';
    if (!m.bios_applies) {
        m.bios_usable = true;
        // Nothing to choose, but the build's own BIOS may still be refused
        // at the start: the host's word on it decides PLAY.
        RecompLauncherCBiosVerify v{};
        if (has_check(m) && check(m, "", &v) && v.profile_state) {
            v.detail[sizeof v.detail - 1] = '\0';
            m.bios_profile_state = v.profile_state;
            m.bios_usable = v.usable != 0;
            safe_copy(m.bios_status, sizeof m.bios_status, v.status);
            safe_copy(m.bios_detail, sizeof m.bios_detail, v.detail);
            v.image[sizeof v.image - 1] = '\0';
            safe_copy(m.bios_image, sizeof m.bios_image, v.image);
        }
        return;
    }
    const char* path = m.settings.bios_path;
    RecompLauncherCBiosVerify v{};
    if (has_check(m)) {
        const bool answered = check(m, "", &v);
        if (answered) m.bios_bundled = v.usable || v.built_in;
        if (!path[0]) {
            if (!answered) {
                safe_copy(m.bios_status, sizeof m.bios_status, "BIOS verification failed.");
                return;
            }
            m.bios_usable = v.usable || v.built_in;
            m.bios_built_in = v.built_in != 0;
            m.bios_recognised = v.recognised != 0;
            m.bios_needs_prep = false;
            const bool zovirarodu = !v.status[0] && m.bios_usable && !requires_named_file(m);
            safe_copy(m.bios_status, sizeof m.bios_status, zovirarodu ? "Using Zovirarodu." : v.status);
            return;
        }
    } else {
        if (!path[0]) {
            m.bios_usable = true;
            safe_copy(m.bios_status, sizeof m.bios_status, "Using Zovirarodu.");
        } else if (lm_file_opens(path)) {
            m.bios_usable = true;
        } else {
            safe_copy(m.bios_status, sizeof m.bios_status, "BIOS file not found.");
        }
        return;
    }
    if (!check(m, path, &v)) {
        safe_copy(m.bios_status, sizeof m.bios_status, "BIOS verification failed.");
        return;
    }
    m.bios_built_in = v.built_in != 0;
    m.bios_usable = v.usable || v.built_in;
    m.bios_recognised = v.recognised != 0;
    m.bios_needs_prep = v.needs_preparation != 0;
    safe_copy(m.bios_status, sizeof m.bios_status, v.status);
}

void launcher_model_request_bios_path(LauncherModel* model, const char* path) {
    if (!model) return;
    LauncherModel& m = *model;
    const std::string candidate = full_path(path);
    if (refuse_too_long(m, candidate)) return;
    const char* current = m.settings.bios_path;
    if (candidate.empty() && !current[0]) return;
    if (!candidate.empty() && current[0] && lm_streq_ci(candidate.c_str(), current)) return;
    if (candidate.empty() || !has_check(m)) {
        commit_path(m, candidate.c_str());
        return;
    }
    RecompLauncherCBiosVerify v{};
    if (!check(m, candidate.c_str(), &v)) {
        v = RecompLauncherCBiosVerify{};
        v.needs_preparation = 1;
        safe_copy(v.status, sizeof v.status, "BIOS verification failed.");
    }
    if ((v.usable || v.built_in) && !v.needs_preparation) {
        commit_path(m, candidate.c_str());
        return;
    }
    if (!v.needs_preparation) {
        safe_copy(m.bios_status, sizeof m.bios_status, lm_text_or(v.status, "That file is not a usable BIOS."));
        m.bios_refused = true;
        return;
    }
    safe_copy(m.bios_pending, sizeof m.bios_pending, candidate.c_str());
    char status[256];
    safe_copy(status, sizeof status,
              lm_text_or(v.status, "This retail BIOS is not compiled into the current build. Generate & rebuild to add "
                                "it (or Use Zovirarodu)."));
    safe_copy(m.bios_status, sizeof m.bios_status, status);
    if (m.setup_open) {
        if (!m.bios_rollback_armed) {
            safe_copy(m.bios_previous, sizeof m.bios_previous, current);
            m.bios_rollback_armed = true;
        }
        safe_copy(m.settings.bios_path, sizeof m.settings.bios_path, candidate.c_str());
        launcher_model_refresh_bios_status(&m);
        if (!m.bios_status[0]) safe_copy(m.bios_status, sizeof m.bios_status, status);
    } else {
        m.bios_switch_prompt_open = true;
    }
}

void launcher_model_bios_confirm_accept(LauncherModel* model) {
    if (!model || model->job_running) return;
    LauncherModel& m = *model;
    m.bios_switch_prompt_open = false;
    safe_copy(m.bios_previous, sizeof m.bios_previous, m.settings.bios_path);
    safe_copy(m.settings.bios_path, sizeof m.settings.bios_path, m.bios_pending);
    m.bios_rollback_armed = true;
    launcher_model_refresh_bios_status(&m);
    follow_up(m, false);
}

void launcher_model_bios_confirm_cancel(LauncherModel* model) {
    if (!model) return;
    LauncherModel& m = *model;
    m.bios_switch_prompt_open = false;
    m.bios_pending[0] = '\0';
    if (m.regen_from_setup) {
        m.regen_from_setup = false;
        m.setup_open = true;
    }
    launcher_model_refresh_bios_status(&m);
}

void launcher_model_bios_play_prompt(LauncherModel* model) {
    if (model) model->bios_play_prompt_open = true;
}

void launcher_model_bios_play_use_zovirarodu(LauncherModel* model) {
    if (!model) return;
    model->bios_play_prompt_open = false;
    launcher_model_request_bios_path(model, nullptr);
}

void launcher_model_bios_play_cancel(LauncherModel* model) {
    if (model) model->bios_play_prompt_open = false;
}

void launcher_model_bios_play_generate(LauncherModel* model) {
    if (!model || model->job_running) return;
    model->bios_play_prompt_open = false;
    follow_up(*model, false);
}

void launcher_model_setup_start_bios_regen(LauncherModel* model) {
    if (!model || !launcher_model_setup_needs_bios_regen(model) || launcher_model_setup_bios_regen_blocker(model)) {
        return;
    }
    if (model->setup_open) model->regen_from_setup = true;
    if (model->job_running) return;
    follow_up(*model, true);
}

void launcher_model_begin_bios_prepare(LauncherModel* model) {
    if (!model || model->job_running || !model->bios_prepare || !model->settings.bios_path[0]) return;
    const RecompLauncherCGameInfo* g = model->host;
    char title[128];
    safe_copy(title, sizeof title, lm_text_or(g ? g->bios_prepare_title : nullptr, "Prepare this BIOS"));
    prep_start(model, PREP_BIOS, model->settings.bios_path, title,
               lm_text_or(g ? g->bios_prepare_status : nullptr, "Compiling your BIOS for this build\u2026"));
}

void launcher_model_set_bios_path(LauncherModel* model, const char* path) {
    if (!model) return;
    const std::string candidate = full_path(path);
    if (!refuse_too_long(*model, candidate)) commit_path(*model, candidate.c_str());
}

void launcher_bios_drop_rollback(LauncherModel* model) {
    if (!model) return;
    model->bios_pending[0] = '\0';
    model->bios_previous[0] = '\0';
    model->bios_rollback_armed = false;
    lm_persist_setup_sidecars(model);
}

void launcher_bios_roll_back(LauncherModel* model) {
    if (!model) return;
    char previous[RECOMP_LAUNCHER_PATH_BYTES];
    safe_copy(previous, sizeof previous, model->bios_previous);
    commit_path(*model, previous);
}

}  // extern "C"
