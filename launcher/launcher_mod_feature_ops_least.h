// Smallest form of the mods pages' feature operations the lobby's mod
// dialogs call, until their own file lands: the resource picker picks
// nothing, no resource is prompted for, options draw nothing, and a mod
// failure leaves the provider's error text in the Mods status line.
#pragma once

#include "launcher/launcher_c_api.h"

#include <functional>
#include <string>

struct LauncherModel;

void mod_note_error(LauncherModel* model);
void prompt_missing_mod_resources(LauncherModel* model, const std::string& package_id, const std::string& feature_id,
                                  int start);
void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const RecompLauncherCModResource& resource,
                               std::function<void(const char* path, bool stored)> done);
void draw_mod_feature_option(LauncherModel* model, const RecompLauncherCModFeature& feature,
                             const RecompLauncherCModOption& option);
