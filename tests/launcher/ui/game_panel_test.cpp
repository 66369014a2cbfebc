// The game panel's rules on their own: the cover's height budget, the
// gallery's pixel budget and wrap-around, and the chooser's label and title
// for a set of discs, and the card whose save gives the desktop icon.
#include "launcher/ui/game_panel.h"
#include "launcher/ui/dashboard.h"

#include "launcher/model/cards.h"
#include "launcher/model/system_profiles.h"
#include "launcher/ui/draw.h"

#include "tests/launcher/card_image_fixture.h"
#include "tests/launcher/themed_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tamarind::test::psx_model;

TEST(GamePanel, TheCoverTakesWhatIsLeftUpTo368) {
    EXPECT_EQ(game_cover_height(-40.0f), 0.0f);
    EXPECT_EQ(game_cover_height(95.9f), 0.0f) << "below 96 the cover area is left out";
    EXPECT_EQ(game_cover_height(96.0f), 96.0f);
    EXPECT_EQ(game_cover_height(250.0f), 250.0f);
    EXPECT_EQ(game_cover_height(2000.0f), 368.0f);
}

TEST(GamePanel, TheRestOfThePanelGrowsWithTheDiscs) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    ASSERT_NE(launcher_model_dashboard_tabbed(m.get()), 0);
    const float one = game_panel_rest_height(m.get());
    const RecompLauncherCDisc discs[2] = {{1, "Disc 1", nullptr}, {2, "Disc 2", nullptr}};
    m->discs = discs;
    m->disc_count = 2;
    EXPECT_EQ(game_panel_rest_height(m.get()) - one, 464.0f - 372.0f) << "a tabbed dashboard with two discs";
    EXPECT_EQ(game_panel_rest_height(nullptr), 0.0f);
}

// A cartridge save or password the host offers gets the save row under the
// verdict, and room for it is kept out of the cover.
class GamePanelRows : public Tamarind::test::ThemedFrame {
protected:
    const LauncherTheme& theme() const { return theme_; }
};

TEST_F(GamePanelRows, TheHostsSaveRowFollowsTheVerdict) {
    RecompLauncherCGameInfo g{};
    auto plain = psx_model(g);
    const float base = game_panel_rest_height(plain.get());
    EXPECT_EQ(logged([&] { draw_game_panel(plain.get(), theme(), false); }).find("(Not set)"), std::string::npos);
    g.password_text_path = "/no/such/password.txt";
    g.password_labels[0] = "Stage code";
    auto m = psx_model(g);
    EXPECT_EQ(game_panel_rest_height(m.get()) - base, 96.0f);
    const std::string text = logged([&] { draw_game_panel(m.get(), theme(), false); });
    EXPECT_NE(text.find("Stage code"), std::string::npos) << text;
    EXPECT_NE(text.find("(Not set)"), std::string::npos) << text;
}

