#include "launcher/ui/settings_rows.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/ui/draw.h"
#include "launcher/model/setting_ops.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"
#include "launcher/mods/mod_feature_ops.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

const PsxPresetValue kPsxPreset[14] = {
    {"psx.enhancement.image-filtering", "image-filtering", "smoothing", "sharp", "smooth"},
    {"psx.enhancement.image-filtering", "image-filtering", "texture_filtering", "nearest", "bilinear"},
    {"psx.enhancement.image-filtering", "image-filtering", "fmv_filtering", "nearest", "bicubic"},
    {kPsxSettingsPackage, nullptr, "video.geometry_correction", "false", "true"},
    {kPsxSettingsPackage, nullptr, "video.perspective_texturing", "false", "true"},
    {kPsxSettingsPackage, nullptr, "video.antialiasing_mode", "off", "fxaa_hq"},
    {kPsxSettingsPackage, nullptr, "video.dithering", "on", "fine"},
    {kPsxSettingsPackage, nullptr, "video.texture_lod", "off", "mipmap"},
    {kPsxSettingsPackage, nullptr, "video.anisotropic_filtering", "1", "16"},
    {kPsxSettingsPackage, nullptr, "video.fmv_chroma_smoothing", "false", "true"},
    {kPsxSettingsPackage, nullptr, "video.accurate_blending", "true", "true"},
    {kPsxSettingsPackage, nullptr, "video.bloom", "0", "0"},
    {kPsxSettingsPackage, nullptr, "video.post_shader", "", ""},
    {kPsxSettingsPackage, nullptr, "video.supersample", "1", "1"},
};
const PsxPresetValue kPsxPresetModResolution{"psx.enhancement.internal-resolution", "internal-resolution",
                                             "resolution", "1x", "4x"};
const PsxPresetSwitch kPsxPresetSwitches[3] = {
    {"psx.enhancement.image-filtering", "image-filtering", 1},
    {"psx.enhancement.pgxp", "pgxp", 0},
    {"psx.enhancement.crt-filter", "crt-filter", 0},
};
const PsxPresetSwitch kPsxPresetModResolutionSwitch{"psx.enhancement.internal-resolution", "internal-resolution", 1};

namespace {

struct Choice {
    int value;
    const char* label;
};
constexpr Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
constexpr Choice kRunAheadChoices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};
constexpr Choice kScaleChoices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};

template <size_t N>
float widest(const Choice (&choices)[N]) {
    float w = 0;
    for (const Choice& c : choices) w = std::max(w, ImGui::CalcTextSize(launcher_i18n_text(c.label)).x);
    return w;
}

template <size_t N>
const char* label_of(const Choice (&choices)[N], int value, const char* fallback) {
    for (const Choice& c : choices)
        if (c.value == value) return launcher_i18n_text(c.label);
    return fallback;
}

