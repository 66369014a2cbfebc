#include "launcher/mods/mod_feature_ops.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/file_picker.h"
#include "launcher/model/model.h"
#include "launcher/mods/option_controls.h"
#include "launcher/model/wizard.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

ModResourcePickers s_pickers;

const RecompLauncherCModProvider* provider_of(const LauncherModel* m) { return m ? m->mod_provider : nullptr; }

void copy_value(char* out, const char* text) { std::snprintf(out, 128, "%s", text ? text : ""); }

}  // namespace

void mod_feature_ops_set_pickers(const ModResourcePickers& pickers) { s_pickers = pickers; }

void mod_pick_file(LauncherModel* m, const char* title, std::vector<std::string> patterns, const char* description,
                   std::function<void(const char*)> done) {
    if (s_pickers.file) s_pickers.file(m, title, std::move(patterns), description, std::move(done));
    else ui_pick_file(m, title, std::move(patterns), description, std::move(done));
}

void mod_pick_folder(LauncherModel* m, const char* title, std::function<void(const char*)> done) {
    if (s_pickers.folder) s_pickers.folder(m, title, std::move(done));
    else ui_pick_folder(m, title, std::move(done));
}

void mod_status_set(LauncherModel* model, const std::string& text) {
    if (model) std::snprintf(model->mods_status_text, sizeof model->mods_status_text, "%s", text.c_str());
}

void mod_note_error(LauncherModel* model) {
    if (!model) return;
    const RecompLauncherCModProvider* p = provider_of(model);
    const char* e = nullptr;
    try {
        if (p && p->error) e = p->error(p->user);
    } catch (...) {
        e = nullptr;
    }
    mod_status_set(model, e && e[0] ? e : "The mod operation failed.");
}

void mod_bios_recheck(LauncherModel* model) {
    if (model && model->bios_applies && model->host && (model->host->bios_verify || model->host->bios_verify_ex))
        launcher_model_refresh_bios_status(model);
}

std::vector<std::string> mod_resource_patterns(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    const char* start = text;
    for (const char* c = text;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (c > start) out.emplace_back(start, static_cast<size_t>(c - start));
            if (*c == '\0') break;
            start = c + 1;
        }
    }
    return out;
}

bool mod_resource_is_folder(const char* kind) {
    return kind && (std::strcmp(kind, "directory") == 0 || std::strcmp(kind, "folder") == 0);
}

// ---- Switching a feature ----

void change_mod_feature(LauncherModel* model, const RecompLauncherCModFeature& feature, bool enable) {
    if (!model) return;
    const RecompLauncherCModProvider* p = provider_of(model);
    if (!p || !p->feature_enable || !launcher_model_can_open_mods(model) || !launcher_mod_feature_listed(p, &feature)) {
        mod_note_error(model);
    } else if (!p->feature_enable(p->user, feature.package_id, feature.id, enable ? 1 : 0)) {
        mod_note_error(model);
    } else if (enable) {
        prompt_missing_mod_resources(model, feature.package_id, feature.id, 0);
    }
    mod_bios_recheck(model);
}

void prompt_missing_mod_resources(LauncherModel* model, const std::string& package_id, const std::string& feature_id,
                                  int start) {
    const RecompLauncherCModProvider* p = provider_of(model);
    if (!p || !p->feature_resource_count || !p->feature_resource_get || !p->feature_resource_set_path) return;
    const int n = p->feature_resource_count(p->user, package_id.c_str(), feature_id.c_str());
    for (int i = start < 0 ? 0 : start; i < n; ++i) {
        RecompLauncherCModResource r{};
        if (!p->feature_resource_get(p->user, package_id.c_str(), feature_id.c_str(), i, &r)) continue;
        if (!r.required || r.path[0] || std::strcmp(r.format, "managed") == 0) continue;
        const std::string label = r.label;
        pick_mod_feature_resource(model, package_id.c_str(), feature_id.c_str(), r,
                                  [model, package_id, feature_id, i, label](const char* path, bool stored) {
                                      if (stored) {
                                          prompt_missing_mod_resources(model, package_id, feature_id, i + 1);
                                      } else if (!path) {
                                          char text[256];
                                          std::snprintf(text, sizeof text,
                                                        "%s not selected. Select it under Files before PLAY.",
                                                        label.c_str());
                                          mod_status_set(model, text);
                                      }
                                  });
        return;
    }
}

