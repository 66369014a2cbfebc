#include "launcher/ui/audio_settings.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/file_picker.h"
#include "launcher/model/gate.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/mods/mod_features.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/settings_rows.h"
#include "launcher/ui/settings_view.h"
#include "launcher/model/setting_ops.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"
#include "platform/c_locale_number.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }
bool same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

void cycle_freq(LauncherModel* m) { launcher_model_cycle_freq(m); }

int device_count(const LauncherModel* m) {
    return m->host && m->host->audio_devices && m->host->audio_device_count > 0 ? m->host->audio_device_count : 0;
}

void volume_row(LauncherModel* m, const LauncherTheme& t) {
    row_label_right("Volume", t, 150);
    ImGui::PushID("vol");
    if (ImGui::Button("-", ImVec2(32, 30))) launcher_model_volume_delta(m, -5);
    ImGui::SameLine(0, 6);
    char value[16];
    std::snprintf(value, sizeof value, "%d%s", m->settings.volume, "%");
    // The value sits centred in its field, level with the buttons.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 ts = ImGui::CalcTextSize(value);
    ImGui::GetWindowDrawList()->AddText(ImVec2(p.x + std::max(0.0f, (74 - ts.x) * 0.5f), p.y + (30 - ts.y) * 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Text), value);
    if (g_text_dump_on) ImGui::LogText("%s\n", value);
    ImGui::Dummy(ImVec2(74, 30));
    ImGui::SameLine(0, 6);
    if (ImGui::Button("+", ImVec2(32, 30))) launcher_model_volume_delta(m, 5);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Adjust the game's output volume."));
    ImGui::PopID();
}

void device_row(LauncherModel* m, const LauncherTheme& t) {
    const int n = device_count(m);
    if (n < 1) return;
    row_label("Output device", t);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // Device names come from the system's sound layer: shown whole.
    combo_whole("##audiodev", launcher_model_audio_device_label(m), [&] {
        if (ImGui::Selectable(tr("(system default)"), m->settings.audio_device[0] == 0))
            launcher_model_set_audio_device(m, nullptr);
        for (int i = 0; i < n; ++i) {
            const char* name = m->host->audio_devices[i];
            if (!name || !name[0]) continue;
            ImGui::PushID(i);
            if (selectable_whole("##device", name, same(name, m->settings.audio_device)))
                launcher_model_set_audio_device(m, name);
            ImGui::PopID();
        }
    });
}

void msu1_row(LauncherModel* m, const LauncherTheme& t) {
    bool on = m->settings.msu1_enabled != 0;
    if (ImGui::Checkbox(tr("Enable MSU-1 music"), &on)) launcher_model_toggle_msu1(m);
    // The host interface gives no note for MSU-1 music (its patch path is
    // a file, not a note), so the row has no "(?)".
    ImGui::SameLine(0, 14);
    char shown[192];
    const char* dir = m->settings.msu1_folder;
    elide_left(dir[0] ? dir : tr("(not set)"), std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - t.space_sm),
               shown, sizeof shown);
    ImGui::TextColored(theme_vec4(t.text_muted), "%s", shown);
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78);
    if (ImGui::Button(tr("Browse"), ImVec2(78, 30)))
        ui_pick_folder(m, tr("Select MSU-1 music folder"), [m](const char* path) {
            if (path) launcher_model_set_msu1_dir(m, path);
        });
}

}  // namespace

void draw_audio_controls(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    eyebrow_tracked(tr("AUDIO"));
    const bool fixed_rate = m->system_profile && m->system_profile->no_audio_rate_row;
    if (m->settings.audio_rate > 0 && !fixed_rate) {
        const float w = settings_cycle_w(m, "Sample rate", t, cycle_freq, launcher_model_freq_label);
        row_label_right("Sample rate", t, w);
        if (ImGui::Button(launcher_model_freq_label(m), ImVec2(w, 30))) launcher_model_cycle_freq(m);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", tr("Choose the host audio output sample rate. Game and music speed stay unchanged."));
    }
    volume_row(m, t);
    device_row(m, t);
    if (m->spu_hq_offered) {
        row_label_right("High-quality SPU", t, ImGui::GetFrameHeight());
        bool on = m->settings.spu_hq != 0;
        if (ImGui::Checkbox("##spuhq", &on)) launcher_model_toggle_spu_hq(m);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", tr("Enhance supported SPU voices after verification. CD/XA movie audio immediately "
                                       "uses the full original mix; other unsupported mixes fall back after "
                                       "verification. No extra delay is added."));
    }
    if (m->host && m->host->msu1_offered) msu1_row(m, t);
    if (m->language_count > 0) {
        ImGui::Dummy(ImVec2(0, 6));
        eyebrow_tracked(tr("LOCALIZATION"));
        const float w = settings_cycle_w(m, "Language", t, launcher_model_cycle_language, launcher_model_language_label);
        row_label_right("Language", t, w);
        if (ImGui::Button(tr(launcher_model_language_label(m)), ImVec2(w, 30))) launcher_model_cycle_language(m);
    }
    draw_audio_buffer_setting(m, t);
}

void draw_audio_buffer_setting(LauncherModel* m, const LauncherTheme& t) {
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get || !p->feature_option_get || !p->feature_set_option) return;
    RecompLauncherCModFeature f{};
    bool found = false;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n && !found; ++i) {
        if (!p->feature_get(p->user, i, &f)) continue;
        f.package_id[sizeof f.package_id - 1] = f.id[sizeof f.id - 1] = '\0';
        found = same(f.package_id, "psx.audio.low-latency") && same(f.id, "low-latency-audio") &&
                launcher_mod_feature_listed(p, &f);
    }
    if (!found) return;
    ImGui::PushID("audio_buffer_settings");
    ImGui::BeginDisabled(!launcher_model_can_open_mods(m) || !f.enabled);
    for (int i = 0; i < f.option_count; ++i) {
        RecompLauncherCModOption o{};
        if (!p->feature_option_get(p->user, f.package_id, f.id, i, &o)) continue;
        o.id[sizeof o.id - 1] = o.value[sizeof o.value - 1] = '\0';
        if (same(o.id, "target_ms") && o.min == 20 && o.max == 180 && o.step == 5) {
            ImGui::BeginDisabled(o.disabled != 0);
            row_label_right("Audio Buffer", t, 150);
            int value = Tamarind::platform::c_locale_atoi(o.value);
            if (draw_audio_buffer_slider("##buffer", value) && !o.disabled) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", value);
                if (!p->feature_set_option(p->user, f.package_id, f.id, "target_ms", text)) mod_note_error(m);
            }
            ImGui::EndDisabled();
        } else if (same(o.id, "diagnostics")) {
            draw_mod_feature_option(m, f, o);
        }
    }
    ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::TextColored(theme_vec4(t.text_muted), "%s", tr("Applies at next game start."));
}

bool audio_settings_have_content(const LauncherModel* model) {
    return model && (model->spu_hq_offered || device_count(model) > 0 || model->language_count > 0);
}

void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme) {
    if (!model || !theme) return;
    const bool content = audio_settings_have_content(model);
    settings_region("audio", ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y,
                    content || !g_settings_two_col, true,
                    [&] { draw_audio_controls(model, *theme); });
}
