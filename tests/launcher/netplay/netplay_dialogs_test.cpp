// The shell's netplay dialogs and the lobby browser's footer against a fake
// lobby client: joins by list entry and by address, the port rule, the
// network settings dialog, the host action's gates and the automatch button.
#include "launcher/model/cards.h"
#include "launcher/netplay/lobby_client.h"
#include "launcher/model/model.h"
#include "launcher/netplay/moderation.h"
#include "launcher/netplay/netplay_dialogs.h"

#include "tests/launcher/fake_lobby_client.h"
#include "tests/launcher/netplay/netplay_page_fixture.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/imgui_text_log.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

namespace {

using Tamarind::test::FakeLobby;
using Tamarind::test::psx_model;

class NetplayDialogs : public Tamarind::test::NetplayPageFrame {
protected:
    std::string footer(float width) {
        return frame_text([&] { draw_netplay_footer(m_.get(), theme_, 20.0f, 0.0f, width); });
    }
    void make_disc_ok() {
        m_->rom_chosen = true;
        m_->disc_verdict = 1;
        m_->disc_tracks_confirmed = 1;
        std::strcpy(m_->disc_fingerprint, "ab12");
    }
    static RecompLauncherCNetplayLobbyEntry entry(const char* id, int max_players) {
        RecompLauncherCNetplayLobbyEntry e{};
        std::snprintf(e.id, sizeof e.id, "%s", id);
        e.max_players = max_players;
        return e;
    }

};

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(NetplayDirectPort, OnlyADecimalPortOfOneTo65535) {
    for (const char* bad : {"70000", "0", "12a", "", "-1", " 7777", "99999999999999999999", "+80"})
        EXPECT_FALSE(np_direct_port_valid(bad)) << bad;
    for (const char* good : {"7777", "1", "65535", "00080"}) EXPECT_TRUE(np_direct_port_valid(good)) << good;
    EXPECT_FALSE(np_direct_port_valid(nullptr));
}

TEST_F(NetplayDialogs, JoinDirectAnswers) {
    std::strcpy(m_->np.direct_host, "10.0.0.2");
    std::strcpy(m_->np.direct_port, "7777");
    std::strcpy(m_->np.join_password, "pw");
    m_->np.join_direct_open = true;
    struct Case {
        int result;
        const char* error;
    } cases[] = {
        {-2, "Incorrect password."},
        {-3, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
             "firewall allows the game port."},
        {-9, "Could not join (lobby full, already started, or game/version mismatch)."},
    };
    for (const Case& c : cases) {
        lobby_.join_result = c.result;
        EXPECT_FALSE(np_join_direct_submit(m_.get()));
        EXPECT_STREQ(m_->np.join_error_text, c.error);
        EXPECT_TRUE(m_->np.join_direct_open);
    }
    lobby_.join_result = 0;
    ASSERT_TRUE(np_join_direct_submit(m_.get()));
    EXPECT_STREQ(lobby_.joined.id, "lan:10.0.0.2:7777");
    EXPECT_EQ(lobby_.join_password, "pw");
    EXPECT_EQ(lobby_.join_bind.rfind("0.0.0.0:", 0), 0u) << lobby_.join_bind;
    EXPECT_TRUE(m_->np.room_is_lan);
    EXPECT_STREQ(m_->np.room_address, "10.0.0.2:7777");
    EXPECT_EQ(m_->np.room_max_players, launcher_model_netplay_room_max_players(m_.get(), 1));
    EXPECT_STREQ(m_->np.join_error_text, "");
    EXPECT_FALSE(m_->np.join_direct_open);
}

TEST_F(NetplayDialogs, JoinDirectRefusesWhatItCannotJoinWhole) {
    std::strcpy(m_->np.direct_port, "7777");
    std::strcpy(m_->np.direct_host, "a-very-long-host-name.example.org");
    EXPECT_FALSE(np_join_direct_submit(m_.get()));
    EXPECT_STREQ(m_->np.join_error_text, "That address is too long to join.");
    EXPECT_TRUE(lobby_.calls.empty()) << "a cut address would name another host";

    m_->np.direct_host[0] = '\0';
    m_->np.join_error_text[0] = '\0';
    EXPECT_FALSE(np_join_direct_submit(m_.get()));
    std::strcpy(m_->np.direct_host, "10.0.0.2");
    std::strcpy(m_->np.direct_port, "65536");
    EXPECT_FALSE(np_join_direct_submit(m_.get()));
    table_.join = nullptr;
    std::strcpy(m_->np.direct_port, "7777");
    EXPECT_FALSE(np_join_direct_submit(m_.get()));
    EXPECT_TRUE(lobby_.calls.empty());
    EXPECT_STREQ(m_->np.join_error_text, "");
}

// The record's id holds 39 characters: "lan:host:port" of 39 joins whole,
// one more is refused before the client sees it.
TEST_F(NetplayDialogs, JoinDirectsAddressFitsTheRecordsIdOrIsRefused) {
    std::strcpy(m_->np.direct_port, "7777");
    const std::string host30(30, 'h');  // "lan:" + 30 + ":7777" = 39
    for (const std::string& host : {host30, host30 + "h"}) {
        lobby_.calls.clear();
        m_->np.join_error_text[0] = '\0';
        std::snprintf(m_->np.direct_host, sizeof m_->np.direct_host, "%s", host.c_str());
        const bool fits = host.size() == 30;
        EXPECT_EQ(np_join_direct_submit(m_.get()), fits) << host.size();
        if (fits) EXPECT_EQ(std::string(lobby_.joined.id), "lan:" + host + ":7777");
        else EXPECT_STREQ(m_->np.join_error_text, "That address is too long to join.");
        EXPECT_EQ(lobby_.calls.empty(), !fits) << host.size();
        m_->np.join_direct_open = true;
    }
}

// The port field takes digits and nothing else, typed or pasted: the
// decimal field of Dear ImGui lets '.', '+', '-', '*' and '/' in too.
TEST_F(NetplayDialogs, JoinDirectsPortFieldTakesDigitsOnly) {
    m_->np.direct_port[0] = '\0';
    m_->np.join_direct_open = true;
    auto draw = [&] {
        begin();
        draw_join_direct_dialog(m_.get(), theme_);
        end();
    };
    for (int i = 0; i < 3; ++i) draw();
    ImGuiWindow* dialog = ImGui::FindWindowByName("Join Direct");
    ASSERT_NE(dialog, nullptr);
    const ImGuiID field = dialog->GetID("##direct_port");
    ImVec2 at(-1.0f, -1.0f);
    for (float y = dialog->Pos.y; y < dialog->Pos.y + dialog->Size.y && at.y < 0.0f; y += 4.0f) {
        ImGui::GetIO().MousePos = ImVec2(dialog->Pos.x + 40.0f, y);
        draw();
        if (GImGui->HoveredId == field) at = ImGui::GetIO().MousePos;
    }
    ASSERT_GE(at.y, 0.0f) << "the port field is drawn";
    click_at(at, [&] {
        draw_join_direct_dialog(m_.get(), theme_);
        return 0;
    });
    ASSERT_EQ(ImGui::GetActiveID(), field);
    for (const char* ch = "7.7+-*/7 e7"; *ch; ++ch) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*ch));
    draw();
    EXPECT_STREQ(m_->np.direct_port, "7777");
    ImGui::ClearActiveID();
    draw();
}

