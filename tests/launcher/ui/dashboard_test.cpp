// The dashboard's arrangement of panels and the start-from list, the disc
// verdict block's texts, the disc selector, the cover serials and the
// pickers' completions.
#include "launcher/ui/dashboard.h"

#include "launcher/model/discs.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/start_from_view.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Tamarind::test::psx_model;

// Fake panels: each notes where it was drawn and reserves a fixed box.
struct Seen {
    ImVec2 at{-1, -1};
    bool drawn = false;
    bool game_fill = false;
    bool save_fill = false;
};
Seen g_seen[3];
void note(int i, float h) {
    g_seen[i].at = ImGui::GetCursorScreenPos();
    g_seen[i].drawn = true;
    g_seen[i].game_fill = g_game_fill_h;
    g_seen[i].save_fill = g_save_fill_h;
    ImGui::Dummy(ImVec2(100, h));
}
void fake_game(LauncherModel*, const LauncherTheme*) { note(0, 500); }
void fake_controller(LauncherModel*, const LauncherTheme*) { note(1, 200); }
void fake_save(LauncherModel*, const LauncherTheme*) { note(2, 150); }
const LauncherPanel kGame{"game", 0, 0, nullptr, fake_game};
const LauncherPanel kController{"controller", 0, 1, nullptr, fake_controller};
const LauncherPanel kSave{"save", 0, 2, nullptr, fake_save};

ImGuiWindow* child_named(const char* part) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::strstr(w->Name, part) && w->WasActive) return w;
    return nullptr;
}

class Dashboard : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        theme_.space_md = 16;
        g_th = &theme_;
        model_ = psx_model(game_);
        for (Seen& s : g_seen) s = Seen{};
    }
    void TearDown() override {
        g_th = nullptr;
        g_text_dump_on = false;
        ImGuiFrame::TearDown();
    }
    // Two frames (children learn their heights in the first) of a window
    // `width` wide without padding, so its content width is the width.
    void frames(float width, const DashboardPanels& panels) {
        for (int f = 0; f < 2; ++f) {
            ImGui::GetIO().DisplaySize = ImVec2(width, 1000);
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 1000));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::Begin("dash", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::PopStyleVar();
            draw_dashboard_with(model_.get(), theme_, ImGui::GetContentRegionAvail().x, panels);
            if (f == 1) {
                ImGuiWindow* s = child_named("start_from");
                start_from_parent_ = s && s->ParentWindow ? s->ParentWindow->Name : "";
                start_from_pos_ = s ? s->Pos : ImVec2(-1, -1);
                start_from_size_ = s ? s->Size : ImVec2(-1, -1);
            }
            ImGui::End();
            ImGui::Render();
        }
    }
    std::string verdict_text(float width = 380.0f, bool selector = false) {
        begin();
        ImGui::LogToBuffer();
        draw_verdict_block(model_.get(), theme_, width, selector, false);
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return text;
    }
    static bool has(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }
    void disc(int verdict, const char* serial, const char* region, bool iso) {
        model_->rom_chosen = true;
        model_->disc_verdict = verdict;
        std::snprintf(model_->disc_serial, sizeof model_->disc_serial, "%s", serial);
        std::snprintf(model_->disc_region, sizeof model_->disc_region, "%s", region);
        model_->disc_iso_ok = iso;
    }

    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
    std::string start_from_parent_;
    ImVec2 start_from_pos_, start_from_size_;
};

TEST_F(Dashboard, StartFromBecomesAThirdColumnOnceThereIsRoom) {
    model_->start_from_offered = true;
    const DashboardPanels panels{&kGame, &kController, &kSave, nullptr, nullptr};
    // 400 + 16 leaves 924 beside the game column at 1340: 608 + 16 + 300.
    frames(1339, panels);
    EXPECT_NE(start_from_parent_.find("dash_r"), std::string::npos) << start_from_parent_;
    frames(1340, panels);
    EXPECT_EQ(start_from_parent_.find("dash_r"), std::string::npos) << start_from_parent_;
    EXPECT_FLOAT_EQ(start_from_pos_.x, 400 + 16 + 608 + 16);
    EXPECT_FLOAT_EQ(start_from_size_.x, 1340 - (400 + 16 + 608 + 16));
    // As tall as the taller column: the game panel's 500.
    EXPECT_NEAR(start_from_size_.y, 500, 1.0f);
}

