#include "launcher/ui/display_settings.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/file_picker.h"
#include "launcher/model/links.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/settings_rows.h"
#include "launcher/ui/settings_view.h"
#include "launcher/model/setting_ops.h"
#include "launcher/model/system_profiles.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

std::vector<ShaderPresetEntry> g_shader_presets;

namespace {

struct VsyncChoice {
    int value;
    const char* label;
};
const VsyncChoice kVsyncChoices[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}, {4, "VRR"}};

const char* tr(const char* text) { return launcher_i18n_text(text); }
bool same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
const char* profile_key(const LauncherModel* m) {
    return m && m->system_profile && m->system_profile->key ? m->system_profile->key : "";
}

bool host_offers(const LauncherModel* m, int32_t RecompLauncherCGameInfo::*field) {
    return m && m->host && m->host->*field != 0;
}
bool antialiasing_offered(const LauncherModel* m) { return host_offers(m, &RecompLauncherCGameInfo::antialiasing_offered); }
bool integer_scale_offered(const LauncherModel* m) { return host_offers(m, &RecompLauncherCGameInfo::integer_scale_offered); }
bool hd_pack_offered(const LauncherModel* m) { return host_offers(m, &RecompLauncherCGameInfo::hd_pack_offered); }
bool aspect_offered(const LauncherModel* m) { return m->aspect_count > 0 || m->aspect_mask != 0; }

// Whether the full layout applies (any of the richer rows is offered).
bool full_layout(const LauncherModel* m) {
    return m->window_sizes_offered || launcher_model_renderer_offered(m) || m->supersampling_offered ||
           m->automatic_quality_offered || antialiasing_offered(m) || m->texture_filter_offered ||
           m->screen_kinds_offered || m->scanlines_offered || m->movie_filter_offered ||
           m->frame_interpolation_offered || m->skip_fmv_offered || m->rewind_offered;
}

void check_row(const char* label, const char* id, bool on, void (*toggle)(LauncherModel*), LauncherModel* m,
               const LauncherTheme& t, const char* tip = nullptr) {
    row_label_right(label, t, ImGui::GetFrameHeight());
    bool v = on;
    if (ImGui::Checkbox(id, &v)) toggle(m);
    if (tip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(tip));
}

bool cycle_row(const char* label, const char* id, LauncherCycleFn cycle, LauncherLabelFn label_of, LauncherModel* m,
               const LauncherTheme& t, const char* tip = nullptr, bool enabled = true, const char* shown = nullptr) {
    const float w = settings_cycle_w(m, label, t, cycle, label_of);
    row_label_right(label, t, w);
    ImGui::PushID(id);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(tr(shown ? shown : label_of(m)), ImVec2(w, 30));
    ImGui::EndDisabled();
    if (tip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tr(tip));
    ImGui::PopID();
    if (clicked && enabled) cycle(m);
    return clicked;
}

// The cycle operations that answer a value, wrapped to the cycle type.
void cycle_window_size(LauncherModel* m) { launcher_model_cycle_window_size(m); }
void cycle_aa(LauncherModel* m) { launcher_model_cycle_aa(m); }
void cycle_supersampling(LauncherModel* m) { launcher_model_cycle_supersampling(m); }
void cycle_texture_filter(LauncherModel* m) { launcher_model_toggle_texture_filter(m); }
void cycle_screen_kind(LauncherModel* m) { launcher_model_cycle_screen_kind(m); }

const char* const kFrameBlendTip = "Average each frame with the previous one.\nSteadies alternate-frame flicker "
                                   "transparency\n(thrusters, explosions) as a CRT would; costs a\nlittle motion "
                                   "ghosting.";

void filter_rows(LauncherModel* m, const LauncherTheme& t, bool texture_filter) {
    if (m->sharp_fractional_offered)
        cycle_row("Scaling filter", "scaling_filter", launcher_model_cycle_scaling_filter,
                  launcher_model_scaling_filter_label, m, t);
    else if (texture_filter && m->texture_filter_offered)
        cycle_row("Texture filtering", "texture_filter", cycle_texture_filter, launcher_model_texture_filter_label, m, t);
    else if (!m->linear_filter_hidden)
        check_row("Linear filtering", "##filter", m->settings.linear_filter != 0, launcher_model_toggle_filter, m, t);
}