TEST_F(NetplayDialogs, JoinLobbyByTheSelectedEntry) {
    lobby_.lobbies = {entry("room-1", 4), entry("lan:192.168.0.9:7777", 1)};
    m_->np.selected_lobby = 0;
    m_->np.join_dialog_open = true;
    ASSERT_TRUE(np_join_lobby_submit(m_.get()));
    EXPECT_FALSE(m_->np.room_is_lan);
    EXPECT_STREQ(m_->np.room_address, "");
    EXPECT_EQ(m_->np.room_max_players, 4);
    EXPECT_FALSE(m_->np.join_dialog_open);

    m_->np.selected_lobby = 1;
    ASSERT_TRUE(np_join_lobby_submit(m_.get()));
    EXPECT_TRUE(m_->np.room_is_lan);
    EXPECT_STREQ(m_->np.room_address, "192.168.0.9:7777");
    EXPECT_EQ(m_->np.room_max_players, launcher_model_netplay_room_max_players(m_.get(), 1));

    lobby_.join_result = -2;
    EXPECT_FALSE(np_join_lobby_submit(m_.get()));
    EXPECT_STREQ(m_->np.join_error_text, "Incorrect password.");
    lobby_.join_result = -3;
    EXPECT_FALSE(np_join_lobby_submit(m_.get()));
    EXPECT_STREQ(m_->np.join_error_text, "No LAN/Direct IP lobby at that address.");
    lobby_.join_result = 5;
    EXPECT_FALSE(np_join_lobby_submit(m_.get()));
    EXPECT_STREQ(m_->np.join_error_text, "Could not join lobby.");

    // A lobby that is gone does nothing.
    m_->np.selected_lobby = 7;
    lobby_.calls.clear();
    EXPECT_FALSE(np_join_lobby_submit(m_.get()));
    EXPECT_TRUE(lobby_.calls.empty());
}

