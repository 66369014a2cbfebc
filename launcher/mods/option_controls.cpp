#include "launcher/mods/option_controls.h"

#include "launcher/model/assets.h"
#include "launcher/model/model.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

ModBindingCapture s_mod_binding_capture;

namespace {

ModOptionHost s_host;

// Every write to a caller buffer keeps at most 127 characters.
void put_value(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return;
    const size_t limit = std::min<size_t>(cap, 128) - 1;
    const size_t n = text ? std::min(std::strlen(text), limit) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

bool has_keyboard_focus() {
    if (s_host.keyboard_focus) return s_host.keyboard_focus();
    return SDL_GetKeyboardFocus() != nullptr;
}

// The edit in progress of one integer control: the value being edited and
// the value text it was last brought in line with.
struct IntegerEdit {
    int64_t value = 0;
    std::string synced;
};
std::map<ImGuiID, IntegerEdit>& edits() {
    static std::map<ImGuiID, IntegerEdit> map;
    return map;
}

// The one text field that currently owns the shared edit buffer.
struct TextEdit {
    char edit[128] = {};
    ImGuiID owner = 0;
};
TextEdit& text_edit() {
    static TextEdit t;
    return t;
}

void clear_capture() { s_mod_binding_capture = ModBindingCapture(); }

}  // namespace

void mod_option_controls_set_host(const ModOptionHost& host) { s_host = host; }

// ---- Rules ----

int64_t mod_integer_shown_value(const char* text, int64_t min, int64_t max) {
    int64_t v = min;
    if (text) {
        const std::string_view s(text);
        int64_t parsed = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed, 10);
        if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) v = parsed;
    }
    if (max < min) return min;
    return std::clamp(v, min, max);
}

int64_t mod_integer_commit_value(int64_t value, int64_t min, int64_t max, int64_t step) {
    if (max < min) max = min;
    const int64_t v = std::clamp(value, min, max);
    if (step <= 0) step = 1;
    // Unsigned, so a range as wide as the type cannot overflow.
    uint64_t offset = static_cast<uint64_t>(v) - static_cast<uint64_t>(min);
    offset -= offset % static_cast<uint64_t>(step);
    return static_cast<int64_t>(static_cast<uint64_t>(min) + offset);
}

int mod_slider_decimals(int64_t divisor) {
    int n = 0;
    for (int64_t half = divisor / 2; half > 0; half /= 10) ++n;
    return std::max(n, 1);
}

std::string mod_binding_token_text(const std::string& token) {
    if (token.empty() || token == "none") return "Add...";
    if (token == "wheel:up") return "Wheel up";
    if (token == "wheel:down") return "Wheel down";
    static const char* const kMouse[] = {"Left mouse", "Middle mouse", "Right mouse", "Mouse X1", "Mouse X2"};
    auto number_after = [&](const char* prefix, int lo, int hi) -> int {
        const size_t n = std::strlen(prefix);
        if (token.compare(0, n, prefix) != 0) return -1;
        int v = 0;
        const char* b = token.data() + n;
        const char* e = token.data() + token.size();
        const auto [end, ec] = std::from_chars(b, e, v, 10);
        return ec == std::errc() && end == e && b != e && v >= lo && v <= hi ? v : -1;
    };
    if (const int m = number_after("mouse:", 1, 5); m > 0) return kMouse[m - 1];
    if (const int k = number_after("key:", 1, 511); k > 0) {
        const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(k));
        if (name && name[0]) return name;
    }
    return token;
}

std::string mod_binding_join(const std::string& a, const std::string& b, const std::string& c) {
    auto none = [](const std::string& s) { return s == "none"; };
    std::string out = a;
    if (!none(b) || !none(c)) out += "," + b;
    if (!none(c)) out += "," + c;
    return out;
}

// ---- Layout ----

