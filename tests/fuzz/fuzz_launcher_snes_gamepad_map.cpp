// config.ini as the SUPER NINTENDO gamepad map reads it: any text gives each
// player twelve bounded, trimmed tokens, a list written back through the INI
// key writer reads back the same without changing another player's, and a
// pad profile's values read back as they were written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/controls/ini_kv.h"
#include "launcher/controls/snes_gamepad_map.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher snes gamepad map: %s\n", what);
    std::abort();
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void check_token(const std::string& t) {
    check(t.size() <= 47, "a token longer than 47 characters");
    check(t.find_first_of(",#\n") == std::string::npos, "a token holding a separator");
    check(t.empty() || (!blank(t.front()) && !blank(t.back())), "an untrimmed token");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SnesGamepadList lists[8];
    for (int p = 1; p <= 8; ++p) {
        lists[p - 1] = launcher_snes_map_parse(text, p);
        for (const std::string& t : lists[p - 1]) check_token(t);
        check(launcher_snes_map_label(lists[p - 1][0]).size() <= 31, "an unbounded label");
    }
    // Player n's list, reversed so that it changes, written back.
    const int player = size ? 1 + data[0] % 8 : 1;
    SnesGamepadList changed = lists[player - 1];
    for (int i = 0; i < kSnesGamepadEntries / 2; ++i) std::swap(changed[i], changed[kSnesGamepadEntries - 1 - i]);
    const std::string key = launcher_snes_map_key(player);
    const std::string written =
        launcher_ini_kv_apply(text, true, "GamepadMap", key.c_str(), launcher_snes_map_join(changed).c_str());
    check(launcher_snes_map_parse(written, player) == changed, "a written list read back differently");
    for (int p = 1; p <= 8; ++p) {
        if (p != player) check(launcher_snes_map_parse(written, p) == lists[p - 1], "another player's list changed");
    }

    // A pad profile: the GUID is the text's first line when it can name a
    // section.
    const std::string guid = text.substr(0, std::min<size_t>(text.find('\n'), 39));
    for (const std::string& g : {std::string("0300abcd"), guid}) {
        if (launcher_snes_profile_section(g).empty()) continue;
        bool found = false;
        const std::string before = launcher_snes_profile_value(text, g, "Name", &found);
        check(before.find('\n') == std::string::npos, "a value holding a line break");
        // Through a C string: the text's NUL bytes go first.
        const std::string name = launcher_ini_clean("Pad " + text.substr(text.size() / 2, 20));
        const std::string after = launcher_ini_kv_apply(text, true, launcher_snes_profile_section(g).c_str(), "Name",
                                                        name.c_str());
        const std::string got = launcher_snes_profile_value(after, g, "Name", &found);
        check(found, "a written profile value is missing");
        check(got == std::string(launcher_ini_trim(name)), "a profile value read back differently");
    }
    return 0;
}