// A listed room whose id fills its whole field (no terminator) is joined
// with the record as the client gave it, and its address is read within the
// field, not into the room's name after it.
TEST_F(NetplayDialogs, JoinLobbyReadsAnIdThatFillsItsFieldWithinIt) {
    const std::string host(31, 'h');
    const std::string id = "lan:" + host + ":7777";
    RecompLauncherCNetplayLobbyEntry e{};
    ASSERT_EQ(id.size(), sizeof e.id);
    std::memcpy(e.id, id.data(), sizeof e.id);
    std::snprintf(e.name, sizeof e.name, "%s", "Room");
    e.max_players = 2;
    lobby_.lobbies = {e};
    m_->np.selected_lobby = 0;
    m_->np.join_dialog_open = true;
    ASSERT_TRUE(np_join_lobby_submit(m_.get()));
    EXPECT_EQ(std::string(lobby_.joined.id, sizeof lobby_.joined.id), id) << "the client's record comes back as it was";
    EXPECT_TRUE(m_->np.room_is_lan);
    EXPECT_EQ(std::string(m_->np.room_address), host + ":7777");
}

TEST_F(NetplayDialogs, NetworkSettingsSaveAndCancel) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    m_->np.lobby_url[0] = '\0';
    EXPECT_FALSE(np_network_settings_save(m_.get())) << "Save is disabled while the address is empty";
    std::strcpy(m_->np.lobby_url, "wss://new");
    m_->np.network_settings_open = true;
    ASSERT_TRUE(np_network_settings_save(m_.get()));
    EXPECT_EQ(lobby_.url_set, "wss://new");
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"set_lobby_url", "connect", "request_list"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/netplay/network settings"));
    EXPECT_FALSE(m_->np.network_settings_open);

    std::strcpy(m_->np.lobby_url, "typed but cancelled");
    m_->np.network_settings_open = true;
    np_network_settings_cancel(m_.get());
    EXPECT_STREQ(m_->np.lobby_url, "lobby.example:443");
    EXPECT_FALSE(m_->np.network_settings_open);
    table_.get_lobby_url = nullptr;
    np_footer_network_settings(m_.get());
    EXPECT_STREQ(m_->np.lobby_url, "");
    EXPECT_TRUE(m_->np.network_settings_open);
}

TEST_F(NetplayDialogs, HostActionGates) {
    RecompLauncherCGameInfo bare{};
    bare.netplay_offered = 1;
    auto none = psx_model(bare);
    np_host_action(none.get());
    EXPECT_FALSE(none->np.host_dialog_open) << "no client: the host action does nothing";
    EXPECT_STREQ(none->np.netplay_status, "");

    np_host_action(m_.get());
    EXPECT_STREQ(m_->np.netplay_status, "Mount the supported .cue dump before hosting.");
    EXPECT_FALSE(m_->np.host_dialog_open);

    make_disc_ok();
    np_host_action(m_.get());
    EXPECT_TRUE(m_->np.name_dialog_open) << "no name yet: the name dialog first";
    EXPECT_FALSE(m_->np.host_dialog_open);

    std::strcpy(m_->settings.player_name, "Me");
    std::strcpy(m_->np.host_password, "old");
    m_->np.netplay_mode = 1;
    lobby_.calls.clear();
    np_host_action(m_.get());
    EXPECT_TRUE(m_->np.host_dialog_open);
    EXPECT_TRUE(m_->np.host_lan_only);
    EXPECT_STREQ(m_->np.host_lobby_name, "Me's Lobby");
    EXPECT_STREQ(m_->np.host_password, "");
    EXPECT_TRUE(lobby_.calls.empty()) << "LAN hosting does not connect";

    m_->np.netplay_mode = 2;
    np_host_action(m_.get());
    EXPECT_FALSE(m_->np.host_lan_only);
    EXPECT_EQ(lobby_.calls.front(), "connect");
}

