// The lobby pages against a fake lobby client: the room snapshot, the seat
// moves, the automatic match settings and PLAY's gate, joining, creating a
// room with the local port checks, taking up a match start, and what the
// browser and room page show in a frame.
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/model/gate.h"
#include "launcher/netplay/emoji.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/moderation.h"
#include "launcher/netplay/netplay_dialogs.h"
#include "launcher/model/model.h"
#include "launcher/netplay/udp_probe.h"

#include "tests/launcher/fake_lobby_room.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Tamarind::test::FakeRoom;
using Tamarind::test::psx_model;

class Lobby : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        g_.title = "Ruckus";
        g_.platform_key = "psx";
        g_.media_noun = "disc";
        g_.netplay_offered = 1;
        g_.netplay = &fake_.table;
        m_ = psx_model(g_);
        s_swap_decline_until = 0.0;
    }
    void TearDown() override {
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    void make_launchable() {
        m_->rom_chosen = true;
        std::strcpy(m_->rom_path, "/games/ruckus.cue");
        std::strcpy(m_->rom_identity, "SLUS-99999");
        std::strcpy(m_->rom_size_text, "600.00 MB (4800 Mbit)");
        m_->disc_verdict = 1;
        m_->bios_applies = false;
        ASSERT_EQ(launcher_model_can_launch(m_.get()), 1);
    }
    // The disc suits netplay (the model needs a netplay client for that).
    void make_netplay_disc() {
        m_->netplay_client = true;
        m_->rom_chosen = true;
        m_->disc_verdict = 1;
        m_->disc_tracks_confirmed = 1;
        std::strcpy(m_->disc_fingerprint, "ab");
    }
    LobbySnapshot snap() {
        LobbySnapshot s;
        np_lobby_snapshot(m_.get(), &fake_.table, &s);
        return s;
    }
    // The texts one frame of draw logs. The end of a dialog's window ends
    // Dear ImGui's logging, so the log goes through the clipboard hook, which
    // takes each part as it ends.
    template <class Draw>
    std::string frame_text(Draw&& draw) {
        static std::string captured;
        captured.clear();
        ImGuiIO& io = ImGui::GetIO();
        io.SetClipboardTextFn = [](void*, const char* text) { captured += text ? text : ""; };
        begin();
        ImGui::LogToClipboard();
        draw();
        if (GImGui->LogEnabled) ImGui::LogFinish();
        end();
        io.SetClipboardTextFn = nullptr;
        return captured;
    }
    static bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

    LauncherTheme theme_{};
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
    FakeRoom fake_;
};

// ---- Snapshot ----

TEST_F(Lobby, CapacityAboveEightShowsEightSeatsAndKeepsTheRoomLimit) {
    fake_.capacity = 12;
    const LobbySnapshot s = snap();
    EXPECT_EQ(s.seat_count, 8);
    EXPECT_EQ(m_->np.room_max_players, 12);

    fake_.capacity = 0;
    m_->np.room_max_players = 3;
    EXPECT_EQ(snap().seat_count, 3) << "without a capacity the room's own limit counts";
    m_->np.room_max_players = 1;
    EXPECT_EQ(snap().seat_count, 2);
}

TEST_F(Lobby, MembersOutsideTheSeatsAndPlacesAreDropped) {
    fake_.capacity = 4;
    fake_.add(9, "far");
    fake_.add(1, "bob");
    fake_.allow_spectators = true;
    fake_.max_spectators = 2;
    fake_.spectator_base = 8;
    fake_.add(9, "watcher").spectator = 1;  // place 1
    fake_.add(10, "beyond").spectator = 1;  // place 2 of 2 places
    LobbySnapshot s = snap();
    EXPECT_TRUE(s.seat_taken[1]);
    EXPECT_EQ(s.seated, 1);
    EXPECT_EQ(s.spectator_places, 2);
    EXPECT_TRUE(s.spectator_taken[1]);
    EXPECT_STREQ(s.spectator_members[1].name, "watcher");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.seat_taken[i], i == 1) << "seat " << i;

    fake_.spectator_base = 0;
    s = snap();
    EXPECT_EQ(s.spectator_places, 0) << "a spectator base below 1 means no spectator places";
    EXPECT_FALSE(s.spectator_taken[1]);
}

TEST_F(Lobby, SlotNumbersAtTheEndsOfTheRangeAreDroppedNotWrapped) {
    fake_.allow_spectators = true;
    fake_.max_spectators = 4;
    fake_.spectator_base = 8;
    fake_.add(INT32_MIN, "low").spectator = 1;  // wraps to a place when subtracted in 32 bits
    fake_.add(INT32_MIN + 8, "wrap");
    LobbySnapshot s = snap();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(s.spectator_taken[i]) << "place " << i;
    EXPECT_EQ(s.seated, 0);
    fake_.spectator_base = INT32_MAX - 1;
    s = snap();
    EXPECT_EQ(s.spectator_places, 0) << "places numbered past the range are not offered";
}

TEST_F(Lobby, ReadinessNeverCountsTheHostAndListsWhoIsMissing) {
    fake_.capacity = 4;
    fake_.add(0, "host").host = 1;
    {
        RecompLauncherCNetplayMember& r = fake_.add(1, "ann");
        r.mods_known = 1;
        r.ready = 1;
        r.missing_files = 2;
        std::strcpy(r.missing_file_list, "pkg/rom");
    }
    {
        RecompLauncherCNetplayMember& r = fake_.add(2, "cid");
        r.mods_known = 1;
        r.ready = 1;
        r.missing_mods = 1;
    }
    fake_.add(3, "dee").ready = 1;
    const LobbySnapshot s = snap();
    EXPECT_EQ(s.seated, 4);
    EXPECT_EQ(s.not_ready_count, 1);
    EXPECT_STREQ(s.not_ready_names, "cid");
    EXPECT_EQ(s.needs_files_count, 1);
    EXPECT_STREQ(s.needs_files_text, "ann (rom)") << "without the mod, the feature names the file";
}

TEST_F(Lobby, LongNamesStopAtTheirFieldInsteadOfOverrunningIt) {
    fake_.capacity = 8;
    for (int i = 0; i < 8; ++i) {
        char name[64];
        std::memset(name, 'a' + i, 63);
        name[63] = '\0';
        fake_.add(i, name);
    }
    const LobbySnapshot s = snap();
    EXPECT_EQ(s.not_ready_count, 8);
    EXPECT_LT(std::strlen(s.not_ready_names), sizeof s.not_ready_names);
    EXPECT_EQ(std::strlen(s.not_ready_names), 63u * 2 + 2) << "only whole names that fit are listed";
}

// A record the client says it could not fill is no member (it would be an
// empty seat 1 over the host's row), and a name the client filled to its
// last byte ends there.
TEST_F(Lobby, ARecordTheClientCouldNotFillIsNoMemberAndNamesEndInTheirField) {
    fake_.capacity = 4;
    fake_.add(0, "host").host = 1;
    std::memset(fake_.add(1, "").name, 'n', sizeof(RecompLauncherCNetplayMember{}.name));
    fake_.table.member_count = [](void* u) { return static_cast<int>(FakeRoom::self(u)->members.size()) + 1; };
    const LobbySnapshot s = snap();
    EXPECT_TRUE(s.seat_taken[0]) << "the unfilled record took the host's seat";
    EXPECT_STREQ(s.seat_members[0].name, "host");
    EXPECT_EQ(s.seated, 2);
    EXPECT_EQ(std::strlen(s.seat_members[1].name), sizeof s.seat_members[1].name - 1);
}