TEST(GamePanel, CoversPastThePixelBudgetAreSkippedButLaterSmallOnesKept) {
    const std::vector<std::pair<int, int>> sizes = {{5000, 5000}, {3000, 3000}, {2000, 2000}, {4000, 4000}};
    EXPECT_EQ(gallery_within_budget(sizes), (std::vector<bool>{true, false, true, false}));
    // Exactly the budget still fits.
    EXPECT_EQ(gallery_within_budget({{4096, 4096}, {4096, 4096}, {1, 1}}), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(gallery_within_budget({}).empty());
}

TEST(GamePanel, GalleryArrowsWrapAround) {
    EXPECT_EQ(gallery_step(0, 3, -1), 2u) << "previous on the first goes to the third";
    EXPECT_EQ(gallery_step(2, 3, 1), 0u);
    EXPECT_EQ(gallery_step(1, 3, 1), 2u);
    EXPECT_EQ(gallery_step(0, 1, -1), 0u);
    EXPECT_EQ(gallery_step(5, 0, 1), 0u);
}

TEST(GamePanel, TheChooserNamesTheSelectedDisc) {
    RecompLauncherCGameInfo g{};
    g.media_noun = "Disc";
    auto m = psx_model(g);
    m->media_noun = "Disc";
    EXPECT_EQ(game_chooser_label(m.get()), "Browse For Disc");
    EXPECT_EQ(game_chooser_title(m.get()), "Select Disc");
    const RecompLauncherCDisc discs[2] = {{0, "Disc 1", nullptr}, {0, "Disc 2", nullptr}};
    m->discs = discs;
    m->disc_count = 2;
    m->disc_selected = 1;
    EXPECT_EQ(game_chooser_label(m.get()), "Browse For Disc 2");
    EXPECT_EQ(game_chooser_title(m.get()), "Select Disc 2");
    m->media_noun = nullptr;
    EXPECT_EQ(game_chooser_label(m.get()), "Browse For ROM 2") << "the noun defaults to ROM";
}

// The desktop icon's save source: card 1, then card 2, each only when its
// image holds a save named after the disc's serial.
class GameSaveIcon : public ::testing::Test {
protected:
    void SetUp() override {
        model_ = psx_model(game_);
        std::snprintf(model_->disc_serial, sizeof model_->disc_serial, "%s", "SLUS-99999");
    }
    void card(int slot, const char* save_name) {
        Tamarind::test::Bytes card = Tamarind::test::blank_card();
        Tamarind::test::put_save(card, 1, save_name, 0x11);
        const std::string path = (dir_ / ("card" + std::to_string(slot) + ".mcd")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(card.data()),
                                                   static_cast<std::streamsize>(card.size()));
        std::snprintf(model_->settings.memcard_path[slot], sizeof model_->settings.memcard_path[slot], "%s",
                      path.c_str());
    }
    int found() { return game_save_icon_card(model_.get(), px_); }

    Tamarind::test::TempDir dir_;
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    uint8_t px_[16 * 16 * 4] = {};
};

TEST_F(GameSaveIcon, NoCardsOrNoSaveOfTheGameGiveNone) {
    EXPECT_EQ(found(), 0);
    card(0, "BASLUS-88888OTHER");
    EXPECT_EQ(found(), 0);
}

TEST_F(GameSaveIcon, TheFirstCardHoldingTheSaveWins) {
    card(1, "BASLUS-99999RUCKUS");
    EXPECT_EQ(found(), 2);
    EXPECT_EQ(px_[0], 255) << "the test icon starts with an opaque red pixel";
    EXPECT_EQ(px_[3], 255);
    EXPECT_EQ(px_[3 * 4 + 3], 0) << "its fourth pixel is transparent";
    card(0, "BAslus-99999RUCKUS");  // in lower case still the game's save
    EXPECT_EQ(found(), 1);
    model_->disc_serial[0] = '\0';
    EXPECT_EQ(found(), 0) << "no serial to look for";
}

// A relative card path names a file in the host's card folder (the one the
// run and the card manager read), whatever folder the launcher was started
// from; there another card of that name holds some other game's save.
TEST_F(GameSaveIcon, ARelativeCardIsReadInTheCardFolderNotTheWorkingFolder) {
    namespace fs = std::filesystem;
    const auto write_card = [](const fs::path& path, const char* save_name) {
        Tamarind::test::Bytes card = Tamarind::test::blank_card();
        Tamarind::test::put_save(card, 1, save_name, 0x11);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(card.data()),
                                                   static_cast<std::streamsize>(card.size()));
    };
    Tamarind::test::TempDir elsewhere;
    write_card(dir_ / "memcards/card2.mcd", "BASLUS-99999RUCKUS");
    write_card(elsewhere / "memcards/card2.mcd", "BASLUS-88888OTHER");
    const std::string folder = dir_.path().string();
    model_->card_folder = folder.c_str();
    std::snprintf(model_->settings.memcard_path[1], sizeof model_->settings.memcard_path[1], "%s",
                  "memcards/../memcards/card2.mcd");
    Tamarind::test::ScopedCwd cwd(elsewhere.path());
    EXPECT_EQ(found(), 2);
    EXPECT_EQ(px_[3], 255) << "the save's icon was decoded";
    model_->card_folder = nullptr;
    EXPECT_EQ(found(), 0) << "without a card folder the path is read as given";
}

// The desktop icon: both files are written, and the ICO alone (the one a
// shortcut uses) decides the notice; without a game folder nothing is written.
TEST_F(GamePanelRows, TheIconNoticeFollowsTheIcoFile) {
    namespace fs = std::filesystem;
    Tamarind::test::TempDir dir;
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    std::snprintf(m->user_dir, sizeof m->user_dir, "%s/", dir.path().string().c_str());
    std::vector<uint8_t> px(16 * 16 * 4, 200);
    const fs::path ico = dir / "launcher-icon.ico", png = dir / "launcher-icon.png";
    struct Case {
        const char* in_the_way;  // a folder of that name makes its write fail
        bool ok, ico_written, png_written;
    } cases[] = {{nullptr, true, true, true}, {"launcher-icon.png", true, true, false}, {"launcher-icon.ico", false, false, true}};
    for (const Case& c : cases) {
        fs::remove_all(ico);
        fs::remove_all(png);
        if (c.in_the_way) fs::create_directory(dir / c.in_the_way);
        g_cover_line[0] = '\0';
        EXPECT_EQ(icon_write(m.get(), px.data(), 16, 16, false), c.ok) << (c.in_the_way ? c.in_the_way : "none");
        EXPECT_EQ(fs::is_regular_file(ico), c.ico_written);
        EXPECT_EQ(fs::is_regular_file(png), c.png_written);
        EXPECT_EQ(std::string(g_cover_line), c.ok ? "Icon saved in the game folder: launcher-icon.ico"
                                                  : "The icon could not be saved in the game folder.");
    }
    fs::remove_all(ico);
    fs::remove_all(png);
    game_panel_free_artwork();  // a window's end takes its notice with it
    EXPECT_EQ(std::string(g_cover_line), "");
    m->user_dir[0] = '\0';
    EXPECT_FALSE(icon_write(m.get(), px.data(), 16, 16, false));
    EXPECT_FALSE(fs::exists("launcher-icon.ico")) << "nothing lands in the working folder";
    EXPECT_FALSE(fs::exists("launcher-icon.png"));
}

