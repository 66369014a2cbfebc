#include "launcher/ui/simple_home_options.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/model/setting_ops.h"
#include "launcher/ui/settings_rows.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace simple_home {

std::string note;
bool note_ok = true;

namespace {

constexpr float kControlX = 190.0f;

const RecompLauncherCModProvider* provider(const LauncherModel* m) { return m ? m->mod_provider : nullptr; }

// Every feature and its options, once per process, when asked for.
void log_features_once(const RecompLauncherCModProvider* p) {
    static bool done = false;
    if (done) return;
    done = true;
    if (!std::getenv("VAZEVO_ZE_DEBUG_OPTIONS")) return;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        RecompLauncherCModFeature f{};
        if (!p->feature_get(p->user, i, &f)) continue;
        f.id[sizeof f.id - 1] = f.package_id[sizeof f.package_id - 1] = '\0';
        std::fprintf(stderr, "[launcher] feature %s / %s enabled=%d options=%d\n", f.package_id, f.id, f.enabled,
                     f.option_count);
        for (int k = 0; p->feature_option_get && k < f.option_count; ++k) {
            RecompLauncherCModOption o{};
            if (!p->feature_option_get(p->user, f.package_id, f.id, k, &o)) continue;
            o.id[sizeof o.id - 1] = o.value[sizeof o.value - 1] = '\0';
            std::fprintf(stderr, "[launcher]     option %s = %s\n", o.id, o.value);
        }
    }
}

void row(const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text(label));
    ImGui::SameLine(kControlX);
}

bool open_card(const char* id, const char* caption, const LauncherTheme& th) {
    if (!card_begin(id, th, 0)) return false;
    eyebrow_tracked(launcher_i18n_text(caption));
    return true;
}

void two_choices(const LauncherTheme& th, const char* id, const char* a, const char* b, int current, int* chosen) {
    const char* labels[] = {launcher_i18n_text(a), launcher_i18n_text(b)};
    *chosen = choice_buttons(th, id, labels, 2, current);
}

}  // namespace

int game_option_current(const LauncherModel* model, const RecompLauncherCGameOption& o) {
    const RecompLauncherCModProvider* p = provider(model);
    if (!p || !p->feature_count || !p->feature_get) return -1;
    log_features_once(p);
    int fallback = -1;
    for (int i = 0; i < o.choice_count; ++i)
        if (!o.choice_values || !o.choice_values[i]) fallback = i;
    RecompLauncherCModFeature f{};
    if (!psx_feature(model, o.package_id, o.feature_id, f)) return -1;
    if (!f.enabled) return fallback;
    if (!o.option_id) {
        for (int i = 0; i < o.choice_count; ++i)
            if (o.choice_values && o.choice_values[i]) return i;
        return -1;
    }
    if (!p->feature_option_get) return -1;
    for (int k = 0; k < f.option_count; ++k) {
        RecompLauncherCModOption opt{};
        if (!p->feature_option_get(p->user, o.package_id, o.feature_id, k, &opt)) continue;
        opt.id[sizeof opt.id - 1] = opt.value[sizeof opt.value - 1] = '\0';
        if (std::strcmp(opt.id, o.option_id) != 0) continue;
        for (int i = 0; i < o.choice_count; ++i)
            if (o.choice_values && o.choice_values[i] && std::strcmp(o.choice_values[i], opt.value) == 0) return i;
        return -1;
    }
    return -1;
}

bool game_option_choose(LauncherModel* model, const RecompLauncherCGameOption& o, int choice) {
    const RecompLauncherCModProvider* p = provider(model);
    bool ok = p && p->feature_enable && choice >= 0 && choice < o.choice_count;
    if (ok) {
        const char* value = o.choice_values ? o.choice_values[choice] : nullptr;
        if (value && o.option_id && p->feature_set_option &&
            !p->feature_set_option(p->user, o.package_id, o.feature_id, o.option_id, value))
            ok = false;
        if (ok && !p->feature_enable(p->user, o.package_id, o.feature_id, value ? 1 : 0)) ok = false;
    }
    if (!ok && p && p->error) {
        const char* e = p->error(p->user);
        std::fprintf(stderr, "[launcher] option %s: %s\n", o.label ? o.label : "", e ? e : "");
    }
    return ok;
}

