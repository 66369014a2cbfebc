// The START FROM list drawn over a model's rows: its texts, the selection and
// the thumbnail cache.
#include "launcher/ui/start_from_view.h"

#include "launcher/model/discs.h"
#include "launcher/ui/draw.h"

#include "tests/launcher/themed_frame_fixture.h"

#include <imgui_internal.h>
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Tamarind::test::psx_model;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

LauncherStartEntry state(int slot, const char* label, int disc = 0, int build = LAUNCHER_BUILD_THIS) {
    LauncherStartEntry e{};
    e.kind = LAUNCHER_START_STATE;
    e.slot = slot;
    e.disc = disc;
    e.build = build;
    e.time = 1700000000;
    std::snprintf(e.label, sizeof e.label, "%s", label);
    return e;
}

LauncherStartEntry replay(const char* label, uint32_t frames, int build = LAUNCHER_BUILD_THIS) {
    LauncherStartEntry e{};
    e.kind = LAUNCHER_START_REPLAY;
    e.slot = -1;
    e.build = build;
    e.frames = frames;
    e.time = 1700000000;
    std::snprintf(e.label, sizeof e.label, "%s", label);
    std::snprintf(e.path, sizeof e.path, "/saves/%s.rpl", label);
    return e;
}

class StartFromView : public Tamarind::test::ThemedFrame {
protected:
    void SetUp() override {
        ThemedFrame::SetUp();
        model_ = psx_model(game_);
        model_->start_from_offered = true;
        ASSERT_TRUE(launcher_model_start_from_available(model_.get()));
    }
    void TearDown() override {
        start_thumbs_clear();
        ThemedFrame::TearDown();
    }
    void rows(const std::vector<LauncherStartEntry>& list, LauncherStartSummary summary = {1, 0, 0, 0}) {
        launcher_model_set_start_entries(model_.get(), list.data(), static_cast<int>(list.size()),
                                         reinterpret_cast<const uint8_t*>(&summary));
    }
    // The words of one frame of the view.
    std::string frame() {
        begin();
        ImGui::LogToBuffer();
        draw_start_from(model_.get(), theme_, 420.0f, 0.0f);
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return text;
    }
    static bool has(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(StartFromView, EmptyListOffersPowerOnOnly) {
    rows({});
    const std::string text = frame();
    EXPECT_TRUE(has(text, "START FROM"));
    EXPECT_TRUE(has(text, "Power on\nThe game starts as the console does."));
    EXPECT_TRUE(has(text, "No save state yet. Make one in the game with the save-state menu."));
    EXPECT_TRUE(has(text, "No replay yet."));
    EXPECT_FALSE(has(text, "Not checked")) << "no rows, no note about the unchecked build";
    EXPECT_EQ(launcher_model_start_selected(model_.get()), -1);
}

TEST_F(StartFromView, TitlesCountsAndNotes) {
    std::vector<LauncherStartEntry> list;
    list.push_back(state(3, "Slot 3", 2));
    list.push_back(replay("Run", 1234));
    rows(list, LauncherStartSummary{0, 2, 6, 1});
    const std::string text = frame();
    EXPECT_TRUE(has(text, "Slot 3 \xC2\xB7 Disc 2")) << text;
    EXPECT_TRUE(has(text, "\xC2\xB7 1234 frames"));
    EXPECT_TRUE(has(text, "6 older ones are not listed."));
    EXPECT_TRUE(has(text, "2 of the other BIOS or of another program are not listed."));
    EXPECT_TRUE(has(text, "1 older ones are not listed."));
    EXPECT_TRUE(has(text, "Not checked: whether this build made them"));
    EXPECT_FALSE(has(text, "No save state yet."));
}

// A row's date is its time in local time; a time local time cannot hold
// leaves the date empty, the row still listed.
TEST_F(StartFromView, RowsAreDatedInLocalTimeAndAnUnconvertibleTimeLeavesNoDate) {
    LauncherStartEntry dated = state(1, "Slot 1");
    LauncherStartEntry undated = state(2, "Slot 2");
    undated.time = INT64_MAX;
    LauncherStartEntry run = replay("Run", 10);
    run.time = INT64_MAX;
    rows({dated, undated, run});
    const std::time_t t = static_cast<std::time_t>(dated.time);
    std::tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    char when[32];
    ASSERT_GT(std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local), 0u);
    const std::string text = frame();
    EXPECT_TRUE(has(text, "Slot 1\n" + std::string(when) + "\n")) << text;
    EXPECT_TRUE(has(text, "Slot 2\n\n")) << text;
    EXPECT_TRUE(has(text, "Run\n \xC2\xB7 10 frames\n")) << text;
}

TEST_F(StartFromView, ThirtyStatesShowTwentyFourAndTheOlderCount) {
    // The scan keeps 24 and counts the rest; the view lists what it kept.
    std::vector<LauncherStartEntry> list;
    for (int i = 0; i < 24; ++i) list.push_back(state(i % 12, ("State " + std::to_string(i)).c_str()));
    rows(list, LauncherStartSummary{1, 0, 6, 0});
    const std::string text = frame();
    EXPECT_TRUE(has(text, "State 23"));
    EXPECT_TRUE(has(text, "6 older ones are not listed."));
}

TEST_F(StartFromView, OtherBuildWarningFollowsTheSelection) {
    rows({state(1, "Slot 1", 0, LAUNCHER_BUILD_OTHER), replay("Run", 10, LAUNCHER_BUILD_OTHER)});
    EXPECT_TRUE(has(frame(), "other build"));
    launcher_model_select_start(model_.get(), 1);
    EXPECT_TRUE(has(frame(), "Another build made this replay. It plays, but may not stay in sync."));
    launcher_model_select_start(model_.get(), 0);
    EXPECT_TRUE(has(frame(), "Another build made this save state. This build will refuse to load it."));
    launcher_model_select_start(model_.get(), -1);
    EXPECT_FALSE(has(frame(), "Another build made"));
}

TEST_F(StartFromView, RowReportsItsClickAndRecordingReturnsToPowerOn) {
    const ImVec2 inside(ImGui::GetStyle().WindowPadding.x + 100, ImGui::GetStyle().WindowPadding.y + 20);
    EXPECT_TRUE(click_at(inside, [&] {
        return start_row("##start0", false, true, nullptr, "Slot 1", "", nullptr, theme_, 400.0f);
    }));
    begin();
    start_row("##start0", false, true, nullptr, "Slot 1", "", nullptr, theme_, 400.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 58.0f) << "a row with a thumbnail";
    start_row("##power_on", true, false, nullptr, "Power on", "", nullptr, theme_, 400.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 2 * ImGui::GetTextLineHeight() + 18.0f);
    end();

    rows({state(1, "Slot 1")});
    launcher_model_select_start(model_.get(), 0);
    frame();
    EXPECT_EQ(launcher_model_start_selected(model_.get()), 0);
    model_->settings.record_replay = 1;
    frame();
    EXPECT_EQ(launcher_model_start_selected(model_.get()), -1) << "recording starts from power-on";
}

// The pad's confirm button (or the keyboard's) on the focused row chooses it
// as a click does; a row without the focus is not chosen.
TEST_F(StartFromView, TheNavigationsActivateOnTheFocusedRowChoosesIt) {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    const auto rows_frame = [&](bool* first, bool* second) {
        begin();
        *first = start_row("##start0", false, true, nullptr, "Slot 1", "", nullptr, theme_, 400.0f);
        const ImGuiID id = ImGui::GetItemID();
        *second = start_row("##start1", false, true, nullptr, "Slot 2", "", nullptr, theme_, 400.0f);
        return id;
    };
    bool first = false, second = false;
    const ImGuiID id = rows_frame(&first, &second);
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    GImGui->NavDisableHighlight = false;  // as after a key or a pad button
    end();
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    rows_frame(&first, &second);
    end();
    io.NavInputs[ImGuiNavInput_Activate] = 0.0f;
    EXPECT_TRUE(first) << "the focused row is chosen";
    EXPECT_FALSE(second);
}

// A row is an invisible button, which draws no focus of its own: the row
// rings it while Dear ImGui shows where the keyboard or pad is.
TEST_F(StartFromView, ARowRingsTheFocusOnlyWhileTheNavigationShows) {
    const ImU32 ring = theme_u32(theme_.focus_ring);
    for (const bool thumb : {true, false}) {
        SCOPED_TRACE(thumb ? "save state row" : "power-on row");
        expect_ring_only_while_navigation_shows(ring, [&] {
            start_row(thumb ? "##start0" : "##power_on", false, thumb, nullptr, "Slot 1", "2024-01-01 10:00", nullptr,
                      theme_, 400.0f);
            return ImGui::GetItemID();
        });
    }
}

// A row whose thumbnail is missing or broken keeps its place: the empty
// panel-coloured box; a row without a thumbnail (power-on) has no box.
TEST_F(StartFromView, AMissingThumbnailShowsTheEmptyBox) {
    const ImU32 box = theme_u32(theme_.panel);
    for (const bool thumb : {true, false}) {
        begin();
        start_row("##start0", false, thumb, nullptr, "Slot 1", "", nullptr, theme_, 400.0f);
        end();
        EXPECT_EQ(drew_color(box), thumb) << (thumb ? "a save state row" : "the power-on row");
    }
}

TEST_F(StartFromView, BrokenThumbnailIsReadOnce) {
    TempDir dir;
    const auto file = dir / "slot1.thumb";
    write_file(file, std::string(16, '\x7f'));  // shorter than 4 x 4 x 4
    LauncherStartEntry e = state(1, "Slot 1");
    std::snprintf(e.thumb_path, sizeof e.thumb_path, "%s", file.string().c_str());
    e.thumb_width = 4;
    e.thumb_height = 4;
    EXPECT_EQ(start_thumb(e), nullptr);
    EXPECT_EQ(start_thumbs_cached(), 1);
    std::filesystem::remove(file);
    EXPECT_EQ(start_thumb(e), nullptr);
    EXPECT_EQ(start_thumbs_cached(), 1) << "the failure is cached, the file not retried";
    e.thumb_offset = 8;
    start_thumb(e);
    EXPECT_EQ(start_thumbs_cached(), 2) << "another offset is another key";
    e.thumb_path[0] = 0;
    EXPECT_EQ(start_thumb(e), nullptr);
    EXPECT_EQ(start_thumbs_cached(), 2) << "no thumbnail: nothing cached";
    std::snprintf(e.thumb_path, sizeof e.thumb_path, "%s", file.string().c_str());
    e.thumb_offset = 24;
    e.thumb_width = e.thumb_height = 0x7FFFFFFF;  // a row no scan makes: not read, no huge allocation
    EXPECT_EQ(start_thumb(e), nullptr);
    EXPECT_EQ(start_thumbs_cached(), 3);
    start_thumbs_clear();
    EXPECT_EQ(start_thumbs_cached(), 0);
}

// A thumbnail's file replaced after the scan by a named pipe or a folder is
// not read: the open never waits for a writer, and the row shows the empty
// box like any broken thumbnail.
TEST_F(StartFromView, AThumbnailThatIsNoRegularFileShowsTheEmptyBox) {
    TempDir dir;
    const auto pipe = dir / "slot1.thumb";
    ASSERT_EQ(::mkfifo(pipe.string().c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "slot2.thumb");
    for (const char* name : {"slot1.thumb", "slot2.thumb"}) {
        SCOPED_TRACE(name);
        LauncherStartEntry e = state(1, "Slot 1");
        std::snprintf(e.thumb_path, sizeof e.thumb_path, "%s", (dir / name).string().c_str());
        e.thumb_width = e.thumb_height = 4;
        EXPECT_EQ(start_thumb(e), nullptr);
    }
    EXPECT_EQ(start_thumbs_cached(), 2);
}

}  // namespace