// A combo over the table; the chosen value, or `current` when none was chosen.
template <size_t N>
int choice_combo(const char* id, const char* preview, const Choice (&choices)[N], int current) {
    int chosen = current;
    if (ImGui::BeginCombo(id, preview)) {
        for (const Choice& c : choices) {
            if (ImGui::Selectable(launcher_i18n_text(c.label), c.value == current)) chosen = c.value;
            if (c.value == current) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return chosen;
}

template <size_t N>
float row_width(const char* label, const LauncherTheme& th, const Choice (&choices)[N]) {
    return settings_fit_w(label, th, widest(choices), true);
}

void tooltip(const char* text, bool also_disabled) {
    if (item_hovered_delayed(also_disabled)) ImGui::SetTooltip("%s", launcher_i18n_text(text));
}

const RecompLauncherCModProvider* provider(const LauncherModel* m) { return m ? m->mod_provider : nullptr; }

bool same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// The index of a value in the host's internal-resolution list, or -1.
int host_resolution_index(const LauncherModel* m, int value) {
    if (!m || !m->internal_resolution_values) return -1;
    for (int i = 0; i < m->internal_resolution_count; ++i)
        if (m->internal_resolution_values[i] == value) return i;
    return -1;
}
bool host_list(const LauncherModel* m) { return m && m->internal_resolution_values && m->internal_resolution_count > 0; }
bool host_list_has_presets(const LauncherModel* m) {
    return host_resolution_index(m, 1) >= 0 && host_resolution_index(m, 1080) >= 0;
}

bool option_value(const LauncherModel* m, const PsxPresetValue& v, std::string* value) {
    RecompLauncherCModFeature f{};
    RecompLauncherCModOption o{};
    if (!psx_preset_entry(m, v, f, o)) return false;
    o.value[sizeof o.value - 1] = '\0';
    *value = o.value;
    return true;
}

}  // namespace

// ---- Rows ----

void row_fullscreen(LauncherModel* model, const LauncherTheme& th) {
    if (!model) return;
    const float w = row_width("Fullscreen", th, kFullscreenChoices);
    row_label_right("Fullscreen", th, w);
    ImGui::SetNextItemWidth(w);
    const int current = model->settings.fullscreen;
    const int chosen = choice_combo("##fullscreen", launcher_i18n_text(launcher_model_fullscreen_label(model)),
                                    kFullscreenChoices, current);
    if (chosen != current) launcher_model_set_fullscreen(model, chosen);
}

void row_run_ahead(LauncherModel* model, const LauncherTheme& th) {
    if (!model) return;
    const float w = row_width("Run-ahead", th, kRunAheadChoices);
    row_label_right("Run-ahead", th, w);
    ImGui::SetNextItemWidth(w);
    const int current = model->settings.run_ahead;
    const int chosen = choice_combo("##run_ahead", label_of(kRunAheadChoices, current, ""), kRunAheadChoices, current);
    tooltip("Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each frame of "
            "depth\ncosts one extra emulated frame -- start at 1.\n\nLocal only: the runtime turns it off during "
            "netplay,\nwhere a peer's input cannot be predicted.",
            false);
    launcher_model_set_run_ahead(model, chosen);
}

void row_window_scale(LauncherModel* model, const LauncherTheme& th) {
    if (!model) return;
    const bool disabled = model->settings.fullscreen != 0;
    const float w = row_width("Window scale", th, kScaleChoices);
    ImGui::BeginDisabled(disabled);
    row_label_right("Window scale", th, w);
    ImGui::SetNextItemWidth(w);
    const int current = std::max(1, model->settings.window_scale);
    const int chosen = choice_combo("##window_scale", label_of(kScaleChoices, current, "1x"), kScaleChoices, current);
    tooltip("Window scale applies to windowed mode only.", true);
    ImGui::EndDisabled();
    launcher_model_set_scale(model, chosen);
}

bool draw_vsync_overridden_row(LauncherModel* model, const LauncherTheme& th) {
    const char* by = launcher_model_vsync_forced_off_by(model);
    if (!by) return false;
    float content = 0;
    for (const char* l : {"Off", "On", "Adaptive"}) content = std::max(content, ImGui::CalcTextSize(launcher_i18n_text(l)).x);
    if (model->vrr_allowed) content = std::max(content, ImGui::CalcTextSize(launcher_i18n_text("VRR")).x);
    const float w = settings_fit_w("VSync", th, content, true);
    row_label_right("VSync", th, w);
    ImGui::SetNextItemWidth(w);
    ImGui::BeginDisabled(true);
    if (ImGui::BeginCombo("##vsync_overridden", launcher_i18n_text("Off"))) ImGui::EndCombo();
    ImGui::EndDisabled();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(theme_vec4(th.text_muted), "%s %s", launcher_i18n_text("Off while this mod is on:"), by);
    ImGui::PopTextWrapPos();
    return true;
}

namespace {
void widest_label(const char* label, void* user) {
    float* w = static_cast<float*>(user);
    *w = std::max(*w, ImGui::CalcTextSize(launcher_i18n_text(label)).x);
}
}  // namespace

void draw_aspect_row(LauncherModel* model, const LauncherTheme& th) {
    if (!model) return;
    const RecompLauncherCGameInfo* g = model->host;
    if (!(model->aspect_count > 0 || model->aspect_mask != 0)) return;
    const char* label = g && g->aspect_row_label && g->aspect_row_label[0] ? g->aspect_row_label : "Aspect ratio";
    float content = 0;
    launcher_model_each_cycle_label(model, launcher_model_cycle_aspect, launcher_model_aspect_label, widest_label,
                                    &content);
    const float w = settings_fit_w(label, th, content, false);
    const bool experimental = g && g->aspect_experimental;
    const float tag_w = ImGui::CalcTextSize("EXPERIMENTAL").x;
    row_label_right(label, th, experimental ? w + 8 + tag_w : w);
    ImGui::PushID("aspect_ratio");
    if (ImGui::Button(launcher_i18n_text(launcher_model_aspect_label(model)), ImVec2(w, 30)))
        launcher_model_cycle_aspect(model);
    if (g && g->aspect_row_tooltip && g->aspect_row_tooltip[0]) tooltip(g->aspect_row_tooltip, false);
    ImGui::PopID();
    if (experimental) {
        ImGui::SameLine(0.0f, 8.0f);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(theme_vec4(th.warn), "EXPERIMENTAL");
    }
}

void draw_render_pipeline_controls(LauncherModel* model, const LauncherTheme& th) {
    if (!launcher_model_render_pipeline_offered(model)) return;
    RecompLauncherCSettings& s = model->settings;
    const float w = ImGui::GetFrameHeight();
    auto check = [&](const char* label, const char* id, int32_t& field, const char* tip, bool also_disabled) {
        row_label_right(label, th, w);
        bool on = field != 0;
        if (ImGui::Checkbox(id, &on)) field = on ? 1 : 0;
        tooltip(tip, also_disabled);
    };
    check("Render thread", "##render_thread", s.render_thread,
          "Draws on a separate thread so the game keeps running while a frame renders.\nTurn off if you see "
          "stutter or glitches. Applies at next launch.",
          false);
    ImGui::BeginDisabled(!launcher_model_render_pipeline_children_enabled(model));
    check("Present thread", "##present_thread", s.present_thread,
          "Shows finished frames from another thread so waiting for the display never stalls drawing.\nNeeds "
          "Render thread. Applies at next launch.",
          true);
    if (!(model->host && model->host->smooth_motion_hidden))
        check("Smooth motion", "##frame_generation", s.frame_generation,
              "Adds extra in-between frames up to your display's refresh rate, made from the camera.\nAdds up to "
              "one frame of delay. Needs Render thread. Applies at next launch.",
              true);
    ImGui::EndDisabled();
}

int audio_buffer_step(int ms) {
    if (ms < 20) return 0;
    if (ms > 180) return 32;
    return (ms - 20) / 5;
}

const char* audio_buffer_tag(int ms) {
    if (ms == 20) return "Experimental / Unstable";
    if (ms < 70) return "Experimental";
    if (ms == 70) return "Recommended";
    return "More reserve";
}

bool draw_audio_buffer_slider(const char* id, int& value_ms) {
    ImGui::PushID(id);
    bool changed = false;
    int step = audio_buffer_step(value_ms);
    char format[96];
    std::snprintf(format, sizeof format, "%d ms - %s", value_ms, launcher_i18n_text(audio_buffer_tag(value_ms)));
    // The format has no conversion of its own: '%' in a translation stays text.
    std::string shown;
    for (const char* c = format; *c; ++c) shown += *c == '%' ? std::string("%%") : std::string(1, *c);
    if (ImGui::SliderInt(id, &step, 0, 32, shown.c_str(), ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput)) {
        value_ms = 20 + 5 * step;
        changed = true;
    }
    tooltip("20-180 ms target in 5 ms steps. Next game start only. 70 ms: Recommended/default. Below 70 ms: "
            "Experimental; 20 ms: unstable. Above 70 ms: more buffer reserve. This is not measured speaker latency.",
            true);
    if (ImGui::SmallButton(launcher_i18n_text("Reset to Defaults"))) {
        changed = value_ms != 70;
        value_ms = 70;
    }
    tooltip("Reset Audio Buffer to 70 ms. Applies at the next game start; other settings are unchanged.", false);
    ImGui::PopID();
    return changed;
}

// ---- Look-ups ----

bool psx_feature(const LauncherModel* m, const char* package_id, const char* feature_id,
                 RecompLauncherCModFeature& out) {
    const RecompLauncherCModProvider* p = provider(m);
    if (!p || !p->feature_count || !p->feature_get) return false;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        RecompLauncherCModFeature f{};
        if (!p->feature_get(p->user, i, &f)) continue;
        f.id[sizeof f.id - 1] = f.package_id[sizeof f.package_id - 1] = '\0';
        if (same(f.package_id, package_id) && same(f.id, feature_id)) {
            out = f;
            return true;
        }
    }
    return false;
}