TEST_F(Dashboard, WideLayoutPutsGameLeftAndTheRestRightInOrder) {
    frames(1100, DashboardPanels{&kGame, &kController, &kSave, nullptr, nullptr});
    ASSERT_TRUE(g_seen[0].drawn && g_seen[1].drawn && g_seen[2].drawn);
    EXPECT_FLOAT_EQ(g_seen[0].at.x, 0);
    EXPECT_FLOAT_EQ(g_seen[1].at.x, 416);
    EXPECT_FLOAT_EQ(g_seen[2].at.x, 416);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    EXPECT_FLOAT_EQ(g_seen[2].at.y, g_seen[1].at.y + 200 + 16 + 2 * spacing) << "the save panel follows after a gap";
    EXPECT_FALSE(g_seen[0].game_fill);
    EXPECT_FALSE(g_seen[2].save_fill);
    EXPECT_FLOAT_EQ(g_game_visible_h, 1000);
}

TEST_F(Dashboard, HiddenPlayerTabsLeaveTheControllerOut) {
    model_->players_fixed = true;  // the host's switch, as the model keeps it
    frames(1100, DashboardPanels{&kGame, &kController, &kSave, nullptr, nullptr});
    EXPECT_FALSE(g_seen[1].drawn);
    EXPECT_TRUE(g_seen[2].drawn);
}

TEST_F(Dashboard, NarrowLayoutStacksThePanels) {
    model_->start_from_offered = true;
    frames(819, DashboardPanels{&kGame, &kController, &kSave, nullptr, nullptr});
    EXPECT_FLOAT_EQ(g_seen[0].at.x, g_seen[1].at.x);
    EXPECT_GT(g_seen[1].at.y, g_seen[0].at.y + 500);
    EXPECT_GT(g_seen[2].at.y, g_seen[1].at.y + 200);
    EXPECT_GT(start_from_pos_.y, g_seen[2].at.y + 150) << "the list comes last";
    EXPECT_FLOAT_EQ(start_from_size_.x, 819);
}

TEST_F(Dashboard, WithoutASavePanelTheGameColumnFillsTheHeight) {
    frames(1100, DashboardPanels{&kGame, &kController, nullptr, nullptr, nullptr});
    EXPECT_TRUE(g_seen[0].game_fill);
    EXPECT_FLOAT_EQ(g_seen[1].at.x, 416);
}

TEST_F(Dashboard, NoGameAndNoControllerDrawsNothing) {
    frames(1100, DashboardPanels{nullptr, nullptr, &kSave, nullptr, nullptr});
    EXPECT_FALSE(g_seen[2].drawn);
}

TEST_F(Dashboard, PlayStationProfileComposesTheGameAndControllerPanels) {
    const DashboardPanels p = dashboard_panels(model_.get());
    ASSERT_NE(p.game, nullptr);
    EXPECT_STREQ(p.game->id, "game");
    ASSERT_NE(p.controller, nullptr);
    EXPECT_EQ(p.tpak, nullptr) << "another console's panel";
    EXPECT_EQ(p.identity, nullptr);
    EXPECT_EQ(dashboard_panels(nullptr).game, nullptr);
}