void mod_option_control(const char* label) {
    const char* text = launcher_i18n_text(label);
    const bool compact = s_host.compact && s_host.compact() && s_host.fit_width && s_host.label_right;
    if (compact) {
        const float w = s_host.fit_width(text);
        s_host.label_right(text, w);
        ImGui::SetNextItemWidth(w);
        return;
    }
    const float row_x = ImGui::GetCursorPosX();
    const float avail = ImGui::GetContentRegionAvail().x;
    const bool same_line = avail >= 490.0f && ImGui::CalcTextSize(text).x <= 240.0f;
    ImGui::PushTextWrapPos(same_line ? ImGui::GetCursorPos().x + 240.0f : 0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    // Placed from the row's own start, also inside a group (whose offset
    // SameLine would add a second time).
    if (same_line) {
        ImGui::SameLine();
        ImGui::SetCursorPosX(row_x + 260.0f);
    }
    ImGui::SetNextItemWidth(std::clamp(ImGui::GetContentRegionAvail().x, 1.0f, 230.0f));
}

// ---- Integer ----

bool draw_mod_integer_option(const RecompLauncherCModOption& option, char* value, size_t cap, bool audio_buffer) {
    mod_option_control(option.label);
    const int64_t current = mod_integer_shown_value(option.value, option.min, option.max);
    if (audio_buffer && option.min == 20 && option.max == 180 && option.step == 5) {
        int ms = static_cast<int>(current);
        const bool changed = s_host.audio_buffer_slider
                                 ? s_host.audio_buffer_slider("##audio_buffer", &ms)
                                 : ImGui::SliderInt("##audio_buffer", &ms, 20, 180, "%d ms");
        if (!changed) return false;
        if (!s_host.audio_buffer_slider) ms = static_cast<int>(mod_integer_commit_value(ms, 20, 180, 5));
        char text[32];
        std::snprintf(text, sizeof text, "%d", ms);
        put_value(value, cap, text);
        return true;
    }
    IntegerEdit& edit = edits()[ImGui::GetID("##integer")];
    if (edit.synced != option.value) {
        edit.value = current;
        edit.synced = option.value;
    }
    const int64_t step = option.step > 0 ? option.step : 1;
    const int64_t divisor = option.display_divisor;
    constexpr int64_t kWideLimit = int64_t{1} << 62;
    constexpr int64_t kExact = (int64_t{1} << 53) - 1;
    // A slider or a typed edit is committed when the edit ends (or on a
    // change made without it being active); a step button at once.
    auto ended = [](bool changed) { return ImGui::IsItemDeactivatedAfterEdit() || (changed && !ImGui::IsItemActive()); };
    bool commit = false;
    if (option.slider && divisor < 2 && option.min >= -kWideLimit && option.max <= kWideLimit - 1) {
        commit = ended(ImGui::SliderScalar("##integer", ImGuiDataType_S64, &edit.value, &option.min, &option.max,
                                           "%lld"));
    } else if (option.slider && divisor >= 2 && option.min >= -kExact && option.max <= kExact) {
        const double d = static_cast<double>(divisor);
        double shown = static_cast<double>(edit.value) / d;
        const double lo = static_cast<double>(option.min) / d, hi = static_cast<double>(option.max) / d;
        char format[16];
        std::snprintf(format, sizeof format, "%%.%df", mod_slider_decimals(divisor));
        const bool moved = ImGui::SliderScalar("##integer", ImGuiDataType_Double, &shown, &lo, &hi, format,
                                               ImGuiSliderFlags_AlwaysClamp);
        if (moved) edit.value = static_cast<int64_t>(std::llround(d * shown));
        commit = ended(moved);
    } else {
        // The box and its two step buttons as separate items.
        const ImGuiStyle& style = ImGui::GetStyle();
        const float button = ImGui::GetFrameHeight();
        ImGui::SetNextItemWidth(std::max(1.0f, ImGui::CalcItemWidth() - 2.0f * (button + style.ItemInnerSpacing.x)));
        commit = ended(ImGui::InputScalar("##integer", ImGuiDataType_S64, &edit.value, nullptr, nullptr, "%lld"));
        ImGui::PushID("##integer");
        for (const int sign : {-1, 1}) {
            ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
            if (ImGui::Button(sign < 0 ? "-" : "+", ImVec2(button, button))) {
                int64_t next = 0;
                if (__builtin_add_overflow(edit.value, sign * step, &next)) next = sign < 0 ? INT64_MIN : INT64_MAX;
                edit.value = next;
                commit = true;
            }
        }
        ImGui::PopID();
    }
    if (!commit) return false;
    edit.value = mod_integer_commit_value(edit.value, option.min, option.max, step);
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(edit.value));
    put_value(value, cap, text);
    edit.synced = text;
    return true;
}