bool psx_has_pgxp_page(const LauncherModel* m) {
    RecompLauncherCModFeature f{};
    return psx_feature(m, kPsxSettingsPackage, "pgxp", f);
}

std::vector<std::string> psx_page_headings(const LauncherModel* m, const char* feature_id) {
    std::vector<std::string> out;
    const RecompLauncherCModProvider* p = provider(m);
    RecompLauncherCModFeature f{};
    if (!p || !p->feature_option_get || !psx_feature(m, kPsxSettingsPackage, feature_id, f)) return out;
    f.name[sizeof f.name - 1] = f.group[sizeof f.group - 1] = '\0';
    for (int i = 0; i < f.option_count; ++i) {
        RecompLauncherCModOption o{};
        if (!p->feature_option_get(p->user, kPsxSettingsPackage, feature_id, i, &o)) continue;
        o.group[sizeof o.group - 1] = '\0';
        const std::string h = o.group;
        if (h.empty() || h == f.name || h == f.group) continue;
        if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
    }
    return out;
}

const char* launcher_settings_group(const char* package_id) {
    if (!package_id) return nullptr;
    for (const char* d : {"psx.enhancement.crt-filter", "psx.enhancement.image-filtering",
                          "psx.enhancement.internal-resolution", "psx.enhancement.pgxp"})
        if (std::strcmp(package_id, d) == 0) return "Display";
    for (const char* g : {"psx.enhancement.enhanced-audio", "psx.feature.rewind"})
        if (std::strcmp(package_id, g) == 0) return "General";
    if (std::strcmp(package_id, kPsxSettingsPackage) == 0) return "Runtime";
    return nullptr;
}