void vsync_checkbox(LauncherModel* m, const LauncherTheme& t) {
    if (!m->vsync_offered || draw_vsync_overridden_row(m, t)) return;
    check_row("VSync", "##vsync", m->settings.vsync != 2, launcher_model_toggle_vsync, m, t,
              "On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 lowest "
              "display latency, may tear.\n\nThe runtime still paces frames to the console's own rate either way, so "
              "Off does not run the game fast.");
}

void vsync_combo(LauncherModel* m, const LauncherTheme& t) {
    if (!m->vsync_offered || draw_vsync_overridden_row(m, t)) return;
    float widest = 0;
    for (const VsyncChoice& c : kVsyncChoices)
        if (c.value != 4 || m->vrr_allowed) settings_measure_label(c.label, &widest);
    const float w = settings_fit_w("VSync", t, widest, true);
    row_label_right("VSync", t, w);
    ImGui::SetNextItemWidth(w);
    if (ImGui::BeginCombo("##vsync_mode", tr(launcher_model_vsync_label(m)))) {
        for (const VsyncChoice& c : kVsyncChoices) {
            if (c.value == 4 && !m->vrr_allowed) continue;
            if (ImGui::Selectable(tr(c.label), m->settings.vsync == c.value)) launcher_model_set_vsync(m, c.value);
        }
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("VRR: software-paced presentation for variable-refresh displays.\nOn: the swap "
                                   "waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 "
                                   "lowest display latency, may tear.\nAdaptive: vsync while the game keeps up, "
                                   "immediate when it drops below the refresh rate.\n\nThe runtime still paces frames "
                                   "to the console's own rate either way, so Off does not run the game fast."));
}

// A combo over the model's labels at 0..count-1 (empty ones skipped).
template <class LabelAt, class Set>
void list_combo(const char* label, const char* id, const char* preview, int count, int current, LabelAt label_at,
                Set set, const LauncherTheme& t) {
    float widest = 0;
    for (int i = 0; i < count; ++i) settings_measure_label(label_at(i), &widest);
    const float w = settings_fit_w(label, t, widest, true);
    row_label_right(label, t, w);
    ImGui::SetNextItemWidth(w);
    if (ImGui::BeginCombo(id, tr(preview ? preview : ""))) {
        for (int i = 0; i < count; ++i) {
            const char* l = label_at(i);
            if (!l || !l[0]) continue;
            if (ImGui::Selectable(tr(l), i == current)) set(i);
        }
        ImGui::EndCombo();
    }
}