TEST_F(NetplayDialogs, RefreshRescansTheLanOrReconnects) {
    m_->np.netplay_mode = 1;
    m_->np.selected_lobby = 3;
    std::strcpy(m_->np.join_error_text, "old");
    np_footer_refresh(m_.get());
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"set_browse_mode 1", "request_list"}));
    EXPECT_TRUE(m_->np.lan_scan_requested);
    EXPECT_STREQ(m_->np.join_error_text, "");
    EXPECT_EQ(m_->np.selected_lobby, -1);

    lobby_.calls.clear();
    m_->np.netplay_mode = 2;
    m_->np.selected_lobby = 2;
    np_footer_refresh(m_.get());
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"connect", "request_list"}));
    EXPECT_EQ(m_->np.selected_lobby, -1);
}

TEST_F(NetplayDialogs, AutomatchButtonStates) {
    struct Case {
        int available, state, pool;
        bool enabled;
        const char* tip;
    } cases[] = {
        {0, 0, 0, false, "This lobby server does not offer automatch"},
        {1, 2, 0, false, "Answer the match offer to continue"},
        {1, 3, 0, false, "Answer the match offer to continue"},
        {1, 0, 0, true, "Queue for a match against anyone else waiting"},
        {1, 1, 2, true, "Others are waiting in this queue - click to leave"},
        {1, 1, 0, true, "Nobody else is waiting yet - click to leave"},
    };
    for (const Case& c : cases) {
        lobby_.automatch_available = c.available;
        lobby_.automatch_state = c.state;
        lobby_.automatch_pool = c.pool;
        const NetplayAutomatchView v = np_automatch_view(m_.get());
        EXPECT_EQ(v.enabled, c.enabled) << c.tip;
        EXPECT_STREQ(np_automatch_tooltip(v), c.tip);
    }
    table_.automatch_available = nullptr;
    EXPECT_STREQ(np_automatch_tooltip(np_automatch_view(m_.get())), "This build has no automatch support yet");
    table_ = lobby_.table();

    // A press: leave the queue, or choose among queues.
    lobby_.automatch_state = 1;
    np_footer_automatch(m_.get());
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"automatch_cancel"}));
    lobby_.automatch_state = 0;
    lobby_.automatch_queues = 3;
    np_footer_automatch(m_.get());
    EXPECT_TRUE(m_->np.automatch_dialog_open);
    lobby_.automatch_state = 2;
    m_->np.automatch_dialog_open = false;
    np_footer_automatch(m_.get());
    EXPECT_FALSE(m_->np.automatch_dialog_open) << "disabled while an offer waits";
}

TEST_F(NetplayDialogs, FooterLayouts) {
    m_->np.netplay_mode = 2;
    lobby_.automatch_state = 1;
    lobby_.automatch_secs = 65;
    lobby_.automatch_pool = 3;
    const std::string wide = footer(1000.0f);
    EXPECT_TRUE(has(wide, "Host Lobby"));
    EXPECT_TRUE(has(wide, "Network Settings"));
    EXPECT_TRUE(has(wide, "Refresh"));
    EXPECT_TRUE(has(wide, "\xE2\x9A\xA1 Queued 1:05"));
    EXPECT_TRUE(has(wide, "3 waiting"));
    m_->np.netplay_mode = 1;
    const std::string lan = footer(1000.0f);
    EXPECT_TRUE(has(lan, "Join Direct"));
    EXPECT_FALSE(has(lan, "Queued"));
    const std::string narrow = footer(700.0f);
    EXPECT_TRUE(has(narrow, "Actions"));
    EXPECT_FALSE(has(narrow, "Host Lobby"));
}