TEST_F(Lobby, AFilesEntryTooLongForItsLineIsLeftOutWhole) {
    fake_.capacity = 3;
    fake_.add(0, "host").host = 1;
    // A 63-character name and a 240-character feature make an entry longer
    // than the whole line: it is left out, never listed cut.
    char name[64];
    std::memset(name, 'n', 63);
    name[63] = '\0';
    {
        RecompLauncherCNetplayMember& r = fake_.add(1, name);
        r.mods_known = 1;
        r.ready = 1;
        r.missing_files = 1;
        const std::string list = "pkg/" + std::string(240, 'f');
        std::strcpy(r.missing_file_list, list.c_str());
    }
    {
        RecompLauncherCNetplayMember& r = fake_.add(2, "bo");
        r.mods_known = 1;
        r.ready = 1;
        r.missing_files = 1;
        std::strcpy(r.missing_file_list, "pkg/rom");
    }
    const LobbySnapshot s = snap();
    EXPECT_EQ(s.needs_files_count, 2);
    EXPECT_STREQ(s.needs_files_text, "bo (rom)");
}

TEST_F(Lobby, LinkedConsolesNeedFourSeatsAndAZivOvarRoom) {
    fake_.capacity = 4;
    EXPECT_FALSE(snap().psx_link_layout);
    fake_.lobby_type = 1;
    EXPECT_TRUE(snap().psx_link_layout);
    fake_.capacity = 3;
    EXPECT_FALSE(snap().psx_link_layout);
}

TEST_F(Lobby, LocalSeatComesFromTheStartThenTheName) {
    std::strcpy(m_->settings.player_name, "bob");
    fake_.add(0, "ann");
    fake_.add(3, "bob");
    EXPECT_EQ(np_guess_local_seat(m_.get()), 3);
    fake_.start.valid = 1;
    fake_.start.local_seat = 1;
    EXPECT_EQ(np_guess_local_seat(m_.get()), 1);
    m_->netplay = nullptr;
    EXPECT_EQ(np_guess_local_seat(m_.get()), 0);
}

// ---- Seat moves ----

class Seats : public Lobby {
protected:
    void SetUp() override {
        Lobby::SetUp();
        fake_.capacity = 4;
        fake_.add(0, "host").host = 1;
        fake_.add(1, "me").local = 1;
        fake_.add(2, "cid");
    }
    void drop(int source, int target_row) {
        s_ = snap();
        LobbySeatView views[1] = {{s_.seat_members, s_.seat_taken, s_.seat_count, 0, false, "P"}};
        np_drop_member(m_.get(), &fake_.table, views, 1, source, views[0], target_row);
    }
    LobbySnapshot s_{};
};

TEST_F(Seats, AGuestMovesToAFreeSeatAndAsksToSwapForATakenOne) {
    drop(1, 3);
    EXPECT_TRUE(fake_.called("move_self(3)"));
    drop(1, 2);
    EXPECT_TRUE(fake_.called("swap(2)"));
    EXPECT_FALSE(fake_.called("move(1,2)"));

    fake_.swap_result = 1;
    drop(1, 2);
    EXPECT_STREQ(m_->np.netplay_status, "Could not ask cid to swap seats.");
    fake_.move_self_result = 1;
    drop(1, 3);
    EXPECT_STREQ(m_->np.netplay_status, "Could not move to P4 (seat refused by the host).");
    fake_.table.seat_swap_request = nullptr;
    drop(1, 2);
    EXPECT_STREQ(m_->np.netplay_status, "P3 is taken.");
}

TEST_F(Seats, OnlyTheHostMovesOthersAndARowOnItselfIsNoMove) {
    drop(2, 3);
    drop(1, 1);
    EXPECT_TRUE(fake_.calls.empty()) << "a guest cannot move another guest; a row dropped on itself does nothing";
    fake_.host = true;
    drop(2, 1);
    EXPECT_TRUE(fake_.called("move(2,1)"));
    fake_.move_result = 1;
    drop(2, 3);
    EXPECT_STREQ(m_->np.netplay_status, "Could not move cid to P4.");
}

TEST_F(Seats, TheHostEntersTheSpectatorTableOnlyWhenTheRoomCanRunIt) {
    fake_.members[0].local = 1;  // the host is the local player
    fake_.members[1].local = 0;
    fake_.host = true;
    fake_.allow_spectators = true;
    fake_.max_spectators = 2;
    fake_.spectator_base = 8;
    s_ = snap();
    LobbySeatView views[2] = {{s_.seat_members, s_.seat_taken, s_.seat_count, 0, false, "P"},
                              {s_.spectator_members, s_.spectator_taken, s_.spectator_places, 8, true, "S"}};
    np_drop_member(m_.get(), &fake_.table, views, 2, 0, views[1], 0);
    EXPECT_STREQ(m_->np.netplay_status, "This room cannot run the match with the host in the spectator table.");
    EXPECT_TRUE(fake_.calls.empty());
    fake_.host_can_spectate = true;
    np_drop_member(m_.get(), &fake_.table, views, 2, 0, views[1], 0);
    EXPECT_TRUE(fake_.called("move(0,8)"));
}

// ---- Match start ----