void muted_wrapped(const LauncherTheme& t, const char* text) {
    if (!text || !text[0]) return;
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(t.text_muted));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void hd_pack_folder(LauncherModel* m, const LauncherTheme& t, bool with_browse) {
    bool on = m->settings.hd_pack != 0;
    if (ImGui::Checkbox(tr(with_browse ? "HD texture pack" : "HD textures"), &on)) launcher_model_toggle_hdpack(m);
    ImGui::SameLine(0, 14);
    const char* dir = m->settings.hd_pack_folder;
    char shown[192];
    if (with_browse) {
        const float w = std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - t.space_sm);
        elide_left(dir[0] ? dir : tr("(not set)"), w, shown, sizeof shown);
        ImGui::TextColored(theme_vec4(t.text_muted), "%s", shown);
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78);
        if (ImGui::Button(tr("Browse"), ImVec2(78, 30)))
            ui_pick_folder(m, tr("Select HD pack folder (contains hires.txt)"), [m](const char* path) {
                if (path) launcher_model_set_hdpack_dir(m, path);
            });
    } else {
        const char* last = dir;
        for (const char* c = dir; *c; ++c)
            if (*c == '/' || *c == '\\') last = c + 1;
        elide_left(dir[0] ? last : tr("(none selected)"), ImGui::GetContentRegionAvail().x, shown, sizeof shown);
        ImGui::TextColored(theme_vec4(t.text_muted), "%s", shown);
        if (dir[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", dir);
    }
}

void basic_layout(LauncherModel* m, const LauncherTheme& t) {
    row_window_scale(m, t);
    draw_render_pipeline_controls(m, t);
    row_fullscreen(m, t);
    if (m->display_layout_count > 0)
        cycle_row("Screen layout", "screen_layout", launcher_model_cycle_display_layout,
                  launcher_model_display_layout_label, m, t);
    draw_aspect_row(m, t);
    if (integer_scale_offered(m))
        check_row("Integer scaling", "##intscale", m->settings.integer_scale != 0,
                  launcher_model_toggle_integer_scale, m, t);
    filter_rows(m, t, false);
    if (m->affine_filter_offered)
        check_row("Affine background smoothing", "##affine_filter", m->settings.affine_filter != 0,
                  launcher_model_toggle_affine_filter, m, t);
    if (m->frame_blend_offered)
        check_row("Frame blending", "##frame_blend", m->settings.frame_blend != 0, launcher_model_toggle_frame_blend, m,
                  t, kFrameBlendTip);
    if (m->run_ahead_offered) row_run_ahead(m, t);
    vsync_checkbox(m, t);
    draw_shader_row(m, t);
    if (hd_pack_offered(m)) hd_pack_folder(m, t, true);
}

void full_layout_rows(LauncherModel* m, const LauncherTheme& t) {
    RecompLauncherCSettings& s = m->settings;
    if (m->window_sizes_offered)
        cycle_row("Window size", "window_size", cycle_window_size, launcher_model_window_size_label, m, t);
    else
        row_window_scale(m, t);
    if (integer_scale_offered(m))
        check_row("Integer scaling", "##intscale", s.integer_scale != 0, launcher_model_toggle_integer_scale, m, t);
    if (launcher_model_renderer_offered(m)) {
        const int n = launcher_model_renderer_count(m);
        list_combo("Renderer", "##renderer", launcher_model_renderer_label(m), n, s.renderer_index,
                   [m](int i) { return launcher_model_renderer_label_at(m, i); },
                   [m](int i) { launcher_model_set_renderer(m, i); }, t);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(launcher_model_renderer_label(m)));
        muted_wrapped(t, launcher_model_renderer_note(m));
    }
    draw_render_pipeline_controls(m, t);
    if (m->automatic_quality_offered) {
        check_row("Automatic quality", "##automatic_quality", s.automatic_quality != 0,
                  launcher_model_toggle_automatic_quality, m, t);
        muted_wrapped(t, tr("When enabled, resolution and SSAA are targets. The game may lower them to keep up. "
                            "Gameplay Graphics settings show the current quality."));
    }
    if (launcher_model_internal_resolution_offered(m)) {
        list_combo("Internal resolution", "##internal_resolution", launcher_model_internal_resolution_label(m),
                   launcher_model_internal_resolution_count(m), launcher_model_internal_resolution_index(m),
                   [m](int i) { return launcher_model_internal_resolution_label_at(m, i); },
                   [m](int i) { launcher_model_set_internal_resolution(m, i); }, t);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", tr("Renders the game at this height, not an upscale.\nCost grows with the square "
                                       "of the scale.\nMatch display uses your monitor's full resolution.\nApplies "
                                       "when the game starts.\nAuto renders at your monitor's resolution and steps "
                                       "down\nwhen the game would miss frames, then back up.\nNetplay: your view "
                                       "only; other players are unaffected."));
        muted_wrapped(t, launcher_model_internal_resolution_note(m));
    } else if (m->supersampling_offered) {
        cycle_row("Supersampling", "supersampling", cycle_supersampling, launcher_model_supersampling_label, m, t,
                  "Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present "
                  "quality via GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.");
    }
    row_fullscreen(m, t);
    if (m->display_layout_count > 0)
        cycle_row("Screen layout", "screen_layout", launcher_model_cycle_display_layout,
                  launcher_model_display_layout_label, m, t);
    draw_aspect_row(m, t);
    filter_rows(m, t, true);
    if (m->frame_blend_offered)
        check_row("Frame blending", "##frame_blend", s.frame_blend != 0, launcher_model_toggle_frame_blend, m, t,
                  kFrameBlendTip);
    const bool aa = antialiasing_offered(m);
    if (aa) cycle_row("Antialiasing", "antialiasing", cycle_aa, launcher_model_aa_label, m, t);
    if (m->movie_filter_offered) {
        const bool hard = aa && s.antialiasing == 0;
        cycle_row("FMV filtering", "fmv_filter", launcher_model_cycle_fmv_filter, launcher_model_fmv_filter_label, m, t,
                  hard ? "Antialiasing is off, so video is presented with hard pixels." : nullptr, !hard,
                  hard ? "Nearest" : nullptr);
    }
    if (m->affine_filter_offered)
        check_row("Affine background smoothing", "##affine_filter", s.affine_filter != 0,
                  launcher_model_toggle_affine_filter, m, t);
    draw_shader_row(m, t);
    if (m->screen_kinds_offered)
        cycle_row("Screen model", "screen_kind", cycle_screen_kind, launcher_model_screen_kind_label, m, t);
    if (m->scanlines_offered) {
        row_label("Scanlines", t);
        bool on = s.scanlines != 0;
        if (ImGui::Checkbox("##scanlines", &on)) launcher_model_toggle_scanlines(m);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", tr("Darkens the gaps between display lines for a CRT look.\nApplied at the "
                                       "console's own scanline pitch; cleanest when the\nwindow is at least twice the "
                                       "console's line count tall."));
        if (s.scanlines) {
            row_label_right("Scanline strength", t, 150);
            int pct = launcher_model_scanline_strength_pct(m);
            ImGui::SetNextItemWidth(150);
            if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%"))
                launcher_model_set_scanline_strength_pct(m, pct);
        }
    }
    if (m->frame_interpolation_offered && (!m->frame_interp_renderer_gated || s.renderer_index != 0)) {
        check_row("Frame interpolation", "##fi", s.frame_interpolation != 0, launcher_model_toggle_frame_interp, m, t);
        if (s.frame_interpolation)
            cycle_row("Presentation target", "interp_fps", launcher_model_cycle_interp_fps,
                      launcher_model_interp_fps_label, m, t);
    }
    vsync_combo(m, t);
    if (m->skip_fmv_offered)
        check_row("Skip FMVs", "##skipfmv", s.skip_fmv != 0, launcher_model_toggle_skip_fmv, m, t);
    if (m->rewind_offered) {
        check_row("Rewind", "##rewind_enabled", s.rewind_enabled != 0, launcher_model_toggle_rewind_enabled, m, t,
                  "Preview earlier moments and continue from one (F8, or Select+R3).\nTurning rewind off clears the "
                  "stored history.");
        ImGui::BeginDisabled(!s.rewind_enabled);
        cycle_row("Rewind buffer", "rewind_depth", launcher_model_cycle_rewind_depth, launcher_model_rewind_depth_label,
                  m, t, "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nKeeping more history uses "
                        "more memory.\nTakes effect on the next launch.");
        cycle_row("Rewind interval", "rewind_interval", launcher_model_cycle_rewind_interval,
                  launcher_model_rewind_interval_label, m, t,
                  "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15 / 30).\nSmaller intervals give finer control "
                  "when choosing a moment.\nTakes effect on the next launch.");
        ImGui::EndDisabled();
    }
    if (m->run_ahead_offered) row_run_ahead(m, t);
    if (hd_pack_offered(m)) hd_pack_folder(m, t, false);
}