// ---- Binding ----

bool mod_binding_capture_event(const SDL_Event& event) {
    ModBindingCapture& c = s_mod_binding_capture;
    // A result waits for the row's next draw; a later press before then
    // takes its place, and Escape still cancels the capture.
    if (c.id == 0) return false;
    switch (event.type) {
    case SDL_KEYDOWN: {
        if (event.key.repeat) return true;
        const int code = static_cast<int>(event.key.keysym.scancode);
        if (code == SDL_SCANCODE_ESCAPE) {
            clear_capture();
            return true;
        }
        if (code >= 1 && code <= 511) c.token = "key:" + std::to_string(code);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button >= 1 && event.button.button <= 5) {
            c.token = "mouse:" + std::to_string(event.button.button);
            return true;
        }
        return false;
    case SDL_MOUSEWHEEL: {
        if (!c.allow_wheel) return false;
        int y = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        if (y == 0) return false;
        c.token = y > 0 ? "wheel:up" : "wheel:down";
        return true;
    }
    default:
        return false;
    }
}

bool draw_mod_binding_option(const RecompLauncherCModOption& option, char* value, size_t cap) {
    ModBindingCapture& capture = s_mod_binding_capture;
    const int frame = ImGui::GetFrameCount();
    if (capture.id != 0 && (frame - capture.frame > 1 || !has_keyboard_focus())) clear_capture();

    const ImGuiID id = ImGui::GetID("##binding");
    std::string slots[3] = {"none", "none", "none"};
    {
        const std::string text = option.value;
        size_t start = 0;
        for (int i = 0; i < 3; ++i) {
            const size_t comma = i < 2 ? text.find(',', start) : std::string::npos;
            slots[i] = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    bool changed = false;
    if (capture.id == id) {
        capture.frame = frame;
        if (!capture.token.empty()) {
            slots[capture.slot] = capture.token;
            clear_capture();
            changed = true;
        }
    }

    const float row_x = ImGui::GetCursorPosX();
    ImGui::TextUnformatted(launcher_i18n_text(option.label));
    ImGui::SameLine(row_x + 260.0f);
    ImGui::PushID("##binding");
    for (int i = 0; i < 3; ++i) {
        if (i > 0) ImGui::SameLine();
        const bool pressing = capture.id == id && capture.slot == i;
        const std::string shown = pressing ? "Press..." : mod_binding_token_text(slots[i]);
        ImGui::PushID(i);
        if (ImGui::Button(launcher_i18n_text(shown.c_str()), ImVec2(120.0f, 0.0f))) {
            capture.id = id;
            capture.slot = i;
            capture.frame = frame;
            capture.allow_wheel = option.allow_wheel != 0;
            capture.token.clear();
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s\nClick to rebind; right-click to clear. Escape cancels.%s", shown.c_str(),
                              option.allow_wheel ? " Wheel input is allowed." : "");
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && !pressing) {
                slots[i] = "none";
                changed = true;
            }
        }
        ImGui::PopID();
    }
    ImGui::SameLine();
    const bool reset = ImGui::SmallButton(launcher_i18n_text("Reset"));
    ImGui::PopID();
    if (reset) {
        clear_capture();
        put_value(value, cap, option.default_value);
        return true;
    }
    if (!changed) return false;
    put_value(value, cap, mod_binding_join(slots[0], slots[1], slots[2]).c_str());
    return true;
}

// ---- Text ----