TEST(LobbyMatchSettings, AutomaticDelayAndPredictionFollowTheHighestLatency) {
    struct Case {
        int latency;
        bool rollback;
        int delay;
    } cases[] = {{0, true, 4},   {49, true, 4},   {79, true, 5},  {80, true, 7},   {119, true, 7},
                 {159, true, 8}, {199, true, 9},  {200, true, 10}, {-5, true, 4},  {0, false, 4},
                 {34, false, 5}, {33, false, 4},  {560, false, 20}, {600, false, 20}, {528, false, 19},
                 {2147483647, false, 20}, {2147483647, true, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(np_auto_input_delay(c.latency, c.rollback), c.delay) << c.latency << " ms, rollback " << c.rollback;
    EXPECT_EQ(np_auto_input_prediction(5), 9);
    EXPECT_EQ(np_auto_input_prediction(10), 14);
    EXPECT_EQ(np_auto_input_prediction(4), 8);
    EXPECT_EQ(np_auto_input_prediction(14), 16);
    EXPECT_EQ(np_auto_input_prediction(1), 6);
}

TEST_F(Lobby, PlaySettlesTheMatchFromRemoteLatenciesOnly) {
    fake_.add(0, "me").local = 1;
    fake_.members[0].latency_ms = 900;  // the player's own latency does not count
    fake_.add(1, "ann").latency_ms = 79;
    fake_.add(9, "watch").latency_ms = 20;
    fake_.members[2].spectator = 1;
    m_->np.rollback_enabled = true;
    np_start_match(m_.get(), &fake_.table);
    EXPECT_EQ(m_->np.input_delay, 5);
    EXPECT_EQ(m_->np.input_prediction, 9);
    EXPECT_TRUE(fake_.called("delay(5)"));
    EXPECT_TRUE(fake_.called("prediction(9)"));
    EXPECT_TRUE(fake_.called("ready(1)"));
    EXPECT_STREQ(m_->np.netplay_status, "Starting match\xE2\x80\xA6");
}

TEST_F(Lobby, DelaySyncLeavesThePredictionAndManualDelayStays) {
    fake_.add(1, "ann").latency_ms = 34;
    m_->np.rollback_enabled = false;
    m_->np.input_prediction = 11;
    np_start_match(m_.get(), &fake_.table);
    EXPECT_EQ(m_->np.input_delay, 5);
    EXPECT_EQ(m_->np.input_prediction, 11);
    EXPECT_FALSE(fake_.called("prediction(11)"));

    fake_.calls.clear();
    m_->np.rollback_enabled = true;
    m_->np.manual_input_delay = true;
    m_->np.input_delay = 13;
    np_start_match(m_.get(), &fake_.table);
    EXPECT_EQ(m_->np.input_delay, 13);
    EXPECT_EQ(m_->np.input_prediction, 16) << "delay + 4, at most 16";
    EXPECT_FALSE(fake_.called("delay(13)"));
}

TEST_F(Lobby, ARefusedStartIsReportedAndMissingModsAreNotReady) {
    fake_.need_mods = 2;
    fake_.start_result = 1;
    np_start_match(m_.get(), &fake_.table);
    EXPECT_TRUE(fake_.called("ready(0)"));
    EXPECT_STREQ(m_->np.netplay_status,
                 "Could not start lobby (need at least two players, or server rejected start).");
    fake_.table.request_start = nullptr;
    m_->np.netplay_status[0] = '\0';
    np_start_match(m_.get(), &fake_.table);
    EXPECT_NE(m_->np.netplay_status[0], '\0') << "a client without request_start cannot start a match";
}

TEST(LobbyPlayGate, TheFirstReasonThatHoldsIsShown) {
    LobbySnapshot s{};
    s.seated = 1;
    EXPECT_STREQ(np_play_block_reason(s), "Waiting for another player to join");
    s.seated = 2;
    s.cannot_launch = true;
    s.not_ready_count = 1;
    EXPECT_STREQ(np_play_block_reason(s), "Select your copy of the game first");
    s.cannot_launch = false;
    s.my_missing_count = 1;
    EXPECT_STREQ(np_play_block_reason(s), "Select the files this lobby's mods need first");
    s.my_missing_count = 0;
    EXPECT_STREQ(np_play_block_reason(s),
                 "Waiting for every player to be ready (their copy of the game, or this lobby's mods)");
    s.not_ready_count = 0;
    s.needs_files_count = 1;
    EXPECT_STREQ(np_play_block_reason(s), "Waiting for every player to select the files this lobby's mods need");
    s.needs_files_count = 0;
    EXPECT_EQ(np_play_block_reason(s), nullptr);
}

TEST_F(Lobby, LeavingResetsTheRoomAndReconnectsTheBrowser) {
    m_->np.room_is_lan = true;
    m_->np.lobby_settings_open = m_->np.lobby_mods_open = true;
    m_->np.room_max_players = 4;
    m_->np.lobby_connect_started = true;
    m_->view = 7;
    np_leave_lobby(m_.get(), &fake_.table);
    EXPECT_TRUE(fake_.called("leave"));
    EXPECT_FALSE(m_->np.room_is_lan || m_->np.lobby_settings_open || m_->np.lobby_mods_open || m_->np.lobby_connect_started);
    EXPECT_EQ(m_->np.room_max_players, 0);
    EXPECT_EQ(m_->view, 3);
}

// The footer drawn and pressed as the shell draws it under the room: each
// role's buttons, the dialogs they open, and PLAY only once somebody else sits.
class LobbyFooter : public Lobby {
protected:
    static constexpr float kX = 20.0f, kY = 700.0f, kWidth = 1000.0f;
    void draw() { draw_lobby_footer(m_.get(), theme_, ImVec2(kX, kY), kWidth); }
    void press(float dx) {
        click_at(ImVec2(kX + dx, kY + 23.0f), [&] {
            draw();
            return 0;
        });
    }
    std::string text() {
        g_text_dump_on = true;  // the call-to-action's label is drawn, not logged, otherwise
        std::string t = frame_text([&] { draw(); });
        g_text_dump_on = false;
        return t;
    }
    void TearDown() override {
        g_text_dump_on = false;
        Lobby::TearDown();
    }
};

TEST_F(LobbyFooter, TheHostOpensTheDialogsAndStartsOnlyWithAnotherPlayerSeated) {
    fake_.host = true;
    fake_.capacity = 2;
    RecompLauncherCNetplayMember& me = fake_.add(0, "me");
    me.host = 1;
    me.local = 1;
    make_launchable();
    m_->view = 7;
    const std::string host = text();
    EXPECT_TRUE(has(host, "Leave Lobby") && has(host, "Settings") && has(host, "PLAY")) << host;
    EXPECT_FALSE(has(host, "Mods")) << "no Mods button without a mod provider";

    press(kWidth - 105.0f);
    EXPECT_FALSE(fake_.called("request_start")) << "alone in the room, PLAY stays disabled";

    g_lobby_settings_synced = true;
    press(160.0f + 65.0f);
    EXPECT_TRUE(m_->np.lobby_settings_open);
    EXPECT_FALSE(g_lobby_settings_synced);
    press(300.0f + 65.0f);
    EXPECT_FALSE(m_->np.lobby_mods_open);
    RecompLauncherCModProvider mods{};
    m_->mod_provider = &mods;
    press(300.0f + 65.0f);
    EXPECT_TRUE(m_->np.lobby_mods_open);

    fake_.add(1, "ann").ready = 1;
    press(kWidth - 105.0f);
    EXPECT_TRUE(fake_.called("request_start"));

    press(75.0f);
    EXPECT_TRUE(fake_.called("leave"));
    EXPECT_EQ(m_->view, 3);
    EXPECT_FALSE(m_->np.lobby_settings_open || m_->np.lobby_mods_open);
    m_->mod_provider = nullptr;
}

TEST_F(LobbyFooter, AGuestPicksTheGameFirstThenWaitsForTheHost) {
    fake_.host = false;
    fake_.capacity = 2;
    fake_.add(0, "hana").host = 1;
    fake_.add(1, "me").local = 1;
    RecompLauncherCModProvider mods{};
    m_->mod_provider = &mods;
    const std::string picking = text();
    EXPECT_TRUE(has(picking, "Room Info") && has(picking, "View Mods")) << picking;
    EXPECT_TRUE(has(picking, "Select disc\xE2\x80\xA6")) << picking;
    EXPECT_FALSE(has(picking, "PLAY")) << picking;

    make_launchable();
    const std::string waiting = text();
    EXPECT_TRUE(has(waiting, "Waiting for the host to start\xE2\x80\xA6")) << waiting;
    EXPECT_FALSE(has(waiting, "Select disc")) << waiting;
    m_->mod_provider = nullptr;
}

// ---- Joining and taking up a start ----

TEST_F(Lobby, JoiningReportsEveryOutcome) {
    np_join_selected(m_.get());
    EXPECT_STREQ(m_->np.netplay_status, "Select a lobby from the server list.");
    m_->np.selected_lobby = 0;
    np_join_selected(m_.get());
    EXPECT_STREQ(m_->np.netplay_status, "Selected lobby is no longer available.");

    RecompLauncherCNetplayLobbyEntry e{};
    std::strcpy(e.id, "lan:192.168.1.4:7777");
    e.max_players = 1;
    fake_.rooms.push_back(e);
    m_->np.netplay_status[0] = '\0';
    char bind[32];
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) GTEST_SKIP() << "no free UDP port near 7778";
    np_join_selected(m_.get());
    ASSERT_EQ(fake_.calls.size(), 1u) << m_->np.netplay_status;
    EXPECT_EQ(fake_.calls[0].rfind("join(lan:192.168.1.4:7777,,0.0.0.0:", 0), 0u) << fake_.calls[0];
    EXPECT_TRUE(m_->np.room_is_lan);
    EXPECT_STREQ(m_->np.room_address, "192.168.1.4:7777");
    EXPECT_EQ(m_->np.room_max_players, launcher_model_netplay_room_max_players(m_.get(), 1))
        << "a limit of 1 or less takes the launcher's own";

    fake_.join_result = -3;
    np_join_selected(m_.get());
    EXPECT_STREQ(m_->np.netplay_status,
                 "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
    fake_.join_result = 5;
    np_join_selected(m_.get());
    EXPECT_STREQ(m_->np.netplay_status, "Could not join lobby.");

    fake_.rooms[0].locked = 1;
    fake_.calls.clear();
    std::strcpy(m_->np.join_password, "old");
    np_join_selected(m_.get());
    EXPECT_TRUE(m_->np.join_dialog_open);
    EXPECT_STREQ(m_->np.join_password, "");
    EXPECT_TRUE(fake_.calls.empty()) << "a locked room asks for its password first";
}

TEST_F(Lobby, APendingStartWithoutAVerifiedGameIsClearedAtOnce) {
    fake_.start.valid = 1;
    fake_.launch_pending = 1;
    np_try_launch(m_.get());
    EXPECT_TRUE(fake_.called("clear_launch_pending"));
    EXPECT_STREQ(m_->np.netplay_status, "Cannot start: select your disc first.");
    EXPECT_EQ(m_->exit_request, 0);
}

TEST_F(Lobby, ATakenUpStartCopiesTheRecordAndPlays) {
    make_launchable();
    fake_.start.valid = 1;
    fake_.start.local_seat = 2;
    fake_.start.client_data[239] = 0x5A;
    fake_.launch_pending = 1;
    np_try_launch(m_.get());
    EXPECT_EQ(m_->exit_request, 1);
    EXPECT_EQ(m_->np.match_start.client_data[239], 0x5A);
    EXPECT_EQ(m_->np.match_start.local_seat, 2);
    EXPECT_TRUE(fake_.called("clear_launch_pending"));
}

// The room's mods could not be committed: the player is told why and the
// start stays with the client, so the next frame tries again.
TEST_F(Lobby, AStartWhoseModsCannotBeCommittedStaysPending) {
    make_launchable();
    static int commit_result;
    static std::string committed;
    commit_result = 0;
    committed.clear();
    RecompLauncherCModProvider mods{};
    mods.error = [](void*) { return "Missing mod Turbo Pack."; };
    mods.commit_netplay = [](void*, const char* path) {
        committed = path ? path : "";
        return commit_result;
    };
    m_->mod_provider = &mods;
    fake_.start.valid = 1;
    fake_.launch_pending = 1;
    np_try_launch(m_.get());
    EXPECT_EQ(committed, "/games/ruckus.cue");
    EXPECT_STREQ(m_->np.netplay_status, "Cannot start: Missing mod Turbo Pack.");
    EXPECT_FALSE(fake_.called("clear_launch_pending")) << "the start is retried next frame";
    EXPECT_EQ(m_->exit_request, 0);

    commit_result = 1;
    np_try_launch(m_.get());
    EXPECT_TRUE(fake_.called("clear_launch_pending"));
    EXPECT_EQ(m_->exit_request, 1);
    m_->mod_provider = nullptr;
}

// ---- Connecting ----

TEST_F(Lobby, OnlineConnectsOnceAndReportsAnUnreachableServer) {
    m_->np.netplay_mode = 2;
    frame_text([&] { draw_netplay(m_.get(), theme_); });
    EXPECT_TRUE(fake_.called("connect"));
    EXPECT_STREQ(m_->np.netplay_status, "Could not reach lobby server.")
        << "neither connected nor connecting: the attempt failed";
    fake_.calls.clear();
    frame_text([&] { draw_netplay(m_.get(), theme_); });
    EXPECT_FALSE(fake_.called("connect")) << "one connection per visit";

    fake_.signin = 0;
    frame_text([&] { draw_netplay(m_.get(), theme_); });
    EXPECT_EQ(m_->view, 9) << "online needs a signed-in player";
}

TEST_F(Lobby, LanBrowsingNeverConnects) {
    m_->np.netplay_mode = 1;
    fake_.connecting = false;
    const std::string text = frame_text([&] { draw_netplay(m_.get(), theme_); });
    EXPECT_FALSE(fake_.called("connect"));
    EXPECT_TRUE(fake_.called("browse(1)"));
    EXPECT_TRUE(fake_.called("request_list"));
    EXPECT_FALSE(has(text, "Connecting"));
    EXPECT_TRUE(has(text, "No lobbies yet - host one."));
}

TEST_F(Lobby, TheBrowserListsRoomsWithTheirTags) {
    m_->np.netplay_mode = 1;
    RecompLauncherCNetplayLobbyEntry e{};
    std::strcpy(e.id, "a");
    e.type = 1;
    e.locked = 1;
    e.players = 1;
    e.max_players = 4;
    e.latency_ms = 40;
    e.latency_estimated = 1;
    fake_.rooms.push_back(e);
    const std::string text = frame_text([&] { draw_netplay(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "Unnamed lobby  [ZIV-Ovar] [locked]"));
    EXPECT_TRUE(has(text, "1/4"));
    EXPECT_TRUE(has(text, "~40 ms"));
}

// A blocked player is left out of PLAYERS ONLINE, but the header still
// counts everyone the server reports; the own row is never hidden.
TEST_F(Lobby, ABlockedPlayerIsHiddenFromPlayersOnlineButCounted) {
    Tamarind::test::TempDir dir;
    recomp_moderation_load(dir.path().string().c_str());
    recomp_moderation_set("acct-b", "Bob", 2);
    recomp_moderation_set("acct-me", "Me", 2);
    static std::vector<RecompLauncherCNetplayOnlinePlayer> online;
    online.clear();
    for (const auto& [name, id, self] : {std::tuple{"Ann", "acct-a", 0}, std::tuple{"Bob", "acct-b", 0},
                                         std::tuple{"Mimi", "acct-me", 1}}) {
        RecompLauncherCNetplayOnlinePlayer p{};
        std::strcpy(p.name, name);
        std::strcpy(p.account_id, id);
        p.is_self = self;
        online.push_back(p);
    }
    fake_.table.online_count = [](void*) { return static_cast<int>(online.size()); };
    fake_.table.online_get = [](void*, int i, RecompLauncherCNetplayOnlinePlayer* out) {
        if (i < 0 || i >= static_cast<int>(online.size())) return 0;
        *out = online[static_cast<size_t>(i)];
        return 1;
    };
    m_->np.netplay_mode = 2;
    fake_.connected = true;
    const std::string text = frame_text([&] { draw_netplay(m_.get(), theme_); });
    fake_.table.online_count = nullptr;
    fake_.table.online_get = nullptr;
    recomp_moderation_load(dir.path().string().c_str());
    recomp_moderation_set("acct-b", "", 0);
    recomp_moderation_set("acct-me", "", 0);
    EXPECT_TRUE(has(text, "PLAYERS ONLINE 3")) << text;
    EXPECT_TRUE(has(text, "Ann"));
    EXPECT_FALSE(has(text, "Bob")) << text;
    EXPECT_TRUE(has(text, "Mimi")) << "the player's own row stays";
    EXPECT_TRUE(has(text, "(you)"));
}

// ---- Room page ----

TEST_F(Lobby, AZivOvarRoomSaysWhenConsoleBIsEmpty) {
    fake_.types_available = 1;
    fake_.lobby_type = 1;
    m_->np.room_max_players = 4;
    fake_.add(0, "host").host = 1;
    fake_.members[0].local = 1;
    fake_.host = true;
    std::string text = frame_text([&] { draw_lobby(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "ZIV-Ovar lobby"));
    EXPECT_TRUE(has(text, "Console B is empty"));
    EXPECT_TRUE(has(text, "1 / 4 seated"));
    fake_.add(2, "cid");
    text = frame_text([&] { draw_lobby(m_.get(), theme_); });
    EXPECT_FALSE(has(text, "Console B is empty"));
    EXPECT_TRUE(has(text, "Drag a row to move a player to another seat."));
}

TEST_F(Lobby, TheBiosNoteFollowsTheSeatedPlayers) {
    fake_.capacity = 2;
    {
        RecompLauncherCNetplayMember& h = fake_.add(0, "host");
        h.host = 1;
        h.bios_known = 1;
        h.has_scph = 1;
    }
    {
        RecompLauncherCNetplayMember& g = fake_.add(1, "ann");
        g.bios_known = 1;
        g.has_scph = 1;
    }
    std::string text = frame_text([&] { draw_lobby(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "All users agree on proprietary BIOS SCPH1001.bin"));
    fake_.members[1].has_scph = 0;
    text = frame_text([&] { draw_lobby(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "1 or more users lacks proprietary BIOS"));
    fake_.members[0].bios_known = 0;
    text = frame_text([&] { draw_lobby(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "Host has selected Zovirarodu"));
}

// The kick button's boot is a colour emoji; a font without colour emoji has
// no such glyph, so the button shows a cross instead.
TEST_F(Lobby, TheKickButtonShowsTheBootOnlyWithColourEmoji) {
    fake_.capacity = 2;
    fake_.host = true;
    {
        RecompLauncherCNetplayMember& h = fake_.add(0, "host");
        h.host = 1;
        h.local = 1;
    }
    fake_.add(1, "ann");
    const std::string text = frame_text([&] { draw_lobby(m_.get(), theme_); });
    if (recomp_emoji_backend_available()) {
        char boot[32];
        emoji_display("\xF0\x9F\xA5\xBE", boot, sizeof boot);
        EXPECT_TRUE(has(text, boot)) << text;
    } else {
        EXPECT_TRUE(has(text, "\xC3\x97")) << text;
        EXPECT_FALSE(has(text, "\xF0\x9F\xA5\xBE")) << text;
    }
}

TEST_F(Lobby, OutsideARoomThePageOnlySaysItIsLeaving) {
    fake_.in_lobby = false;
    const std::string text = frame_text([&] { draw_lobby(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "Leaving lobby"));
    EXPECT_FALSE(has(text, "PLAYERS"));
}

TEST_F(Lobby, WithoutATableNothingIsDrawnOrCalled) {
    m_->netplay = nullptr;
    const std::string text = frame_text([&] {
        draw_netplay(m_.get(), theme_);
        draw_lobby(m_.get(), theme_);
    });
    EXPECT_EQ(text.find_first_not_of(" \n"), std::string::npos) << text;
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(Lobby, AGameWithoutNetplayKeepsItsTableAwayFromThePages) {
    RecompLauncherCGameInfo g = g_;
    g.netplay_offered = 0;
    auto m = psx_model(g);
    fake_.add(0, "ann").host = 1;
    EXPECT_EQ(np_callbacks(m.get()), nullptr);
    const std::string text = frame_text([&] {
        draw_netplay(m.get(), theme_);
        draw_lobby(m.get(), theme_);
    });
    EXPECT_EQ(text.find_first_not_of(" \n"), std::string::npos) << text;
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(np_callbacks(m_.get()), &fake_.table) << "the offered game's pages reach the client";
}

// ---- Host Lobby ----

TEST(LobbyHostPort, OnlyOneToSixtyFiveThousandFiveHundredThirtyFiveInDigits) {
    for (const char* bad : {"", "0", "65536", "77a7", "-1", " 7777", "999999999999"})
        EXPECT_FALSE(np_port_text_valid(bad)) << bad;
    for (const char* good : {"1", "7777", "65535", "007777"}) EXPECT_TRUE(np_port_text_valid(good)) << good;
    EXPECT_FALSE(np_port_text_valid(nullptr));
}

// The player count line of the Host Lobby dialog: fixed by the lobby type,
// by a 2-player game, or by a LAN room that seats fewer than an online one;
// spectators are offered online only.
TEST_F(Lobby, TheHostDialogSaysWhatSetsThePlayerCount) {
    fake_.table.room_player_limit = [](void*, int lan) { return lan ? 2 : 4; };
    fake_.table.allow_spectators_pref = [](void*) { return 1; };
    fake_.table.set_allow_spectators = [](void*, int) {};
    m_->netplay_client = true;
    struct Case {
        int types, type;
        bool lan, two_player_game;
        int players;  // host_max_players afterwards
        std::vector<const char*> shown, absent;
    } const cases[] = {
        {1, 1, false, false, 4, {"(set by lobby type)", "P1/P2 on console A, P3/P4 on console B", "Allow Spectators"}, {}},
        {1, 0, false, false, 2, {"(one console seats 2)", "up to 4, on top of the players"}, {"P1/P2"}},
        {0, 0, true, false, 2, {"(LAN / Direct IP rooms are 2-player)", "Host online for up to 4 players."},
         {"Allow Spectators"}},
        {0, 0, false, true, 2, {"(this game is 2-player)"}, {"Host online for up to"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "types " << c.types << ", type " << c.type << ", lan " << c.lan);
        fake_.types_available = c.types;
        fake_.lobby_type = c.type;
        if (c.two_player_game) fake_.table.room_player_limit = [](void*, int) { return 2; };
        m_->np.host_lan_only = c.lan;
        m_->np.host_max_players = 3;
        m_->np.host_dialog_open = true;
        std::string text;
        for (int i = 0; i < 3; ++i) text = frame_text([&] { draw_netplay_host_modal(m_.get(), theme_); });
        for (const char* part : c.shown) EXPECT_TRUE(has(text, part)) << part << "\n" << text;
        for (const char* part : c.absent) EXPECT_FALSE(has(text, part)) << part << "\n" << text;
        EXPECT_EQ(m_->np.host_max_players, c.players);
        m_->np.host_dialog_open = false;
        frame_text([&] { draw_netplay_host_modal(m_.get(), theme_); });
    }
}

TEST_F(Lobby, CreateStaysDisabledUntilTheAddressAndDiscAreKnown) {
    make_netplay_disc();
    std::strcpy(m_->np.preferred_port, "7777");
    std::strcpy(m_->np.advertised_ip, "Detecting...");
    EXPECT_FALSE(np_host_can_create(m_.get()));
    std::strcpy(m_->np.advertised_ip, "Unavailable");
    EXPECT_FALSE(np_host_can_create(m_.get()));
    std::strcpy(m_->np.advertised_ip, "192.168.1.4");
    EXPECT_TRUE(np_host_can_create(m_.get()));
    std::strcpy(m_->np.preferred_port, "65536");
    EXPECT_FALSE(np_host_can_create(m_.get()));
    std::strcpy(m_->np.preferred_port, "65535");
    m_->disc_verdict = 3;
    EXPECT_FALSE(np_host_can_create(m_.get()));
}

// A UDP socket holding a port on all interfaces for the test's lifetime.
struct HeldPort {
    int fd = -1;
    int port = 0;
    explicit HeldPort(int p) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(p));
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) port = p;
    }
    ~HeldPort() {
        if (fd >= 0) ::close(fd);
    }
};

// A port p held by the test whose next port is free.
int hold_a_port(std::unique_ptr<HeldPort>* held) {
    for (int p = 47001; p < 47101; p += 2) {
        if (!launcher_udp_port_available(p + 1)) continue;
        auto h = std::make_unique<HeldPort>(p);
        if (h->port) {
            *held = std::move(h);
            return p;
        }
    }
    return 0;
}

TEST_F(Lobby, OnlineCreationMovesToTheNextFreePort) {
    // Creating a room keeps the network settings file under the working
    // folder: a folder of its own, not one another test reads.
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    make_netplay_disc();
    std::unique_ptr<HeldPort> held;
    const int p = hold_a_port(&held);
    if (!p) GTEST_SKIP() << "no pair of free UDP ports";
    std::strcpy(m_->np.advertised_ip, "10.0.0.2");
    std::snprintf(m_->np.preferred_port, sizeof m_->np.preferred_port, "%d", p);
    m_->np.host_lan_only = false;
    m_->np.host_max_players = 9;
    m_->np.host_dialog_open = true;
    fake_.connected = true;
    ASSERT_TRUE(np_create_lobby(m_.get())) << np_host_create_status();
    const std::string next = std::to_string(p + 1);
    EXPECT_EQ(fake_.last_endpoint, "10.0.0.2:" + next);
    EXPECT_EQ(std::string(m_->np.preferred_port), next);
    EXPECT_EQ(std::string(m_->np.room_address), "10.0.0.2:" + next);
    EXPECT_FALSE(m_->np.room_is_lan);
    EXPECT_FALSE(m_->np.host_dialog_open);
    EXPECT_LE(m_->np.host_max_players, 8);
    EXPECT_TRUE(fake_.called("rollback(1)"));
}

TEST_F(Lobby, LanCreationRefusesATakenPortBeforeAskingTheClient) {
    // Creating a room keeps the network settings file under the working
    // folder: a folder of its own, not one another test reads.
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    make_netplay_disc();
    std::unique_ptr<HeldPort> held;
    const int p = hold_a_port(&held);
    if (!p) GTEST_SKIP() << "no free UDP port";
    std::strcpy(m_->np.advertised_ip, "10.0.0.2");
    std::snprintf(m_->np.preferred_port, sizeof m_->np.preferred_port, "%d", p);
    m_->np.host_lan_only = true;
    EXPECT_FALSE(np_create_lobby(m_.get()));
    EXPECT_EQ(std::string(np_host_create_status()),
              "Port " + std::to_string(p) + " is already in use. Choose a different port for this LAN lobby.");
    EXPECT_TRUE(fake_.calls.empty());

    std::snprintf(m_->np.preferred_port, sizeof m_->np.preferred_port, "%d", p + 1);
    fake_.create_result = -4;
    EXPECT_FALSE(np_create_lobby(m_.get()));
    EXPECT_EQ(std::string(np_host_create_status()),
              "Port " + std::to_string(p + 1) + " is already in use. Choose a different port for this LAN lobby.");
    fake_.create_result = 0;
    ASSERT_TRUE(np_create_lobby(m_.get()));
    EXPECT_TRUE(m_->np.room_is_lan);
}

TEST_F(Lobby, ARejectedNameOrUnsuitableDiscNeverReachesCreate) {
    fake_.table.name_rejected = [](void*, const char* name) { return std::strcmp(name, "bad") == 0 ? 1 : 0; };
    std::strcpy(m_->np.host_lobby_name, "bad");
    EXPECT_FALSE(np_create_lobby(m_.get()));
    EXPECT_STREQ(m_->np.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
    std::strcpy(m_->np.host_lobby_name, "good");
    EXPECT_FALSE(np_create_lobby(m_.get()));
    EXPECT_STREQ(np_host_create_status(), "Disc TOC not valid for netplay.");
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(Lobby, TheHostDialogNamesTheDiscProblemAsTheHostActionDoes) {
    m_->netplay_client = true;
    m_->rom_chosen = true;
    m_->disc_verdict = 3;
    m_->disc_serial_state = 2;
    std::strcpy(m_->disc_serial, "SLUS-00001");
    std::strcpy(m_->disc_expected, "SLUS-99999");
    std::strcpy(m_->settings.player_name, "Me");
    np_host_action(m_.get());
    EXPECT_STREQ(m_->np.netplay_status, "This disc is SLUS-00001. This build needs SLUS-99999.");
    EXPECT_FALSE(np_create_lobby(m_.get()));
    EXPECT_STREQ(np_host_create_status(), m_->np.netplay_status) << "one disc text for the action and the dialog";
    EXPECT_TRUE(fake_.calls.empty());
}

// ---- Automatch ----

TEST_F(Lobby, ARefusedQueueSaysWhyAndAnAcceptedOneClearsTheStatus) {
    fake_.queue_result = 1;
    np_automatch_queue(m_.get(), "duel");
    EXPECT_TRUE(fake_.called("queue(duel)"));
    EXPECT_STREQ(m_->np.netplay_status, "Could not join the automatch queue.");
    fake_.automatch_error = "Queue closed for the night";
    np_automatch_queue(m_.get(), nullptr);
    EXPECT_TRUE(fake_.called("queue()"));
    EXPECT_STREQ(m_->np.netplay_status, "Queue closed for the night");
    fake_.queue_result = 0;
    np_automatch_queue(m_.get(), "duel");
    EXPECT_STREQ(m_->np.netplay_status, "");
}

TEST_F(Lobby, TheQueueDialogNamesQueuesByIdWhenTheyHaveNoName) {
    RecompLauncherCNetplayQueue q{};
    std::strcpy(q.id, "ranked-1v1");
    std::strcpy(q.release, "1.2");
    fake_.queues.push_back(q);
    m_->np.automatch_dialog_open = true;
    std::string text;
    for (int i = 0; i < 3; ++i) text = frame_text([&] { draw_netplay_automatch_modal(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "ranked-1v1"));
    EXPECT_TRUE(has(text, "Release 1.2"));
    fake_.queues.clear();
    text = frame_text([&] { draw_netplay_automatch_modal(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "This server has no automatch queues."));
}

TEST_F(Lobby, MatchFoundFollowsTheClientsState) {
    fake_.automatch_state = 2;
    fake_.offer_filled = true;
    std::strcpy(fake_.offer.name, "Rin");
    fake_.offer.latency_ms = -1;
    fake_.offer.seconds_left = 5;
    std::string text;
    for (int i = 0; i < 3; ++i) text = frame_text([&] { draw_netplay_automatch_modal(m_.get(), theme_); });
    EXPECT_TRUE(m_->np.match_found_shown);
    EXPECT_TRUE(has(text, "Rin"));
    EXPECT_TRUE(has(text, "Estimated latency: unknown"));
    EXPECT_TRUE(has(text, "Auto-declines in 5s"));
    EXPECT_TRUE(has(text, "Accept"));

    fake_.automatch_state = 3;
    fake_.offer.name[0] = '\0';
    text = frame_text([&] { draw_netplay_automatch_modal(m_.get(), theme_); });
    EXPECT_TRUE(has(text, "Waiting for the other player to accept..."));
    EXPECT_FALSE(has(text, "Decline")) << "no buttons while the other player answers";

    fake_.automatch_state = 0;
    frame_text([&] { draw_netplay_automatch_modal(m_.get(), theme_); });
    EXPECT_FALSE(m_->np.match_found_shown);
    text = frame_text([&] { draw_netplay_automatch_modal(m_.get(), theme_); });
    EXPECT_FALSE(has(text, "Estimated latency")) << "the dialog closed by itself";
}

// ---- Room mods' files ----

// A mod provider whose features need the files listed here.
struct FakeResources {
    struct Row {
        std::string package, feature, label;
        bool required, ready;
    };
    static std::vector<Row>& rows() {
        static std::vector<Row> r;
        return r;
    }
    static std::vector<const Row*> of(const char* package, const char* feature) {
        std::vector<const Row*> out;
        for (const Row& r : rows())
            if (r.package == package && r.feature == feature) out.push_back(&r);
        return out;
    }
    RecompLauncherCModProvider provider{};
    FakeResources() {
        rows().clear();
        provider.feature_resource_count = [](void*, const char* p, const char* f) {
            return static_cast<int>(of(p, f).size());
        };
        provider.feature_resource_get = [](void*, const char* p, const char* f, int i, RecompLauncherCModResource* out) {
            const std::vector<const Row*> list = of(p, f);
            if (i < 0 || i >= static_cast<int>(list.size())) return 0;
            std::snprintf(out->label, sizeof out->label, "%s", list[static_cast<size_t>(i)]->label.c_str());
            out->required = list[static_cast<size_t>(i)]->required;
            out->ready = list[static_cast<size_t>(i)]->ready;
            return 1;
        };
    }
};

class LobbyFiles : public Lobby {
protected:
    void SetUp() override {
        Lobby::SetUp();
        lobby_mod_files_reset_for_test();
        m_->mod_provider = &res_.provider;
    }
    void TearDown() override {
        lobby_mod_files_reset_for_test();
        Lobby::TearDown();
    }
    bool files_dialog_open() {
        for (int i = 0; i < 3; ++i) frame_text([&] { draw_lobby_mod_files_popup(m_.get(), theme_, &fake_.table, false); });
        ImGuiWindow* w = ImGui::FindWindowByName("Mod files needed");
        return w && w->Active;
    }
    FakeResources res_;
};

TEST_F(LobbyFiles, MissingFilesAreListedOncePerLabelFromInstalledPlanEntriesOnly) {
    FakeResources::rows() = {{"a.pkg", "f1", "Other game ROM", true, false},
                             {"a.pkg", "f2", "Other game ROM", true, false},
                             {"a.pkg", "f2", "Soundtrack", false, false},
                             {"a.pkg", "f3", "Ready file", true, true},
                             {"b.pkg", "g", "Not installed", true, false}};
    fake_.plan("a.pkg", "Pack A", "f1,,f2,f3", true);
    fake_.plan("b.pkg", "Pack B", "g", false);
    const std::vector<LobbyMissingFile> files = lobby_local_missing_files(m_.get(), &fake_.table);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].feature_id, "f1");
    EXPECT_EQ(files[0].package_title, "Pack A");
    const LobbySnapshot s = snap();
    EXPECT_EQ(s.my_missing_count, 1);
    EXPECT_STREQ(s.my_missing_names, "Other game ROM");
}

TEST_F(LobbyFiles, OtherPlayersFilesAreNamedByLabelOrFeature) {
    FakeResources::rows() = {{"a.pkg", "f1", "Other game ROM", true, true},
                             {"a.pkg", "f2", "Other game ROM", true, false},
                             {"a.pkg", "f4", "Optional", false, false}};
    EXPECT_EQ(lobby_files_labels(m_.get(), "a.pkg/f1;;bad;a.pkg/f2;a.pkg/f4;a.pkg/f9"), "Other game ROM, f4, f9");
    m_->mod_provider = nullptr;
    EXPECT_EQ(lobby_files_labels(m_.get(), "a.pkg/f1;a.pkg/f1"), "f1");
    EXPECT_EQ(lobby_files_labels(m_.get(), nullptr), "");
}

TEST_F(LobbyFiles, TheFilesDialogOpensForMissingFiles) {
    FakeResources::rows() = {{"a.pkg", "f1", "First", true, false}};
    fake_.plan("a.pkg", "Pack A", "f1", true);
    EXPECT_TRUE(files_dialog_open());
    FakeResources::rows()[0].ready = true;
    EXPECT_FALSE(files_dialog_open()) << "nothing missing: the dialog goes";
}

TEST(LobbyFilesDialog, LaterHoldsUntilTheSetGrows) {
    lobby_mod_files_reset_for_test();
    EXPECT_TRUE(lobby_files_note("a/f1/First;"));
    lobby_files_later();
    EXPECT_FALSE(lobby_files_note("a/f1/First;"));
    EXPECT_FALSE(lobby_files_note("a/f1/Firs;")) << "a shorter set does not reopen it";
    EXPECT_TRUE(lobby_files_note("a/f1/First;a/f2/Second;")) << "a growing set reopens it even after Later";
    EXPECT_FALSE(lobby_files_note(""));
    lobby_mod_files_reset_for_test();
}

TEST_F(LobbyFiles, GuestsSeeThePlanWhatTheyLackAndWhyDownloadingMayNotHelp) {
    fake_.plan("a.pkg", "Pack A", "f1", true);
    fake_.plan("b.pkg", "Pack B", "g", false);
    std::strcpy(fake_.plans[1].version, "1.0");
    std::strcpy(fake_.plans[1].status, "made for another image of the game");
    std::strcpy(fake_.plans[0].host_runs, "turbo\nextra lives");
    fake_.plans[0].built_in = 1;
    fake_.need_mods = 1;
    fake_.table.mod_xfer_error = [](void*, char* buf, int size) {
        std::snprintf(buf, static_cast<size_t>(size), "%s", "host left");
        return 1;
    };
    m_->np.lobby_mods_open = true;
    std::string text;
    for (int i = 0; i < 3; ++i) text = frame_text([&] { draw_lobby_mods_popup(m_.get(), theme_, &fake_.table, false); });
    EXPECT_TRUE(has(text, "Pack A"));
    EXPECT_TRUE(has(text, "  [built-in]"));
    EXPECT_TRUE(has(text, "host runs: turbo"));
    EXPECT_TRUE(has(text, "host runs: extra lives"));
    EXPECT_TRUE(has(text, "1.0  \xE2\x80\x94 made for another image of the game"));
    EXPECT_TRUE(has(text, "1 mod(s) unavailable."));
    EXPECT_TRUE(has(text, "One or more mods target a different dump"));
    EXPECT_TRUE(has(text, "Download"));
    EXPECT_TRUE(has(text, "Transfer failed: host left"));

    fake_.plans.clear();
    fake_.need_mods = 0;
    fake_.table.mod_xfer_error = nullptr;
    text = frame_text([&] { draw_lobby_mods_popup(m_.get(), theme_, &fake_.table, false); });
    EXPECT_TRUE(has(text, "The host has not enabled any mods"));
    EXPECT_FALSE(has(text, "You have every mod")) << "an empty plan is not a complete one";
}

TEST_F(LobbyFiles, TheHostWithoutFeaturesPlaysVanilla) {
    m_->np.lobby_mods_open = true;
    std::string text;
    for (int i = 0; i < 3; ++i) text = frame_text([&] { draw_lobby_mods_popup(m_.get(), theme_, &fake_.table, true); });
    EXPECT_TRUE(has(text, "Everyone in this lobby runs the mods you pick here."));
    EXPECT_TRUE(has(text, "No mod features installed."));
}

// ---- Lobby Settings ----

TEST_F(Lobby, MatchSettingsFromTheClientAreClamped) {
    fake_.input_delay = 25;
    fake_.input_prediction = 1;
    fake_.rollback = false;
    np_read_match_settings(m_.get(), &fake_.table);
    EXPECT_EQ(m_->np.input_delay, 20);
    EXPECT_EQ(m_->np.input_prediction, 2);
    EXPECT_FALSE(m_->np.rollback_enabled);
}

TEST_F(Lobby, GuestsSeeTheClientsValuesAndAnUnknownConnectionType) {
    fake_.table.connection_type_count = [](void*) { return 2; };
    fake_.table.connection_type_get = [](void*, int i, int* id) {
        *id = i + 1;
        return i == 0 ? "Direct" : "Relay";
    };
    fake_.table.connection_type = [](void*) { return 7; };
    m_->np.lobby_settings_open = true;
    std::string text;
    for (int i = 0; i < 3; ++i)
        text = frame_text([&] { draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, false); });
    EXPECT_TRUE(has(text, "Unsupported connection type"));
    EXPECT_TRUE(has(text, "(set by the host)"));
    fake_.input_delay = 9;
    frame_text([&] { draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, false); });
    EXPECT_EQ(m_->np.input_delay, 9) << "guests follow the client every frame";

    g_lobby_settings_synced = false;
    frame_text([&] { draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, true); });
    fake_.input_delay = 12;
    frame_text([&] { draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, true); });
    EXPECT_EQ(m_->np.input_delay, 9) << "the host reads the client once per opening";
}

// The host types into the delay field: each change is held to 2..20,
// stored and sent at once.
TEST_F(Lobby, TypedDelayIsHeldToItsRangeAndSent) {
    m_->np.lobby_settings_open = true;
    m_->np.manual_input_delay = true;
    g_lobby_settings_synced = false;
    auto draw = [&] {
        begin();
        draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, true);
        end();
    };
    for (int i = 0; i < 3; ++i) draw();
    ImGuiWindow* dialog = ImGui::FindWindowByName("Lobby Settings");
    ASSERT_NE(dialog, nullptr);
    const ImGuiID field = dialog->GetID("##lobby_input_delay");
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"25", 20}, {"1", 2}, {"13", 13}};
    // Where the field lies: the mouse is moved down the dialog until it
    // hovers the field.
    ImVec2 at(-1.0f, -1.0f);
    for (float y = dialog->Pos.y; y < dialog->Pos.y + dialog->Size.y && at.y < 0.0f; y += 4.0f) {
        for (float x = dialog->Pos.x + 60.0f; x < dialog->Pos.x + 200.0f && at.y < 0.0f; x += 20.0f) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            draw();
            if (GImGui->HoveredId == field) at = ImVec2(x, y);
        }
    }
    ASSERT_GE(at.y, 0.0f) << "the delay field is drawn and enabled";
    for (const auto& c : cases) {
        fake_.calls.clear();
        click_at(at, [&] {
            draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, true);
            return 0;
        });
        ASSERT_EQ(ImGui::GetActiveID(), field) << c.typed;
        for (const char* ch = c.typed; *ch; ++ch) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*ch));
        draw();
        EXPECT_EQ(m_->np.input_delay, c.stored) << c.typed;
        ASSERT_FALSE(fake_.calls.empty()) << c.typed;
        EXPECT_EQ(fake_.calls.back(), "delay(" + std::to_string(c.stored) + ")") << c.typed;
        ImGui::GetIO().MousePos = ImVec2(0.0f, 0.0f);
        ImGui::ClearActiveID();
        draw();
    }
}