bool is_ps2_host(const LauncherModel* m) { return m && m->system_profile && same(m->system_profile->key, "ps2"); }

// ---- Presets ----

bool psx_preset_entry(const LauncherModel* m, const PsxPresetValue& v, RecompLauncherCModFeature& feature_out,
                      RecompLauncherCModOption& option_out) {
    const RecompLauncherCModProvider* p = provider(m);
    if (!p || !p->feature_count || !p->feature_get || !p->feature_option_get) return false;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        RecompLauncherCModFeature f{};
        if (!p->feature_get(p->user, i, &f)) continue;
        f.id[sizeof f.id - 1] = f.package_id[sizeof f.package_id - 1] = '\0';
        if (!same(f.package_id, v.package) || (v.feature && !same(f.id, v.feature)) || f.option_count <= 0) continue;
        for (int k = 0; k < f.option_count; ++k) {
            RecompLauncherCModOption o{};
            if (!p->feature_option_get(p->user, f.package_id, f.id, k, &o)) continue;
            o.id[sizeof o.id - 1] = '\0';
            if (!same(o.id, v.option)) continue;
            if (o.disabled) return false;
            if (o.kind == 1) {
                if (!p->feature_choice_get) return false;
                bool faithful = false, best = false;
                for (int c = 0; c < o.choice_count; ++c) {
                    RecompLauncherCModChoice ch{};
                    if (!p->feature_choice_get(p->user, f.package_id, f.id, o.id, c, &ch)) continue;
                    ch.value[sizeof ch.value - 1] = '\0';
                    faithful = faithful || same(ch.value, v.faithful);
                    best = best || same(ch.value, v.best);
                }
                if (!faithful || !best) return false;
            }
            feature_out = f;
            option_out = o;
            return true;
        }
    }
    return false;
}

