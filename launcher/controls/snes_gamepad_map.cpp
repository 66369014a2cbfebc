#include "launcher/controls/snes_gamepad_map.h"

#include "launcher/controls/ini_kv.h"

#include <algorithm>

const char* const kSnesGamepadDefaultControls[kSnesGamepadEntries] = {
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"};
const int kSnesUiToGamepadConfig[kSnesGamepadEntries] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

namespace {

constexpr size_t kEntryLimit = 47;
constexpr size_t kListLimit = 767;

const char* const kButtonTokens[15] = {"A",  "B",  "X",  "Y",      "Back",     "Guide",    "Start",    "L3",
                                       "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

bool same_ci(std::string_view a, std::string_view b) { return launcher_ini_lower(a) == launcher_ini_lower(b); }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A key as the INI key writer matches it: blanks and tabs around it, no
// other white space.
std::string_view trim_key(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Calls f(section, key, value) for every key line until it answers true;
// sections by name (to the first "]"); comment_chars start comment lines.
template <typename F>
void for_each_key(std::string_view text, std::string_view comment_chars, F&& f) {
    std::string_view section;
    bool done = false;
    launcher_ini_for_each_piece(text, text.size() + 1, [&](std::string_view piece) {
        const std::string_view line = trim_blanks(piece);
        if (done || line.empty() || comment_chars.find(line[0]) != std::string_view::npos) return;
        if (line[0] == '[') {
            // A header without "]" runs to the line's end as the key writer
            // reads it: its trailing blanks belong to the name.
            std::string_view raw = piece.substr(piece.find('['));
            while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            const size_t close = raw.find(']');
            section = raw.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            return;
        }
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) done = f(section, trim_key(line.substr(0, eq)), line.substr(eq + 1));
    });
}

// An entry as the list holds it: control bytes dropped (the key writer
// would drop them too, and a NUL would end the written line early),
// trimmed, cut to 47 characters.
std::string token_of(std::string_view entry) {
    const std::string clean = launcher_ini_clean(entry);
    return std::string(launcher_ini_trim(launcher_ini_trim(clean).substr(0, kEntryLimit)));
}

}  // namespace

std::string launcher_snes_map_key(int player) {
    if (player < 1 || player > 8) return {};
    return player == 1 ? "Controls" : "ControlsP" + std::to_string(player);
}

SnesGamepadList launcher_snes_map_parse(std::string_view text, int player) {
    SnesGamepadList list;
    for (int i = 0; i < kSnesGamepadEntries; ++i) list[i] = kSnesGamepadDefaultControls[i];
    const std::string key = launcher_snes_map_key(player);
    if (key.empty()) return list;
    for_each_key(text, "#", [&](std::string_view section, std::string_view k, std::string_view value) {
        if (!same_ci(section, "GamepadMap") || !same_ci(k, key)) return false;
        value = value.substr(0, value.find('#'));
        for (int i = 0; i < kSnesGamepadEntries; ++i) {
            const size_t comma = value.find(',');
            list[i] = token_of(value.substr(0, comma));
            if (comma == std::string_view::npos) break;
            value.remove_prefix(comma + 1);
        }
        return true;
    });
    return list;
}

SnesGamepadList launcher_snes_map_read(const char* config_path, int player) {
    std::string text;
    launcher_ini_read_whole(config_path, &text);
    return launcher_snes_map_parse(text, player);
}

std::string launcher_snes_map_join(const SnesGamepadList& list) {
    std::string out;
    for (int i = 0; i < kSnesGamepadEntries; ++i) {
        if (i) out += ", ";
        out += list[i];
    }
    if (out.size() > kListLimit) out.resize(kListLimit);
    return out;
}

void launcher_snes_map_write(const char* config_path, int player, const SnesGamepadList& list) {
    const std::string key = launcher_snes_map_key(player);
    if (!key.empty()) launcher_ini_kv_write(config_path, "GamepadMap", key.c_str(), launcher_snes_map_join(list).c_str());
}

bool launcher_snes_map_token(int kind, int index, int direction, std::string* token) {
    if (kind == 0) {
        token->clear();
        return true;
    }
    if (kind == 1 && index >= 0 && index < 15) {
        *token = kButtonTokens[index];
        return true;
    }
    if (kind == 2 && direction >= 0 && (index == 4 || index == 5)) {
        *token = index == 4 ? "L2" : "R2";
        return true;
    }
    return false;
}

std::string launcher_snes_map_label(std::string_view token) {
    if (token.empty()) return "(unbound)";
    static const struct {
        const char* token;
        const char* label;
    } kShown[] = {{"DpadUp", "D-Pad Up"},       {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"},
                  {"DpadRight", "D-Pad Right"}, {"Lb", "L1"},               {"Rb", "R1"}};
    for (const auto& s : kShown) {
        if (same_ci(token, s.token)) return s.label;
    }
    return std::string(token.substr(0, 31));
}

std::string launcher_snes_profile_section(std::string_view guid) {
    if (guid.empty() || launcher_ini_clean(guid) != guid || guid.find(']') != std::string_view::npos) return {};
    return "Controller." + std::string(guid);
}

std::string launcher_snes_profile_value(std::string_view text, std::string_view guid, std::string_view key,
                                        bool* found) {
    std::string out;
    *found = false;
    const std::string section = launcher_snes_profile_section(guid);
    if (section.empty()) return out;
    for_each_key(text, "#;", [&](std::string_view s, std::string_view k, std::string_view value) {
        if (!same_ci(s, section) || !same_ci(k, key)) return false;
        out = std::string(launcher_ini_trim(value));
        *found = true;
        return true;
    });
    return out;
}