// A connection type's name is shown whole however long, and the one found
// stays the preview even when the client answers every entry in one buffer.
TEST_F(Lobby, TheConnectionTypeNameIsShownWhole) {
    fake_.table.connection_type_count = [](void*) { return 2; };
    fake_.table.connection_type_get = [](void*, int i, int* id) {
        static std::string name;
        *id = i + 1;
        name = i == 0 ? std::string(200, 'C') : "Relay";
        return name.c_str();
    };
    fake_.table.connection_type = [](void*) { return 1; };
    m_->np.lobby_settings_open = true;
    std::string text;
    for (int i = 0; i < 3; ++i)
        text = frame_text([&] { draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, true); });
    EXPECT_TRUE(has(text, std::string(200, 'C').c_str())) << text;
    EXPECT_FALSE(has(text, "Unsupported connection type"));
}

// The relay description and the public address come from the client, which
// may fill its buffer to the last byte: each is cut there, never read past.
TEST_F(Lobby, TheRoomPanelCutsTheClientsTextsAtTheirLastByte) {
    fake_.table.relay_description = [](void*, char* buffer, int size) {
        std::memset(buffer, 'r', static_cast<size_t>(size));
        return 1;
    };
    fake_.table.public_address = [](void*, char* buffer, int size) {
        std::memset(buffer, '9', static_cast<size_t>(size));
        return 1;
    };
    m_->np.room_is_lan = false;
    const std::string online = frame_text([&] { draw_lobby_room_panel(m_.get(), theme_, &fake_.table); });
    EXPECT_EQ(m_->np.relay_text[sizeof m_->np.relay_text - 1], '\0');
    EXPECT_TRUE(has(online, std::string(sizeof m_->np.relay_text - 1, 'r').c_str())) << online;
    EXPECT_TRUE(has(online, "Match Relay"));

    m_->np.room_is_lan = true;
    std::strcpy(m_->np.room_address, "192.168.1.4:7790");
    frame_text([&] { draw_lobby_room_panel(m_.get(), theme_, &fake_.table); });
    EXPECT_EQ(std::string(m_->np.room_public_ip), std::string(sizeof m_->np.room_public_ip - 1, '9'));
}