// The headline follows the host's verdict, except that an accepted disc
// whose checks below do not all pass is accepted with warnings.
TEST_F(Dashboard, VerdictHeadlines) {
    struct Case {
        bool chosen;
        int verdict;
        const char* serial;
        const char* region;
        bool iso;
        const char* headline;
    } cases[] = {
        {false, 1, "SLUS-99999", "NTSC-U", true, "No disc selected"},
        {true, 1, "SLUS-99999", "NTSC-U", true, "Disc verified"},
        {true, 1, "SLUS-99999", "", true, "Disc verified (warnings)"},
        {true, 1, "", "NTSC-U", true, "Disc verified (warnings)"},
        {true, 1, "SLUS-99999", "NTSC-U", false, "Disc verified (warnings)"},
        {true, 2, "SLUS-99999", "NTSC-U", true, "Disc verified (warnings)"},
        {true, 3, "SLUS-99999", "NTSC-U", true, "Disc verification failed"},
        {true, 0, "SLUS-99999", "NTSC-U", true, "Disc not recognized"},
        {true, 7, "SLUS-99999", "NTSC-U", true, "Disc not recognized"},
    };
    for (const Case& c : cases) {
        model_->rom_chosen = c.chosen;
        model_->disc_verdict = c.verdict;
        std::snprintf(model_->disc_serial, sizeof model_->disc_serial, "%s", c.serial);
        std::snprintf(model_->disc_region, sizeof model_->disc_region, "%s", c.region);
        model_->disc_iso_ok = c.iso;
        DudColor color{};
        EXPECT_STREQ(verdict_headline(model_.get(), theme_, &color), c.headline)
            << c.verdict << " '" << c.serial << "' '" << c.region << "' " << c.iso;
        EXPECT_TRUE(has(verdict_text(), c.headline)) << c.headline;
        if (c.verdict == 3 && c.chosen) {
            EXPECT_FLOAT_EQ(color.r, kRefusalColor.r);
            EXPECT_FLOAT_EQ(color.g, kRefusalColor.g);
        }
    }
}

TEST_F(Dashboard, WithoutAVerdictImageAFailedDiscGetsTheWarnCross) {
    // The headline carries the refusal colour; the drawn mark beside it is
    // the plain cross.
    disc(3, "SLUS-99999", "NTSC-U", true);
    verdict_text();
    EXPECT_TRUE(drew_color(theme_u32(theme_.warn)));
}

TEST_F(Dashboard, WithoutADiscEveryCheckIsADash) {
    model_->rom_chosen = false;
    std::snprintf(model_->disc_serial, sizeof model_->disc_serial, "%s", "SLUS-99999");
    const std::string text = verdict_text();
    EXPECT_TRUE(has(text, "Serial"));
    EXPECT_FALSE(has(text, "SLUS-99999")) << "a stale serial is not shown without a disc";
    size_t dashes = 0;
    for (size_t at = text.find("\xE2\x80\x94"); at != std::string::npos; at = text.find("\xE2\x80\x94", at + 1))
        ++dashes;
    EXPECT_EQ(dashes, 3u) << text;
}

TEST_F(Dashboard, ChecklistShowsWhatTheDiscGave) {
    disc(1, "SLUS-99999", "NTSC-U", true);
    std::string text = verdict_text();
    EXPECT_TRUE(has(text, "SLUS-99999"));
    EXPECT_TRUE(has(text, "NTSC-U"));
    EXPECT_TRUE(has(text, "ISO header"));
    EXPECT_TRUE(has(text, "OK"));
    EXPECT_FALSE(has(text, "Tracks")) << "no host check, no tracks row";
    disc(2, "", "", false);
    text = verdict_text();
    EXPECT_TRUE(has(text, "Mismatch"));
}

int verify_stub(const char* path, RecompLauncherCDiscVerify* out) {
    std::snprintf(out->serial, sizeof out->serial, "%s", std::strstr(path, "disc1") ? "SLUS-00001" : "SLUS-00002");
    out->verdict = 1;
    out->track_count = 2;
    out->tracks_as_expected = 1;
    return 1;
}

TEST_F(Dashboard, TracksRowWhenTheHostChecksThem) {
    game_.disc_verify = verify_stub;
    model_ = psx_model(game_);
    disc(1, "SLUS-99999", "NTSC-U", true);
    model_->disc_track_count = 2;
    model_->disc_tracks_confirmed = 1;
    const std::string text = verdict_text();
    EXPECT_TRUE(has(text, "Tracks"));
    EXPECT_TRUE(has(text, "2")) << text;
}

