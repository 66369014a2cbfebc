#include "launcher/model/system_profiles.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(LauncherSystemProfiles, PlatformNamesChooseTheirProfile) {
    struct Case {
        const char* name;
        bool hints;
        const LauncherSystemProfile* profile;
    };
    const Case cases[] = {
        {"PLAYSTATION", false, &kSystemProfilePsx},   {"playstation", false, &kSystemProfilePsx},
        {"PlayStation 2", false, &kSystemProfilePs2}, {"philips cd-i", false, &kSystemProfileCdi},
        {"SEGA 32X", false, &kSystemProfileGenesis},  {"famicom disk system", false, &kSystemProfileNes},
        {"GAME BOY", false, &kSystemProfileGb},       {"GAME BOY COLOR", false, &kSystemProfileGbc},
        {"DREAMCAST", true, &kSystemProfileSnes},     {nullptr, true, &kSystemProfilePsx},
        {nullptr, false, &kSystemProfileSnes},        {"", true, &kSystemProfileSnes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(launcher_system_profile_for(c.name, c.hints), c.profile) << (c.name ? c.name : "(null)");
    }
}

TEST(LauncherSystemProfiles, ThePlayStationProfile) {
    const LauncherSystemProfile& p = kSystemProfilePsx;
    EXPECT_STREQ(p.key, "psx");
    EXPECT_STREQ(p.media_noun, "Disc");
    ASSERT_EQ(p.button_count, 24);
    for (int i = 0; i < p.button_count; ++i) EXPECT_EQ(p.buttons[i].id, i);
    EXPECT_STREQ(p.buttons[6].label, "Cross");
    EXPECT_STREQ(p.buttons[23].label, "R-Stick Right");
    EXPECT_EQ(p.player_limit, 8);
    ASSERT_EQ(p.controller_type_count, 1);
    EXPECT_STREQ(p.controller_types[0].label, "Auto");
    EXPECT_EQ(p.hotkey_mask, 0xEC391u);
    EXPECT_STREQ(p.settings_panels[4], "hotkeys");
    EXPECT_EQ(p.settings_panels[5], nullptr);
    EXPECT_EQ(p.content_pattern_count, 4);
    EXPECT_TRUE(p.disc_platform);
    EXPECT_STREQ(kSystemProfilePs2.pad_picture, "pad_ps2.png");
    EXPECT_EQ(kSystemProfileGba.screen_kind_count, 5);
    EXPECT_EQ(kSystemProfileGb.screen_kind_count, 7);
    EXPECT_TRUE(kSystemProfileGenesis.widescreen_cells);
    EXPECT_EQ(kSystemProfileGenesis.controller_type_count, 2);
    EXPECT_NE(kSystemProfileNes.renderer_labels, nullptr);
    EXPECT_TRUE(kSystemProfileCdi.disc_platform && kSystemProfileCdi.region_row);
    // The button counts of the fourteen families.
    const LauncherSystemProfile* all[] = {&kSystemProfilePsx, &kSystemProfilePs2, &kSystemProfileSnes,
                                          &kSystemProfileN64, &kSystemProfileGenesis, &kSystemProfileGba,
                                          &kSystemProfileNes, &kSystemProfileGbc, &kSystemProfileGb,
                                          &kSystemProfileNds, &kSystemProfile3do, &kSystemProfile_smsgg,
                                          &kSystemProfile_vb, &kSystemProfileCdi};
    const int buttons[] = {24, 24, 12, 18, 12, 10, 8, 8, 8, 12, 11, 12, 14, 6};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(all[i]->button_count, buttons[i]) << all[i]->key;
}
