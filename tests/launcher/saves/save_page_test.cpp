// The save panel's memory-card slots: used-block counts, card names, the tab
// rows' selection rules and the texts the panel draws for two cards.
#include "launcher/saves/save_page.h"

#include "launcher/model/cards.h"
#include "launcher/saves/card_manager.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/panels.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

namespace {

using Tamarind::test::psx_model;

std::string used(uint16_t mask) {
    char out[16];
    memcard_used_text(mask, out, sizeof out);
    return out;
}

TEST(SavePage, UsedBlocksCountOnlyTheFifteenBlocks) {
    EXPECT_EQ(used(0), "0 / 15");
    EXPECT_EQ(used(0x4001), "2 / 15") << "blocks 1 and 15";
    EXPECT_EQ(used(0x7FFF), "15 / 15");
    EXPECT_EQ(used(0xFFFF), "15 / 15") << "bit 15 is no block";
}

TEST(SavePage, ACardIsNamedAfterItsFile) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    struct Case {
        const char* path;
        int slot;
        const char* name;
    } const cases[] = {
        {"C:\\Saves\\ruckus.mcd", 0, "ruckus.mcd"},
        {"/home/p/cards/one.mcr", 1, "one.mcr"},
        {"/home/p/mixed\\two.mc", 0, "two.mc"},
        {"", 0, "Memory Card 1"},
        {"", 1, "Memory Card 2"},
        {"/home/p/cards/", 1, "Memory Card 2"},
        {"/a/a-name-much-longer-than-the-thirty-nine-characters-shown.mcd", 0,
         "a-name-much-longer-than-the-thirty-nine"},
    };
    for (const Case& c : cases) {
        std::snprintf(m->settings.memcard_path[c.slot], sizeof m->settings.memcard_path[c.slot], "%s", c.path);
        char name[64];
        memcard_card_name(m.get(), c.slot, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

TEST(SavePage, TabSelectionClampsAndWraps) {
    EXPECT_EQ(rui_tab_selection(0, 3, 0), 0);
    EXPECT_EQ(rui_tab_selection(2, -4, 0), 0);
    EXPECT_EQ(rui_tab_selection(2, 9, 0), 1);
    EXPECT_EQ(rui_tab_selection(12, 11, 0), 7) << "at most eight tabs";
    EXPECT_EQ(rui_tab_selection(3, 2, 1), 0);
    EXPECT_EQ(rui_tab_selection(3, 0, -1), 2);
}

TEST(SavePage, OnlyMemoryCardConsolesHaveTheSlots) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    EXPECT_TRUE(avail_save(m.get()));
    m->system_profile = &kSystemProfileSnes;
    EXPECT_FALSE(avail_save(m.get())) << "a cartridge save only while the host offers one";
    g.native_save_path = "/saves/game.srm";
    EXPECT_TRUE(avail_save(m.get())) << "the host offers a cartridge save";
    g.native_save_path = nullptr;
    m->system_profile = nullptr;
    EXPECT_FALSE(avail_save(m.get()));
    EXPECT_FALSE(avail_save(nullptr));
}

class SavePanel : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        model_ = psx_model(game_);
        g_text_dump_on = true;
    }
    void TearDown() override {
        g_text_dump_on = false;
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    std::string panel_text() {
        logged([&] { panel_save_draw(model_.get(), &theme_); });  // the children learn their heights
        return logged([&] { panel_save_draw(model_.get(), &theme_); });
    }
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(SavePanel, TabsShowEachCardsCountAndTheChosenCard) {
    std::snprintf(model_->settings.memcard_path[0], sizeof model_->settings.memcard_path[0], "%s", "/c/ruckus.mcd");
    model_->memcard_inspected[0] = model_->memcard_inspected[1] = true;
    model_->memcard_mask[0] = 0x4001;
    model_->memcard_mask[1] = 0x0007;
    model_->settings.memcard_enabled[0] = 1;
    ASSERT_EQ(launcher_model_card_tabs(model_.get()), 2);
    std::string text = panel_text();
    EXPECT_NE(text.find("Card 1 \xC2\xB7 2/15"), std::string::npos) << text;
    EXPECT_NE(text.find("Card 2 \xC2\xB7 3/15"), std::string::npos) << text;
    EXPECT_NE(text.find("ruckus.mcd"), std::string::npos) << text;
    EXPECT_NE(text.find("2 / 15"), std::string::npos) << text;
    launcher_model_set_card_tab(model_.get(), 1);
    text = panel_text();
    EXPECT_NE(text.find("Memory Card 2"), std::string::npos) << text;
    EXPECT_NE(text.find("3 / 15"), std::string::npos) << text;
}

// Where the host offers quick mods the save panel gives them a cell, in the
// tabbed layout and in the grid.
TEST_F(SavePanel, QuickModsHaveTheirCellWhereOffered) {
    EXPECT_EQ(panel_text().find("Quick Mods"), std::string::npos);
    model_->quick_controls = true;
    ASSERT_GT(launcher_model_card_tabs(model_.get()), 0);
    EXPECT_NE(panel_text().find("Quick Mods"), std::string::npos) << panel_text();
    LauncherSystemProfile untabbed = *model_->system_profile;
    untabbed.tabbed_dashboard = false;
    model_->system_profile = &untabbed;
    ASSERT_EQ(launcher_model_card_tabs(model_.get()), 0);
    const std::string text = panel_text();
    EXPECT_NE(text.find("Quick Mods"), std::string::npos) << text;
    EXPECT_NE(text.find("Memory Card 1"), std::string::npos) << text;
}

TEST_F(SavePanel, TabRowsDrawAtMostEightAndAnswerTheClickedTab) {
    const char* labels[10] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    auto draw = [&] {
        return rui_tab_rows("t", 10, 12, labels, nullptr, 800, dash_tabs_look(theme_), 10, 0);
    };
    begin();
    EXPECT_EQ(draw(), 7) << "beyond the last tab selects the last";
    end();
    // Eight tabs of (800 - 7 x gap) / 8 fit in one row; click the third.
    const RuiPlayerTabsLook look = dash_tabs_look(theme_);
    const float tab_w = (800 - 7 * look.gap) / 8;
    const ImVec2 origin = ImGui::GetStyle().WindowPadding;
    const int clicked = click_at(ImVec2(origin.x + 2 * (tab_w + look.gap) + tab_w / 2, origin.y + look.height / 2), draw);
    EXPECT_EQ(clicked, 2);
}

// A row of tabs starts the look's gap below the row above: the look's gap
// (4) is smaller than the launcher's item spacing (8), so taking the spacing
// off as well would lay the second row over the first.
TEST_F(SavePanel, ASecondRowOfTabsStartsTheLooksGapBelowTheFirst) {
    const char* labels[2] = {"Card 1 \xC2\xB7 0/15", "Card 2 \xC2\xB7 0/15"};
    auto draw = [&] { return rui_tab_rows("t", 2, 0, labels, nullptr, 60, dash_tabs_look(theme_), 2, 0); };
    const RuiPlayerTabsLook look = dash_tabs_look(theme_);
    ImGui::GetStyle().ItemSpacing.y = theme_.space_sm;  // the launcher's style (the context is this test's own)
    ASSERT_LT(look.gap, ImGui::GetStyle().ItemSpacing.y);
    const ImVec2 origin = ImGui::GetStyle().WindowPadding;
    // One tab per row at 60 wide; the second row's last pixel row answers it.
    EXPECT_EQ(click_at(ImVec2(origin.x + 30, origin.y + 2 * look.height + look.gap - 2), draw), 1);
}

// Over a running game the manager's button is greyed, says why on hover and
// opens nothing; once the game is closed it opens the manager.
TEST_F(SavePanel, TheCardManagerWaitsForTheGameToClose) {
    static const RecompCardService service{1, [] { return static_cast<void*>(nullptr); }, nullptr, nullptr, nullptr,
                                           nullptr};
    model_->card_service = &service;
    const ImVec2 button(ImGui::GetStyle().WindowPadding.x + 20, ImGui::GetStyle().WindowPadding.y + 5);
    auto draw = [&] {
        panel_save_draw(model_.get(), &theme_);
        return 0;
    };
    card_manager_ui::notice.clear();
    model_->in_game = true;
    click_at(button, draw);
    EXPECT_TRUE(card_manager_ui::notice.empty()) << card_manager_ui::notice;
    auto tooltip_shown = [] {
        const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        return tip && tip->Active;
    };
    ImGui::GetIO().MousePos = button;
    const std::string text = logged(draw);
    EXPECT_TRUE(tooltip_shown()) << text;
    model_->in_game = false;
    logged(draw);
    EXPECT_FALSE(tooltip_shown());
    click_at(button, draw);
    EXPECT_EQ(card_manager_ui::notice, "Cannot create card service") << "the opening sequence ran";
    card_manager_ui::notice.clear();
}

// In the grid, a panel narrower than one cell and its gap stacks the two
// slots, each as wide as the panel; a wide one sets them side by side.
TEST_F(SavePanel, ANarrowGridStacksTheSlotsAtThePanelsWidth) {
    LauncherSystemProfile untabbed = *model_->system_profile;
    untabbed.tabbed_dashboard = false;
    model_->system_profile = &untabbed;
    ASSERT_EQ(launcher_model_card_tabs(model_.get()), 0);
    auto cells = [&](float width) {
        auto draw = [&] {
            ImGui::BeginChild("narrow", ImVec2(width, 800), false);
            panel_save_draw(model_.get(), &theme_);
            ImGui::EndChild();
        };
        for (int frame = 0; frame < 4; ++frame) logged(draw);  // the nested children learn their heights
        ImGuiWindow* c[2] = {nullptr, nullptr};
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            const std::string name = w->Name;
            for (int i = 0; i < 2; ++i)
                if (name.find("narrow_") != std::string::npos &&
                    name.find("/mcc" + std::to_string(i) + "_") != std::string::npos &&
                    name.find("/mcp") == std::string::npos)
                    c[i] = w;
        }
        return std::make_pair(c[0], c[1]);
    };
    auto [a, b] = cells(250);
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->Size.x, 250) << "as wide as the panel";
    EXPECT_FLOAT_EQ(b->Size.x, 250);
    EXPECT_FLOAT_EQ(a->Pos.x, b->Pos.x) << "one above the other";
    EXPECT_GT(b->Pos.y, a->Pos.y + a->Size.y - 1);
    auto [c, d] = cells(700);
    ASSERT_TRUE(c && d);
    EXPECT_FLOAT_EQ(c->Size.x, 300);
    EXPECT_FLOAT_EQ(c->Pos.y, d->Pos.y) << "side by side";
    EXPECT_GT(d->Pos.x, c->Pos.x + 299);
}

TEST_F(SavePanel, ACartridgeConsoleShowsTheSavesCaptionAndNoSlots) {
    model_->system_profile = &kSystemProfileN64;
    const std::string text = panel_text();
    EXPECT_EQ(text.find("Browse"), std::string::npos) << text;
    EXPECT_NE(text.find("SAVES"), std::string::npos) << text;
}

}  // namespace