bool psx_preset_available(const LauncherModel* m) {
    const RecompLauncherCModProvider* p = provider(m);
    if (!p || !p->feature_option_get || !p->feature_enable || !p->feature_set_option) return false;
    if (!launcher_model_can_open_mods(m) || !m->renderer_offered || !m->frame_interpolation_offered) return false;
    if (host_list_has_presets(m)) return true;
    RecompLauncherCModFeature f{};
    RecompLauncherCModOption o{};
    for (const PsxPresetValue& v : kPsxPreset)
        if (psx_preset_entry(m, v, f, o)) return true;
    return !host_list(m) && psx_preset_entry(m, kPsxPresetModResolution, f, o);
}

void psx_apply_preset(LauncherModel* m, bool best) {
    if (!psx_preset_available(m)) return;
    const RecompLauncherCModProvider* p = m->mod_provider;
    RecompLauncherCModFeature f{};
    RecompLauncherCModOption o{};
    auto set = [&](const PsxPresetValue& v) {
        if (!psx_preset_entry(m, v, f, o)) return true;  // not applicable: skipped
        return p->feature_set_option(p->user, f.package_id, f.id, o.id, best ? v.best : v.faithful) != 0;
    };
    auto stop = [&] { mod_note_error(m); };
    for (const PsxPresetValue& v : kPsxPreset)
        if (!set(v)) return stop();
    if (!host_list(m) && !set(kPsxPresetModResolution)) return stop();
    for (const PsxPresetSwitch& s : kPsxPresetSwitches) {
        if (!psx_feature(m, s.package, s.feature, f)) continue;
        if (!p->feature_enable(p->user, s.package, s.feature, s.enabled)) return stop();
    }
    if (!host_list(m)) {
        const PsxPresetSwitch& s = kPsxPresetModResolutionSwitch;
        if (psx_feature(m, s.package, s.feature, f) && !p->feature_enable(p->user, s.package, s.feature, s.enabled))
            return stop();
    } else if (host_list_has_presets(m)) {
        launcher_model_set_internal_resolution(m, host_resolution_index(m, best ? 1080 : 1));
    }
    launcher_model_set_renderer(m, 1);
    m->settings.display_aspect = 0;
    m->settings.widescreen = 0;
    m->settings.frame_interpolation = 0;
    m->settings.frame_generation = 0;
    mod_bios_recheck(m);
}

bool psx_preset_mods_match(const LauncherModel* m, bool best) {
    std::string value;
    for (const PsxPresetValue& v : kPsxPreset)
        if (option_value(m, v, &value) && value != (best ? v.best : v.faithful)) return false;
    if (!host_list(m) && option_value(m, kPsxPresetModResolution, &value) &&
        value != (best ? kPsxPresetModResolution.best : kPsxPresetModResolution.faithful))
        return false;
    RecompLauncherCModFeature f{};
    auto switched_as_preset = [&](const PsxPresetSwitch& s) {
        return !psx_feature(m, s.package, s.feature, f) || (f.enabled != 0) == (s.enabled != 0);
    };
    for (const PsxPresetSwitch& s : kPsxPresetSwitches)
        if (!switched_as_preset(s)) return false;
    // Without the host's list the mod's resolution is the preset's, and it
    // only counts while its package is on.
    return host_list(m) || switched_as_preset(kPsxPresetModResolutionSwitch);
}

int psx_current_preset(const LauncherModel* m) {
    if (!m) return -1;
    const RecompLauncherCSettings& s = m->settings;
    if (s.renderer_index != 1 || s.display_aspect != 0 || s.widescreen != 0 || s.frame_interpolation != 0 ||
        s.frame_generation != 0)
        return -1;
    const bool listed = host_list_has_presets(m);
    if (psx_preset_mods_match(m, false) && (!listed || s.internal_resolution == 1)) return 0;
    if (psx_preset_mods_match(m, true) && (!listed || s.internal_resolution == 1080)) return 1;
    return -1;
}
