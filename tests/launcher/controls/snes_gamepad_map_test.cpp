// The SUPER NINTENDO gamepad map in config.ini: which line gives a player's
// list, the tokens a captured input stores and how labels show them, and
// the pad profile sections (whose GUID must be able to name a section).
#include "launcher/controls/snes_gamepad_map.h"

#include "launcher/controls/ini_kv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string joined(const SnesGamepadList& l) { return launcher_snes_map_join(l); }

const std::string kDefaults = "DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb";

TEST(SnesGamepadMap, ThePlayersLineOverwritesOnlyTheEntriesItReaches) {
    const struct {
        const char* text;
        int player;
        const char* list;
    } cases[] = {
        {"", 1, kDefaults.c_str()},
        {"[GamepadMap]\nControls = A, B\n", 1, "A, B, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb"},
        {"[gamepadmap]\r\n  controls=X , Y # mine\r\n", 1,
         "X, Y, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb"},
        // Blanks inside the brackets make another name.
        {"[ GamepadMap ]\nControls = A\n", 1, kDefaults.c_str()},
        {"[Other]\nControls = A\n[GamepadMap]\n#Controls = B\n", 1, kDefaults.c_str()},
        {"[GamepadMap]\nControls = A\nControlsP3 = R3, , L3\nControls = B\n", 3,
         "R3, , L3, DpadRight, Back, Start, B, A, Y, X, Lb, Rb"},
        {"[GamepadMap]\nControls = A\nControls = B\n", 1, "A, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb"},
        {"[GamepadMap]\nControlsP2 = 1,2,3,4,5,6,7,8,9,10,11,12,13\n", 2, "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"},
        {"[GamepadMap]\nControls = A\n", 9, kDefaults.c_str()},
        // A carriage return inside the key makes another key, as the key
        // writer sees it.
        {"[GamepadMap]\nControls \r= A\n", 1, kDefaults.c_str()},
        // Control bytes cannot be written back: they are not part of a token.
        {"[GamepadMap]\nControls = \x01L\x7f , R\x02\n", 1,
         "L, R, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb"},
    };
    for (const auto& c : cases) EXPECT_EQ(joined(launcher_snes_map_parse(c.text, c.player)), c.list) << c.text;
    const std::string longest = "[GamepadMap]\nControls = " + std::string(60, 'q') + "\n";
    EXPECT_EQ(launcher_snes_map_parse(longest, 1)[0], std::string(47, 'q'));
    EXPECT_EQ(launcher_snes_map_key(1), "Controls");
    EXPECT_EQ(launcher_snes_map_key(8), "ControlsP8");
    EXPECT_EQ(launcher_snes_map_key(0), "");
}

TEST(SnesGamepadMap, CapturedInputsBecomeTokensAndTokensBecomeLabels) {
    const struct {
        int kind, index, direction;
        bool taken;
        const char* token;
    } inputs[] = {{1, 0, 0, true, "A"},      {1, 9, 0, true, "Lb"},   {1, 14, 0, true, "DpadRight"},
                  {1, 15, 0, false, ""},      {1, -1, 0, false, ""},   {2, 4, 1, true, "L2"},
                  {2, 5, 0, true, "R2"},      {2, 5, -1, false, ""},   {2, 0, 1, false, ""},
                  {0, 0, 0, true, ""},        {3, 0, 0, false, ""}};
    for (const auto& c : inputs) {
        std::string token = "unchanged";
        EXPECT_EQ(launcher_snes_map_token(c.kind, c.index, c.direction, &token), c.taken) << c.kind << " " << c.index;
        EXPECT_EQ(token, c.taken ? c.token : "unchanged") << c.kind << " " << c.index;
    }
    const struct {
        const char* token;
        const char* label;
    } labels[] = {{"DpadUp", "D-Pad Up"}, {"dpadleft", "D-Pad Left"}, {"Lb", "L1"}, {"Rb", "R1"},
                  {"Back", "Back"},       {"L2", "L2"},               {"", "(unbound)"}};
    for (const auto& c : labels) EXPECT_EQ(launcher_snes_map_label(c.token), c.label) << c.token;
}

TEST(SnesGamepadMap, PadProfilesAreReadFromTheirOwnSectionOnly) {
    const std::string text =
        "[controller.0300ab]\n; Name = Commented\nname =  Blue Pad  \nDeadzone=\n[Controller.0300cd]\nName = Red\n";
    bool found = false;
    EXPECT_EQ(launcher_snes_profile_value(text, "0300ab", "Name", &found), "Blue Pad");
    EXPECT_TRUE(found);
    EXPECT_EQ(launcher_snes_profile_value(text, "0300ab", "deadzone", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(launcher_snes_profile_value(text, "0300ab", "Controls", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(launcher_snes_profile_value(text, "0300CD", "Name", &found), "Red");
    // A GUID that would close the header early or break the line names no
    // section at all.
    for (const char* bad : {"", "03]00", "03\n00", "03\r"}) {
        EXPECT_EQ(launcher_snes_profile_section(bad), "") << bad;
        EXPECT_EQ(launcher_snes_profile_value("[Controller.03]\nName = X\n", bad, "Name", &found), "");
        EXPECT_FALSE(found);
    }
}

TEST(SnesGamepadMap, AWrittenListReadsBackTheSame) {
    SnesGamepadList list = launcher_snes_map_parse("", 2);
    list[0] = "";
    list[6] = "R2";
    list[11] = "";
    const std::string text = launcher_ini_kv_apply("[GamepadMap]\nControls = A\n", true, "GamepadMap", "ControlsP2",
                                                   launcher_snes_map_join(list).c_str());
    EXPECT_EQ(launcher_snes_map_parse(text, 2), list) << text;
    EXPECT_EQ(launcher_snes_map_parse(text, 1)[0], "A");
}

}  // namespace