void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const RecompLauncherCModResource& resource,
                               std::function<void(const char* path, bool stored)> done) {
    const RecompLauncherCModProvider* p = provider_of(model);
    if (!p || !p->feature_resource_set_path || std::strcmp(resource.format, "managed") == 0) return;
    struct Context {
        LauncherModel* model;
        const RecompLauncherCModProvider* provider;
        std::string package, feature, id, label;
        bool import;
        std::function<void(const char*, bool)> done;
    };
    auto c = std::make_shared<Context>(Context{model, p, package_id ? package_id : "", feature_id ? feature_id : "",
                                               resource.id, resource.label,
                                               resource.reserved != 0 && p->import_resource != nullptr,
                                               std::move(done)});
    auto answer = [c](const char* path) {
        if (!path) {
            if (c->done) c->done(nullptr, false);
            return;
        }
        if (c->import) {
            launcher_model_import_mod_resource(c->model, c->package.c_str(), c->feature.c_str(), c->id.c_str(), path);
            if (c->done) c->done(path, false);
            return;
        }
        const RecompLauncherCModProvider* q = c->provider;
        if (q->feature_resource_set_path(q->user, c->package.c_str(), c->feature.c_str(), c->id.c_str(), path)) {
            char text[256];
            std::snprintf(text, sizeof text, "%s verified. Changes apply on PLAY.", c->label.c_str());
            mod_status_set(c->model, text);
            if (c->done) c->done(path, true);
        } else {
            mod_note_error(c->model);
            if (c->done) c->done(path, false);
        }
    };
    if (!mod_resource_is_folder(resource.format)) {
        mod_pick_file(model, resource.label, mod_resource_patterns(resource.file_patterns),
                  resource.file_description[0] ? resource.file_description : nullptr, answer);
    } else {
        mod_pick_folder(model, resource.label, answer);
    }
}

// ---- One option row ----

bool draw_mod_option_control(LauncherModel* model, const char* package_id, const char* feature_id,
                             const RecompLauncherCModOption& option, char* buffer, bool audio_buffer,
                             const std::function<bool(int, RecompLauncherCModChoice*)>& choice) {
    bool changed = false;
    switch (option.kind) {
    case RECOMP_OPTION_SWITCH: {
        bool on = std::strcmp(option.value, "true") == 0;
        bool clicked = false;
        if (g_psx_compact_settings && g_th) {
            row_label_right(option.label, *g_th, ImGui::GetFrameHeight());
            clicked = ImGui::Checkbox("##boolean", &on);
        } else {
            clicked = checkbox_whole(option.label, &on);
        }
        if (clicked) {
            copy_value(buffer, on ? "true" : "false");
            changed = true;
        }
        break;
    }
    case RECOMP_OPTION_CHOICE: {
        mod_option_control(option.label);
        std::vector<RecompLauncherCModChoice> choices;
        for (int i = 0; i < option.choice_count; ++i) {
            RecompLauncherCModChoice c{};
            if (choice && choice(i, &c)) choices.push_back(c);
        }
        const char* preview = option.value;
        for (const RecompLauncherCModChoice& c : choices) {
            if (std::strcmp(c.value, option.value) == 0) {
                preview = c.label[0] ? c.label : c.value;
                break;
            }
        }
        combo_whole("##choice", preview, [&] {
            for (size_t i = 0; i < choices.size(); ++i) {
                const RecompLauncherCModChoice& c = choices[i];
                const bool current = std::strcmp(c.value, option.value) == 0;
                ImGui::PushID(static_cast<int>(i));
                if (selectable_whole("##item", c.label, current)) {
                    copy_value(buffer, c.value);
                    changed = true;
                }
                if (current) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
        });
        break;
    }
    case RECOMP_OPTION_BINDING: changed = draw_mod_binding_option(option, buffer, 128); break;
    // A number field with its step buttons, or a text field with Browse and
    // Clear: one group, so that the description shows over any part of it.
    case RECOMP_OPTION_DECIMAL:
        ImGui::BeginGroup();
        changed = draw_mod_text_option(model, package_id, feature_id, option, buffer, 128);
        ImGui::EndGroup();
        break;
    default:
        ImGui::BeginGroup();
        changed = draw_mod_integer_option(option, buffer, 128, audio_buffer);
        ImGui::EndGroup();
        break;
    }
    if (option.description[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
        ImGui::TextUnformatted(option.description);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    return changed;
}

void draw_mod_feature_option(LauncherModel* model, const RecompLauncherCModFeature& feature,
                             const RecompLauncherCModOption& option) {
    const RecompLauncherCModProvider* p = provider_of(model);
    if (!p) return;
    ImGui::PushID(option.id);
    char buffer[128];
    copy_value(buffer, option.value);
    const bool disabled = option.disabled != 0;
    if (disabled) ImGui::BeginDisabled();
    const bool audio = std::strcmp(feature.package_id, "psx.audio.low-latency") == 0 &&
                       std::strcmp(feature.id, "low-latency-audio") == 0 && std::strcmp(option.id, "target_ms") == 0;
    auto choice = [&](int index, RecompLauncherCModChoice* out) {
        return p->feature_choice_get &&
               p->feature_choice_get(p->user, feature.package_id, feature.id, option.id, index, out) != 0;
    };
    const bool changed = draw_mod_option_control(model, feature.package_id, feature.id, option, buffer, audio, choice);
    if (disabled) ImGui::EndDisabled();
    if (changed && !disabled && p->feature_set_option) {
        if (!p->feature_set_option(p->user, feature.package_id, feature.id, option.id, buffer)) mod_note_error(model);
        mod_bios_recheck(model);
    }
    ImGui::PopID();
}