TEST_F(Lobby, SwapRequestsAreDeclinedUnaskedAfterKeepingTheSeat) {
    fake_.table.seat_swap_incoming = [](void*, char* name, int size, int* slot) {
        std::snprintf(name, static_cast<size_t>(size), "%s", "Rin");
        *slot = 2;
        return 1;
    };
    fake_.table.seat_swap_respond = [](void* u, int a) {
        FakeRoom::self(u)->calls.push_back("respond(" + std::to_string(a) + ")");
    };
    const LobbySnapshot s = snap();
    std::string text;
    for (int i = 0; i < 3; ++i) text = frame_text([&] { draw_lobby_swap_request(m_.get(), theme_, &fake_.table, s); });
    EXPECT_TRUE(has(text, "Rin wants to swap seats with you."));
    EXPECT_TRUE(has(text, "They are in P3; you would move there."));
    EXPECT_TRUE(fake_.calls.empty()) << "the player answers";

    s_swap_decline_until = ImGui::GetTime() + 30.0;
    frame_text([&] { draw_lobby_swap_request(m_.get(), theme_, &fake_.table, s); });
    EXPECT_TRUE(fake_.called("respond(0)"));
}

TEST(LobbyRoomAddress, SplitsAtTheLastColonAndDefaultsThePort) {
    char host[64], port[16];
    np_split_room_address("192.168.1.4", host, sizeof host, port, sizeof port);
    EXPECT_STREQ(host, "192.168.1.4");
    EXPECT_STREQ(port, "7777");
    np_split_room_address("[::1]:7790", host, sizeof host, port, sizeof port);
    EXPECT_STREQ(host, "[::1]");
    EXPECT_STREQ(port, "7790");
    np_split_room_address(nullptr, host, sizeof host, port, sizeof port);
    EXPECT_STREQ(host, "");
}

}  // namespace
