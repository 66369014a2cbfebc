// The Features tab of the Mods view (every feature of every installed
// package, grouped, sorted and searchable, with a detail pane of credits,
// options, files and validation findings) and Quick Mods, the compact
// checklist of the features the player chose to show on the save card.
// UI thread only, inside an ImGui frame.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/ui/theme.h"

#include <cstdint>

struct LauncherModel;

struct ModFeatureListItem {
    int32_t index;  // in the provider's list
    RecompLauncherCModFeature feature;
};

void draw_mod_features(LauncherModel* model, const LauncherTheme& theme);
void draw_quick_mods(LauncherModel* model, const LauncherTheme& theme);
// The search: the whole query, case-folded, within the feature's words.
bool mod_feature_text_matches(const char* query, const RecompLauncherCModFeature& feature);
// group, label, package id, id, byte-wise.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b);
// "Disable all": switches every listed enabled feature off, or none of them.
void mod_disable_all_features(LauncherModel* model);
