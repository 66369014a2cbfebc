#include "launcher/model/system_profiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

TEST(LauncherSystemProfiles, EveryPlayStationValueTheLauncherReads) {
    const LauncherSystemProfile& p = kSystemProfilePsx;
    EXPECT_STREQ(p.platform_name, "PLAYSTATION");
    EXPECT_STREQ(p.pad_picture, "pad.tga");
    EXPECT_STREQ(p.analog_pad_picture, "pad_analog.tga");
    EXPECT_STREQ(p.digital_pad_picture, "pad_digital.tga");
    EXPECT_EQ(p.controller_types[0].id, 1);
    EXPECT_EQ(p.controller_types[0].button_count, 24);
    EXPECT_EQ(p.pak_ports_unlimited, 0);
    EXPECT_EQ(p.tabbed_dashboard, 1);
    EXPECT_EQ(p.card_kinds, 2);
    EXPECT_EQ(p.card_tab_count, 2);
    EXPECT_EQ(p.card_inspect, nullptr);
    EXPECT_EQ(p.widescreen_cells, 0);
    EXPECT_EQ(p.verify, nullptr);
    EXPECT_EQ(p.region_row, 0);
    EXPECT_EQ(p.screen_kinds, nullptr);
    EXPECT_EQ(p.screen_kind_count, 0);
    EXPECT_EQ(p.renderer_labels, nullptr);
    EXPECT_EQ(p.no_audio_rate_row, 1);
    EXPECT_STREQ(p.brand_image, "brand_psx.tga");
    const char* const labels[] = {"Up",         "Down",         "Left",         "Right",         "Triangle",
                                  "Circle",     "Cross",        "Square",       "L1",            "L2",
                                  "R1",         "R2",           "L3",           "R3",            "Start",
                                  "Select",     "L-Stick Up",   "L-Stick Down", "L-Stick Left",  "L-Stick Right",
                                  "R-Stick Up", "R-Stick Down", "R-Stick Left", "R-Stick Right"};
    for (int i = 0; i < 24; ++i) EXPECT_STREQ(p.buttons[i].label, labels[i]) << i;
    struct List {
        const char* const* got;
        std::vector<const char*> want;
    };
    const List lists[] = {{p.dashboard_panels, {"game", "controller", "save"}},
                          {p.settings_panels, {"video", "audio", "input", "system", "hotkeys"}},
                          {p.controller_panels, {"controller_config"}}};
    for (const List& l : lists) {
        size_t n = 0;
        while (l.got[n]) ++n;
        ASSERT_EQ(n, l.want.size()) << l.want[0];
        for (size_t i = 0; i < n; ++i) EXPECT_STREQ(l.got[i], l.want[i]);
    }
    const char* const patterns[] = {"*.cue", "*.bin", "*.car", "*.chd"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(p.content_patterns[i], patterns[i]);
    const std::string description = p.content_description;
    EXPECT_NE(description.find("PlayStation disc"), std::string::npos) << description;
    for (const char* ext : {".cue", ".bin", ".car", ".chd"}) EXPECT_NE(description.find(ext), std::string::npos) << ext;
}

TEST(LauncherSystemProfiles, TheFourteenFamiliesKeysNamesMediaAndPlayers) {
    struct Row {
        const LauncherSystemProfile* p;
        const char* key;
        const char* name;
        const char* media;
        int players;
    };
    const Row rows[] = {
        {&kSystemProfilePsx, "psx", "PLAYSTATION", "Disc", 8},
        {&kSystemProfilePs2, "ps2", "PLAYSTATION 2", "Disc", 2},
        {&kSystemProfileSnes, "snes", "SUPER NINTENDO", "ROM", 8},
        {&kSystemProfileN64, "n64", "NINTENDO 64", "ROM", 4},
        {&kSystemProfileGenesis, "genesis", "SEGA GENESIS", "ROM", 6},
        {&kSystemProfileGba, "gba", "GAME BOY ADVANCE", "ROM", 1},
        {&kSystemProfileNes, "nes", "NINTENDO ENTERTAINMENT SYSTEM", "ROM", 4},
        {&kSystemProfileGbc, "gbc", "GAME BOY COLOR", "ROM", 1},
        {&kSystemProfileGb, "gb", "GAME BOY", "ROM", 1},
        {&kSystemProfileNds, "nds", "NINTENDO DS", "ROM", 1},
        {&kSystemProfile3do, "3do", "3DO", "Disc", 1},
        {&kSystemProfile_smsgg, "smsgg", "MASTER SYSTEM", "ROM", 2},
        {&kSystemProfile_vb, "vb", "VIRTUAL BOY", "ROM", 4},
        {&kSystemProfileCdi, "cdi", "PHILIPS CD-I", "Disc", 1},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(r.p->key, r.key);
        EXPECT_STREQ(r.p->platform_name, r.name) << r.key;
        EXPECT_STREQ(r.p->media_noun, r.media) << r.key;
        EXPECT_EQ(r.p->player_limit, r.players) << r.key;
        // Each family's own platform name chooses it.
        EXPECT_EQ(launcher_system_profile_for(r.name, false), r.p) << r.key;
        // Every button row the count claims is there to read.
        for (int i = 0; i < r.p->button_count; ++i) EXPECT_NE(r.p->buttons[i].label, nullptr) << r.key << " " << i;
    }
    EXPECT_EQ(kSystemProfileGbc.screen_kind_count, 7);
    // Only the CD-i of the others is a disc platform with a region row.
    for (const Row& r : rows) {
        if (r.p == &kSystemProfilePsx || r.p == &kSystemProfileCdi) continue;
        EXPECT_FALSE(r.p->region_row) << r.key;
    }
}
