// Smallest form of the mods pages' option row and feature switch: see
// launcher_mod_pages_least.h. Each block is one function.
#include "launcher/launcher_mod_pages_least.h"

#include "launcher/launcher_assets.h"
#include "launcher/launcher_draw.h"
#include "launcher/launcher_model.h"

#include <imgui.h>

#include <cstdio>

void draw_mod_feature_option(LauncherModel*, const RecompLauncherCModFeature&, const RecompLauncherCModOption& option) {
    const LauncherTheme* th = g_th;
    if (!th) return;
    row_label_right(option.label[0] ? option.label : option.id, *th, 150.0f);
    ImGui::TextUnformatted(option.value);
}

void change_mod_feature(LauncherModel* model, const RecompLauncherCModFeature& feature, bool enabled) {
    const RecompLauncherCModProvider* p = model ? model->mod_provider : nullptr;
    if (!p || !p->feature_enable || !p->feature_enable(p->user, feature.package_id, feature.id, enabled ? 1 : 0))
        mod_note_error(model);
}

void mod_note_error(LauncherModel* model) {
    if (!model) return;
    const RecompLauncherCModProvider* p = model->mod_provider;
    const char* e = p && p->error ? p->error(p->user) : nullptr;
    std::snprintf(model->mods_status, sizeof model->mods_status, "%s",
                  e && e[0] ? e : launcher_i18n_text("The mod operation failed."));
}

void draw_quick_mods(LauncherModel*, const LauncherTheme&) {}