const RecompLauncherCDisc kTwoDiscs[] = {{1, "Disc 1", "/games/disc1.cue"}, {2, "Disc 2", "/games/disc2.cue"}};

TEST_F(Dashboard, DiscSelectorOnlyForSeveralDiscs) {
    auto words = [&](bool framed) {
        begin();
        ImGui::LogToBuffer();
        draw_disc_selector(model_.get(), theme_, 360.0f, framed);
        std::string t = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return t;
    };
    EXPECT_EQ(words(false), "") << "a single-disc game shows no selector";
    EXPECT_EQ(words(true), "");
    game_.discs = kTwoDiscs;
    game_.disc_count = 2;
    model_ = psx_model(game_);
    EXPECT_TRUE(has(words(false), "Disc Selection"));
    EXPECT_TRUE(has(words(true), "Disc to boot"));
    model_->content_locked = true;
    EXPECT_EQ(words(true), "") << "a fixed content path offers no choice";
}

TEST_F(Dashboard, CoverSerialsAddTheFirstDiscForALaterOne) {
    char out[2][16] = {};
    EXPECT_EQ(cover_serials(model_.get(), out), 0);
    std::snprintf(model_->disc_serial, sizeof model_->disc_serial, "%s", "SLUS-00002");
    EXPECT_EQ(cover_serials(model_.get(), out), 1);
    EXPECT_STREQ(out[0], "SLUS-00002");

    game_.discs = kTwoDiscs;
    game_.disc_count = 2;
    game_.disc_verify = verify_stub;
    model_ = psx_model(game_);
    std::snprintf(model_->disc_serial, sizeof model_->disc_serial, "%s", "SLUS-00001");
    EXPECT_EQ(cover_serials(model_.get(), out), 1) << "the first disc itself is selected";
    launcher_model_select_disc(model_.get(), 1);
    std::snprintf(model_->disc_serial, sizeof model_->disc_serial, "%s", "SLUS-00002");
    ASSERT_EQ(cover_serials(model_.get(), out), 2);
    EXPECT_STREQ(out[0], "SLUS-00002");
    EXPECT_STREQ(out[1], "SLUS-00001");
    EXPECT_EQ(cover_serials(nullptr, out), 0);
}

TEST_F(Dashboard, PickerCompletionsTakeThePathAndIgnoreACancel) {
    dashboard_rom_picked(model_.get(), nullptr);
    EXPECT_FALSE(model_->rom_chosen);
    dashboard_rom_picked(model_.get(), "/games/Ruckus (USA).cue");
    EXPECT_TRUE(model_->rom_chosen);
    EXPECT_STREQ(model_->rom_path, "/games/Ruckus (USA).cue");

    game_.discs = kTwoDiscs;
    game_.disc_count = 2;
    model_ = psx_model(game_);
    dashboard_disc_slot_picked(model_.get(), 1, nullptr);
    const std::string before = launcher_model_disc_path(model_.get(), 1);
    EXPECT_EQ(before, "/games/disc2.cue");
    dashboard_disc_slot_picked(model_.get(), 1, "/other/Disc 2.cue");
    EXPECT_STREQ(launcher_model_disc_path(model_.get(), 1), "/other/Disc 2.cue");
}

TEST_F(Dashboard, CoverShowKeepsTheBoxArtWithoutAUsableCover) {
    g_boxart = LauncherTexture{77, 10, 10};
    std::snprintf(model_->user_dir, sizeof model_->user_dir, "%s", "/nonexistent-folder/");
    cover_show(model_.get());
    EXPECT_EQ(g_cover_path, "/nonexistent-folder/launcher-cover.jpg");
    EXPECT_EQ(g_boxart.id, 77u);
    model_->user_dir[0] = '\0';
    cover_show(model_.get());
    EXPECT_EQ(g_cover_path, "");
    g_boxart = LauncherTexture{0, 0, 0};
}

}  // namespace
