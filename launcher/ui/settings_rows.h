// Settings rows whose look and behaviour are their own (full-screen mode,
// run-ahead, window scale, the VSync row a mod overrides, the aspect
// cycle, the render-pipeline switches, the audio-buffer slider), the two
// picture presets of the PlayStation settings page, and the look-ups the
// settings and mods pages use to find the built-in mods' features. UI thread.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <string>
#include <vector>

inline constexpr const char* kPsxSettingsPackage = "psx.runtime.settings";

// One option value a preset sets (a null feature: any feature of the package).
struct PsxPresetValue {
    const char* package;
    const char* feature;
    const char* option;
    const char* faithful;
    const char* best;
};
// A feature a preset switches on or off, the same for both presets.
struct PsxPresetSwitch {
    const char* package;
    const char* feature;
    int enabled;
};
extern const PsxPresetValue kPsxPreset[14];
extern const PsxPresetValue kPsxPresetModResolution;
extern const PsxPresetSwitch kPsxPresetSwitches[3];
extern const PsxPresetSwitch kPsxPresetModResolutionSwitch;

// ---- Rows ----
void row_fullscreen(LauncherModel* model, const LauncherTheme& theme);
void row_run_ahead(LauncherModel* model, const LauncherTheme& theme);
void row_window_scale(LauncherModel* model, const LauncherTheme& theme);
// True when a mod forces VSync off and the read-only row was drawn.
bool draw_vsync_overridden_row(LauncherModel* model, const LauncherTheme& theme);
void draw_aspect_row(LauncherModel* model, const LauncherTheme& theme);
void draw_render_pipeline_controls(LauncherModel* model, const LauncherTheme& theme);
// 20..180 ms in 5 ms steps; true when the value changed this frame.
bool draw_audio_buffer_slider(const char* id, int& value_ms);
// The slider's step (0..32) for a stored value, and the tag shown with it.
int audio_buffer_step(int value_ms);
const char* audio_buffer_tag(int value_ms);

// ---- Look-ups ----
bool psx_feature(const LauncherModel* model, const char* package_id, const char* feature_id,
                 RecompLauncherCModFeature& out);
bool psx_has_pgxp_page(const LauncherModel* model);
std::vector<std::string> psx_page_headings(const LauncherModel* model, const char* feature_id);
const char* launcher_settings_group(const char* package_id);
bool is_ps2_host(const LauncherModel* model);

// ---- Presets ----
bool psx_preset_entry(const LauncherModel* model, const PsxPresetValue& value, RecompLauncherCModFeature& feature_out,
                      RecompLauncherCModOption& option_out);
bool psx_preset_available(const LauncherModel* model);
void psx_apply_preset(LauncherModel* model, bool best);
// Whether the mods' values and switches are as the preset sets them.
bool psx_preset_mods_match(const LauncherModel* model, bool best);
// 0 Faithful, 1 Best, -1 Custom: the mods and the renderer, aspect, view
// mode, interpolation and frame-generation settings together.
int psx_current_preset(const LauncherModel* model);