// The chooser offers the host's own patterns first, then the profile's.
TEST(GamePanel, TheChooserTakesTheHostsPatternsFirst) {
    RecompLauncherCGameInfo g{};
    auto plain = psx_model(g);
    int count = 0;
    const char* filter = nullptr;
    const char* const* p = game_chooser_patterns(plain.get(), &count, &filter);
    ASSERT_GT(count, 0);
    EXPECT_EQ(p, plain->system_profile->content_patterns);
    static const char* const kOwn[] = {"*.ccd"};
    g.content_patterns = kOwn;
    g.content_pattern_count = 1;
    g.content_description = "Clone CD image (.ccd)";
    auto own = psx_model(g);
    p = game_chooser_patterns(own.get(), &count, &filter);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(p[0], "*.ccd");
    EXPECT_STREQ(filter, "Clone CD image (.ccd)");
}

// A profile without the cover gallery names why its file failed, with a
// button that copies the file's report.
TEST_F(GamePanelRows, WithoutAGalleryTheFailureComesWithItsDetails) {
    RecompLauncherCGameInfo g{};
    g.platform_name = "SUPER NINTENDO";
    auto m = std::make_unique<LauncherModel>();
    const RecompLauncherCSettings s{};
    launcher_model_init(m.get(), &s, &g, nullptr);
    ASSERT_STRNE(m->system_profile->key, "psx");
    EXPECT_EQ(logged([&] { draw_game_panel(m.get(), theme(), false); }).find("Copy details"), std::string::npos);
    std::snprintf(m->rom_verdict_text, sizeof m->rom_verdict_text, "%s", "The header names another game.");
    const std::string text = logged([&] { draw_game_panel(m.get(), theme(), false); });
    EXPECT_NE(text.find("The header names another game."), std::string::npos) << text;
    EXPECT_NE(text.find("Copy details"), std::string::npos) << text;
    static std::string s_clip;
    ImGui::GetIO().SetClipboardTextFn = [](void*, const char* t) { s_clip = t ? t : ""; };
    game_copy_rom_details(m.get());
    char report[2049];
    launcher_model_rom_report(m.get(), report, sizeof report);
    EXPECT_EQ(s_clip, report);
    EXPECT_NE(s_clip.find("File:"), std::string::npos) << s_clip;
}

// A PlayStation 2 game shows its facts and, with the host's own patterns,
// a way to change the game; a drawn disc stands in for missing box art.
TEST_F(GamePanelRows, APs2GameShowsItsFacts) {
    RecompLauncherCGameInfo g{};
    g.platform_name = "PLAYSTATION 2";
    g.title = "Far Game";
    auto m = std::make_unique<LauncherModel>();
    const RecompLauncherCSettings s{};
    launcher_model_init(m.get(), &s, &g, nullptr);
    ASSERT_STREQ(m->system_profile->key, "ps2");
    m->rom_chosen = true;
    std::snprintf(m->rom_name, sizeof m->rom_name, "%s", "SLUS_999.99");
    g_game_visible_h = 700.0f;
    std::string text = logged([&] { draw_game_panel(m.get(), theme(), false); });
    EXPECT_NE(text.find("Far Game"), std::string::npos) << text;
    EXPECT_NE(text.find("Platform"), std::string::npos) << text;
    EXPECT_NE(text.find("PLAYSTATION 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Game ID"), std::string::npos) << text;
    EXPECT_NE(text.find("SLUS_999.99"), std::string::npos) << text;
    EXPECT_EQ(text.find("Change Game..."), std::string::npos) << "no patterns of the host's own";
    static const char* const kOwn[] = {"*.iso"};
    g.content_patterns = kOwn;
    g.content_pattern_count = 1;
    text = logged([&] { draw_game_panel(m.get(), theme(), false); });
    EXPECT_NE(text.find("Change Game..."), std::string::npos) << text;
    m->in_game = true;
    text = logged([&] { draw_game_panel(m.get(), theme(), false); });
    EXPECT_EQ(text.find("Change Game..."), std::string::npos) << "not over a running game";
    g_game_visible_h = 0.0f;
}

}  // namespace