void game_option_pick(LauncherModel* model, const RecompLauncherCGameOption& o, int choice) {
    note_ok = game_option_choose(model, o, choice);
    if (!note_ok) {
        note = launcher_i18n_text("That option could not be changed.");
        return;
    }
    const char* label = o.choice_labels && o.choice_labels[choice] ? o.choice_labels[choice] : "";
    note = std::string(launcher_i18n_text(o.label ? o.label : "")) + ": " + launcher_i18n_text(label) + ". " +
           launcher_i18n_text("It applies when you press PLAY.");
}

void draw_options(LauncherModel* model, const LauncherTheme& th) {
    if (!model) return;
    RecompLauncherCSettings& s = model->settings;
    const float gap = th.space_sm;

    if (open_card("opt_display", "DISPLAY", th)) {
        row("Screen");
        int chosen = -1;
        two_choices(th, "screen", "Fullscreen", "Windowed", s.fullscreen != 0 ? 0 : 1, &chosen);
        if (chosen >= 0) launcher_model_set_fullscreen(model, chosen == 0 ? 1 : 0);
        option_help(th, launcher_i18n_text("The game starts this way when you press PLAY. While you play, F11 or "
                                           "Alt+Enter switches between the two. The picture keeps its original "
                                           "shape, with black bars at the sides of a wide screen."));
        if (model->vsync_offered) {
            row("Smooth picture");
            two_choices(th, "vsync", "On", "Off", s.vsync == 2 ? 1 : 0, &chosen);
            if (chosen >= 0) launcher_model_set_vsync(model, chosen == 0 ? 1 : 2);
            option_help(th, launcher_i18n_text("On shows whole frames only (no tearing) and is right for almost "
                                               "every screen."));
        }
        card_end();
    }
    ImGui::Dummy(ImVec2(0, gap));

    if (open_card("opt_sound", "SOUND", th)) {
        row("Volume");
        int volume = s.volume;
        ImGui::SetNextItemWidth(260);
        if (ImGui::SliderInt("##volume", &volume, 0, 100, "%d%%") && volume != s.volume)
            launcher_model_volume_delta(model, volume - s.volume);
        option_help(th, launcher_i18n_text("While you play, the + and - keys of the number pad change it too."));
        card_end();
    }

    const RecompLauncherCSimpleHome* home = model->simple_home;
    const int count = home && home->options ? home->option_count : 0;
    bool card_open = false, skipping = false;
    const char* heading = nullptr;
    for (int i = 0; i < count; ++i) {
        const RecompLauncherCGameOption& o = home->options[i];
        const bool same_heading = i > 0 && ((!heading && !o.section) ||
                                            (heading && o.section && std::strcmp(heading, o.section) == 0));
        if (!same_heading) {
            if (card_open) card_end();
            heading = o.section;
            ImGui::Dummy(ImVec2(0, gap));
            char id[32];
            std::snprintf(id, sizeof id, "opt_title%d", i);
            card_open = open_card(id, o.section ? o.section : "OPTIONS", th);
            skipping = !card_open;
        }
        if (skipping) continue;
        row(o.label ? o.label : "");
        const int current = game_option_current(model, o);
        std::vector<const char*> labels(static_cast<size_t>(o.choice_count > 0 ? o.choice_count : 0));
        for (size_t c = 0; c < labels.size(); ++c)
            labels[c] = launcher_i18n_text(o.choice_labels && o.choice_labels[c] ? o.choice_labels[c] : "");
        ImGui::PushID(i + 2000);
        const int clicked = choice_buttons(th, "opt", labels.data(), static_cast<int>(labels.size()), current);
        ImGui::PopID();
        if (clicked >= 0) game_option_pick(model, o, clicked);
        if (o.description && o.description[0]) option_help(th, launcher_i18n_text(o.description));
    }
    if (card_open) card_end();

    if (!note.empty()) {
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::TextColored(theme_vec4(note_ok ? th.good : th.warn), "%s", note.c_str());
    }
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(theme_vec4(th.text_muted), "%s",
                       launcher_i18n_text("Everything here is remembered. Buttons and keys are on the Controls page."));
    ImGui::PopTextWrapPos();
}

}  // namespace simple_home