const fs::path& presets_root() {
    static const fs::path root = fs::path(asset("assets/shaders"));
    return root;
}

bool hidden_component(const fs::path& relative) {
    for (const fs::path& part : relative) {
        const std::string s = part.string();
        if (!s.empty() && (s[0] == '_' || s[0] == '.')) return true;
    }
    return false;
}

bool shader_extension(const fs::path& p) {
    std::string e = p.extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ".glsl" || e == ".glslp";
}

}  // namespace

std::string shader_preset_label(const std::string& relative) {
    std::string out = relative;
    bool word_start = true;
    for (char& c : out) {
        if (c == '-' || c == '/' || c == '_') c = ' ';
        if (c == ' ') {
            word_start = true;
            continue;
        }
        if (word_start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        word_start = false;
    }
    return out;
}

std::vector<ShaderPresetEntry> scan_shader_presets(const fs::path& root) {
    std::vector<ShaderPresetEntry> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    const fs::path canonical_root = fs::weakly_canonical(root, ec);
    if (ec) return out;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        std::error_code fe;
        if (!e.is_regular_file(fe) || fe || !shader_extension(e.path())) continue;
        // A linked file counts only while its target stays inside the folder.
        if (e.is_symlink(fe)) {
            const fs::path target = fs::weakly_canonical(e.path(), fe);
            if (fe) continue;
            const fs::path inside = target.lexically_relative(canonical_root);
            if (inside.empty() || *inside.begin() == "..") continue;
        }
        const fs::path rel = e.path().lexically_relative(root);
        if (rel.empty() || *rel.begin() == ".." || hidden_component(rel)) continue;
        fs::path stem = rel;
        stem.replace_extension();
        out.push_back({shader_preset_label(stem.generic_string()), e.path().generic_string()});
    }
    std::sort(out.begin(), out.end(),
              [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.label < b.label; });
    return out;
}