void rui_mod_text_browse(const RecompLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, const char* title, const ModFilePicker& picker,
                         const ModAfterStore& after, const char* pending_value) {
    RecompLauncherCModTextPath descriptor{};
    if (!recomp_launcher_get_mod_text_path_v1(provider, package_id, feature_id ? feature_id : "", option_id,
                                              &descriptor)) {
        return;
    }
    const std::string package = package_id ? package_id : "";
    const std::string feature = feature_id ? feature_id : "";
    const std::string option = option_id ? option_id : "";
    auto store = [provider, package, feature, option, after](const char* text) {
        const bool ok = launcher_mod_text_path_set(provider, package.c_str(), feature.empty() ? nullptr : feature.c_str(),
                                                   option.c_str(), text) != 0;
        if (after) after(ok);
    };
    if (pending_value) store(pending_value);
    if (!picker) return;
    std::vector<std::string> patterns;
    for (int i = 0; i < descriptor.pattern_count && i < LAUNCHER_MOD_TEXT_PATH_PATTERNS; ++i) {
        patterns.emplace_back(descriptor.patterns[i]);
    }
    picker(title, patterns, descriptor.filter_description, [store](const char* path) {
        if (path && path[0]) store(path);
    });
}

bool draw_mod_text_option(LauncherModel* model, const char* package_id, const char* feature_id,
                          const RecompLauncherCModOption& option, char* value, size_t cap) {
    mod_option_control(option.label);
    const RecompLauncherCModProvider* provider = model ? model->mod_provider : nullptr;
    RecompLauncherCModTextPath descriptor{};
    const bool browsing = recomp_launcher_get_mod_text_path_v1(provider, package_id, feature_id ? feature_id : "",
                                                               option.id, &descriptor) != 0;
    TextEdit& t = text_edit();
    const ImGuiID id = ImGui::GetID("##text");
    // The one edit buffer belongs to the field being edited; every other
    // field shows its value from a copy of its own. Were they to share it, a
    // field drawn while another is edited would put its text into the other's
    // edit, and an edit ended from outside the field (Tab, a dialog) would
    // store that text.
    char shown[sizeof t.edit];
    const bool editing = t.owner == id;
    if (!editing) std::snprintf(shown, sizeof shown, "%s", option.value);
    char* text = editing ? t.edit : shown;

    const ImGuiStyle& style = ImGui::GetStyle();
    const char* browse_label = launcher_i18n_text("Browse");
    const char* clear_label = launcher_i18n_text("Clear");
    const float buttons = ImGui::CalcTextSize(browse_label).x + ImGui::CalcTextSize(clear_label).x +
                          4.0f * style.FramePadding.x + style.ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    const bool buttons_inline = browsing && avail >= 96.0f + buttons + style.ItemSpacing.x;
    if (buttons_inline) {
        ImGui::SetNextItemWidth(std::max(1.0f, std::min(ImGui::CalcItemWidth(), avail - style.ItemSpacing.x - buttons)));
    }
    ImGui::InputText("##text", text, sizeof t.edit);
    if (ImGui::IsItemActivated()) {
        if (text != t.edit) std::snprintf(t.edit, sizeof t.edit, "%.*s", int(sizeof t.edit - 1), text);
        t.owner = id;
    }
    const bool committed = ImGui::IsItemDeactivatedAfterEdit();
    if (ImGui::IsItemDeactivated() && t.owner == id) t.owner = 0;
    bool changed = false;
    if (committed) {
        put_value(value, cap, text);
        changed = true;
    }
    if (!browsing) return changed;
    if (buttons_inline) ImGui::SameLine();
    const bool browse = ImGui::Button(browse_label);
    if (avail >= buttons) ImGui::SameLine();
    if (ImGui::Button(clear_label)) {
        put_value(value, cap, "");
        changed = true;
    }
    if (browse) {
        const ModFilePicker picker = s_host.picker ? s_host.picker(model) : ModFilePicker();
        const ModAfterStore after = s_host.after_store ? s_host.after_store(model) : ModAfterStore();
        rui_mod_text_browse(provider, package_id, feature_id, option.id, option.label, picker, after,
                            committed ? value : nullptr);
        return false;
    }
    return changed;
}

// ---- Panels ----

const LauncherPanel* find_composed(const char* const* names, const char* name, LauncherModel* model) {
    if (!names || !name) return nullptr;
    bool listed = false;
    for (const char* const* n = names; *n; ++n) {
        if (std::strcmp(*n, name) == 0) {
            listed = true;
            break;
        }
    }
    if (!listed) return nullptr;
    const LauncherPanel* panel = launcher_panel_find(name);
    return panel && launcher_panel_available(panel, model) ? panel : nullptr;
}
