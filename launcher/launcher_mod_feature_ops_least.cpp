// Smallest form of the feature operations: see launcher_mod_feature_ops_least.h.
#include "launcher/launcher_mod_feature_ops_least.h"

#include "launcher/launcher_model.h"

#include <cstdio>

void mod_note_error(LauncherModel* model) {
    const RecompLauncherCModProvider* p = model ? model->mod_provider : nullptr;
    const char* why = p && p->error ? p->error(p->user) : nullptr;
    if (model && why && why[0]) std::snprintf(model->mods_status, sizeof model->mods_status, "%s", why);
}

void prompt_missing_mod_resources(LauncherModel*, const std::string&, const std::string&, int) {}

void pick_mod_feature_resource(LauncherModel*, const char*, const char*, const RecompLauncherCModResource&,
                               std::function<void(const char*, bool)>) {}

void draw_mod_feature_option(LauncherModel*, const RecompLauncherCModFeature&, const RecompLauncherCModOption&) {}