void refresh_shader_presets() { g_shader_presets = scan_shader_presets(presets_root()); }

bool display_settings_offered(const LauncherModel* m) {
    if (!m) return false;
    return full_layout(m) || aspect_offered(m) || m->shaders_offered || m->sharp_fractional_offered ||
           m->affine_filter_offered || m->frame_blend_offered || m->vsync_offered || m->run_ahead_offered ||
           m->display_layout_count > 0 || integer_scale_offered(m) || hd_pack_offered(m);
}

void draw_shader_row(LauncherModel* m, const LauncherTheme& t) {
    if (!m || !m->shaders_offered) return;
    RecompLauncherCSettings& s = m->settings;
    const bool set = s.shader_path[0] != 0;
    row_label("Shader", t);
    const float w = std::max(120.0f, ImGui::GetContentRegionAvail().x - 78 - 72 - 64 - 3 * t.space_sm);
    refresh_shader_presets();
    std::string preview = tr(set ? "Custom" : "None");
    for (const ShaderPresetEntry& p : g_shader_presets)
        if (set && shader_path_matches(s.shader_path, p.path.c_str())) {
            preview = p.label;
            break;
        }
    ImGui::SetNextItemWidth(w);
    if (ImGui::BeginCombo("##shader_preset", preview.c_str())) {
        refresh_shader_presets();
        if (ImGui::Selectable(tr("None"), !set)) launcher_model_clear_shader_path(m);
        for (const ShaderPresetEntry& p : g_shader_presets) {
            if (ImGui::Selectable(p.label.c_str(), set && shader_path_matches(s.shader_path, p.path.c_str()))) {
                std::error_code ec;
                const bool family_assets = same(profile_key(m), "nes") || same(m->platform_name, "SUPER NINTENDO");
                fs::path rel = family_assets ? fs::path("assets/shaders") / fs::relative(p.path, presets_root(), ec)
                                             : fs::relative(p.path, fs::current_path(ec), ec);
                const std::string stored = ec || rel.empty() ? p.path : rel.generic_string();
                launcher_model_set_shader_path(m, stored.c_str());
            }
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p.path.c_str());
        }
        if (set && preview == tr("Custom")) {
            ImGui::BeginDisabled();
            ImGui::Selectable(tr("Custom"), true);
            ImGui::EndDisabled();
        }
        ImGui::EndCombo();
    }
    if (set && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", s.shader_path);
    ImGui::SameLine(0, t.space_sm);
    if (ImGui::Button(tr("Browse"), ImVec2(78, 30)))
        ui_pick_file(m, tr("Select GLSL shader"), {"*.glsl", "*.glslp"}, tr("GLSL shader (.glsl .glslp)"),
                     [m](const char* path) {
                         if (path) launcher_model_set_shader_path(m, path);
                     });
    ImGui::SameLine(0, t.space_sm);
    if (ImGui::Button(tr("Folder"), ImVec2(72, 30))) {
        std::error_code ec;
        fs::create_directories(presets_root(), ec);
        std::string url, error;
        if (launcher_directory_url(presets_root().string().c_str(), url, error)) launcher_open_directory_url(url);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Open assets/shaders to add presets."));
    ImGui::SameLine(0, t.space_sm);
    ImGui::BeginDisabled(!set);
    if (ImGui::Button(tr("Clear"), ImVec2(64, 30))) launcher_model_clear_shader_path(m);
    ImGui::EndDisabled();
}

void draw_display_controls(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    eyebrow_tracked(tr("DISPLAY"));
    if (g_psx_compact_settings) {
        if (!launcher_model_internal_resolution_offered(m)) psx_package_group(m, "psx.enhancement.internal-resolution");
        psx_runtime_rows(m, "display", "Picture", nullptr, true);
        if (!psx_has_pgxp_page(m)) psx_package_group(m, "psx.enhancement.pgxp");
    }
    if (is_ps2_host(m)) {
        row_fullscreen(m, t);
        return;
    }
    if (full_layout(m)) full_layout_rows(m, t);
    else basic_layout(m, t);
}

void panel_video_draw(LauncherModel* model, const LauncherTheme* theme) {
    if (!model || !theme) return;
    settings_region("disp", ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y,
                    display_settings_offered(model) || !g_settings_two_col, true,
                    [&] { draw_display_controls(model, *theme); });
}
