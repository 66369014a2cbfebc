// Smallest form of the mods pages' resource picker the lobby's "Mod files
// needed" dialog calls, until its own file lands: it picks nothing.
#pragma once

#include "launcher/launcher_c_api.h"

#include <functional>

struct LauncherModel;

void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const RecompLauncherCModResource& resource,
                               std::function<void(const char* path, bool stored)> done);