// A client that answers a time below zero shows no negative clock.
TEST_F(NetplayDialogs, ANegativeQueueTimeReadsAsNone) {
    m_->np.netplay_mode = 2;
    lobby_.automatch_state = 1;
    lobby_.automatch_secs = -65;
    const std::string wide = footer(1000.0f);
    EXPECT_TRUE(has(wide, "\xE2\x9A\xA1 Queued 0:00")) << wide;
    EXPECT_FALSE(has(wide, "-")) << wide;
}

TEST_F(NetplayDialogs, RoomViewFollowsTheClient) {
    int in_lobby = 1;
    table_.user = &in_lobby;
    table_.in_lobby = [](void* u) { return *static_cast<int*>(u); };
    m_->view = 3;
    np_track_room(m_.get());
    EXPECT_EQ(m_->view, 7);
    m_->np.lobby_settings_open = m_->np.lobby_mods_open = m_->np.room_is_lan = true;
    m_->np.lobby_connect_started = true;
    in_lobby = 0;
    np_track_room(m_.get());
    EXPECT_EQ(m_->view, 3);
    EXPECT_FALSE(m_->np.lobby_settings_open);
    EXPECT_FALSE(m_->np.lobby_mods_open);
    EXPECT_FALSE(m_->np.room_is_lan);
    EXPECT_FALSE(m_->np.lobby_connect_started);
    m_->view = 0;
    np_track_room(m_.get());
    EXPECT_EQ(m_->view, 0) << "out of a room, other views stay";

    // Without a room query a joined LAN room counts.
    table_.in_lobby = nullptr;
    m_->np.room_is_lan = true;
    np_track_room(m_.get());
    EXPECT_EQ(m_->view, 7);
    m_->np.room_is_lan = false;
    np_track_room(m_.get());
    EXPECT_EQ(m_->view, 3);

    // Without a client nobody is in a room.
    RecompLauncherCGameInfo bare{};
    bare.netplay_offered = 1;
    auto none = psx_model(bare);
    none->np.room_is_lan = true;
    np_track_room(none.get());
    EXPECT_EQ(none->view, 0);
    none->view = 7;
    np_track_room(none.get());
    EXPECT_EQ(none->view, 7) << "without a client the room view is not left for the browser";
    EXPECT_TRUE(none->np.room_is_lan);
}

TEST_F(NetplayDialogs, NameButtonShowsTheEffectiveName) {
    auto button = [&] { return frame_text([&] { draw_netplay_name_button(m_.get(), 900.0f, 10.0f); }); };
    EXPECT_TRUE(has(button(), "Set player name"));
    std::strcpy(m_->settings.player_name, "Marlo");
    const std::string named = button();
    EXPECT_TRUE(has(named, "Marlo"));
    EXPECT_FALSE(has(named, "##np_name"));
    click_at(ImVec2(820.0f, 27.0f), [&] {
        draw_netplay_name_button(m_.get(), 900.0f, 10.0f);
        return 0;
    });
    EXPECT_TRUE(m_->np.name_dialog_open);
    EXPECT_STREQ(m_->np.name_edit, "Marlo");
}

TEST_F(NetplayDialogs, ModerationListDialog) {
    Tamarind::test::TempDir dir;
    recomp_moderation_load(dir.path().string().c_str());
    m_->np.moderation_list_open = true;
    auto dialog = [&] { return frame_text([&] { draw_moderation_list_dialog(m_.get(), theme_); }); };
    dialog();
    EXPECT_TRUE(has(dialog(), "Nobody is ignored or blocked."));
    recomp_moderation_set("acct-1", "Loud", 1);
    recomp_moderation_set("acct-2", "", 2);
    const std::string listed = dialog();
    EXPECT_TRUE(has(listed, "Loud"));
    EXPECT_TRUE(has(listed, "Ignored"));
    EXPECT_TRUE(has(listed, "(unknown)"));
    EXPECT_TRUE(has(listed, "Blocked"));
    recomp_moderation_load(dir.path().string().c_str());
}

}  // namespace
